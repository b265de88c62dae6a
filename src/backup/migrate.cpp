// `zep-audit migrate CONNINFO`: moves an office's register file onto a PostgreSQL server. The
// stored files stay where the settings put them; only the register moves.
#include "backup/migrate.h"
#include "backup/openregister.h"
#include "backup/report.h"
#include "backup/tablecopy.h"
#include "core/searchquery.h"
#include "core/storedfile.h"
#include "db/dialect.h"
#include "db/move_journal.h"
#include "db/search_indexes.h"
#include "db/session.h"
#include "db/transaction.h"
#include "platform/paths.h"
#include "settings/system_data.h"
#include <QFileInfo>
#include <libpq-fe.h>
#include <memory>

namespace backup {

namespace {

// The tables of a register the database holds already (lower case, as PostgreSQL names them).
QStringList registerTables(sql_data &to) {
    to.sql = QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname=current_schema() AND tablename IN "
                            "('sd','sd_file','sd_history','sd_move') ORDER BY tablename;");
    QStringList names;
    if (SqlExec(to))
        for (int r = 0; r < to.row_count; ++r)
            names << SqlText(to, 0, r);
    SqlClear(to);
    return names;
}

// A connection string that carries a password never connects (ServerSettingRefusal), so the one
// that did can go into the settings, with the program's role as its user.
QString settingAdvice(const QString &conninfo) {
    return QStringLiteral("各 PC の設定ファイルの [SYS] に DBSERVER=") + programServerSetting(conninfo) +
           QStringLiteral(" を書いてください (user= は移行に使った所有者ではなく、各 PC のプログラムが使うロールです)");
}

// Counts the documents whose file is not in the folder the settings name for it (the saved
// folder, or the deleted one for a deleted document), one line each.
qint64 unreachableFiles(const ResultList &rows, const system_data &sys, const Output &out) {
    qint64 missing = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const den_data rec = rows.at(i);
        const QString path = DocumentFilePath(sys, rec);
        if (!path.isEmpty() && QFileInfo(path).isFile())
            continue;
        ++missing;
        out.problem(documentLabel(rec.SDID, rec.SFNA) + QStringLiteral(": ファイルが設定のフォルダにありません: ") +
                    oneLine(path.isEmpty() ? rec.SFNA : QFileInfo(path).absoluteFilePath()));
    }
    return missing;
}

// What the summary says of the stored files, which the migration leaves where they are.
QString filesAdvice(const system_data &sys, qint64 documents, qint64 missing) {
    const QString folders = QStringLiteral("保存 ") + QFileInfo(platform::osPath(sys.data_path)).absoluteFilePath() +
                            QStringLiteral("、削除 ") + QFileInfo(platform::osPath(sys.del_path)).absoluteFilePath();
    const QString step = QStringLiteral("保存・削除のファイルは移していません: 各 PC から同じ場所に見える共有フォルダに"
                                        "置き、各 PC の設定の DATAPATH・DELPATH をそこにしてください。");
    if (missing > 0)
        return QStringLiteral("文書 ") + QString::number(documents) + QStringLiteral(" 件のうち ") +
               QString::number(missing) + QStringLiteral(" 件のファイルが設定のフォルダ (") + folders +
               QStringLiteral(") にありません。") + step;
    return QStringLiteral("文書 ") + QString::number(documents) + QStringLiteral(" 件のファイルは設定のフォルダ (") +
           folders + QStringLiteral(") にあります。") + step;
}

// Fills the empty database `to` in one transaction; empty, or why nothing was written.
QString fillTarget(sql_data &s, sql_data &to, const Output &out, RowTransfer &copied) {
    SqlTransaction writing(to);
    const QStringList present = writing.active() ? registerTables(to) : QStringList();
    if (!writing.active() || !to.ok)
        return QStringLiteral("移行先を読めません: ") + oneLine(to.error_text);
    if (!present.isEmpty())
        return QStringLiteral("移行先のデータベースには既に台帳の表があります (") + present.join(QStringLiteral(", ")) +
               QStringLiteral(")。空のデータベースを指定してください");
    copied = copyRegisterRows(s, to, out.progress);
    for (const QString &line : std::as_const(copied.problems))
        out.problem(line);
    if (!copied.ok())
        return copied.failure.isEmpty()
                   ? QStringLiteral("問題 ") + QString::number(copied.problems.size()) + QStringLiteral(" 件")
                   : oneLine(copied.failure);
    // With the rows go the journal and the indexes the program would create at its first
    // start, so that a role that may only read and write rows can start it.
    if (!CreateMoveJournal(to) || !EnsureSearchIndexes(to) || !writing.commit())
        return QStringLiteral("移行先に書き込めません: ") + oneLine(to.error_text);
    return QString();
}

} // namespace

QString programServerSetting(const QString &conninfo) {
    const QString role = QStringLiteral("user=<プログラムのロール>");
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), nullptr);
    if (!options)
        return conninfo + QLatin1Char(' ') + role;
    QStringList parts;
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        const QByteArray keyword(o->keyword);
        if (!o->val || keyword == "user" || keyword == "password")
            continue;
        QString value = QString::fromUtf8(o->val);
        if (value.isEmpty() || value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char('\'')) ||
            value.contains(QLatin1Char('\\')))
            value = QLatin1Char('\'') +
                    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                        .replace(QLatin1Char('\''), QLatin1String("\\'")) +
                    QLatin1Char('\'');
        parts << QString::fromUtf8(keyword) + QLatin1Char('=') + value;
    }
    PQconninfoFree(options);
    return (parts << role).join(QLatin1Char(' '));
}

int migrate(sql_data &s, const system_data &sys, const QString &conninfo, const Output &out) {
    const auto failed = [&out](const QString &why) {
        out.summary(QStringLiteral("移行しませんでした (移行先は元のままです): ") + why);
        return kFailed;
    };
    if (SqlOnServer(s))
        return failed(QStringLiteral("台帳は既にデータベースサーバーにあります"));
    if (conninfo.trimmed().isEmpty())
        return failed(QStringLiteral("移行先の接続文字列が空です"));

    // The register as one moment shows it, also if the program writes meanwhile.
    SqlTransaction reading(s, SqlTransaction::Mode::Read);
    bool journalRead = false;
    const qsizetype cutOff = JournalledMoves(s, &journalRead).size();
    if (!journalRead)
        return failed(SqlLocked(s) ? lockedMessage() : QStringLiteral("台帳を読めません"));
    if (cutOff > 0)
        return failed(QStringLiteral("登録の途中で終了したファイルが ") + QString::number(cutOff) +
                      QStringLiteral(" 件あります。プログラムを一度起動して片付けてから移行してください"));
    ResultList documents;
    if (!readAllDocuments(s, documents))
        return failed(SqlLocked(s) ? lockedMessage() : QStringLiteral("台帳を読めません"));

    sql_data to;
    to.server = conninfo;
    to.utf8 = true;
    to.open_mode = sql_data::OpenMode::ReadWrite;
    if (!SqlOpen(to))
        return failed(unreachableMessage(to));
    RowTransfer copied;
    const QString why = fillTarget(s, to, out, copied);
    SqlClose(to);
    if (!why.isEmpty())
        return failed(why);
    // The register has moved; its files stay where the settings put them, and every PC must find
    // them there.
    const qint64 missing = unreachableFiles(documents, sys, out);
    out.summary(QStringLiteral("移行しました: SD ") + QString::number(copied.documents) +
                QStringLiteral(" 件、SD_FILE ") + QString::number(copied.files) + QStringLiteral(" 件、SD_HISTORY ") +
                QString::number(copied.history) + QStringLiteral(" 件") +
                (copied.texts > 0 ? QStringLiteral("、SD_TEXT ") + QString::number(copied.texts) + QStringLiteral(" 件")
                                  : QString()) +
                QStringLiteral(" (件数と全行の値が両側で一致しました)。") +
                filesAdvice(sys, documents.size(), missing) + settingAdvice(conninfo));
    return missing > 0 ? kProblems : kOk;
}

} // namespace backup
