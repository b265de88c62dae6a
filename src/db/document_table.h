#pragma once
#include "db/den_data.h"
#include <QString>

struct sql_data;
struct system_data;
class Interaction;
class SqlDialect;

// File name of the register inside the DBPATH folder.
inline const QString kDatabaseFile = QStringLiteral("ZEP_DB.SDB");
// How long a write on a server register waits for another PC's write, in milliseconds.
inline constexpr int kServerLockWaitMs = 10000;
// How long a statement on a register file waits for another program's lock (a backup copying
// the register holds a read lock for a few milliseconds at a time), in milliseconds.
inline constexpr int kFileLockWaitMs = 2000;
// How long a tool waits for a register that another program is writing, in milliseconds.
inline constexpr int kToolLockWaitMs = 5000;

// Opens the register, asking before it creates a missing one; true when it is open. With
// [SYS] DBSERVER set, connects to that PostgreSQL database instead (a failure is shown with
// libpq's reason) and lays out its tables when it is empty.
bool OpenDatabase(sql_data &s, const system_data &sys, Interaction &ui);
// Opens the register file `osPath` for reading only, as a tool reads one: never created or
// changed, another program's write waited for up to `busyMs`, and only when it holds table SD.
// False otherwise, with the session closed (SqlLocked tells a register that stayed locked).
bool OpenRegisterForReading(sql_data &s, const QString &osPath, int busyMs);
// Largest SDID in SD; 0 for an empty table or a failed query. A largest value that is no
// whole number fails the query (s.ok false).
qint64 MaxSdid(sql_data &s);
// Inserts the record as the next number (rec.SDID is set); true when the row was inserted.
// Fails when the current number cannot be read or no larger number exists.
bool InsertDocument(sql_data &s, den_data &rec);
// Inserts the record as number rec.SDID, which the caller has taken from MaxSdid under the same
// write transaction; the same statement as InsertDocument.
bool InsertDocumentAs(sql_data &s, const den_data &rec);
// Writes every column but SDID from the record to its row; a record read with kNoSdid fails.
bool UpdateDocument(sql_data &s, const den_data &rec);

// How a write to a row that was read before went. Changed: the statement ran but the row no
// longer holds the values read (another PC changed it since), so nothing was written.
enum class RowWrite { Written, Changed, Failed };

// The WHERE condition of a write to the row `read` was read from: "SDID=<n>" on SQLite, where
// the register has one user. On PostgreSQL also every other column as the record holds it,
// compared as reading makes it (NULL as the empty text or 0, a number outside an int's range
// as 0), so a row another PC changed since it was read is left alone.
QString RowAsRead(const SqlDialect &dialect, const den_data &read);
// The message of a write refused because its row changed since it was read.
inline QString ChangedElsewhereText() { return QStringLiteral("他の端末で変更されています"); }
// Runs `sql`, a write of one row under RowAsRead: Written when it changed a row, Changed when
// no row held the values read, Failed when the statement failed.
RowWrite WriteReadRow(sql_data &s);

// Writes only the columns whose value differs from `stored`, the record as it was read from
// the row, under RowAsRead(stored). Every other column keeps its stored value exactly, even one
// that reads back differently (bytes that are no UTF-8, a number stored as text), so editing one
// field of a row another program wrote changes nothing else. Nothing to write is Written
// without a statement. When the statement's answer is lost (sql_data::outcome_unknown), the row
// is read again: Written when it holds the change, Failed otherwise.
RowWrite UpdateDocument(sql_data &s, const den_data &rec, const den_data &stored);
// 1 when row rec.SDID holds the values of `rec` in every column where they differ from
// `stored` (as reading makes them), 0 when it does not, -1 when it cannot be read.
int RowHoldsUpdate(sql_data &s, const den_data &rec, const den_data &stored);
// Writes only the file stamp FTSP and the change date CDTE of the row `read` was read from,
// under RowAsRead(read), so every other value of the row stays exactly as stored (a change
// release). kNoSdid fails.
RowWrite UpdateChangeStamp(sql_data &s, const den_data &read, const QString &ftsp, const QString &cdte);
// Copies every field, list flags included.
void CopyDocument(const den_data &src, den_data &dst);
