#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;
class SqlDialect;

// The one database session, over SQLite (a register file) or PostgreSQL (a register on a
// server, when `server` names one). A caller sets `sql`, runs SqlExec and reads the
// result rows back by position. Statement text goes to the engine as UTF-8. The values of a row
// are kept apart (one UTF-8 buffer per row, each value followed by a NUL byte), so a "|"
// inside a value reads back intact; the "[R]" log line still joins them with "|". A session
// belongs to one thread at a time.
struct sql_data {
    sqlite3 *db = nullptr; // the SQLite connection
    pg_conn *pg = nullptr; // the PostgreSQL connection
    // [SYS] DBSERVER: a libpq connection string that puts the register on a PostgreSQL server;
    // empty keeps SQLite at db_dir + db_file. The password never comes from here but from
    // libpq's own means (~/.pgpass, a service file, PGPASSWORD).
    QString server;
    bool pg_transaction = false; // a transaction was open on the server when the last run ended
    // The lock_timeout the server connection has now. On a server, busy_timeout_ms may change
    // while connected (a search waits less than a writer); the next run brings it to the server.
    int pg_lock_wait_ms = 0;
    QString db_dir; // folder setting in its Windows form, ending in a backslash
    QString db_file;
    QString sql;
    bool log_sql = false;
    bool utf8 = false; // set when the register is opened; text in memory is Unicode, so it always goes as UTF-8
    bool opened = false;
    bool ok = false;
    int row_count = 0;
    // Rows the last INSERT, UPDATE or DELETE of the last run changed (a trigger's own writes not
    // counted); 0 when the run held none of them. Read it after a run that holds one.
    qint64 changes = 0;
    QList<QByteArray> rows;
    // Where "(SQL)" and "[R]" lines go when log_sql is on (the context wires the debug log).
    std::function<void(const QString &line)> log;
    // How SqlOpen opens the file. The program opens for writing and creates a missing file;
    // the audit tool reads without creating, and waits a while for a register another
    // program is writing (the program itself never waits).
    enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly } open_mode = OpenMode::ReadWriteCreate;
    int busy_timeout_ms = 0;
    // SD_FILE has the column TZOF (the UTC offset of a recorded file's stamp): found or added by
    // CreateAuditObjects when the register is opened. A record is written without it otherwise.
    bool file_offsets = false;
    // The register has table SD_TEXT (found or made by CreateTextTable when it is opened): a
    // document's text is written only then.
    bool text_table = false;
    int error_code = 0;     // SQLite's result code of the last failed open or run (1 on PostgreSQL); 0 after success
    QByteArray error_state; // PostgreSQL's SQLSTATE of the last failure; empty on SQLite
    // The engine's own message of the last failure with its code, "database is locked (5)"
    // (PostgreSQL's with its SQLSTATE).
    // It outlasts the runs that succeed after it, so the rollback that follows a failed statement
    // does not hide why it failed; empty when the last failure was not SQLite's (a value that
    // cannot be read, no register opened).
    QString error_text;
    // The last run failed after its text had reached the register, so whether it took effect is
    // unknown: the connection was lost before the answer came (PostgreSQL), or SQLite met a disk
    // I/O error. A COMMIT, or a statement outside a transaction, may have taken effect: read the
    // register again (the next run reconnects) before taking any step back.
    bool outcome_unknown = false;
    // A seam for fault tests: when it returns true for a text, the engine runs the text and then
    // loses its answer (the server's connection is cut; SQLite reports a disk I/O error).
    std::function<bool(const QByteArray &text)> lose_answer;
};

// Opens (or creates) db_dir + db_file, or connects to `server`; a session already open is
// closed first. `ok` tells the outcome too.
bool SqlOpen(sql_data &s);
bool SqlClose(sql_data &s);
// True while a register is open, a file or a server connection.
bool SqlIsOpen(const sql_data &s);
// True when the open register is on a database server, not a file.
bool SqlOnServer(const sql_data &s);
// For a reader that reads every page of a register file once: a small page cache, which keeps
// reusing the same memory where the default one takes fresh memory for every page. Nothing on
// a server.
void SqlUseSmallPageCache(sql_data &s);
// Runs the statements of `sql` and keeps their result rows in `rows`. When a statement fails,
// SQLite's message goes to `error_text` and, with log_sql, into the log as "(ERR)" + message
// after the statement's "(SQL)" line.
bool SqlExec(sql_data &s);

// One result row of SqlSelect, read where the statement holds it: nothing is copied until the
// caller copies it, and the values are gone when the call on this row returns.
class SqlRow {
public:
    explicit SqlRow(sqlite3_stmt *statement) : st_(statement) {}
    SqlRow(const pg_result *result, int row) : pg_(result), row_(row) {}
    int columns() const;
    // The value as text, as the rows of SqlExec hold it: numbers in their text form, NULL as
    // empty, and a value with a NUL byte up to that byte.
    QByteArrayView bytes(int column) const;
    // The value read as a whole number by ReadWholeNumber; a stored integer is taken as it is.
    // False for anything else (NULL, a real, a text that is no whole number).
    bool wholeNumber(int column, qint64 &value) const;
    // True when the value is NULL (which bytes() gives as empty, like '').
    bool isNull(int column) const;

private:
    sqlite3_stmt *st_ = nullptr;
    const pg_result *pg_ = nullptr;
    int row_ = 0;
};

// The statement forms of the session's engine (by `server`, so also before it is opened).
const SqlDialect &DialectOf(const sql_data &s);

// Runs the statements of `sql` like SqlExec, but hands every result row to `each` while the
// statement stands on it, and keeps none in `rows`. The log gets the same "(SQL)" and "[R]"
// lines. A large result is read this way without holding its text twice.
bool SqlSelect(sql_data &s, const std::function<void(const SqlRow &row)> &each);
// True when the last failure was a register locked by another connection (SQLITE_BUSY, or
// PostgreSQL's lock_not_available).
bool SqlLocked(const sql_data &s);
// True when a change of busy_timeout_ms holds from the next statement on (a server connection);
// a register file keeps the wait it was opened with.
bool SqlWaitSetPerStatement(const sql_data &s);
// A failure that is not SQLite's (a value that cannot be read, a number out of range): `ok`
// false and no SQLite message to show with it. Returns false.
bool SqlFail(sql_data &s);
// The message of a failed statement: `text` followed by SQLite's message on a line of its own,
// or `text` alone when there is none.
QString SqlFailureText(const QString &text, const sql_data &s);
void SqlClear(sql_data &s);
// Value of column `column` of row `row`; empty when the row or column does not exist.
QString SqlText(const sql_data &s, int column, int row);
// The same value read as a whole number (ReadWholeNumber); 0 when it is none, does not exist
// or lies outside the type's range.
int SqlInt(const sql_data &s, int column, int row);
qint64 SqlInt64(const sql_data &s, int column, int row);
// The same, telling a stored 0 from a value that is no whole number or does not exist.
bool SqlWholeNumber(const sql_data &s, int column, int row, qint64 &value);

// A decimal whole number as the form library converts text: leading blanks skipped, then an
// optional "+" or "-" and decimal digits, nothing else (no trailing blanks, no separators, no
// exponent), within the 64-bit range. False otherwise, and `value` is left alone.
bool ReadWholeNumber(QByteArrayView text, qint64 &value);
// The same, for a number that must fit an int: `def` when the text is none or out of range.
int ReadWholeInt(QByteArrayView text, int def);

// Walks the values of one result row of the session (`rows`) in column order, without
// copying them. Past the last value it gives empty values.
class SqlRowWalk {
public:
    explicit SqlRowWalk(const QByteArray &row) : p_(row.constData()), end_(p_ + row.size()) {}
    QByteArrayView next();

private:
    const char *p_;
    const char *end_;
};

// The one quoting helper for text values: an SQL string literal with every single quote doubled.
QString SqlQuote(const QString &text);
