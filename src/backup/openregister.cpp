#include "backup/openregister.h"
#include "backup/report.h"
#include "db/dialect.h"
#include "db/document_table.h"
#include "db/result_list.h"
#include "db/sd_columns.h"
#include "db/session.h"
#include "platform/paths.h"
#include "settings/system_data.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace backup {

QString lockedMessage() {
    return QStringLiteral("台帳は他のプログラムが使用中です (") + QString::number(kBusyTimeoutMs / 1000) +
           QStringLiteral(" 秒待ちました)。しばらくしてからもう一度実行してください");
}

QString unreachableMessage(const sql_data &s) {
    // libpq's reason spans lines ("…failed: …\n\tIs the server running…"): one line here.
    return QStringLiteral("データベースサーバーに接続できません: ") + s.error_text.simplified();
}

bool openRegister(sql_data &s, const system_data &sys, bool write, QString *error, int busyMs) {
    s.utf8 = true;
    s.db_dir = sys.db_path;
    s.db_file = kDatabaseFile;
    s.server = sys.db_server;
    s.open_mode = write ? sql_data::OpenMode::ReadWrite : sql_data::OpenMode::ReadOnly;
    const bool server = !s.server.isEmpty();
    // On a server the wait bounds the writers' lock; no wait at all is 1 ms there, as 0 waits for ever.
    s.busy_timeout_ms = server ? std::max(busyMs, 1) : busyMs;
    const QString path = platform::osPath(s.db_dir, s.db_file);
    if (!server && !QFileInfo(path).isFile()) {
        *error = QStringLiteral("台帳がありません: ") + QFileInfo(path).absoluteFilePath();
        // A relative DBPATH (".\" by default) is found from where the tool runs, as the program
        // finds it from where it is started: the program's own folder is seldom that place.
        if (QDir::isRelativePath(platform::osPath(s.db_dir)))
            *error += QStringLiteral(" (設定の DBPATH ") + s.db_dir +
                      QStringLiteral(" は実行したフォルダから探します。台帳のある作業フォルダ、プログラムを起動する"
                                     "フォルダで実行してください)");
        return false;
    }
    if (!SqlOpen(s)) {
        *error = server ? unreachableMessage(s) : QStringLiteral("台帳を開けません: ") + path;
        return false;
    }
    s.sql = QStringLiteral("SELECT COUNT(*) FROM SD;");
    if (!SqlExec(s)) {
        *error = SqlLocked(s) ? lockedMessage()
                 : server ? QStringLiteral("データベースに表 SD がありません: ") + oneLine(s.error_text)
                          : QStringLiteral("台帳に表 SD がありません: ") + path;
        SqlClose(s);
        return false;
    }
    return true;
}

bool readAllDocuments(sql_data &s, ResultList &rows) {
    QStringList columns;
    for (const sd::ColumnDecl &column : sd::kColumns)
        columns << DialectOf(s).column(QLatin1String(column.name));
    s.sql = QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM SD ORDER BY SDID;");
    ResultList read;
    if (!SqlSelect(s, [&read](const SqlRow &row) { read.appendRow(row); }))
        return false;
    rows = std::move(read);
    return true;
}

} // namespace backup
