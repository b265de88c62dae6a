#include "core/audit.h"
#include "core/changecheck.h"
#include "core/contenthash.h"
#include "core/searchquery.h"
#include "core/storedfile.h"
#include "db/audit_schema.h"
#include "db/document_table.h"
#include "db/session.h"
#include "platform/paths.h"
#include "settings/system_data.h"
#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <vector>

namespace audit {

namespace {

QString number(qint64 value) { return QString::number(value); }

QString documentLabel(const den_data &rec) {
    return QStringLiteral("管理No ") + number(rec.SDID) + QStringLiteral(" (") + OneLine(rec.SFNA) +
           QStringLiteral(")");
}

const QString &folderOf(const system_data &sys, const den_data &rec) { return rec.FDEL ? sys.del_path : sys.data_path; }

void progress(const Output &out, qint64 i, qint64 n) {
    if (out.progress)
        out.progress(i, n);
}

// Runs work(i) for every i in [begin, end), on this thread and the global pool's threads
// together; returns when all are done. The order in which the items run is not defined.
void forEachParallel(qint64 begin, qint64 end, const std::function<void(qint64)> &work) {
    std::atomic<qint64> next{begin};
    auto drain = [&] {
        for (qint64 i = next.fetch_add(1); i < end; i = next.fetch_add(1))
            work(i);
    };
    QThreadPool &pool = *QThreadPool::globalInstance();
    const int helpers = int(std::min<qint64>(pool.maxThreadCount() - 1, end - begin - 1));
    QSemaphore done;
    for (int k = 0; k < helpers; ++k)
        pool.start([&] {
            drain();
            done.release();
        });
    drain();
    done.acquire(std::max(helpers, 0));
}

// What verify learns from one row's file: the path it should be at (empty for a name that is
// not one plain component) and the file as found.
struct FileCheck {
    QString path;
    FileDigest digest;
};

} // namespace

QString LockedMessage() {
    return QStringLiteral("台帳は他のプログラムが使用中です (") + number(kBusyTimeoutMs / 1000) +
           QStringLiteral(" 秒待ちました)。しばらくしてからもう一度実行してください");
}

bool OpenRegister(sql_data &s, const system_data &sys, bool write, QString *error, int busyMs) {
    s.utf8 = true;
    s.db_dir = sys.db_path;
    s.db_file = kDatabaseFile;
    s.open_mode = write ? sql_data::OpenMode::ReadWrite : sql_data::OpenMode::ReadOnly;
    s.busy_timeout_ms = busyMs;
    const QString path = platform::osPath(s.db_dir, s.db_file);
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("台帳がありません: ") + path;
        return false;
    }
    if (!SqlOpen(s)) {
        *error = QStringLiteral("台帳を開けません: ") + path;
        return false;
    }
    s.sql = QStringLiteral("SELECT COUNT(*) FROM SD;");
    if (!SqlExec(s)) {
        *error = SqlLocked(s) ? LockedMessage() : QStringLiteral("台帳に表 SD がありません: ") + path;
        SqlClose(s);
        return false;
    }
    return true;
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

bool ReadAllDocuments(sql_data &s, QList<den_data> &rows) {
    s.sql = QStringLiteral("SELECT SDID,STAT,FDTE,SFNA,DATE,AITE,TITL,USER,PRIC,JITA,CDTE,FTSP,INVO,CHMM,FDEL"
                           " FROM SD ORDER BY SDID;");
    if (!SqlExec(s))
        return false;
    rows.clear();
    rows.reserve(s.rows.size());
    for (int r = 0; r < s.rows.size(); ++r) {
        rows.append(DocumentFromRow(s, r));
        rows.back().mark = false;
    }
    SqlClear(s);
    return true;
}

int Verify(sql_data &s, const system_data &sys, bool withHash, const Output &out) {
    qint64 problems = 0;
    auto problem = [&](const QString &line) {
        ++problems;
        out.problem(line);
    };

    // The saved folder is listed on another thread while the register is read.
    const QDir saved(platform::osPath(sys.data_path));
    bool savedExists = false;
    QStringList savedNames;
    QSemaphore listed;
    QThreadPool::globalInstance()->start([&] {
        savedExists = saved.exists();
        if (savedExists)
            savedNames = saved.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        listed.release();
    });
    // Every return below waits for the listing first: it refers to this frame.
    struct WaitListed {
        QSemaphore &s;
        ~WaitListed() { s.acquire(); }
    } waitListed{listed};

    bool schemaRead = false;
    const QStringList missing = MissingAuditObjects(s, &schemaRead);
    if (!schemaRead) {
        out.summary(SqlLocked(s) ? LockedMessage() : QStringLiteral("台帳を読めません"));
        return kFailed;
    }
    if (!missing.isEmpty())
        problem(QStringLiteral("監査用の表・トリガーがありません: ") + missing.join(QStringLiteral(", ")));
    const bool haveFiles = !missing.contains(QStringLiteral("SD_FILE"));
    const bool haveHistory = !missing.contains(QStringLiteral("SD_HISTORY"));

    QHash<qint64, file_record> records;
    if (haveFiles)
        records = ReadFileRecords(s);
    QSet<qint64> withHistory;
    if (haveHistory) {
        const qint64 removed = MissingHistoryRows(s);
        if (removed > 0)
            problem(QStringLiteral("変更履歴から ") + number(removed) + QStringLiteral(" 行が取り除かれています"));
        s.sql = QStringLiteral("SELECT DISTINCT SDID FROM SD_HISTORY;");
        if (SqlExec(s))
            for (int r = 0; r < s.row_count; ++r)
                withHistory.insert(SqlInt64(s, 0, r));
        SqlClear(s);
    }

    QList<den_data> rows;
    if (!ReadAllDocuments(s, rows)) {
        out.summary(SqlLocked(s) ? LockedMessage() : QStringLiteral("台帳を読めません"));
        return kFailed;
    }

    qint64 deleted = 0;
    qint64 unrecorded = 0;
    qint64 hashed = 0;
    QSet<QString> liveNames;
    const qint64 n = rows.size();
    // The files are opened and hashed on every core, a block of rows at a time; the rows are
    // then judged in order, so the lines come out as from one pass.
    constexpr qint64 kBlock = 1024;
    std::vector<FileCheck> checks;
    for (qint64 first = 0; first < n; first += kBlock) {
        const qint64 last = std::min(n, first + kBlock);
        checks.assign(size_t(last - first), FileCheck());
        forEachParallel(first, last, [&](qint64 i) {
            const den_data &rec = rows[i];
            FileCheck &check = checks[size_t(i - first)];
            check.path = StoredFilePath(folderOf(sys, rec), rec.SFNA);
            if (check.path.isEmpty())
                return;
            check.digest = DigestFile(check.path, withHash && records.contains(rec.SDID));
        });
        for (qint64 i = first; i < last; ++i) {
            const den_data &rec = rows[i];
            const FileCheck &check = checks[size_t(i - first)];
            progress(out, i + 1, n);
            if (rec.FDEL)
                ++deleted;
            else
                liveNames.insert(rec.SFNA);

            const auto recorded = records.constFind(rec.SDID);
            const bool hasRecord = recorded != records.cend();
            if (!hasRecord)
                ++unrecorded;
            // A recorded hash is written with its own history rows (ハッシュ記録), so a document
            // with one and no history at all has lost its history.
            if (hasRecord && haveHistory && !withHistory.contains(rec.SDID))
                problem(documentLabel(rec) + QStringLiteral(": 変更履歴がありません"));

            const QString &path = check.path;
            if (path.isEmpty()) {
                problem(documentLabel(rec) + QStringLiteral(": ファイル名が一つの名前ではありません"));
                continue;
            }
            const bool readContent = withHash && hasRecord;
            const FileDigest &digest = check.digest;
            if (!digest.ok()) {
                QString line = documentLabel(rec) + QStringLiteral(": ") + DigestProblem(digest.status) +
                               QStringLiteral(": ") + OneLine(path);
                if (digest.status == FileDigest::Status::Missing) {
                    const QString other = StoredFilePath(rec.FDEL ? sys.data_path : sys.del_path, rec.SFNA);
                    if (QFileInfo::exists(other))
                        line += rec.FDEL ? QStringLiteral(" (保存フォルダにあります)")
                                         : QStringLiteral(" (削除フォルダにあります)");
                }
                problem(line);
                continue;
            }
            const QString &stamp = digest.stamp;
            if (stamp != rec.FTSP)
                problem(documentLabel(rec) + QStringLiteral(": タイムスタンプが違います: 記録 ") + rec.FTSP +
                        QStringLiteral(" / ファイル ") + stamp);
            if (hasRecord && recorded->FSIZ != digest.size)
                problem(documentLabel(rec) + QStringLiteral(": サイズが違います: 記録 ") + number(recorded->FSIZ) +
                        QStringLiteral(" / ファイル ") + number(digest.size));
            if (readContent) {
                ++hashed;
                if (recorded->HASH != digest.sha256)
                    problem(documentLabel(rec) + QStringLiteral(": SHA-256 が違います: 記録 ") + recorded->HASH +
                            QStringLiteral(" / ファイル ") + digest.sha256);
            }
        }
    }

    // Files of the saved folder that no live row names, in name order.
    qint64 orphans = 0;
    listed.acquire();
    listed.release();
    if (!savedExists) {
        problem(QStringLiteral("保存フォルダがありません: ") + saved.path());
    } else {
        QStringList orphanNames;
        for (const QString &name : std::as_const(savedNames))
            if (!liveNames.contains(name))
                orphanNames.append(name);
        std::sort(orphanNames.begin(), orphanNames.end());
        for (const QString &name : std::as_const(orphanNames)) {
            ++orphans;
            problem(QStringLiteral("台帳にないファイル: ") + OneLine(platform::osPath(sys.data_path, name)));
        }
    }

    QString summary =
        QStringLiteral("検査 ") + number(n) + QStringLiteral(" 件 (削除 ") + number(deleted) + QStringLiteral(" 件)");
    if (withHash)
        summary += QStringLiteral("、SHA-256 照合 ") + number(hashed) + QStringLiteral(" 件");
    summary += QStringLiteral("、ハッシュ未記録 ") + number(unrecorded) + QStringLiteral(" 件、台帳にないファイル ") +
               number(orphans) + QStringLiteral(" 件、問題 ") + number(problems) + QStringLiteral(" 件");
    out.summary(summary);
    return problems == 0 ? kOk : kProblems;
}

int RecordMissingHashes(sql_data &s, const system_data &sys, const Output &out) {
    if (!CreateAuditObjects(s)) {
        out.summary(SqlLocked(s) ? LockedMessage() : QStringLiteral("監査用の表を作れません (台帳に書き込めません)"));
        return kFailed;
    }
    bool read = false;
    const QHash<qint64, file_record> records = ReadFileRecords(s, &read);
    QList<den_data> rows;
    if (!read || !ReadAllDocuments(s, rows)) {
        out.summary(SqlLocked(s) ? LockedMessage() : QStringLiteral("台帳を読めません"));
        return kFailed;
    }

    // The files are read first, without holding the register; the records then go in as one
    // transaction, so the running program is kept waiting only for a moment.
    struct Found {
        qint64 sdid;
        FileDigest digest;
    };
    QList<Found> found;
    qint64 problems = 0;
    const qint64 n = rows.size();
    for (qint64 i = 0; i < n; ++i) {
        const den_data &rec = rows[i];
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
        found.append({rec.SDID, digest});
    }

    s.sql = QStringLiteral("BEGIN IMMEDIATE;");
    if (!SqlExec(s)) {
        out.summary(SqlLocked(s) ? LockedMessage() : QStringLiteral("台帳に書き込めません"));
        return kFailed;
    }
    for (const Found &f : std::as_const(found)) {
        if (!StoreFileRecord(s, f.sdid, f.digest.size, f.digest.sha256, true)) {
            const bool locked = SqlLocked(s);
            s.sql = QStringLiteral("ROLLBACK;");
            SqlExec(s);
            out.summary(locked ? LockedMessage() : QStringLiteral("ハッシュを記録できません (台帳に書き込めません)"));
            return kFailed;
        }
    }
    s.sql = QStringLiteral("COMMIT;");
    if (!SqlExec(s)) {
        const bool locked = SqlLocked(s);
        s.sql = QStringLiteral("ROLLBACK;");
        SqlExec(s);
        out.summary(locked ? LockedMessage() : QStringLiteral("ハッシュを記録できません (台帳に書き込めません)"));
        return kFailed;
    }
    out.summary(QStringLiteral("ハッシュを記録しました: ") + number(found.size()) + QStringLiteral(" 件 (記録済み ") +
                number(n - found.size() - problems) + QStringLiteral(" 件、読めないファイル ") + number(problems) +
                QStringLiteral(" 件)"));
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
    out.summary(QStringLiteral("管理No ") + number(sdid) + QStringLiteral(": 変更履歴 ") + number(rows.size()) +
                QStringLiteral(" 件"));
    return rows.isEmpty() ? kProblems : kOk;
}

} // namespace audit
