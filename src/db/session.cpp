#include "db/session.h"
#include "db/dialect.h"
#include "db/engine.h"
#include <charconv>
#include <cstring>
#include <libpq-fe.h>
#include <limits>
#include <sqlite3.h>

namespace {

// The result row as one buffer of bytes, every value followed by a NUL byte.
QByteArray packedRow(const SqlRow &row) {
    const int columns = row.columns();
    qsizetype size = columns;
    for (int i = 0; i < columns; ++i)
        size += row.bytes(i).size();
    QByteArray packed(size, Qt::Uninitialized);
    char *out = packed.data();
    for (int i = 0; i < columns; ++i) {
        const QByteArrayView value = row.bytes(i);
        if (!value.isEmpty())
            std::memcpy(out, value.data(), size_t(value.size()));
        out += value.size();
        *out++ = '\0';
    }
    return packed;
}

// The debug log's line of a result row: "[R]" and every value followed by "|".
QString resultLine(const SqlRow &row) {
    QString text = QStringLiteral("[R]");
    for (int i = 0; i < row.columns(); ++i) {
        text += QString::fromUtf8(row.bytes(i));
        text += QLatin1Char('|');
    }
    return text;
}

// The bytes of value `column` of row `row`; empty when either does not exist.
QByteArrayView valueBytes(const sql_data &s, int column, int row, bool *exists = nullptr) {
    if (exists)
        *exists = false;
    if (row < 0 || row >= s.rows.size() || column < 0)
        return {};
    SqlRowWalk walk(s.rows.at(row));
    const QByteArray &bytes = s.rows.at(row);
    // A row holds one NUL-terminated value per column; count them to know the column exists.
    const qsizetype columns = bytes.count('\0');
    QByteArrayView value;
    for (int c = 0; c <= column; ++c)
        value = walk.next();
    if (exists)
        *exists = column < columns;
    return column < columns ? value : QByteArrayView();
}

// Logs the failure the engine has just noted.
void logFailure(const sql_data &s) {
    if (s.log_sql && s.log)
        s.log(QStringLiteral("(ERR)") + s.error_text);
}

// The engine the session's connection belongs to.
const SqlEngine &openedEngine(const sql_data &s) { return s.pg ? PostgresEngine() : SqliteEngine(); }

} // namespace

const SqlDialect &DialectOf(const sql_data &s) {
    return s.server.isEmpty() ? SqlDialect::sqlite() : SqlDialect::postgres();
}

bool SqlOpen(sql_data &s) {
    s.rows.clear();
    s.ok = true;
    s.row_count = 0;
    if (s.opened && !SqlClose(s)) {
        s.ok = false;
        return false;
    }
    s.error_state.clear();
    const SqlEngine &engine = s.server.isEmpty() ? SqliteEngine() : PostgresEngine();
    if (!engine.open(s)) {
        logFailure(s);
        s.ok = false;
        return false;
    }
    s.opened = true;
    return true;
}

bool SqlIsOpen(const sql_data &s) { return s.db != nullptr || s.pg != nullptr; }

bool SqlOnServer(const sql_data &s) { return DialectOf(s).isPostgres(); }

void SqlUseSmallPageCache(sql_data &s) {
    if (SqlOnServer(s))
        return;
    s.sql = QStringLiteral("PRAGMA cache_size=-256;");
    SqlExec(s);
}

bool SqlClose(sql_data &s) {
    s.rows.clear();
    if (!s.opened)
        return true;
    if (!openedEngine(s).close(s))
        return false;
    s.opened = false;
    return true;
}

bool SqlExec(sql_data &s) {
    s.rows.clear();
    return SqlSelect(s, [&s](const SqlRow &row) { s.rows.append(packedRow(row)); });
}

int SqlRow::columns() const { return st_ ? sqlite3_column_count(st_) : PQnfields(pg_); }

QByteArrayView SqlRow::bytes(int column) const {
    if (!st_) {
        // PostgreSQL's texts hold no NUL byte; NULL reads as empty.
        return QByteArrayView(PQgetvalue(pg_, row_, column), PQgetlength(pg_, row_, column));
    }
    // The value itself, read once: a million-row search reads fifteen million of them, and each
    // sqlite3_column_* call finds the value anew. Reading it so is safe only on the thread
    // that uses the connection, as every session is.
    sqlite3_value *v = sqlite3_column_value(st_, column);
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
    if (!text)
        return {};
    const qsizetype size = sqlite3_value_bytes(v);
    // A C string ends at its first NUL byte, so a value holding one reads only up to it.
    const void *nul = std::memchr(text, '\0', size_t(size));
    return QByteArrayView(text, nul ? static_cast<const char *>(nul) - text : size);
}

bool SqlRow::wholeNumber(int column, qint64 &value) const {
    if (st_) {
        sqlite3_value *v = sqlite3_column_value(st_, column);
        if (sqlite3_value_type(v) == SQLITE_INTEGER) {
            value = sqlite3_value_int64(v);
            return true;
        }
    }
    return ReadWholeNumber(bytes(column), value);
}

bool SqlRow::isNull(int column) const {
    return st_ ? sqlite3_column_type(st_, column) == SQLITE_NULL : PQgetisnull(pg_, row_, column) != 0;
}

bool SqlSelect(sql_data &s, const std::function<void(const SqlRow &row)> &each) {
    s.ok = true;
    s.row_count = 0;
    s.changes = 0;
    s.rows.clear();
    if (!s.opened) {
        s.ok = false;
        return false;
    }
    if (s.log_sql && s.log)
        s.log(QStringLiteral("(SQL)") + s.sql);

    s.error_code = 0;
    s.error_state.clear();
    s.outcome_unknown = false;
    s.ok = openedEngine(s).run(s, s.sql.toUtf8(), [&s, &each](const SqlRow &row) {
        ++s.row_count;
        each(row);
        if (s.log_sql && s.log)
            s.log(resultLine(row));
    });
    if (!s.ok)
        logFailure(s);
    return s.ok;
}

bool SqlLocked(const sql_data &s) { return openedEngine(s).locked(s); }

bool SqlWaitSetPerStatement(const sql_data &s) { return openedEngine(s).waitsPerStatement(); }

bool SqlFail(sql_data &s) {
    s.ok = false;
    s.error_text.clear();
    return false;
}

QString SqlFailureText(const QString &text, const sql_data &s) {
    return s.error_text.isEmpty() ? text : text + QLatin1Char('\n') + s.error_text;
}

void SqlClear(sql_data &s) { s.rows.clear(); }

QString SqlText(const sql_data &s, int column, int row) {
    const QByteArrayView bytes = valueBytes(s, column, row);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

QByteArrayView SqlRowWalk::next() {
    if (p_ >= end_)
        return {};
    const char *stop = static_cast<const char *>(std::memchr(p_, '\0', size_t(end_ - p_)));
    if (!stop)
        stop = end_;
    const QByteArrayView value(p_, stop);
    p_ = stop < end_ ? stop + 1 : end_;
    return value;
}

bool ReadWholeNumber(QByteArrayView text, qint64 &value) {
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    // from_chars takes "-" but not "+"; a "+" is a sign only when a digit follows it.
    if (p < end && *p == '+' && p + 1 < end && p[1] >= '0' && p[1] <= '9')
        ++p;
    if (p == end)
        return false;
    qint64 number = 0;
    const auto [stop, error] = std::from_chars(p, end, number, 10);
    if (error != std::errc() || stop != end)
        return false;
    value = number;
    return true;
}

bool SqlWholeNumber(const sql_data &s, int column, int row, qint64 &value) {
    bool exists = false;
    const QByteArrayView bytes = valueBytes(s, column, row, &exists);
    return exists && ReadWholeNumber(bytes, value);
}

qint64 SqlInt64(const sql_data &s, int column, int row) {
    qint64 value = 0;
    return SqlWholeNumber(s, column, row, value) ? value : 0;
}

int SqlInt(const sql_data &s, int column, int row) {
    bool exists = false;
    const QByteArrayView bytes = valueBytes(s, column, row, &exists);
    return exists ? ReadWholeInt(bytes, 0) : 0;
}

int ReadWholeInt(QByteArrayView text, int def) {
    qint64 value = 0;
    if (!ReadWholeNumber(text, value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(value);
}

QString SqlQuote(const QString &text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
