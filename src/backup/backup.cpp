// `zep-audit backup DIR [--hash] [--keep N]`: a new generation of the register, the settings
// file and the stored files (the layout in generation.h).
//
// A generation is whole or absent: it is written as DIR/.partial-<name>, marked as unfinished
// (folderbeside.h), everything in it is forced to disk (one syncfs for all of its files and
// folders), and only then is it unmarked and renamed to its name. A failure removes it again; a
// run that dies leaves the marked folder, which the next run removes (a folder of that name
// without the mark is someone else's and stays). A lock on DIR keeps two runs apart.
//
// Only regular files are taken: a symbolic link, a pipe or a socket in a stored folder is
// never opened through (O_NOFOLLOW, fstat of the opened file), but named, and the run ends
// with problems.
//
// A file whose size and last-write time equal those of its copy in the previous generation (the
// quick check of backup tools; with --hash, whose SHA-256 equals the copy's) becomes a hard link
// to that copy, and its line of SHA256SUMS is taken over unread, so an unchanged file costs
// neither a copy nor a read. The register's copy is linked when its content is the previous
// one's. Where the file system takes no more links, a copy does. A hard link keeps its data
// while any generation names it, so removing old generations (--keep) takes nothing from a
// later one.
#include "backup/backup.h"
#include "backup/folderbeside.h"
#include "backup/generation.h"
#include "backup/openregister.h"
#include "backup/report.h"
#include "backup/sums.h"
#include "backup/tablecopy.h"
#include "core/contenthash.h"
#include "core/datetext.h"
#include "core/storedfile.h"
#include "db/dialect.h"
#include "db/document_table.h"
#include "db/register_copy.h"
#include "db/session.h"
#include "db/transaction.h"
#include "platform/fileops.h"
#include "platform/filetime.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "settings/system_data.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace backup {

namespace {

QString partText(const QByteArray &part) { return oneLine(QFile::decodeName(part)); }

QByteArray partOf(const QByteArray &folder, const QByteArray &name) {
    return folder.isEmpty() ? name : folder + '/' + name;
}

// A folder whose files go into the generation: where it is, its path inside the generation and
// the names of its files (sorted, so SHA256SUMS lists them in one order).
struct SourceFolder {
    QString path;
    QByteArray part;
    std::vector<QByteArray> names;
};

// The files of a stored folder, less copies in progress; a symbolic link is listed (and named
// when it is not copied), whatever it points to. False when it exists but cannot be
// listed; a missing folder has no files.
bool listFiles(SourceFolder &folder) {
    const bool listed = platform::forEachFileName(
        folder.path,
        [&folder](QByteArrayView name) {
            static const QByteArray partial = QFile::encodeName(platform::kPartialCopyPrefix);
            if (!name.startsWith(partial))
                folder.names.push_back(name.toByteArray());
        },
        platform::Links::Listed);
    std::sort(folder.names.begin(), folder.names.end());
    return listed || !QFileInfo::exists(folder.path);
}

// The SHA-256 of the copies a generation takes, worked out on a thread of its own while the next
// file is copied (hashing takes about as long as copying, and the machine has a core for each).
// It reads the copy just written, still in the page cache, so SHA256SUMS says what the
// generation holds.
class CopyHasher {
public:
    CopyHasher() : thread_([this] { run(); }) {}
    ~CopyHasher() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    CopyHasher(const CopyHasher &) = delete;
    CopyHasher &operator=(const CopyHasher &) = delete;

    // Hashes the file `name` of the open folder `folder`, which stays open until wait() returns,
    // into `*hex` (left empty when the copy cannot be read).
    void add(int folder, const QByteArray &name, QByteArray *hex) {
        bool wake = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back({folder, name, hex});
            wake = idle_;
        }
        // Only a hasher that waits for work is woken: one call per file would cost two switches
        // between the threads for each of many small files.
        if (wake)
            changed_.notify_all();
    }
    // Returns when every file added is hashed.
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
        waiting_ = false;
    }

private:
    struct Job {
        int folder;
        QByteArray name;
        QByteArray *hex;
    };
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            idle_ = true;
            changed_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            idle_ = false;
            if (jobs_.empty())
                return;
            const Job job = jobs_.front();
            jobs_.pop_front();
            busy_ = true;
            lock.unlock();
            const FileDigest digest = DigestFileAt(job.folder, job.name.constData());
            *job.hex = digest.sha256();
            lock.lock();
            busy_ = false;
            if (waiting_ && jobs_.empty())
                changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool ending_ = false;
    bool idle_ = false;    // the hasher waits for work
    bool waiting_ = false; // wait() waits for the hasher
    std::thread thread_;
};

// One line of SHA256SUMS: ready, or the copy's digest still being worked out.
struct SumsEntry {
    QByteArray line;
    QByteArray part;
    QByteArray hex; // filled by the hasher when `line` is empty
};

// Writes one generation into its unfinished folder.
class GenerationWriter {
public:
    GenerationWriter(const QString &path, const QString &previous, const BackupOptions &options, const Output &out)
        : path_(path), previous_(previous), options_(options), out_(out) {}

    // Everything but the rename: empty when the generation is whole and on disk, else why not.
    QString write(sql_data &s, const system_data &sys);

    qint64 documents() const { return documents_; }
    qint64 copied() const { return copied_; }
    qint64 copiedBytes() const { return copiedBytes_; }
    qint64 linked() const { return linked_; }
    qint64 problems() const { return problems_; }

private:
    QString takeRegister(sql_data &s);
    QString takeFolder(const SourceFolder &folder);
    QString takeFile(int from, int to, int previous, const QByteArray &name, const QByteArray &part);
    bool sameAsPrevious(const platform::FileFacts &facts, int from, int previous, const QByteArray &name,
                        const SumsList::Entry &listed) const;
    QString copyFile(int from, int to, const QByteArray &name, const QByteArray &part);
    // Waits for the hasher and writes the lines of the copies it hashed; empty, or why not.
    QString settleSums();
    void problem(const QString &line) {
        ++problems_;
        out_.problem(line);
    }
    void step() {
        if (out_.progress)
            out_.progress(++done_, total_);
    }

    QString path_;
    QString previous_;
    const BackupOptions &options_;
    const Output &out_;
    SumsList previousSums_;
    std::deque<SumsEntry> sums_; // in the order of the files; a deque keeps each entry in place
    CopyHasher hasher_;
    qint64 documents_ = 0;
    qint64 copied_ = 0;
    qint64 copiedBytes_ = 0;
    qint64 linked_ = 0;
    qint64 problems_ = 0;
    qint64 done_ = 0;
    qint64 total_ = 0;
};

QString GenerationWriter::write(sql_data &s, const system_data &sys) {
    for (const StoredPart &part : storedParts())
        if (!platform::makePath(path_ + QLatin1Char('/') + QFile::decodeName(part.path)))
            return QStringLiteral("世代のフォルダを作れません: ") + path_;
    if (!previous_.isEmpty())
        previousSums_.read(previous_ + QLatin1Char('/') + kSumsFile);

    std::vector<SourceFolder> folders;
    const QFileInfo settings(options_.settingsFile);
    if (!options_.settingsFile.isEmpty() && settings.isFile()) {
        // Kept under the name the program reads it by, so only a file of that name.
        if (settings.fileName() == kSettingsFile)
            folders.push_back({settings.absolutePath(), QByteArray(), {QFile::encodeName(kSettingsFile)}});
        else
            problem(QStringLiteral("設定ファイルは ") + kSettingsFile +
                    QStringLiteral(" という名前のときだけ保存します: ") + options_.settingsFile);
    }
    for (const StoredPart &part : storedParts()) {
        SourceFolder folder{platform::osPath(DocumentFolder(sys, part.deleted)), part.path, {}};
        if (!listFiles(folder))
            return QStringLiteral("フォルダを読めません: ") + folder.path;
        if (!QFileInfo::exists(folder.path))
            problem(QStringLiteral("フォルダがありません: ") + folder.path);
        folders.push_back(std::move(folder));
    }
    total_ = 1;
    for (const SourceFolder &folder : folders)
        total_ += qint64(folder.names.size());

    QString why = takeRegister(s);
    for (const SourceFolder &folder : folders)
        if (why.isEmpty())
            why = takeFolder(folder);
    if (!why.isEmpty())
        return why;

    QByteArray lines;
    for (const SumsEntry &entry : sums_)
        lines += entry.line;
    // Written straight into the unfinished folder, and forced to disk with the rest below.
    QFile list(path_ + QLatin1Char('/') + kSumsFile);
    if (!list.open(QIODevice::WriteOnly | QIODevice::NewOnly) || list.write(lines) != lines.size() || !list.flush())
        return QStringLiteral("書き込めません: ") + kSumsFile;
    list.close();
    if (const int err = platform::syncFileSystem(path_))
        return QStringLiteral("ディスクに書き切れません: ") + platform::fileErrorText(err);
    return QString();
}

// A register on a server written as a register file of the generation, row by row and checked
// against the server's rows; empty, or why it could not be.
QString copyServerRegister(sql_data &s, const QString &folder) {
    sql_data copy;
    copy.utf8 = true;
    copy.db_dir = folder + QLatin1Char('/');
    copy.db_file = kDatabaseFile;
    if (!SqlOpen(copy))
        return QStringLiteral("台帳の写しを作れません: ") + oneLine(copy.error_text);
    RowTransfer copied;
    {
        SqlTransaction writing(copy);
        copied = copyRegisterRows(s, copy, nullptr);
        if (copied.ok() && !writing.commit())
            copied.failure = QStringLiteral("台帳の写しを書けません: ") + copy.error_text;
    }
    SqlClose(copy);
    if (copied.ok())
        return QString();
    return QStringLiteral("台帳を写せません: ") +
           oneLine(copied.failure.isEmpty() ? copied.problems.join(QStringLiteral(", ")) : copied.failure);
}

// Whether two regular files (no links) hold the same bytes.
bool sameContent(const QString &one, const QString &other) {
    if (QFileInfo(one).isSymLink() || QFileInfo(other).isSymLink())
        return false;
    QFile a(one);
    QFile b(other);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    constexpr qint64 kBlock = 1 << 20;
    while (!a.atEnd()) {
        const QByteArray block = a.read(kBlock);
        if (block.isEmpty() || block != b.read(kBlock))
            return false;
    }
    return true;
}

// The number of documents in the register file `path`; -1 when it cannot be read, with why in
// `why`.
qint64 countDocuments(const QString &folder, QString *why) {
    sql_data copy;
    const bool open = openRegisterCopy(copy, folder);
    copy.sql = QStringLiteral("SELECT COUNT(*) FROM SD;");
    const qint64 n = open && SqlExec(copy) ? SqlInt64(copy, 0, 0) : -1;
    if (n < 0)
        *why = copy.error_text;
    SqlClose(copy);
    return n;
}

// The register as it stood at one moment: a register file through SQLite's backup, in steps
// that let the program's writes in; a register on a server, read in one read transaction,
// becomes a register file too, so the generation is whole on its own (verify-backup,
// restore). When its content is the previous generation's copy, that copy is linked instead.
QString GenerationWriter::takeRegister(sql_data &s) {
    const QString copy = path_ + QLatin1Char('/') + kDatabaseFile;
    if (SqlOnServer(s)) {
        SqlTransaction reading(s, SqlTransaction::Mode::Read);
        s.sql = QStringLiteral("SELECT COUNT(*) FROM SD;");
        const bool counted = SqlExec(s);
        documents_ = SqlInt64(s, 0, 0);
        const QString why =
            counted ? copyServerRegister(s, path_) : QStringLiteral("台帳を写せません: ") + oneLine(s.error_text);
        if (!why.isEmpty())
            return SqlLocked(s) ? lockedMessage() : why;
        if (!reading.commit())
            return SqlLocked(s) ? lockedMessage() : QStringLiteral("台帳を写せません: ") + oneLine(s.error_text);
    } else {
        if (!CopyRegister(s, copy))
            return SqlLocked(s) ? lockedMessage() : QStringLiteral("台帳を写せません: ") + oneLine(s.error_text);
        QString why;
        documents_ = countDocuments(path_, &why);
        if (documents_ < 0)
            return QStringLiteral("台帳を写せません: ") + oneLine(why);
    }
    step();
    const FileDigest made = DigestFile(copy);
    if (!made.ok())
        return QStringLiteral("台帳の写しを読めません: ") + copy;
    const QByteArray name = QFile::encodeName(kDatabaseFile);
    const SumsList::Entry *before = previousSums_.find(name);
    if (before && before->hex == made.sha256()) {
        const platform::OpenFolder from(previous_);
        const platform::OpenFolder to(path_);
        if (sameContent(previous_ + QLatin1Char('/') + kDatabaseFile, copy) && QFile::remove(copy)) {
            if (platform::linkFileAt(from.handle(), name.constData(), to.handle()) == 0) {
                ++linked_;
                sums_.push_back({before->line, {}, {}});
                return QString();
            }
            // No link: the previous copy, which has the same content, is copied back in.
            const QString why = copyFile(from.handle(), to.handle(), name, name);
            return why.isEmpty() ? settleSums() : why;
        }
    }
    ++copied_;
    copiedBytes_ += made.size;
    sums_.push_back({sumsLine(made.sha256(), name), {}, {}});
    return QString();
}

QString GenerationWriter::takeFolder(const SourceFolder &folder) {
    const platform::OpenFolder from(folder.path);
    const platform::OpenFolder to(path_ + QLatin1Char('/') + QFile::decodeName(folder.part));
    const platform::OpenFolder previous(
        previous_.isEmpty() ? QString() : previous_ + QLatin1Char('/') + QFile::decodeName(folder.part));
    if (!to.isOpen())
        return QStringLiteral("世代のフォルダを開けません: ") + path_;
    for (const QByteArray &name : folder.names) {
        const QByteArray part = partOf(folder.part, name);
        if (options_.cancel && options_.cancel->load()) {
            hasher_.wait(); // it reads from `to`
            return QStringLiteral("中止しました");
        }
        if (options_.beforeFile)
            options_.beforeFile(QFile::decodeName(part));
        const QString why = takeFile(from.handle(), to.handle(), previous.handle(), name, part);
        if (!why.isEmpty()) {
            hasher_.wait(); // it reads from `to`
            return why;
        }
        step();
    }
    return settleSums();
}

QString GenerationWriter::settleSums() {
    hasher_.wait();
    for (SumsEntry &entry : sums_) {
        if (!entry.line.isEmpty())
            continue;
        if (entry.hex.isEmpty())
            return QStringLiteral("写しを読めません: ") + partText(entry.part);
        entry.line = sumsLine(entry.hex, entry.part);
    }
    return QString();
}

// One file: a link to the previous generation's copy when that is the same file, else a copy.
// Only a file the previous generation holds is looked at before it is taken.
QString GenerationWriter::takeFile(int from, int to, int previous, const QByteArray &name, const QByteArray &part) {
    const SumsList::Entry *listed = previous >= 0 ? previousSums_.find(part) : nullptr;
    if (listed) {
        const platform::FileFacts facts = platform::fileFactsAt(from, name.constData());
        if (facts.error)
            return platform::readErrorText(facts.error) + QStringLiteral(": ") + partText(part);
        if (facts.regular && sameAsPrevious(facts, from, previous, name, *listed)) {
            const int err = platform::linkFileAt(previous, name.constData(), to);
            if (err == 0) {
                ++linked_;
                sums_.push_back({listed->line, {}, {}});
                return QString();
            }
            if (!platform::linkRefused(err))
                return platform::fileErrorText(err) + QStringLiteral(": ") + partText(part);
        }
    }
    return copyFile(from, to, name, part);
}

// Whether the previous generation's copy of the file (one SHA256SUMS lists) is the file: of the
// same size and last-write time, or with --hash of the same SHA-256.
bool GenerationWriter::sameAsPrevious(const platform::FileFacts &facts, int from, int previous, const QByteArray &name,
                                      const SumsList::Entry &listed) const {
    if (!options_.hash)
        return facts.sameAs(platform::fileFactsAt(previous, name.constData()));
    const FileDigest now = DigestFileAt(from, name.constData());
    const FileDigest then = DigestFileAt(previous, name.constData());
    return now.ok() && then.ok() && now.size == then.size && now.hash == then.hash && listed.hex == now.sha256();
}

QString GenerationWriter::copyFile(int from, int to, const QByteArray &name, const QByteArray &part) {
    const platform::CopyOutcome copy = platform::copyFileAt(from, name.constData(), to);
    if (copy.error == platform::kNotRegularFile) {
        problem(QStringLiteral("通常のファイルではないので写しません: ") + partText(part));
        return QString();
    }
    if (copy.error)
        return (copy.sourceFailed ? platform::readErrorText(copy.error) : platform::fileErrorText(copy.error)) +
               QStringLiteral(": ") + partText(part);
    ++copied_;
    copiedBytes_ += copy.size;
    sums_.push_back({{}, part, {}});
    hasher_.add(to, name, &sums_.back().hex);
    return QString();
}

// Removes the oldest generations beyond `keep`, never `made`; returns how many went. Only
// generations this program made and finds whole count and go: a folder of another's named like
// one stays, and so does a generation that lacks a file or holds one more. Each is marked and
// renamed to an unfinished name first, so one half removed is never taken for a generation and
// the next run finishes the removal.
int removeOldGenerations(const QString &root, int keep, const QString &made) {
    QStringList older = listGenerations(root);
    older.removeAll(made);
    older.removeIf([&root](const QString &name) { return !isWholeGeneration(root + QLatin1Char('/') + name); });
    int removed = 0;
    for (qsizetype i = 0; i + keep - 1 < older.size(); ++i) {
        const QString path = root + QLatin1Char('/') + older[i];
        const QString going = root + QLatin1Char('/') + kUnfinishedPrefix + older[i];
        if (markUnfinished(path) && platform::renameFolder(path, going) && QDir(going).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace

int makeGeneration(sql_data &s, const system_data &sys, const QString &dir, const BackupOptions &options,
                   const Output &out) {
    const auto failed = [&out](const QString &why) {
        out.summary(QStringLiteral("バックアップできませんでした (世代は残していません): ") + why);
        return kFailed;
    };
    const QString root = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
    if (QFileInfo(root).exists() && !QFileInfo(root).isDir())
        return failed(QStringLiteral("バックアップ先はフォルダではありません: ") + root);
    if (!platform::makePath(root))
        return failed(QStringLiteral("バックアップ先のフォルダを作れません: ") + root);
    const platform::FolderLock lock(root);
    if (!lock.held())
        return failed(lock.heldElsewhere() ? QStringLiteral("別のバックアップが同じフォルダに書いています: ") + root
                                           : platform::fileErrorText(lock.error()) + QStringLiteral(": ") + root);
    removeUnfinished(root);

    const QString name = freeGenerationName(root, datetext::now());
    if (name.isEmpty())
        return failed(QStringLiteral("同じ時刻の世代が多すぎます: ") + generationName(datetext::now()));
    const QStringList generations = listGenerations(root);
    const QString path = root + QLatin1Char('/') + kUnfinishedPrefix + name;
    if (!QDir().mkdir(path))
        return failed(QStringLiteral("書き込めません: ") + root);
    if (!markUnfinished(path)) {
        QDir(path).removeRecursively();
        return failed(QStringLiteral("書き込めません: ") + root);
    }
    GenerationWriter writer(path, generations.isEmpty() ? QString() : root + QLatin1Char('/') + generations.last(),
                            options, out);
    QString why = writer.write(s, sys);
    if (why.isEmpty() && (!unmarkUnfinished(path) || !platform::renameFolder(path, root + QLatin1Char('/') + name)))
        why = QStringLiteral("世代の名前を付けられません: ") + name;
    if (!why.isEmpty()) {
        QDir(path).removeRecursively();
        return failed(why);
    }
    platform::syncFolder(root);
    const int removed = options.keep > 0 ? removeOldGenerations(root, options.keep, name) : 0;

    QString summary = QStringLiteral("世代 ") + name + QStringLiteral(" を作りました: 台帳 ") +
                      QString::number(writer.documents()) + QStringLiteral(" 件、ファイル コピー ") +
                      QString::number(writer.copied()) + QStringLiteral(" 件 (") +
                      QString::number(writer.copiedBytes()) + QStringLiteral(" バイト)、リンク ") +
                      QString::number(writer.linked()) + QStringLiteral(" 件");
    if (removed > 0)
        summary += QStringLiteral("、古い世代を ") + QString::number(removed) + QStringLiteral(" 件削除");
    if (writer.problems() > 0)
        summary += QStringLiteral("、問題 ") + QString::number(writer.problems()) + QStringLiteral(" 件");
    out.summary(summary);
    return writer.problems() == 0 ? kOk : kProblems;
}

} // namespace backup
