#pragma once
#include "backup/report.h"
#include <QString>
#include <atomic>
#include <functional>

struct sql_data;
struct system_data;

// Backup generations of the register, the settings file and the stored files: made (by
// `zep-audit backup` and by 終了), checked and restored.
namespace backup {

// How makeGeneration makes a generation.
struct BackupOptions {
    bool hash = false;    // a file is the previous generation's when its SHA-256 is, not its size and time
    int keep = 0;         // generations to keep, the new one among them; 0 keeps all
    QString settingsFile; // OS path of the settings file to keep with the register; empty for none
    // Set from another thread to stop the run; it then fails and leaves nothing behind.
    const std::atomic<bool> *cancel = nullptr;
    // Called before each stored file is taken, with its path inside the generation ("Data/保存/…").
    std::function<void(const QString &part)> beforeFile;
};

// backup DIR: a new generation DIR/<yyyymmdd-hhmmss>/ (see generation.h and backup.cpp) of the
// register, the settings file and the files of the saved and deleted folders, with SHA256SUMS.
// A register on a server goes in as a register file (copyRegisterRows), so the generation is
// whole on its own and verify-backup and restore treat it as any other.
// A file whose copy in the previous generation is the same is a hard link to it. Written under
// an unfinished name and renamed when whole and on disk; a failure leaves no generation. With
// `keep`, the oldest generations beyond it go afterwards.
int makeGeneration(sql_data &s, const system_data &sys, const QString &dir, const BackupOptions &options,
                   const Output &out);

// verify-backup DIR [GENERATION]: the newest generation (or the one named) is whole: every file
// of it matches SHA256SUMS and is listed there, the register's copy passes integrity_check, and
// every row's stored file is in it.
int verifyGeneration(const QString &dir, const QString &generation, const Output &out);

// restore GENERATION TARGET: lays the generation out as a working folder in TARGET, which must
// not exist or be an empty folder: the register, the saved and deleted folders, and the settings
// file with its register and stored folders pointing there (and its DBSERVER emptied, as the
// register is the restored file). Every file is checked against
// SHA256SUMS on the way; a file that differs is a problem. Built beside TARGET and renamed when
// whole; a failure leaves nothing.
int restoreGeneration(const QString &generation, const QString &target, const Output &out);

} // namespace backup
