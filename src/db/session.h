#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct sqlite3;

// The one database session over SQLite. A caller sets `sql`, runs SqlExec and reads the
// result rows back by position. Statement text goes to SQLite as UTF-8. The values of a row
// are kept apart (one UTF-8 buffer per row, each value followed by a NUL byte), so a "|"
// inside a value reads back intact; the "[R]" log line still joins them with "|".
struct sql_data {
    sqlite3 *db = nullptr;
    QString db_dir; // folder setting in its Windows form, ending in a backslash
    QString db_file;
    QString sql;
    bool log_sql = false;
    bool utf8 = false; // set when the register is opened; text in memory is Unicode, so it always goes as UTF-8
    bool opened = false;
    bool ok = false;
    int row_count = 0;
    QList<QByteArray> rows;
    // Where "(SQL)" and "[R]" lines go when log_sql is on (the context wires the debug log).
    std::function<void(const QString &line)> log;
    // How SqlOpen opens the file. The program opens for writing and creates a missing file;
    // the audit tool reads without creating, and waits a while for a register another
    // program is writing (the program itself never waits).
    enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly } open_mode = OpenMode::ReadWriteCreate;
    int busy_timeout_ms = 0;
    int error_code = 0; // SQLite's result code of the last failed open or run; 0 after success
};

// Opens (or creates) db_dir + db_file; a session already open is closed first.
bool SqlOpen(sql_data &s);
bool SqlClose(sql_data &s);
bool SqlExec(sql_data &s);
// True when the last failure was a register locked by another connection (SQLITE_BUSY).
bool SqlLocked(const sql_data &s);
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
