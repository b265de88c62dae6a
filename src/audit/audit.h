#pragma once
#include "db/audit_records.h"
#include "db/result_list.h"
#include <QList>
#include <QString>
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
inline constexpr int kBusyTimeoutMs = 5000;

// Opens the register named by the settings for the tool: read-only unless `write`, never
// creating a missing file, waiting up to `busyMs` for a lock. False with `error` set when it
// is missing, cannot be opened, holds no table SD or stays locked.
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

// record-hashes: records size and SHA-256 of every document that has none yet, marked as
// recorded later. The register must be open for writing; the audit tables are created first.
int RecordMissingHashes(sql_data &s, const system_data &sys, const Output &out);

// history SDID: the document's history, newest first, one line per row.
int History(sql_data &s, qint64 sdid, const Output &out);

// One history row as the tool prints it: time, action, column, "before" → "after" (a NULL
// value shows as -).
QString HistoryLine(const history_row &row);

} // namespace audit
