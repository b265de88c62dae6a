#include "db/document_table.h"
#include "db/audit_schema.h"
#include "db/session.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "settings/system_data.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

namespace {

const QString kCreateTable = QStringLiteral("CREATE TABLE [SD] ([SDID] INTEGER DEFAULT '0' UNIQUE,"
                                            "[STAT] INTEGER DEFAULT '0',"
                                            "[FDTE] TEXT DEFAULT '',"
                                            "[SFNA] TEXT DEFAULT '',"
                                            "[DATE] TEXT DEFAULT '',"
                                            "[AITE] TEXT DEFAULT '',"
                                            "[TITL] TEXT DEFAULT '',"
                                            "[USER] TEXT DEFAULT '',"
                                            "[PRIC] INTEGER DEFAULT '0',"
                                            "[JITA] INTEGER DEFAULT '0',"
                                            "[CDTE] TEXT DEFAULT '',"
                                            "[FTSP] TEXT DEFAULT '',"
                                            "[INVO] INTEGER DEFAULT '0',"
                                            "[CHMM] TEXT DEFAULT '',"
                                            "[FDEL] INTEGER DEFAULT '0',"
                                            "PRIMARY KEY([SDID]));");

QString number(qint64 value) { return QString::number(value); }

} // namespace

bool OpenDatabase(sql_data &s, const system_data &sys, Interaction &ui) {
    s.utf8 = true;
    s.db_dir = sys.db_path;
    s.db_file = kDatabaseFile;
    const QString path = platform::osPath(s.db_dir, s.db_file);
    if (QFileInfo::exists(path)) {
        if (!SqlOpen(s))
            return false;
        // A register from before the audit trail gains it here; one that cannot take it (read-only,
        // locked, written by another program) is still used as it is.
        CreateAuditObjects(s);
        return true;
    }

    if (!ui.Confirm(QStringLiteral("電子データDBを新規に作成します")))
        return false;
    // SQLite creates a missing file but never a missing folder; leave the folder alone too.
    if (!QFileInfo(path).dir().exists())
        return false;
    if (!SqlOpen(s))
        return false;

    s.sql = kCreateTable;
    if (!SqlExec(s)) {
        // A file without the table would be opened without a question at every later start
        // and fail every statement; take back the empty file so the next start asks again.
        if (SqlClose(s) && QFileInfo(path).size() == 0)
            QFile::remove(path);
        return false;
    }
    CreateAuditObjects(s);
    ui.ShowMsg(QStringLiteral("データベースを作成しました"), QStringLiteral("新規作成"));
    return true;
}

qint64 MaxSdid(sql_data &s) {
    s.sql = QStringLiteral("SELECT MAX(SDID) FROM SD;");
    if (!SqlExec(s))
        return 0;
    qint64 value = 0;
    if (SqlText(s, 0, 0).isEmpty())
        return 0; // an empty table
    if (!SqlWholeNumber(s, 0, 0, value)) {
        s.ok = false; // a number that cannot be read must not become another row's number
        return 0;
    }
    return value;
}

bool InsertDocument(sql_data &s, den_data &rec) {
    const qint64 max = MaxSdid(s);
    if (!s.ok || max == std::numeric_limits<qint64>::max())
        return false; // without the current number there is nothing safe to insert
    rec.SDID = max + 1;
    return InsertDocumentAs(s, rec);
}

bool InsertDocumentAs(sql_data &s, const den_data &rec) {
    const QChar comma = QLatin1Char(',');
    s.sql = QStringLiteral("INSERT INTO SD VALUES(") + number(rec.SDID) + comma + number(rec.STAT) + comma +
            SqlQuote(rec.FDTE) + comma + SqlQuote(rec.SFNA) + comma + SqlQuote(rec.DATE) + comma + SqlQuote(rec.AITE) +
            comma + SqlQuote(rec.TITL) + comma + SqlQuote(rec.USER) + comma + number(rec.PRIC) + comma +
            number(rec.JITA) + comma + SqlQuote(QString()) + comma + SqlQuote(rec.FTSP) + comma + number(rec.INVO) +
            comma + SqlQuote(QString()) + comma + QLatin1Char('0') + QStringLiteral(");");
    return SqlExec(s);
}

namespace {

// "UPDATE SD SET ..." of the columns but SDID, in SD's order; with `stored`, only of those whose
// value differs from it. Empty when no column is to be written.
QString updateStatement(const den_data &rec, const den_data *stored) {
    QString set;
    auto column = [&set](const char *name, const QString &value) {
        set += (set.isEmpty() ? QString() : QStringLiteral(",")) + QLatin1String(name) + QLatin1Char('=') + value;
    };
    auto text = [&](const char *name, QString den_data::*field) {
        if (!stored || stored->*field != rec.*field)
            column(name, SqlQuote(rec.*field));
    };
    auto whole = [&](const char *name, qint64 value, qint64 was) {
        if (!stored || value != was)
            column(name, number(value));
    };
    const den_data &was = stored ? *stored : rec;
    whole("STAT", rec.STAT, was.STAT);
    text("FDTE", &den_data::FDTE);
    text("SFNA", &den_data::SFNA);
    text("DATE", &den_data::DATE);
    text("AITE", &den_data::AITE);
    text("TITL", &den_data::TITL);
    text("USER", &den_data::USER);
    whole("PRIC", rec.PRIC, was.PRIC);
    whole("JITA", rec.JITA, was.JITA);
    text("CDTE", &den_data::CDTE);
    text("FTSP", &den_data::FTSP);
    whole("INVO", rec.INVO, was.INVO);
    text("CHMM", &den_data::CHMM);
    whole("FDEL", rec.FDEL ? 1 : 0, was.FDEL ? 1 : 0);
    if (set.isEmpty())
        return QString();
    return QStringLiteral("UPDATE SD SET ") + set + QStringLiteral(" WHERE SDID=") + number(rec.SDID) +
           QLatin1Char(';');
}

} // namespace

bool UpdateDocument(sql_data &s, const den_data &rec) {
    if (rec.SDID == kNoSdid)
        return false;
    s.sql = updateStatement(rec, nullptr);
    return SqlExec(s);
}

bool UpdateDocument(sql_data &s, const den_data &rec, const den_data &stored) {
    if (rec.SDID == kNoSdid || rec.SDID != stored.SDID)
        return false;
    const QString statement = updateStatement(rec, &stored);
    if (statement.isEmpty())
        return true; // nothing changed: the row stays exactly as stored
    s.sql = statement;
    return SqlExec(s);
}

bool UpdateChangeStamp(sql_data &s, qint64 sdid, const QString &ftsp, const QString &cdte) {
    if (sdid == kNoSdid)
        return false;
    s.sql = QStringLiteral("UPDATE SD SET FTSP=") + SqlQuote(ftsp) + QStringLiteral(",CDTE=") + SqlQuote(cdte) +
            QStringLiteral(" WHERE SDID=") + number(sdid) + QLatin1Char(';');
    return SqlExec(s);
}

void CopyDocument(const den_data &src, den_data &dst) { dst = src; }
