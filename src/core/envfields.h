#pragma once
#include "db/serversetting.h"
#include "settings/system_data.h"
#include <QString>
#include <array>

// What the settings dialog edits, as its fields hold it.
struct EnvFields {
    QString nonPath, dataPath, delPath, csvPath, copyPath;
    QString corp;
    QString kolmt, ofsx, ofsy; // typed numbers, not yet checked
    std::array<QString, 10> statNames;
    std::array<QString, 10> userNames;
    bool fnarule = false, jita = false, seldir = false;
    QString backupPath;
    QString backupKeep; // a typed number, not yet checked
    QString dbServer;   // a libpq connection string, not yet checked (ServerSettingRefusal)
};

// The fields as the settings in memory give them (numbers in decimal).
EnvFields EnvFieldsOf(const system_data &sys);

// Stores the fields into the settings as typed; a number field that is no whole number
// (ReadWholeNumber) in the range of int stores its default (KOLMT 100, OFSX and OFSY 0), and
// the generations to keep 0 (every one) unless it is a whole number above 0.
// Folders and names are not checked. The register's server takes effect at the next start: the
// session keeps the one it was opened on.
void StoreEnvFields(system_data &sys, const EnvFields &fields);
