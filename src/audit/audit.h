#pragma once
#include "db/audit_records.h"
#include "db/document_table.h"
#include "db/result_list.h"
#include <QDate>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

struct sql_data;
struct system_data;

// The audit tool's commands, over the register and folders that the settings name. Each
// returns its exit status and reports through an AuditOutput: one line per problem, a
// progress call per document, and one summary line at the end. None of them changes table
// SD; only RecordMissingHashes writes (SD_FILE, and the history its triggers keep).
namespace audit {

enum Status { kOk = 0, kProblems = 1, kFailed = 2 };

struct Output {
    std::function<void(const QString &line)> problem;
    std::function<void(qint64 i, qint64 n)> progress; // may be empty
    std::function<void(const QString &line)> summary;
};

// How long the tool waits for a register that another program is writing.
inline constexpr int kBusyTimeoutMs = kToolLockWaitMs;

// Opens the register named by the settings for the tool: read-only unless `write`, never
// creating a missing file, waiting up to `busyMs` for a lock. False with `error` set when it
// is missing, cannot be opened, holds no table SD or stays locked. With [SYS] DBSERVER set it
// connects to the server instead: there readers never wait, and a writer waits up to `busyMs`
// for the writers' lock (lock_timeout).

bool OpenRegister(sql_data &s, const system_data &sys, bool write, QString *error, int busyMs = kBusyTimeoutMs);

// The message for a register that stayed locked.
QString LockedMessage();

// A text on one line: backslash, line breaks and tabs written as \\, \n, \r, \t.
QString OneLine(const QString &text);

// How a problem line names a document: "管理No SDID (name)", the name on one line.
QString DocumentLabel(qint64 sdid, const QString &name);

// What a problem line says of a file whose size or SHA-256 is not the recorded one:
// "サイズが違います: 記録 7 / ファイル 15", "SHA-256 が違います: 記録 … / ファイル …".
QString SizeMismatch(qint64 recorded, qint64 file);
QString HashMismatch(const QString &recorded, const QString &file);

// Every row of SD in SDID order, read as a search reads its rows; false when they cannot be read.
bool ReadAllDocuments(sql_data &s, ResultList &rows);

// verify [--hash]: every document's file lies where FDEL says (saved or deleted folder), is a
// readable regular file, and its stamp and recorded size match (with `withHash` its SHA-256
// too); files of the saved folder without a live row are orphans; rows without a recorded
// hash are counted; missing audit tables or triggers and rows taken out of the history are
// problems.
int Verify(sql_data &s, const system_data &sys, bool withHash, const Output &out);

// export DIR: an auditor's folder (see export.cpp) built under a temporary name beside
// DIR and renamed to DIR when complete. DIR must not exist or be an empty folder. A file that
// cannot be exported, or whose size or SHA-256 differs from its record, is a problem.
int Export(sql_data &s, const system_data &sys, const QString &dir, const Output &out);

// Why a folder may not be written to `target` (an absolute path) as a new whole: it exists and
// is no folder or a folder that is not empty, or its parent is missing. Empty when it may.
QString RefusedTarget(const QString &target);

// How backup makes a generation.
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
// A register on a server goes in as a register file (CopyRegisterRows), so the generation is
// whole on its own and verify-backup and restore treat it as any other.
// A file whose copy in the previous generation is the same is a hard link to it. Written under
// an unfinished name and renamed when whole and on disk; a failure leaves no generation. With
// `keep`, the oldest generations beyond it go afterwards.
int Backup(sql_data &s, const system_data &sys, const QString &dir, const BackupOptions &options, const Output &out);

// verify-backup DIR [GENERATION]: the newest generation (or the one named) is whole: every file
// of it matches SHA256SUMS and is listed there, the register's copy passes integrity_check, and
// every row's stored file is in it.
int VerifyBackup(const QString &dir, const QString &generation, const Output &out);

// restore GENERATION TARGET: lays the generation out as a working folder in TARGET, which must
// not exist or be an empty folder: the register, the saved and deleted folders, and the settings
// file with its register and stored folders pointing there (and its DBSERVER emptied, as the
// register is the restored file). Every file is checked against
// SHA256SUMS on the way; a file that differs is a problem. Built beside TARGET and renamed when
// whole; a failure leaves nothing.
int Restore(const QString &generation, const QString &target, const Output &out);

// The last day of the retention period of a document with the slip date `slip`: its business
// year ends on 31 December, the filing deadline two months later, and the period runs `years`
// years from the day after the deadline.
QDate RetentionEnd(const QDate &slip, int years);

// retention [--years 7|10]: per year, how many documents reach the end of their retention
// period, and the deleted documents still inside it (as of today).
int Retention(sql_data &s, int years, const Output &out);

// record-hashes: records size and SHA-256 of every document that has none yet, marked as
// recorded later. The register must be open for writing; the audit tables are created first.
int RecordMissingHashes(sql_data &s, const system_data &sys, const Output &out);

// migrate CONNINFO: copies the register file (open in `s`) into the empty PostgreSQL database
// that the libpq connection string `conninfo` names, in one transaction there: see
// CopyRegisterRows. Refused when the register is on a server already, when a registration was
// cut off (its journal is not empty), or when the database holds tables of a register. Any
// failure leaves the database as it was. The settings file is left alone: the summary tells
// what to set. The stored files stay where they are: every document's file is looked for in the
// folder the settings name for it (`sys`), one line for each that is not there, and the summary
// names those folders and the step of putting them where every PC sees them. Exit status 1 when a
// file was not found (the register is migrated all the same).
int Migrate(sql_data &s, const system_data &sys, const QString &conninfo, const Output &out);

// The DBSERVER setting for the PCs after a migration to `conninfo`: the same server and database
// with the program's role in place of the user that migrated ("user=<プログラムのロール>").
QString ProgramServerSetting(const QString &conninfo);

// The message for a server that cannot be reached, with libpq's reason.
QString UnreachableMessage(const sql_data &s);

// history SDID: the document's history, newest first, one line per row.
int History(sql_data &s, qint64 sdid, const Output &out);

// One history row as the tool prints it: time, action, column, "before" → "after" (a NULL
// value shows as -).
QString HistoryLine(const history_row &row);

} // namespace audit
