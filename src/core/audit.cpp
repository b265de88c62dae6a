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
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace audit {

namespace {

QString number(qint64 value) { return QString::number(value); }

QString documentLabel(qint64 sdid, const QString &name) {
    return QStringLiteral("管理No ") + number(sdid) + QStringLiteral(" (") + OneLine(name) + QStringLiteral(")");
}

QString documentLabel(const den_data &rec) { return documentLabel(rec.SDID, rec.SFNA); }

const QString &folderOf(const system_data &sys, bool deleted) { return deleted ? sys.del_path : sys.data_path; }

const QString &folderOf(const system_data &sys, const den_data &rec) { return folderOf(sys, rec.FDEL); }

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

// What verify reads of the register: SDID, SFNA, FTSP and FDEL of every row of SD in SDID
// order, and the recorded size and hash of each document. The rows are read in place and their
// texts kept side by side in one buffer, so a large register costs no allocation per row.
struct VerifyRows {
    struct Text {
        qsizetype at = 0;
        qsizetype size = 0;
    };
    struct Document {
        qint64 sdid = 0;
        bool deleted = false;
        Text name;
        Text stamp;
    };
    struct Recorded {
        qint64 size = 0;
        Text hash;
    };
    std::vector<Document> documents;
    QHash<qint64, Recorded> recorded;
    QByteArray texts;

    Text keep(QByteArrayView value) {
        const Text text{texts.size(), value.size()};
        texts.append(value);
        return text;
    }
    QByteArrayView text(Text t) const { return QByteArrayView(texts.constData() + t.at, t.size); }
};

// The rows of SD, each value read as a search reads it (DocumentFromRow): an SDID that is no
// whole number is kNoSdid, and a row is deleted when FDEL is a whole number other than 0.
bool readDocuments(sql_data &s, VerifyRows &rows) {
    s.sql = QStringLiteral("SELECT SDID,SFNA,FTSP,FDEL FROM SD ORDER BY SDID;");
    rows.documents.clear();
    return SqlSelect(s, [&rows](const SqlRow &row) {
        VerifyRows::Document doc;
        if (!row.wholeNumber(0, doc.sdid))
            doc.sdid = kNoSdid;
        doc.name = rows.keep(row.bytes(1));
        doc.stamp = rows.keep(row.bytes(2));
        qint64 fdel = 0;
        row.wholeNumber(3, fdel);
        doc.deleted = fdel != 0;
        rows.documents.push_back(doc);
    });
}

// The recorded sizes and hashes of SD_FILE, by SDID (as ReadFileRecords reads them).
void readRecordedFiles(sql_data &s, VerifyRows &rows) {
    s.sql = QStringLiteral("SELECT SDID,FSIZ,HASH FROM SD_FILE;");
    SqlSelect(s, [&rows](const SqlRow &row) {
        qint64 sdid = 0;
        VerifyRows::Recorded recorded;
        row.wholeNumber(0, sdid);
        row.wholeNumber(1, recorded.size);
        recorded.hash = rows.keep(row.bytes(2));
        rows.recorded.insert(sdid, recorded);
    });
}

// True when a text as the register keeps it (UTF-8) reads as `text`, a text of ASCII
// characters; only bytes that differ are decoded (reading UTF-8 drops a byte-order mark).
bool sameText(QByteArrayView stored, const QString &text) {
    return QLatin1String(stored.data(), stored.size()) == text || QString::fromUtf8(stored) == text;
}

// The names in a folder that are no folder, spelled as the file system keeps them: files,
// links to files, broken links and other special files, hidden names too (what QDir lists with
// Files | Hidden | System). Read with readdir, as QDir would make a QFileInfo of every name. False
// when the folder cannot be listed.
bool listFileNames(const QByteArray &osFolder, std::vector<QByteArray> &names) {
    DIR *dir = ::opendir(osFolder.constData());
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = ::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (!folder)
            names.emplace_back(name);
    }
    ::closedir(dir);
    return true;
}

// A folder of stored files, opened once, so that each of its files is opened from it without
// walking the folder's path again. When it cannot be opened (or the setting does not end in a
// separator, so that StoredFilePath does not name a file inside it), every file is opened by
// its whole path as before, and fails as it would.
class StoredFolder {
public:
    explicit StoredFolder(const QString &setting) : setting_(setting) {
        const QString path = platform::osPath(setting);
        if (path.endsWith(QLatin1Char('/')))
            fd_ = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    ~StoredFolder() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    StoredFolder(const StoredFolder &) = delete;
    StoredFolder &operator=(const StoredFolder &) = delete;

    // The digest of the stored file `name` (a plain name), spelled `osName` on disk.
    FileDigest digest(const QString &name, const QByteArray &osName, bool readContent) const {
        if (fd_ >= 0)
            return DigestFileAt(fd_, osName.constData(), readContent);
        return DigestFile(StoredFilePath(setting_, name), readContent);
    }

private:
    QString setting_;
    int fd_ = -1;
};

// What verify learns from one row's file: its name as the file system spells it, whether that
// is one plain name, and the file as found.
struct FileCheck {
    QByteArray osName;
    bool plainName = false;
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
    std::vector<QByteArray> savedNames;
    QSemaphore listed;
    QThreadPool::globalInstance()->start([&] {
        savedExists = listFileNames(QFile::encodeName(saved.path()), savedNames) || saved.exists();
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

    VerifyRows rows;
    if (haveFiles)
        readRecordedFiles(s, rows);
    QSet<qint64> withHistory;
    if (haveHistory) {
        const qint64 removed = MissingHistoryRows(s);
        if (removed > 0)
            problem(QStringLiteral("変更履歴から ") + number(removed) + QStringLiteral(" 行が取り除かれています"));
        s.sql = QStringLiteral("SELECT DISTINCT SDID FROM SD_HISTORY;");
        SqlSelect(s, [&withHistory](const SqlRow &row) {
            qint64 sdid = 0;
            row.wholeNumber(0, sdid);
            withHistory.insert(sdid);
        });
    }

    if (!readDocuments(s, rows)) {
        out.summary(SqlLocked(s) ? LockedMessage() : QStringLiteral("台帳を読めません"));
        return kFailed;
    }

    const StoredFolder savedFolder(sys.data_path);
    const StoredFolder deletedFolder(sys.del_path);
    qint64 deleted = 0;
    qint64 unrecorded = 0;
    qint64 hashed = 0;
    QSet<QByteArray> liveNames;
    const qint64 n = qint64(rows.documents.size());
    // The files are opened and hashed on every core, a block of rows at a time; the rows are
    // then judged in order, so the lines come out as from one pass.
    constexpr qint64 kBlock = 1024;
    std::vector<FileCheck> checks;
    for (qint64 first = 0; first < n; first += kBlock) {
        const qint64 last = std::min(n, first + kBlock);
        checks.assign(size_t(last - first), FileCheck());
        forEachParallel(first, last, [&](qint64 i) {
            const VerifyRows::Document &doc = rows.documents[size_t(i)];
            FileCheck &check = checks[size_t(i - first)];
            const QString name = QString::fromUtf8(rows.text(doc.name));
            check.osName = QFile::encodeName(name);
            check.plainName = platform::isPlainName(name);
            if (check.plainName)
                check.digest = (doc.deleted ? deletedFolder : savedFolder)
                                   .digest(name, check.osName, withHash && rows.recorded.contains(doc.sdid));
        });
        for (qint64 i = first; i < last; ++i) {
            const VerifyRows::Document &doc = rows.documents[size_t(i)];
            const FileCheck &check = checks[size_t(i - first)];
            progress(out, i + 1, n);
            if (doc.deleted)
                ++deleted;
            else
                liveNames.insert(check.osName);
            // Only a row with a problem needs its name as text.
            const auto name = [&] { return QString::fromUtf8(rows.text(doc.name)); };
            const auto label = [&] { return documentLabel(doc.sdid, name()); };

            const auto recorded = rows.recorded.constFind(doc.sdid);
            const bool hasRecord = recorded != rows.recorded.cend();
            if (!hasRecord)
                ++unrecorded;
            // A recorded hash is written with its own history rows (ハッシュ記録), so a document
            // with one and no history at all has lost its history.
            if (hasRecord && haveHistory && !withHistory.contains(doc.sdid))
                problem(label() + QStringLiteral(": 変更履歴がありません"));

            if (!check.plainName) {
                problem(label() + QStringLiteral(": ファイル名が一つの名前ではありません"));
                continue;
            }
            const bool readContent = withHash && hasRecord;
            const FileDigest &digest = check.digest;
            if (!digest.ok()) {
                const QString path = StoredFilePath(folderOf(sys, doc.deleted), name());
                QString line = label() + QStringLiteral(": ") + DigestProblem(digest.status) + QStringLiteral(": ") +
                               OneLine(path);
                if (digest.status == FileDigest::Status::Missing) {
                    if (QFileInfo::exists(StoredFilePath(folderOf(sys, !doc.deleted), name())))
                        line += doc.deleted ? QStringLiteral(" (保存フォルダにあります)")
                                            : QStringLiteral(" (削除フォルダにあります)");
                }
                problem(line);
                continue;
            }
            const QByteArrayView stamp = rows.text(doc.stamp);
            if (!digest.stamp.matches(stamp))
                problem(label() + QStringLiteral(": タイムスタンプが違います: 記録 ") + QString::fromUtf8(stamp) +
                        QStringLiteral(" / ファイル ") + digest.stamp.toString());
            if (hasRecord && recorded->size != digest.size)
                problem(label() + QStringLiteral(": サイズが違います: 記録 ") + number(recorded->size) +
                        QStringLiteral(" / ファイル ") + number(digest.size));
            if (readContent) {
                ++hashed;
                const QByteArrayView hash = rows.text(recorded->hash);
                if (!sameText(hash, digest.sha256))
                    problem(label() + QStringLiteral(": SHA-256 が違います: 記録 ") + QString::fromUtf8(hash) +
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
        for (const QByteArray &name : savedNames)
            if (!liveNames.contains(name))
                orphanNames.append(QFile::decodeName(name));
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
