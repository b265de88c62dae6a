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
    const QChar comma = QLatin1Char(',');
    s.sql = QStringLiteral("INSERT INTO SD VALUES(") + number(rec.SDID) + comma + number(rec.STAT) + comma +
            SqlQuote(rec.FDTE) + comma + SqlQuote(rec.SFNA) + comma + SqlQuote(rec.DATE) + comma + SqlQuote(rec.AITE) +
            comma + SqlQuote(rec.TITL) + comma + SqlQuote(rec.USER) + comma + number(rec.PRIC) + comma +
            number(rec.JITA) + comma + SqlQuote(QString()) + comma + SqlQuote(rec.FTSP) + comma + number(rec.INVO) +
            comma + SqlQuote(QString()) + comma + QLatin1Char('0') + QStringLiteral(");");
    return SqlExec(s);
}

bool UpdateDocument(sql_data &s, const den_data &rec) {
    if (rec.SDID == kNoSdid)
        return false;
    s.sql = QStringLiteral("UPDATE SD SET STAT=") + number(rec.STAT) + QStringLiteral(",FDTE=") + SqlQuote(rec.FDTE) +
            QStringLiteral(",SFNA=") + SqlQuote(rec.SFNA) + QStringLiteral(",DATE=") + SqlQuote(rec.DATE) +
            QStringLiteral(",AITE=") + SqlQuote(rec.AITE) + QStringLiteral(",TITL=") + SqlQuote(rec.TITL) +
            QStringLiteral(",USER=") + SqlQuote(rec.USER) + QStringLiteral(",PRIC=") + number(rec.PRIC) +
            QStringLiteral(",JITA=") + number(rec.JITA) + QStringLiteral(",CDTE=") + SqlQuote(rec.CDTE) +
            QStringLiteral(",FTSP=") + SqlQuote(rec.FTSP) + QStringLiteral(",INVO=") + number(rec.INVO) +
            QStringLiteral(",CHMM=") + SqlQuote(rec.CHMM) + QStringLiteral(",FDEL=") + number(rec.FDEL ? 1 : 0) +
            QStringLiteral(" WHERE SDID=") + number(rec.SDID) + QLatin1Char(';');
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
