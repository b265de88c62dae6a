#include "audit/audit.h"
#include "core/changecheck.h"
#include "core/contenthash.h"
#include "core/searchquery.h"
#include "core/storedfile.h"
#include "db/audit_schema.h"
#include "db/dialect.h"
#include "db/document_table.h"
#include "db/sd_columns.h"
#include "db/session.h"
#include "db/transaction.h"
#include "platform/paths.h"
#include "settings/system_data.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace audit {

namespace {

QString documentLabel(const den_data &rec) { return DocumentLabel(rec.SDID, rec.SFNA); }

const QString &folderOf(const system_data &sys, const den_data &rec) { return rec.FDEL ? sys.del_path : sys.data_path; }

void progress(const Output &out, qint64 i, qint64 n) {
    if (out.progress)
        out.progress(i, n);
}

// A document's file as record-hashes read it.
struct FoundDigest {
    qint64 sdid;
    FileDigest digest;
    // The file's stamp made here is the recorded one: this machine's offset is the one it was made in.
    bool stampMatches;
};

// Records every digest in one write transaction: all of them, or none.
bool storeFileRecords(sql_data &s, const QList<FoundDigest> &found) {
    SqlTransaction transaction(s);
    if (!transaction.active())
        return false;
    for (const FoundDigest &f : found)
        if (!StoreFileRecord(s, f.sdid, f.digest.size, QString::fromLatin1(f.digest.sha256()), true,
                             f.stampMatches ? std::optional<int>(f.digest.utcOffset) : std::nullopt))
            return false;
    return transaction.commit();
}

} // namespace

QString LockedMessage() {
    return QStringLiteral("台帳は他のプログラムが使用中です (") + QString::number(kBusyTimeoutMs / 1000) +
           QStringLiteral(" 秒待ちました)。しばらくしてからもう一度実行してください");
}

QString UnreachableMessage(const sql_data &s) {
    // libpq's reason spans lines ("…failed: …\n\tIs the server running…"): one line here.
    return QStringLiteral("データベースサーバーに接続できません: ") + s.error_text.simplified();
}

bool OpenRegister(sql_data &s, const system_data &sys, bool write, QString *error, int busyMs) {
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
        *error = server ? UnreachableMessage(s) : QStringLiteral("台帳を開けません: ") + path;
        return false;
    }
    s.sql = QStringLiteral("SELECT COUNT(*) FROM SD;");
    if (!SqlExec(s)) {
        *error = SqlLocked(s) ? LockedMessage()
                 : server ? QStringLiteral("データベースに表 SD がありません: ") + OneLine(s.error_text)
                          : QStringLiteral("台帳に表 SD がありません: ") + path;
        SqlClose(s);
        return false;
    }
    return true;
}

QString DocumentLabel(qint64 sdid, const QString &name) {
    return QStringLiteral("管理No ") + QString::number(sdid) + QStringLiteral(" (") + OneLine(name) +
           QStringLiteral(")");
}

QString OneLine(const QString &text) {
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            line += QLatin1String("\\\\");
            break;
        case '\n':
            line += QLatin1String("\\n");
            break;
        case '\r':
            line += QLatin1String("\\r");
            break;
        case '\t':
            line += QLatin1String("\\t");
            break;
        default:
            line += c;
        }
    }
    return line;
}

QString SizeMismatch(qint64 recorded, qint64 file) {
    return QStringLiteral("サイズが違います: 記録 ") + QString::number(recorded) + QStringLiteral(" / ファイル ") +
           QString::number(file);
}

QString HashMismatch(const QString &recorded, const QString &file) {
    return QStringLiteral("SHA-256 が違います: 記録 ") + recorded + QStringLiteral(" / ファイル ") + file;
}

QString RefusedTarget(const QString &target) {
    const QFileInfo info(target);
    if (info.exists() && !info.isDir())
        return QStringLiteral("書き出し先はフォルダではありません: ") + target;
    if (info.isDir() && !QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return QStringLiteral("空でないフォルダには書き出しません: ") + target;
    if (!QFileInfo(info.absolutePath()).isDir())
        return QStringLiteral("書き出し先の親フォルダがありません: ") + info.absolutePath();
    return QString();
}

bool ReadAllDocuments(sql_data &s, ResultList &rows) {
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

int RecordMissingHashes(sql_data &s, const system_data &sys, const Output &out) {
    if (!CreateAuditObjects(s)) {
        out.summary(SqlLocked(s) ? LockedMessage() : QStringLiteral("監査用の表を作れません (台帳に書き込めません)"));
        return kFailed;
    }
    // The rows and their records as of one moment.
    SqlTransaction reading(s, SqlTransaction::Mode::Read);
    bool read = false;
    const QHash<qint64, file_record> records = ReadFileRecords(s, &read);
    ResultList rows;
    if (!read || !ReadAllDocuments(s, rows) || !reading.commit()) {
        out.summary(SqlLocked(s) ? LockedMessage() : QStringLiteral("台帳を読めません"));
        return kFailed;
    }

    // The files are read first, without holding the register; the records then go in as one
    // transaction, so the running program is kept waiting only for a moment.
    QList<FoundDigest> found;
    qint64 problems = 0;
    const qint64 n = rows.size();
    for (qint64 i = 0; i < n; ++i) {
        const den_data rec = rows.at(i);
        progress(out, i + 1, n);
        if (records.contains(rec.SDID))
            continue;
        const QString path = StoredFilePath(folderOf(sys, rec), rec.SFNA);
        const FileDigest digest = path.isEmpty() ? FileDigest() : DigestFile(path);
        if (!digest.ok()) {
            ++problems;
            out.problem(documentLabel(rec) + QStringLiteral(": ") +
                        (path.isEmpty() ? QStringLiteral("ファイル名が一つの名前ではありません")
                                        : DigestProblem(digest.status) + QStringLiteral(": ") + OneLine(path)));
            continue;
        }
        found.append({rec.SDID, digest, digest.stamp.matches(rec.FTSP.toUtf8())});
    }

    if (!storeFileRecords(s, found)) {
        out.summary(SqlLocked(s) ? LockedMessage() : QStringLiteral("ハッシュを記録できません (台帳に書き込めません)"));
        return kFailed;
    }
    out.summary(QStringLiteral("ハッシュを記録しました: ") + QString::number(found.size()) +
                QStringLiteral(" 件 (記録済み ") + QString::number(n - found.size() - problems) +
                QStringLiteral(" 件、読めないファイル ") + QString::number(problems) + QStringLiteral(" 件)"));
    return problems == 0 ? kOk : kProblems;
}

QString HistoryLine(const history_row &row) {
    auto value = [](const QString &text, bool null) {
        return null ? QStringLiteral("-")
                    : QLatin1Char('"') + OneLine(text).replace(QLatin1Char('"'), QLatin1String("\\\"")) +
                          QLatin1Char('"');
    };
    return row.HTIM + QLatin1Char('\t') + row.ACTN + QLatin1Char('\t') + row.COLN + QLatin1Char('\t') +
           value(row.BVAL, row.beforeNull) + QStringLiteral(" → ") + value(row.AVAL, row.afterNull);
}

int History(sql_data &s, qint64 sdid, const Output &out) {
    bool read = false;
    const QList<history_row> rows = ReadHistory(s, sdid, &read);
    if (!read) {
        if (SqlLocked(s))
            out.summary(LockedMessage());
        else
            out.summary(QStringLiteral("この台帳には変更履歴の表がありません"));
        return kFailed;
    }
    for (const history_row &row : rows)
        out.problem(HistoryLine(row));
    out.summary(QStringLiteral("管理No ") + QString::number(sdid) + QStringLiteral(": 変更履歴 ") +
                QString::number(rows.size()) + QStringLiteral(" 件"));
    return rows.isEmpty() ? kProblems : kOk;
}

} // namespace audit
