#include "db/text_table.h"
#include "db/audit_schema.h"
#include "db/dialect.h"
#include "db/session.h"
#include "db/transaction.h"
#include <QRegularExpression>

namespace {

const QString kRefuseDelete = QStringLiteral("SD_TEXT の行は削除できません");
const QString kRefuseNumber = QStringLiteral("SD_TEXT の管理番号は既に使われています");

// The history row of a changed registration number, in the form of SD's.
QString regnoHistory(const SqlDialect &dialect) {
    return QStringLiteral("INSERT INTO SD_HISTORY(SDID,HTIM,ACTN,COLN,BVAL,AVAL) SELECT NEW.SDID,") + dialect.now() +
           QStringLiteral(",'") + audit::kUpdated + QStringLiteral("','REGNO',OLD.REGNO,NEW.REGNO WHERE OLD.REGNO ") +
           (dialect.isPostgres() ? QStringLiteral("IS DISTINCT FROM") : QStringLiteral("IS NOT")) +
           QStringLiteral(" NEW.REGNO;");
}

// The folded text stands before the text as read: a search reads a row's folded text without
// going through the pages of its text.
QStringList sqliteStatements() {
    const QString indexed = QStringLiteral("COALESCE(NEW.FOLD,NEW.BODY)");
    const QString wasIndexed = QStringLiteral("COALESCE(OLD.FOLD,OLD.BODY)");
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS SD_TEXT (SDID INTEGER PRIMARY KEY,"
                       " REGNO TEXT NOT NULL DEFAULT '' CHECK (REGNO='' OR (length(REGNO)=14 AND REGNO GLOB"
                       " 'T[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]')),"
                       " SOURCE TEXT NOT NULL DEFAULT 'text' CHECK (SOURCE IN ('text','ocr','typed')),"
                       " VERS INTEGER NOT NULL DEFAULT 0, RTIM TEXT NOT NULL DEFAULT (") +
            audit::kNow +
            QStringLiteral("), ISSU TEXT NOT NULL DEFAULT '', FOLD TEXT, BODY TEXT NOT NULL DEFAULT '');"),
        // What the index holds: the folded text, or the text itself until it is folded.
        QStringLiteral("CREATE VIEW IF NOT EXISTS SD_TEXT_FOLDED AS SELECT SDID,COALESCE(FOLD,BODY) AS FOLD FROM "
                       "SD_TEXT;"),
        // Trigrams without positions: a third of the text's size; a term's trigrams find the
        // candidates and the term itself is then matched against the folded text.
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS SD_TEXT_INDEX USING fts5(FOLD,content='SD_TEXT_FOLDED',"
                       "content_rowid='SDID',tokenize='trigram case_sensitive 1',detail=none);"),
        // The index's trigrams, for a term of one or two characters: the trigrams it begins.
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS SD_TEXT_TERMS USING fts5vocab(SD_TEXT_INDEX,row);"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS SD_TEXT_KEEP_NUMBER BEFORE INSERT ON SD_TEXT WHEN EXISTS "
                       "(SELECT 1 FROM SD_TEXT WHERE SDID=NEW.SDID) BEGIN SELECT RAISE(ABORT,'") +
            kRefuseNumber + QStringLiteral("'); END;"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS SD_TEXT_KEEP_ROWS BEFORE DELETE ON SD_TEXT BEGIN SELECT "
                       "RAISE(ABORT,'") +
            kRefuseDelete + QStringLiteral("'); END;"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS SD_TEXT_FIXED_NUMBER BEFORE UPDATE OF SDID ON SD_TEXT WHEN "
                       "NEW.SDID IS NOT OLD.SDID BEGIN SELECT RAISE(ABORT,'SD_TEXT の管理番号は変更できません'); END;"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS SD_TEXT_INDEX_INSERT AFTER INSERT ON SD_TEXT BEGIN "
                       "INSERT INTO SD_TEXT_INDEX(rowid,FOLD) VALUES(NEW.SDID,") +
            indexed + QStringLiteral("); END;"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS SD_TEXT_INDEX_UPDATE AFTER UPDATE OF FOLD,BODY ON SD_TEXT BEGIN "
                       "INSERT INTO SD_TEXT_INDEX(SD_TEXT_INDEX,rowid,FOLD) VALUES('delete',OLD.SDID,") +
            wasIndexed + QStringLiteral("); INSERT INTO SD_TEXT_INDEX(rowid,FOLD) VALUES(NEW.SDID,") + indexed +
            QStringLiteral("); END;"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS SD_TEXT_HISTORY_UPDATE AFTER UPDATE OF REGNO ON SD_TEXT BEGIN ") +
            regnoHistory(SqlDialect::sqlite()) + QStringLiteral(" END;"),
    };
}

QStringList postgresStatements() {
    const SqlDialect &pg = SqlDialect::postgres();
    auto function = [](const QString &name, const QString &body) {
        return QStringLiteral("CREATE OR REPLACE FUNCTION ") + name +
               QStringLiteral("() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS "
                              "$$BEGIN ") +
               body + QStringLiteral(" END$$;");
    };
    return {
        QStringLiteral("SELECT set_config('search_path',quote_ident(current_schema())||',pg_temp',true);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS SD_TEXT (SDID BIGINT PRIMARY KEY,"
                       " REGNO TEXT NOT NULL DEFAULT '' CHECK (REGNO='' OR REGNO ~ '^T[0-9]{13}$'),"
                       " SOURCE TEXT NOT NULL DEFAULT 'text' CHECK (SOURCE IN ('text','ocr','typed')),"
                       " VERS INTEGER NOT NULL DEFAULT 0, RTIM TEXT NOT NULL DEFAULT ") +
            pg.now() + QStringLiteral(", ISSU TEXT NOT NULL DEFAULT '', FOLD TEXT, BODY TEXT NOT NULL DEFAULT '');"),
        function(QStringLiteral("zep_text_regno"), regnoHistory(pg) + QStringLiteral(" RETURN NULL;")),
        QStringLiteral("CREATE OR REPLACE TRIGGER SD_TEXT_HISTORY_UPDATE AFTER UPDATE ON SD_TEXT FOR EACH ROW "
                       "EXECUTE FUNCTION zep_text_regno();"),
        QStringLiteral("CREATE OR REPLACE TRIGGER SD_TEXT_KEEP_ROWS BEFORE DELETE ON SD_TEXT FOR EACH ROW "
                       "EXECUTE FUNCTION zep_refuse('") +
            kRefuseDelete + QStringLiteral("');"),
        QStringLiteral("CREATE OR REPLACE TRIGGER SD_TEXT_KEEP_TABLE BEFORE TRUNCATE ON SD_TEXT FOR EACH STATEMENT "
                       "EXECUTE FUNCTION zep_refuse('") +
            kRefuseDelete + QStringLiteral("');"),
        QStringLiteral("CREATE OR REPLACE TRIGGER SD_TEXT_FIXED_NUMBER BEFORE UPDATE OF SDID ON SD_TEXT FOR EACH ROW "
                       "WHEN (NEW.SDID IS DISTINCT FROM OLD.SDID) EXECUTE FUNCTION "
                       "zep_refuse('SD_TEXT の管理番号は変更できません');"),
    };
}

// The trigram index on a server: the extension (trusted: the database's owner may add it) and
// the GIN index on the folded text.
const QString kPostgresIndex = QStringLiteral(
    "CREATE EXTENSION IF NOT EXISTS pg_trgm;"
    "CREATE INDEX IF NOT EXISTS SD_TEXT_TRGM ON SD_TEXT USING gin ((COALESCE(FOLD,BODY)) gin_trgm_ops);");

bool run(sql_data &s, const QString &statement) {
    s.sql = statement;
    return SqlExec(s);
}

// Whether the objects are there already (a server's role that may not make them goes on).
int presentObjects(sql_data &s) {
    if (!run(s, DialectOf(s).isPostgres()
                    ? QStringLiteral("SELECT (SELECT COUNT(*) FROM pg_tables WHERE schemaname=current_schema() AND "
                                     "tablename='sd_text')+(SELECT COUNT(*) FROM pg_indexes WHERE "
                                     "schemaname=current_schema() AND indexname='sd_text_trgm');")
                    : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('SD_TEXT','SD_TEXT_INDEX',"
                                     "'SD_TEXT_TERMS','SD_TEXT_INDEX_UPDATE','SD_TEXT_HISTORY_UPDATE');")))
        return -1;
    return SqlInt(s, 0, 0);
}

QString literal(const QString &text) { return SqlQuote(text); }

} // namespace

QStringList TextTableStatements(const SqlDialect &dialect) {
    return dialect.isPostgres() ? postgresStatements() : sqliteStatements();
}

bool HasTextTable(sql_data &s) {
    const bool found =
        run(s, DialectOf(s).isPostgres()
                   ? QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE schemaname=current_schema() AND "
                                    "tablename='sd_text';")
                   : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='SD_TEXT';")) &&
        SqlInt(s, 0, 0) > 0;
    SqlClear(s);
    return found;
}

bool CreateTextTable(sql_data &s) {
    const bool postgres = DialectOf(s).isPostgres();
    const int present = presentObjects(s);
    s.text_table = present > 0;
    if (present == (postgres ? 2 : 5))
        return true;
    // A changed registration number goes into the history: without its table every write of
    // the text table would fail, so the table waits for the audit tables.
    if (!run(s, postgres ? QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE schemaname=current_schema() AND "
                                          "tablename='sd_history';")
                         : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND "
                                          "name='SD_HISTORY';")) ||
        SqlInt(s, 0, 0) == 0)
        return false;
    {
        SqlTransaction transaction(s);
        if (!transaction.active() || !run(s, TextTableStatements(DialectOf(s)).join(QString())) ||
            !transaction.commit())
            return postgres && present >= 1; // made by the owner, used as it is
    }
    s.text_table = true;
    if (!postgres)
        return true;
    // Without the extension the table still serves; the search reads it through.
    SqlTransaction transaction(s);
    if (transaction.active() && run(s, kPostgresIndex))
        transaction.commit();
    return true;
}

bool WriteTextRow(sql_data &s, qint64 sdid, const TextRow &row, const QString &read) {
    const QString time = read.isEmpty() ? DialectOf(s).now() : literal(read);
    const QString id = QString::number(sdid);
    // An update first: a row is never replaced by a delete, which the history would not see.
    if (!run(s, QStringLiteral("UPDATE SD_TEXT SET REGNO=") + literal(row.regno) + QStringLiteral(",SOURCE=") +
                    literal(row.source) + QStringLiteral(",BODY=") + literal(row.body) + QStringLiteral(",FOLD=") +
                    literal(row.fold) + QStringLiteral(",ISSU=") + literal(row.issuer) + QStringLiteral(",VERS=") +
                    QString::number(row.version) + QStringLiteral(",RTIM=") + time + QStringLiteral(" WHERE SDID=") +
                    id + QLatin1Char(';')))
        return false;
    if (s.changes > 0)
        return true;
    return run(s, QStringLiteral("INSERT INTO SD_TEXT(SDID,REGNO,SOURCE,BODY,FOLD,ISSU,VERS,RTIM) VALUES(") + id +
                      QLatin1Char(',') + literal(row.regno) + QLatin1Char(',') + literal(row.source) +
                      QLatin1Char(',') + literal(row.body) + QLatin1Char(',') + literal(row.fold) + QLatin1Char(',') +
                      literal(row.issuer) + QLatin1Char(',') + QString::number(row.version) + QLatin1Char(',') + time +
                      QStringLiteral(");"));
}

bool WriteTypedRegistration(sql_data &s, qint64 sdid, const QString &regno) {
    const QString id = QString::number(sdid);
    if (!run(s, QStringLiteral("UPDATE SD_TEXT SET REGNO=") + literal(regno) +
                    QStringLiteral(",SOURCE='typed' WHERE SDID=") + id + QLatin1Char(';')))
        return false;
    if (s.changes > 0)
        return true;
    return run(s, QStringLiteral("INSERT INTO SD_TEXT(SDID,REGNO,SOURCE) VALUES(") + id + QLatin1Char(',') +
                      literal(regno) + QStringLiteral(",'typed');"));
}

TextRow ReadTextRow(sql_data &s, qint64 sdid, bool *found) {
    TextRow row;
    const bool read = run(s, QStringLiteral("SELECT REGNO,SOURCE,BODY,COALESCE(FOLD,BODY),ISSU,VERS FROM SD_TEXT "
                                            "WHERE SDID=") +
                                 QString::number(sdid) + QLatin1Char(';')) &&
                      s.row_count > 0;
    if (read) {
        row.regno = SqlText(s, 0, 0);
        row.source = SqlText(s, 1, 0);
        row.body = SqlText(s, 2, 0);
        row.fold = SqlText(s, 3, 0);
        row.issuer = SqlText(s, 4, 0);
        row.version = SqlInt(s, 5, 0);
    }
    SqlClear(s);
    if (found)
        *found = read;
    return row;
}

QList<TextToRead> TextsToRead(sql_data &s, int version, bool withOcr, bool *ok, int limit) {
    s.sql = QStringLiteral("SELECT SD.SDID,SD.SFNA,SD.FDEL FROM SD LEFT JOIN SD_TEXT T ON T.SDID=SD.SDID WHERE "
                           "T.SDID IS NULL OR T.VERS<") +
            QString::number(version) + (withOcr ? QStringLiteral(" OR (T.BODY='' AND T.SOURCE='text')") : QString()) +
            QStringLiteral(" ORDER BY SD.SDID") +
            (limit > 0 ? QStringLiteral(" LIMIT ") + QString::number(limit) : QString()) + QLatin1Char(';');
    QList<TextToRead> texts;
    const bool read = SqlSelect(s, [&texts](const SqlRow &row) {
        TextToRead text;
        qint64 deleted = 0;
        if (!row.wholeNumber(0, text.sdid))
            return;
        text.name = QString::fromUtf8(row.bytes(1));
        text.deleted = row.wholeNumber(2, deleted) && deleted != 0;
        texts.append(text);
    });
    if (ok)
        *ok = read;
    return read ? texts : QList<TextToRead>();
}

QString DocumentsHolding(const SqlDialect &dialect, const QString &folded) {
    // The folded text, or the text itself in a row no reader has folded yet.
    const QLatin1String text("COALESCE(FOLD,BODY)");
    const bool indexed = folded.toUcs4().size() >= 3;
    // The trigram index takes a GLOB pattern's trigrams from the runs between its wildcards, so
    // a term holding one of them is looked for by reading the texts through.
    const bool globbed = folded.contains(QRegularExpression(QStringLiteral("[*?\\[\\]]")));
    if (!dialect.isPostgres() && indexed && !globbed) {
        // The index takes the term's trigrams, and each candidate is matched against its
        // folded text.
        return QLatin1String("SELECT rowid FROM SD_TEXT_INDEX WHERE FOLD GLOB ") +
               SqlQuote(QLatin1Char('*') + folded + QLatin1Char('*'));
    }
    if (dialect.isPostgres() && indexed) {
        QString pattern;
        for (const QChar c : folded) {
            if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
                pattern += QLatin1Char('\\');
            pattern += c;
        }
        return QLatin1String("SELECT SDID FROM SD_TEXT WHERE ") + text + QLatin1String(" LIKE ") +
               SqlQuote(QLatin1Char('%') + pattern + QLatin1Char('%')) + QLatin1String(" ESCAPE '\\'");
    }
    if (!dialect.isPostgres() && !globbed) {
        // A term of one or two characters begins trigrams of the index (the folded text ends in
        // two line ends): the rows holding any of those.
        QList<uint> after = folded.toUcs4();
        after.last() = after.last() == 0xD7FF ? 0xE000 : after.last() + 1;
        return QLatin1String("SELECT rowid FROM SD_TEXT_INDEX WHERE SD_TEXT_INDEX MATCH (SELECT "
                             "COALESCE(group_concat('\"'||replace(term,'\"','\"\"')||'\"',' OR '),'\"\"') FROM "
                             "SD_TEXT_TERMS WHERE term>=") +
               SqlQuote(folded) + QLatin1String(" AND term<") +
               SqlQuote(QString::fromUcs4(reinterpret_cast<const char32_t *>(after.constData()), after.size())) +
               QLatin1Char(')');
    }
    return QLatin1String("SELECT SDID FROM SD_TEXT WHERE ") +
           (dialect.isPostgres() ? QLatin1String("strpos(") : QLatin1String("instr(")) + text + QLatin1Char(',') +
           SqlQuote(folded) + QLatin1String(")>0");
}
