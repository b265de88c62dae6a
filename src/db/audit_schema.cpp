/*
 * Lays down the audit tables, index and triggers beside table SD, and checks which of them a
 * register has. AuditSchemaStatements writes the SQLite form, auditStatements chooses between it
 * and the PostgreSQL form, and CreateAuditObjects runs the chosen list as one script in a
 * transaction. From then on the database's triggers write the history rows themselves. For a
 * copied register, AuditTableStatements comes first, then the rows, then AuditTriggerStatements,
 * and ContinueHistoryNumbering once the history rows are in.
 */
#include "db/audit_schema.h"
#include "db/sd_columns.h"
#include "db/session.h"
#include "db/transaction.h"
#include <QSet>

namespace {

// Registered content is looked up by its SHA-256 (duplicatecontent.h).
const QString kFileHashIndex = QStringLiteral("CREATE INDEX IF NOT EXISTS SD_FILE_HASH ON SD_FILE(HASH);");

// One history row of column `column` when its value changed; `action` is an SQL expression.
QString historyRow(const QString &column, const QString &action) {
    // IS NOT treats NULL as a value: a change from NULL to a text is recorded, NULL to NULL is
    // not, whereas <> would miss the first. The text uses OLD and NEW, so it belongs in an UPDATE
    // trigger. The closing semicolon lets several of these stand one after another in a trigger
    // body.
    return QStringLiteral("INSERT INTO SD_HISTORY(SDID,HTIM,ACTN,COLN,BVAL,AVAL) SELECT NEW.SDID,") + audit::kNow +
           QLatin1Char(',') + action + QStringLiteral(",'") + column + QStringLiteral("',OLD.") + column +
           QStringLiteral(",NEW.") + column + QStringLiteral(" WHERE OLD.") + column + QStringLiteral(" IS NOT NEW.") +
           column + QLatin1Char(';');
}

// RAISE works inside a trigger only; ABORT undoes the statement that fired it and makes it fail
// with this message. The message goes between single quotes as it is, so it must not contain one.
QString refuse(const QString &message) {
    return QStringLiteral("SELECT RAISE(ABORT,'") + message + QStringLiteral("');");
}

} // namespace

namespace audit {

QStringList TableNames() { return {QStringLiteral("SD_FILE"), QStringLiteral("SD_HISTORY")}; }

// The order matters: AuditSchemaStatements takes names by position, 0 to 11. A name inserted in
// the middle would shift the later ones onto other triggers' bodies. The PostgreSQL names are
// appended last, which leaves those positions alone.
QStringList TriggerNames(const SqlDialect &dialect) {
    QStringList names{QStringLiteral("SD_KEEP_ROWS"),           QStringLiteral("SD_KEEP_NUMBER_INSERT"),
                      QStringLiteral("SD_KEEP_NUMBER_UPDATE"),  QStringLiteral("SD_HISTORY_INSERT"),
                      QStringLiteral("SD_HISTORY_UPDATE"),      QStringLiteral("SD_HISTORY_NO_UPDATE"),
                      QStringLiteral("SD_HISTORY_NO_DELETE"),   QStringLiteral("SD_FILE_KEEP_ROWS"),
                      QStringLiteral("SD_FILE_HISTORY_INSERT"), QStringLiteral("SD_FILE_HISTORY_UPDATE"),
                      QStringLiteral("SD_NUMBER_FIXED"),        QStringLiteral("SD_FILE_HISTORY_STAMP")};
    if (dialect.isPostgres())
        names << QStringLiteral("SD_KEEP_TABLE") << QStringLiteral("SD_HISTORY_KEEP_TABLE")
              << QStringLiteral("SD_FILE_KEEP_TABLE");
    return names;
}

} // namespace audit

QStringList AuditSchemaStatements() {
    // IF NOT EXISTS goes by the name alone. A register that already has a trigger of that name
    // keeps its old body, whatever the text built here says.
    const QStringList triggers = audit::TriggerNames();
    auto trigger = [](const QString &name, const QString &when, const QString &body) {
        return QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + name + QLatin1Char(' ') + when +
               QStringLiteral(" BEGIN ") + body + QStringLiteral(" END;");
    };

    // Who changes a row decides nothing: one UPDATE is a deletion when it sets FDEL to 1, a
    // change release when it changes the file stamp, else a correction.
    const QString sdAction = QStringLiteral("CASE WHEN NEW.FDEL IS 1 AND OLD.FDEL IS NOT 1 THEN '") + audit::kDeleted +
                             QStringLiteral("' WHEN NEW.FTSP IS NOT OLD.FTSP THEN '") + audit::kReleased +
                             QStringLiteral("' ELSE '") + audit::kUpdated + QStringLiteral("' END");
    // One trigger body holds a conditional insert for each column in sd::kColumns, and a column
    // absent from that list would leave no history. The action is judged on the whole row: an
    // update that sets FDEL to 1 and also changes FTSP writes both rows as 削除, since that branch
    // is tested first.
    QString sdUpdate;
    for (const sd::ColumnDecl &column : sd::kColumns)
        sdUpdate += historyRow(QLatin1String(column.name), sdAction);

    // The quotes are part of these values because historyRow takes its action as an SQL
    // expression, not as a plain text.
    const QString fileAdded = QLatin1Char('\'') + audit::kHashRecorded + QLatin1Char('\'');
    const QString fileChanged = QLatin1Char('\'') + audit::kHashUpdated + QLatin1Char('\'');
    // An insert has no OLD row to compare with, so historyRow cannot serve here. A new file record
    // leaves two history rows, FSIZ and HASH, with NULL as the value before.
    QString fileInsert;
    for (const char *column : {"FSIZ", "HASH"})
        fileInsert += QStringLiteral("INSERT INTO SD_HISTORY(SDID,HTIM,ACTN,COLN,BVAL,AVAL) VALUES(NEW.SDID,") +
                      audit::kNow + QLatin1Char(',') + fileAdded + QStringLiteral(",'") + QLatin1String(column) +
                      QStringLiteral("',NULL,NEW.") + QLatin1String(column) + QStringLiteral(");");
    // Changes of SDID, RTIM and LATE are recorded by a second trigger on the same event, the last
    // in the list below.
    const QString fileUpdate =
        historyRow(QStringLiteral("FSIZ"), fileChanged) + historyRow(QStringLiteral("HASH"), fileChanged);

    // The first three entries must stay the two tables and the history index, as kTableStatements
    // cuts the list there. What follows, the index on HASH included, counts as the trigger part.
    // Entries end with their own semicolon because CreateAuditObjects joins them with nothing in
    // between.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS SD_FILE (SDID INTEGER PRIMARY KEY, FSIZ INTEGER NOT NULL,"
                       " HASH TEXT NOT NULL, RTIM TEXT NOT NULL, LATE INTEGER NOT NULL DEFAULT 0, TZOF INTEGER);"),
        // AUTOINCREMENT: a number once given is never given again, so removed rows leave a gap.
        QStringLiteral("CREATE TABLE IF NOT EXISTS SD_HISTORY (HSID INTEGER PRIMARY KEY AUTOINCREMENT, SDID INTEGER,"
                       " HTIM TEXT NOT NULL, ACTN TEXT NOT NULL, COLN TEXT NOT NULL, BVAL, AVAL);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS SD_HISTORY_SDID ON SD_HISTORY(SDID);"),
        kFileHashIndex,
        trigger(triggers[0], QStringLiteral("BEFORE DELETE ON SD"),
                refuse(QStringLiteral("SD の行は削除できません (削除は FDEL=1 で記録します)"))),
        // INSERT OR REPLACE would drop the old row without a DELETE trigger firing.
        trigger(triggers[1], QStringLiteral("BEFORE INSERT ON SD WHEN EXISTS (SELECT 1 FROM SD WHERE SDID=NEW.SDID)"),
                refuse(QStringLiteral("SD の管理番号は既に使われています"))),
        trigger(triggers[2],
                QStringLiteral("BEFORE UPDATE OF SDID ON SD WHEN NEW.SDID IS NOT OLD.SDID AND"
                               " EXISTS (SELECT 1 FROM SD WHERE SDID=NEW.SDID)"),
                refuse(QStringLiteral("SD の管理番号は既に使われています"))),
        trigger(triggers[3], QStringLiteral("AFTER INSERT ON SD"),
                QStringLiteral("INSERT INTO SD_HISTORY(SDID,HTIM,ACTN,COLN,BVAL,AVAL) VALUES(NEW.SDID,") + audit::kNow +
                    QStringLiteral(",'") + audit::kRegistered + QStringLiteral("','SFNA',NULL,NEW.SFNA);")),
        trigger(triggers[4], QStringLiteral("AFTER UPDATE ON SD"), sdUpdate),
        trigger(triggers[5], QStringLiteral("BEFORE UPDATE ON SD_HISTORY"),
                refuse(QStringLiteral("SD_HISTORY の行は変更できません"))),
        trigger(triggers[6], QStringLiteral("BEFORE DELETE ON SD_HISTORY"),
                refuse(QStringLiteral("SD_HISTORY の行は削除できません"))),
        trigger(triggers[7], QStringLiteral("BEFORE DELETE ON SD_FILE"),
                refuse(QStringLiteral("SD_FILE の行は削除できません"))),
        trigger(triggers[8], QStringLiteral("AFTER INSERT ON SD_FILE"), fileInsert),
        trigger(triggers[9], QStringLiteral("AFTER UPDATE ON SD_FILE"), fileUpdate),
        // A document keeps its number, so its file's record stays its own; a record's time and
        // origin change only with a history row, as its size and hash do.
        trigger(triggers[10], QStringLiteral("BEFORE UPDATE OF SDID ON SD WHEN NEW.SDID IS NOT OLD.SDID"),
                refuse(QStringLiteral("SD の管理番号は変更できません"))),
        trigger(triggers[11], QStringLiteral("AFTER UPDATE ON SD_FILE"),
                historyRow(QStringLiteral("SDID"), fileChanged) + historyRow(QStringLiteral("RTIM"), fileChanged) +
                    historyRow(QStringLiteral("LATE"), fileChanged)),
    };
}

namespace {

// Both lists begin with SD_FILE, SD_HISTORY and the history's index.
constexpr int kTableStatements = 3;

QStringList auditStatements(const SqlDialect &dialect) {
    return dialect.isPostgres() ? PostgresAuditSchemaStatements() : AuditSchemaStatements();
}

} // namespace

// The SQLite list has 16 statements: 3 are returned here, and AuditTriggerStatements returns the
// other 13, the index on HASH and 12 triggers.
QStringList AuditTableStatements(const SqlDialect &dialect) {
    return auditStatements(dialect).mid(0, kTableStatements);
}

QStringList AuditTriggerStatements(const SqlDialect &dialect) { return auditStatements(dialect).mid(kTableStatements); }

// Asks the catalogue rather than the table, so a missing SD_FILE gives counts of 0 instead of an
// error. PostgreSQL folds unquoted names to lower case, hence the lower-case names there; SQLite
// keeps the spelling of the CREATE statement, hence upper(). The call replaces the statement and
// results held in s.
FileTableAdditions ReadFileTableAdditions(sql_data &s) {
    s.sql = DialectOf(s).isPostgres()
                ? QStringLiteral("SELECT (SELECT COUNT(*) FROM pg_tables WHERE schemaname=current_schema() AND "
                                 "tablename='sd_file'),(SELECT COUNT(*) FROM information_schema.columns WHERE "
                                 "table_schema=current_schema() AND table_name='sd_file' AND column_name='tzof'),"
                                 "(SELECT COUNT(*) FROM pg_indexes WHERE schemaname=current_schema() AND "
                                 "indexname='sd_file_hash');")
                : QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND "
                                 "upper(name)='SD_FILE'),(SELECT COUNT(*) FROM pragma_table_info('SD_FILE') WHERE "
                                 "upper(name)='TZOF'),(SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND "
                                 "upper(name)='SD_FILE_HASH');");
    FileTableAdditions added;
    SqlExec(s); // a register that cannot be asked reads as one without them
    added.table = SqlInt(s, 0, 0) > 0;
    added.offsets = SqlInt(s, 1, 0) > 0;
    added.hashIndex = SqlInt(s, 2, 0) > 0;
    SqlClear(s);
    return added;
}

bool CreateAuditObjects(sql_data &s) {
    const bool postgres = DialectOf(s).isPostgres();
    const FileTableAdditions added = ReadFileTableAdditions(s);
    // Set before the first return, so that StoreFileRecord knows whether to name TZOF even when
    // nothing can be created below.
    s.file_offsets = added.offsets;
    // A server's role that may only read and write rows finds the objects there already, and
    // cannot add to them (only their owner may): it goes on with them as they are.
    const bool objectsThere = postgres && MissingAuditObjects(s).isEmpty() && s.ok;
    // The index and the column need their own test, as MissingAuditObjects looks at tables and
    // triggers only.
    if (objectsThere && added.offsets && added.hashIndex)
        return true;
    SqlTransaction transaction(s);
    if (!transaction.active())
        return false;
    // SQLite's ADD COLUMN has no IF NOT EXISTS, and adding a column twice would fail the whole
    // script. Without SD_FILE, the CREATE above brings TZOF along; with an SD_FILE lacking it, the
    // ALTER adds it; otherwise nothing is appended.
    QStringList statements = auditStatements(DialectOf(s));
    // A file table made before the offset was recorded gains the column; its rows keep NULL.
    if (postgres)
        statements << QStringLiteral("ALTER TABLE SD_FILE ADD COLUMN IF NOT EXISTS TZOF INTEGER;");
    else if (added.table && !added.offsets)
        statements << QStringLiteral("ALTER TABLE SD_FILE ADD COLUMN TZOF INTEGER;");
    s.sql = statements.join(QString());
    // A server role that could not add the column or index still succeeds if the tables and
    // triggers were there. file_offsets then keeps the value read at the start, so later records
    // leave TZOF out where it is missing.
    if (!SqlExec(s) || !transaction.commit())
        return objectsThere;
    s.file_offsets = true;
    return true;
}

// The comparison is case-sensitive against upper-case names, so PostgreSQL's folded names are
// raised with upper(). tgisinternal sets aside the triggers the server makes for its own
// constraints. Check `ok` before trusting the list, as names that could not be read count as
// missing.
QStringList MissingAuditObjects(sql_data &s, bool *ok) {
    const SqlDialect &dialect = DialectOf(s);
    s.sql = dialect.isPostgres()
                ? QStringLiteral(
                      "SELECT upper(tablename) FROM pg_tables WHERE schemaname=current_schema()"
                      " UNION ALL SELECT upper(tgname) FROM pg_trigger WHERE NOT tgisinternal AND tgenabled<>'D';")
                : QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','trigger');");
    const bool read = SqlExec(s);
    if (ok)
        *ok = read;
    QSet<QString> present;
    for (int r = 0; r < s.row_count; ++r)
        present.insert(SqlText(s, 0, r));
    QStringList missing;
    for (const QString &name : audit::TableNames() + audit::TriggerNames(dialect))
        if (!present.contains(name))
            missing << name;
    return missing;
}

bool ContinueHistoryNumbering(sql_data &from, sql_data &to) {
    if (!SqlOnServer(to))
        return true;
    // Stays 0 when sqlite_sequence cannot be read; the numbering then follows the copied rows
    // alone.
    qint64 given = 0;
    if (!SqlOnServer(from)) {
        from.sql = QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name='SD_HISTORY';");
        if (SqlExec(from))
            given = SqlInt64(from, 0, 0);
    }
    SqlClear(from);
    // PostgreSQL's GREATEST ignores NULL, so an empty SD_HISTORY, whose MAX is NULL, still yields
    // `given`. With 117 as the highest copied number and 120 given out, setval gets 120 and the
    // next row becomes 121.
    const QString next = QStringLiteral("GREATEST(MAX(HSID),") + QString::number(given) + QLatin1Char(')');
    // A sequence that starts at 1 refuses setval with 0. HAVING drops the single result row when
    // nothing was numbered yet, so setval is not called then.
    to.sql = QStringLiteral("SELECT setval(pg_get_serial_sequence('sd_history','hsid'),") + next +
             QStringLiteral(") FROM SD_HISTORY HAVING ") + next + QStringLiteral(">0;");
    if (!SqlExec(to))
        return false;
    SqlClear(to);
    return true;
}
