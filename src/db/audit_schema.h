#pragma once
#include "db/dialect.h"
#include <QString>
#include <QStringList>

struct sql_data;

// The register's audit trail, kept by SQLite itself beside table SD (whose own definition
// never changes):
//  - SD_FILE: one row per document with the stored file's size (FSIZ), its SHA-256 in lower-case
//    hex (HASH), when it was recorded (RTIM), LATE = 1 when it was recorded after the fact
//    for a register older than the table, and TZOF, the offset from UTC in seconds of the local
//    time the file's stamp was written in (NULL in rows recorded before the column was added);
//  - SD_HISTORY: one row per event (HSID counts up and is never reused): 登録 for every insert
//    into SD with its stored name, one row per changed column for every update (削除 when FDEL
//    goes to 1, 変更解除 when FTSP changes, else 更新), and ハッシュ記録 / ハッシュ更新 for SD_FILE.
// Triggers refuse a DELETE of SD or SD_FILE rows, an insert over an existing SDID, a change of a
// document's SDID and any UPDATE or DELETE of history rows. Every change of an SD_FILE row (size,
// hash, its time RTIM, LATE) leaves ハッシュ更新 rows, which verify reports unless a change
// release (変更解除 of the same document at the same moment) made them. They use plain SQL only (no JSON, no functions
// of our own), so any SQLite 3 of the last ten years, the sqlite3 shell included, can still write SD.

// Action names as the history shows them.
namespace audit {
inline const QString kRegistered = QStringLiteral("登録");
inline const QString kUpdated = QStringLiteral("更新");
inline const QString kDeleted = QStringLiteral("削除");
inline const QString kReleased = QStringLiteral("変更解除");
inline const QString kHashRecorded = QStringLiteral("ハッシュ記録");
inline const QString kHashUpdated = QStringLiteral("ハッシュ更新");

// SQL expression of the current local time as the audit tables record it on SQLite.
inline const QString kNow = SqlDialect::sqlite().now();

// Names of the audit tables and triggers, as sqlite_master lists them (PostgreSQL has three
// triggers more, which refuse TRUNCATE).
QStringList TableNames();
QStringList TriggerNames(const SqlDialect &dialect = SqlDialect::sqlite());
} // namespace audit

// The statements that create every audit object with IF NOT EXISTS, in order; table SD must
// exist first. Objects that exist already are left as they are and nothing is written.
QStringList AuditSchemaStatements();
// The same objects on PostgreSQL, as PL/pgSQL functions and triggers (created or replaced).
QStringList PostgresAuditSchemaStatements();

// The statements of either list above split in two: the tables and their index, then the
// triggers with their functions. A copy of a register lays the tables out, fills them and adds
// the triggers last, so that none fires for a copied row.
QStringList AuditTableStatements(const SqlDialect &dialect);
QStringList AuditTriggerStatements(const SqlDialect &dialect);

// What SD_FILE has of what was added to it later: the column TZOF and the index on HASH.
struct FileTableAdditions {
    bool table = false; // SD_FILE exists
    bool offsets = false;
    bool hashIndex = false;
};
FileTableAdditions ReadFileTableAdditions(sql_data &s);

// Creates the missing audit objects in one write transaction; true when all exist afterwards.
// Sets s.file_offsets when SD_FILE has (or now gained) its column TZOF.
// A failure (a read-only file, a locked register) rolls back and leaves the register as it was;
// SqlLocked then tells a locked register.
bool CreateAuditObjects(sql_data &s);

// The audit objects missing from the register (tables first, then triggers); empty when the
// register has them all. On PostgreSQL a trigger its owner has disabled counts as missing. `ok` is false when the
// register could not be read.
QStringList MissingAuditObjects(sql_data &s, bool *ok = nullptr);

// After SD_HISTORY's rows were copied from `from` into `to`: the next history number `to` gives
// out follows the highest that `from` gave out, also by rows taken out since (SQLite keeps that
// number beside the table). A register file numbers from its own rows and needs nothing; false
// when a server's numbering cannot be set (the reason in to.error_text).
bool ContinueHistoryNumbering(sql_data &from, sql_data &to);
