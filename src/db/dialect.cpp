/*
 * Builds the SQL text that differs between SQLite and PostgreSQL, as fragments or whole
 * statements. One shared object per engine carries nothing but the engine tag that the builders
 * branch on; none of them touches a connection, so the caller places the text in its statement and
 * runs it.
 */
#include "db/dialect.h"
#include "db/session.h"

namespace {

// ASCII letters in lower case, every other character as it is.
QString asciiLower(const QString &text) {
    QString lower = text;
    // QString::toLower would fold full-width letters too, which translate() in like() leaves
    // alone, and such rows would stop matching.
    for (QChar &c : lower)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return lower;
}

// The key of the advisory lock that writers of the register take turns on.
constexpr const char *kWriterLock = "20240318";

} // namespace

const SqlDialect &SqlDialect::sqlite() {
    static const SqlDialect dialect(Engine::Sqlite);
    return dialect;
}

const SqlDialect &SqlDialect::postgres() {
    static const SqlDialect dialect(Engine::Postgres);
    return dialect;
}

QString SqlDialect::column(QLatin1String name) const {
    // Unquoted, PostgreSQL reads USER as the current role's name; the quotes also make the
    // capitals significant.
    if (isPostgres() && name == QLatin1String("USER"))
        return QStringLiteral("\"USER\"");
    return name;
}

QString SqlDialect::like(QLatin1String column, const QString &pattern) const {
    // Only the pattern is quoted, and its % and _ stay wildcards: "Ab%" becomes 'ab%' on
    // PostgreSQL, where ESCAPE '' keeps a backslash an ordinary character.
    if (!isPostgres())
        return column + QLatin1String(" LIKE ") + SqlQuote(pattern);
    // Folding both sides' ASCII letters keeps SQLite's rule; ILIKE would fold every letter.
    return QLatin1String("translate(") + column +
           QLatin1String(",'ABCDEFGHIJKLMNOPQRSTUVWXYZ','abcdefghijklmnopqrstuvwxyz') LIKE ") +
           SqlQuote(asciiLower(pattern)) + QLatin1String(" ESCAPE ''");
}

QString SqlDialect::groupNewestFirst() const {
    return isPostgres() ? QStringLiteral("ORDER BY MIN(SDID) DESC") : QStringLiteral("ORDER BY SDID DESC");
}

QString SqlDialect::beginWrite() const {
    if (!isPostgres())
        return QStringLiteral("BEGIN IMMEDIATE;");
    // BEGIN has already run if the lock wait times out, so the failed transaction still needs a
    // ROLLBACK.
    return QStringLiteral("BEGIN;SELECT pg_advisory_xact_lock(") + QLatin1String(kWriterLock) + QStringLiteral(");");
}

QString SqlDialect::beginReserved() const { return isPostgres() ? QStringLiteral("BEGIN;") : beginWrite(); }

QString SqlDialect::beginRead() const {
    // PostgreSQL's default level would take a new snapshot for every statement.
    return isPostgres() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ;") : QStringLiteral("BEGIN;");
}

QString SqlDialect::now() const {
    // localtimestamp stands still within a transaction, so its audit rows share one time.
    return isPostgres() ? QStringLiteral("to_char(localtimestamp,'YYYY/MM/DD HH24:MI:SS')")
                        : QStringLiteral("strftime('%Y/%m/%d %H:%M:%S','now','localtime')");
}

QString SqlDialect::countTables(QLatin1String table) const {
    // PostgreSQL stores unquoted names in lower case, so SD is looked up as 'sd'.
    if (isPostgres())
        return QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema=current_schema() "
                              "AND table_name='") +
               QString(table).toLower() + QStringLiteral("';");
    return QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND upper(name)='") +
           QString(table).toUpper() + QStringLiteral("';");
}
