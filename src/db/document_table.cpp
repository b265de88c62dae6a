#include "db/document_table.h"
#include "db/audit_schema.h"
#include "db/dialect.h"
#include "db/sd_columns.h"
#include "db/session.h"
#include "db/text_table.h"
#include "db/transaction.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "settings/system_data.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <limits>

namespace {

// A register on a PostgreSQL server: connects, and lays the tables out on an empty database as
// on a new register file. It never asks, as there is no file to create.
bool openServer(sql_data &s, Interaction &ui) {
    if (!SqlOpen(s)) {
        // libpq indents its hint lines with a tab, which a message box shows as a wide gap.
        ui.ShowMsg(QStringLiteral("データベースサーバーに接続できません\n") +
                       QString(s.error_text).remove(QLatin1Char('\t')),
                   QStringLiteral("データベース"));
        return false;
    }
    s.sql = QStringLiteral("SELECT to_regclass('sd') IS NULL;");
    if (!SqlExec(s))
        return true; // the statements that follow report what is wrong
    if (SqlText(s, 0, 0) == QLatin1String("t")) {
        SqlTransaction transaction(s);
        s.sql = sd::createTableStatement(SqlDialect::postgres());
        if (!transaction.active() || !SqlExec(s) || !transaction.commit())
            return true;
    }
    CreateAuditObjects(s);
    CreateTextTable(s);
    return true;
}

} // namespace

bool OpenDatabase(sql_data &s, const system_data &sys, Interaction &ui) {
    s.utf8 = true;
    s.server = sys.db_server;
    if (!s.server.isEmpty()) {
        // Writers on the server take turns, each for one short transaction; one that waits this
        // long means a PC holds the register (a transaction cut off mid-way), and the action in
        // hand reports the register as used by another program.
        s.busy_timeout_ms = kServerLockWaitMs;
        return openServer(s, ui);
    }
    s.db_dir = sys.db_path;
    s.db_file = kDatabaseFile;
    // A backup may run while the program works: its copy of the register takes short read
    // locks, which a write waits out; a register held longer by another program still fails.
    s.busy_timeout_ms = kFileLockWaitMs;
    const QString path = platform::osPath(s.db_dir, s.db_file);
    if (QFileInfo::exists(path)) {
        if (!SqlOpen(s))
            return false;
        // A register from before the audit trail gains it here; one that cannot take it (read-only,
        // locked, written by another program) is still used as it is.
        CreateAuditObjects(s);
        CreateTextTable(s);
        return true;
    }

    if (!ui.Confirm(QStringLiteral("電子データDBを新規に作成します")))
        return false;
    // SQLite creates a missing file but never a missing folder; leave the folder alone too.
    if (!QFileInfo(path).dir().exists())
        return false;
    if (!SqlOpen(s))
        return false;

    s.sql = sd::createTableStatement();
    if (!SqlExec(s)) {
        // A file without the table would be opened without a question at every later start
        // and fail every statement; take back the empty file so the next start asks again.
        if (SqlClose(s) && QFileInfo(path).size() == 0)
            QFile::remove(path);
        return false;
    }
    CreateAuditObjects(s);
    CreateTextTable(s);
    ui.ShowMsg(QStringLiteral("データベースを作成しました"), QStringLiteral("新規作成"));
    return true;
}

bool OpenRegisterForReading(sql_data &s, const QString &osPath, int busyMs) {
    const QFileInfo file(osPath);
    if (!file.isFile())
        return false;
    s.utf8 = true;
    s.server.clear();
    s.db_dir = file.absolutePath() + QLatin1Char('/');
    s.db_file = file.fileName();
    s.open_mode = sql_data::OpenMode::ReadOnly;
    s.busy_timeout_ms = busyMs;
    if (!SqlOpen(s))
        return false;
    s.sql = QStringLiteral("SELECT COUNT(*) FROM SD;");
    if (SqlExec(s))
        return true;
    SqlClose(s);
    return false;
}

qint64 MaxSdid(sql_data &s) {
    s.sql = QStringLiteral("SELECT MAX(SDID) FROM SD;");
    if (!SqlExec(s))
        return 0;
    qint64 value = 0;
    if (SqlText(s, 0, 0).isEmpty())
        return 0; // an empty table
    if (!SqlWholeNumber(s, 0, 0, value)) {
        SqlFail(s); // a number that cannot be read must not become another row's number
        return 0;
    }
    return value;
}

bool InsertDocument(sql_data &s, den_data &rec) {
    // Without the current number there is nothing safe to insert.
    const qint64 max = MaxSdid(s);
    if (!s.ok)
        return false;
    if (max == std::numeric_limits<qint64>::max())
        return SqlFail(s);
    rec.SDID = max + 1;
    return InsertDocumentAs(s, rec);
}

bool InsertDocumentAs(sql_data &s, const den_data &rec) {
    // A new row starts without change date, deletion reason or deletion, whatever the record holds.
    den_data row = rec;
    row.CDTE.clear();
    row.CHMM.clear();
    row.FDEL = false;
    QStringList values;
    for (int c = 0; c < sd::kColumnCount; ++c)
        values << sd::literal(row, sd::Column(c));
    s.sql = QStringLiteral("INSERT INTO SD VALUES(") + values.join(QLatin1Char(',')) + QStringLiteral(");");
    return SqlExec(s);
}

namespace {

// The reading of a number column that must fit an int: 0 for NULL and for a value outside the range.
QString smallNumberAsRead(const QString &column) {
    return QStringLiteral("CASE WHEN ") + column + QStringLiteral(" BETWEEN -2147483648 AND 2147483647 THEN ") +
           column + QStringLiteral(" ELSE 0 END");
}

// "<column> as reading makes it = <value of the record>" on PostgreSQL.
QString columnAsRead(const den_data &read, sd::Column c) {
    const QString column = SqlDialect::postgres().column(sd::name(c));
    switch (c) {
    case sd::STAT:
    case sd::JITA:
    case sd::INVO:
        return smallNumberAsRead(column) + QLatin1Char('=') + sd::literal(read, c);
    case sd::FDEL:
        return QStringLiteral("COALESCE(FDEL,0)") + (read.FDEL ? QStringLiteral("<>0") : QStringLiteral("=0"));
    case sd::PRIC:
        return QStringLiteral("COALESCE(PRIC,0)=") + sd::literal(read, c);
    default:
        return QStringLiteral("COALESCE(") + column + QStringLiteral(",'')=") + sd::literal(read, c);
    }
}

// "UPDATE SD SET ..." of the columns but SDID, in SD's order; with `stored`, only of those whose
// value differs from it, under RowAsRead(stored). Empty when no column is to be written.
QString updateStatement(const SqlDialect &dialect, const den_data &rec, const den_data *stored) {
    QString set;
    for (int c = sd::SDID + 1; c < sd::kColumnCount; ++c) {
        const QString value = sd::literal(rec, sd::Column(c));
        if (stored && sd::literal(*stored, sd::Column(c)) == value)
            continue;
        if (!set.isEmpty())
            set += QLatin1Char(',');
        set += dialect.column(sd::name(sd::Column(c))) + QLatin1Char('=') + value;
    }
    if (set.isEmpty())
        return QString();
    const QString where = stored ? RowAsRead(dialect, *stored) : QStringLiteral("SDID=") + QString::number(rec.SDID);
    return QStringLiteral("UPDATE SD SET ") + set + QStringLiteral(" WHERE ") + where + QLatin1Char(';');
}

} // namespace

QString RowAsRead(const SqlDialect &dialect, const den_data &read) {
    QString condition = QStringLiteral("SDID=") + QString::number(read.SDID);
    if (!dialect.isPostgres())
        return condition;
    for (int c = sd::SDID + 1; c < sd::kColumnCount; ++c)
        condition += QStringLiteral(" AND ") + columnAsRead(read, sd::Column(c));
    return condition;
}

RowWrite WriteReadRow(sql_data &s) {
    if (!SqlExec(s))
        return RowWrite::Failed;
    return s.changes == 0 ? RowWrite::Changed : RowWrite::Written;
}

bool UpdateDocument(sql_data &s, const den_data &rec) {
    if (rec.SDID == kNoSdid)
        return SqlFail(s);
    s.sql = updateStatement(DialectOf(s), rec, nullptr);
    return SqlExec(s);
}

RowWrite UpdateDocument(sql_data &s, const den_data &rec, const den_data &stored) {
    if (rec.SDID == kNoSdid || rec.SDID != stored.SDID) {
        SqlFail(s);
        return RowWrite::Failed;
    }
    const QString statement = updateStatement(DialectOf(s), rec, &stored);
    if (statement.isEmpty())
        return RowWrite::Written; // nothing changed: the row stays exactly as stored
    s.sql = statement;
    const RowWrite write = WriteReadRow(s);
    if (write != RowWrite::Failed || !s.outcome_unknown)
        return write;
    // The answer was lost: the row tells whether the change is in the register.
    const QString why = s.error_text;
    const int holds = RowHoldsUpdate(s, rec, stored);
    if (holds == 1)
        return RowWrite::Written;
    s.ok = false;
    s.error_text = why;
    s.outcome_unknown = holds < 0; // still unknown when the row could not be read
    return RowWrite::Failed;
}

int RowHoldsUpdate(sql_data &s, const den_data &rec, const den_data &stored) {
    QString condition = QStringLiteral("SDID=") + QString::number(rec.SDID);
    for (int c = sd::SDID + 1; c < sd::kColumnCount; ++c)
        if (sd::literal(stored, sd::Column(c)) != sd::literal(rec, sd::Column(c)))
            condition += QStringLiteral(" AND ") + columnAsRead(rec, sd::Column(c));
    s.sql = QStringLiteral("SELECT COUNT(*) FROM SD WHERE ") + condition + QLatin1Char(';');
    if (!SqlExec(s))
        return -1;
    return SqlInt64(s, 0, 0) > 0 ? 1 : 0;
}

RowWrite UpdateChangeStamp(sql_data &s, const den_data &read, const QString &ftsp, const QString &cdte) {
    if (read.SDID == kNoSdid) {
        SqlFail(s);
        return RowWrite::Failed;
    }
    s.sql = QStringLiteral("UPDATE SD SET FTSP=") + SqlQuote(ftsp) + QStringLiteral(",CDTE=") + SqlQuote(cdte) +
            QStringLiteral(" WHERE ") + RowAsRead(DialectOf(s), read) + QLatin1Char(';');
    return WriteReadRow(s);
}

void CopyDocument(const den_data &src, den_data &dst) { dst = src; }
