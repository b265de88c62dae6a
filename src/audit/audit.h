#pragma once
#include "backup/report.h"
#include "db/audit_records.h"
#include <QDate>
#include <QString>

struct sql_data;
struct system_data;

// The audit tool's commands, over the register and folders that the settings name. Each
// returns its exit status and reports through an Output, as the backup's commands do: one line
// per problem, a progress call per document, and one summary line at the end. None of them
// changes table SD; only RecordMissingHashes writes (SD_FILE, and the history its triggers keep).
namespace audit {

using backup::kFailed;
using backup::kOk;
using backup::kProblems;
using backup::Output;
using backup::Status;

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

// history SDID: the document's history, newest first, one line per row.
int History(sql_data &s, qint64 sdid, const Output &out);

// One history row as the tool prints it: time, action, column, "before" → "after" (a NULL
// value shows as -).
QString HistoryLine(const history_row &row);

} // namespace audit
