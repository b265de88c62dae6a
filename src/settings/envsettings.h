#pragma once
#include "settings/system_data.h"
#include <QPoint>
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
};

// The fields as the settings in memory give them (numbers in decimal).
EnvFields EnvFieldsOf(const system_data &sys);

// Stores the fields into the settings as typed; a number field that is no whole number stores
// its default (KOLMT 100, OFSX and OFSY 0). Folders and names are not checked.
void StoreEnvFields(system_data &sys, const EnvFields &fields);

// A whole number in decimal (blanks around it allowed), else `def`.
int WholeNumberOr(const QString &text, int def);

// The dialog's position in section ENV (0, 0 when missing).
QPoint LoadEnvPosition(const system_data &sys);

// Written at every close of the dialog: its position (ENV LEFT, TOP), CORP, JITA, FNARULE,
// KOLMT and SELDIR of SYS, OFSX and OFSY of PRINT. Folders and names reach the file when the
// program ends (SaveSettings).
bool SaveEnvSettings(const system_data &sys, const QPoint &position);
