// `zep-audit verify [--hash]`: every document's file is where FDEL says, is a readable regular
// file, and its stamp, recorded size and (with --hash) SHA-256 match; files of the saved folder
// that no live row names are orphans.
//
// A register of many documents is checked at about the speed of the files alone: the rows are
// read in place by one statement, their texts kept as bytes; the files are opened from their
// folder, a block of rows at a time, on the pool's threads while later rows are still read; and
// the rows are judged in order, so the lines come out as from one pass.
#include "audit/audit.h"
#include "backup/openregister.h"
#include "core/changecheck.h"
#include "core/contenthash.h"
#include "core/storedfile.h"
#include "db/audit_schema.h"
#include "db/den_data.h"
#include "db/dialect.h"
#include "db/move_journal.h"
#include "db/result_list.h"
#include "db/session.h"
#include "db/transaction.h"
#include "platform/blockarena.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "settings/system_data.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace audit {

namespace {

// Texts kept side by side in pieces of storage that never move: a view of one stays valid
// while more are added, and a large register costs no allocation per text. Each is followed
// by a NUL byte, so that a name can go to the file system as it is.
class TextStore {
public:
    QByteArrayView keep(QByteArrayView text) {
        char *kept = storage_.take(text.size() + 1);
        if (!text.isEmpty())
            std::memcpy(kept, text.data(), size_t(text.size()));
        kept[text.size()] = '\0';
        return QByteArrayView(kept, text.size());
    }

private:
    platform::BlockArena storage_{256 * 1024, 256 * 1024};
};

// What verify reads of one document: its row of SD, each value as a search reads it (ReadSdid,
// ReadDeleted); and its row of SD_FILE, if any, as ReadFileRecords reads it.
// The texts are the register's bytes (UTF-8).
struct StoredDocument {
    qint64 sdid = 0;
    QByteArrayView name;  // SFNA
    QByteArrayView stamp; // FTSP
    bool deleted = false;
    bool recorded = false; // has a row in SD_FILE
    // The recorded SHA-256 as bytes when it is 64 lower-case hex digits, as this program records
    // it; else `hashText` holds the text as it is.
    bool hashRead = false;
    qint64 size = 0;
    std::array<char, 32> hash{};
    QByteArrayView hashText;
    // The UTC offset the stamp was recorded in (TZOF); without one the stamp is compared in
    // this process's local time, as it always was.
    bool offsetRead = false;
    qint64 offset = 0;
};

// The 32 bytes of a SHA-256 written as 64 lower-case hex digits; false for any other text.
bool readSha256Hex(QByteArrayView text, std::array<char, 32> &hash) {
    if (text.size() != 2 * qsizetype(hash.size()))
        return false;
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    for (size_t i = 0; i < hash.size(); ++i) {
        const int high = digit(text[2 * i]);
        const int low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        hash[i] = char(high << 4 | low);
    }
    return true;
}

// The statement that reads every document for verify, in SDID order. SDID is SD's integer key,
// and so SD_FILE's, so the join pairs exactly the rows that a look-up by number would.
QString documentStatement(bool haveFiles, bool haveOffsets) {
    if (!haveFiles)
        return QStringLiteral("SELECT SDID,SFNA,FTSP,FDEL FROM SD ORDER BY SDID;");
    return QStringLiteral("SELECT SD.SDID,SD.SFNA,SD.FTSP,SD.FDEL,F.SDID,F.FSIZ,F.HASH") +
           (haveOffsets ? QStringLiteral(",F.TZOF") : QString()) +
           QStringLiteral(" FROM SD LEFT JOIN SD_FILE F ON F.SDID=SD.SDID ORDER BY SD.SDID;");
}

// A recorded offset within a day of UTC; anything else is not one the program wrote.
bool plausibleOffset(qint64 seconds) { return seconds > -86400 && seconds < 86400; }

StoredDocument readDocument(const SqlRow &row, TextStore &texts) {
    StoredDocument doc;
    doc.sdid = ReadSdid(row, 0);
    doc.name = texts.keep(row.bytes(1));
    doc.stamp = texts.keep(row.bytes(2));
    doc.deleted = ReadDeleted(row, 3);
    qint64 fileSdid = 0;
    doc.recorded = row.columns() > 4 && row.wholeNumber(4, fileSdid);
    if (doc.recorded) {
        row.wholeNumber(5, doc.size);
        const QByteArrayView hash = row.bytes(6);
        doc.hashRead = readSha256Hex(hash, doc.hash);
        if (!doc.hashRead)
            doc.hashText = texts.keep(hash);
        doc.offsetRead = row.columns() > 7 && row.wholeNumber(7, doc.offset) && plausibleOffset(doc.offset);
    }
    return doc;
}

// True when a text as the register keeps it (UTF-8) reads as `ascii`, a text of ASCII
// characters; only bytes that differ are decoded (reading UTF-8 drops a byte-order mark).
bool sameText(QByteArrayView stored, QByteArrayView ascii) {
    return stored == ascii || QString::fromUtf8(stored) == QLatin1String(ascii.data(), ascii.size());
}

// A folder of stored files, opened once, so that each of its files is opened from it without
// walking the folder's path again. When it cannot be opened (or the setting does not end in a
// separator, so that StoredFilePath does not name a file inside it), every file is opened by
// its whole path as before, and fails as it would.
class StoredFolder {
public:
    explicit StoredFolder(const QString &setting) : setting_(setting), folder_(openable(setting)) {}

    // The digest of the stored file `name` (a plain name), spelled `osName` on disk.
    FileDigest digest(const QString &name, const char *osName, bool readContent) const {
        if (folder_.isOpen())
            return DigestFileAt(folder_.handle(), osName, readContent);
        return DigestFile(StoredFilePath(setting_, name), readContent);
    }

private:
    static QString openable(const QString &setting) {
        const QString path = platform::osPath(setting);
        return path.endsWith(QLatin1Char('/')) ? path : QString();
    }

    QString setting_;
    platform::OpenFolder folder_;
};

// What verify learns from one row's file: whether its name is one plain name, that name as the
// file system spells it when that differs from the register's bytes (it seldom does), and the
// file as found.
struct FileCheck {
    bool plainName = false;
    QByteArray osName;
    FileDigest digest;
};

// A block of rows of SD whose files are checked together by whichever threads are free (the
// pool's, and the reading thread once it waits for the block), while later rows are read.
struct VerifyBlock {
    static constexpr size_t kRows = 512;
    size_t size = 0; // rows, set when the block is handed out
    std::vector<StoredDocument> documents;
    std::vector<FileCheck> checks;
    std::atomic<size_t> next{0};
    std::atomic<size_t> finished{0};
    QSemaphore done; // released once, by the thread that checks the last file
    bool handedOut = false;
};

// Opens (and with `withHash`, hashes) the files of the documents.
class FileChecker {
public:
    FileChecker(const system_data &sys, bool withHash)
        : saved_(DocumentFolder(sys, false)), deleted_(DocumentFolder(sys, true)), withHash_(withHash) {}

    // Checks the files of the block that no other thread has taken yet; the thread that
    // checks the last one releases `done`.
    void drain(VerifyBlock &block) const {
        const size_t n = block.size;
        for (size_t i = block.next.fetch_add(1); i < n; i = block.next.fetch_add(1)) {
            check(block.documents[i], block.checks[i]);
            if (block.finished.fetch_add(1) + 1 == n)
                block.done.release();
        }
    }

private:
    void check(const StoredDocument &doc, FileCheck &check) const {
        const QString name = QString::fromUtf8(doc.name);
        // File names are spelled in UTF-8 (QFile::encodeName), so bytes that read as UTF-8 are
        // their own spelling, unless they begin with a byte-order mark, which reading drops. Bytes
        // that do not read as UTF-8 leave a replacement character in the name.
        if (name.contains(QChar(QChar::ReplacementCharacter)) || doc.name.startsWith("\xEF\xBB\xBF"))
            check.osName = QFile::encodeName(name);
        check.plainName = platform::isPlainName(name);
        if (check.plainName)
            check.digest = (doc.deleted ? deleted_ : saved_)
                               .digest(name, check.osName.isNull() ? doc.name.data() : check.osName.constData(),
                                       withHash_ && doc.recorded);
    }

    StoredFolder saved_;
    StoredFolder deleted_;
    bool withHash_;
};

// The blocks of a verify run, each handed to the pool as soon as it is full. On every way out
// of the run they are kept until every task that refers to them has ended.
class VerifyBlocks {
public:
    explicit VerifyBlocks(const FileChecker &checker) : checker_(checker) {}
    ~VerifyBlocks() {
        for (VerifyBlock *block : blocks_)
            if (block->handedOut)
                checker_.drain(*block);
        tasksEnded_.acquire(tasks_);
        qDeleteAll(blocks_);
    }
    VerifyBlocks(const VerifyBlocks &) = delete;
    VerifyBlocks &operator=(const VerifyBlocks &) = delete;

    // Adds a document; a full block is handed to the pool.
    void add(const StoredDocument &doc) {
        if (blocks_.empty() || blocks_.back()->documents.size() == VerifyBlock::kRows) {
            if (!blocks_.empty())
                handOut(*blocks_.back());
            blocks_.push_back(new VerifyBlock);
            blocks_.back()->documents.reserve(VerifyBlock::kRows);
        }
        blocks_.back()->documents.push_back(doc);
        ++count_;
    }
    // Hands out the last block, once every row is read.
    void finish() {
        if (!blocks_.empty())
            handOut(*blocks_.back());
    }
    qint64 count() const { return count_; }
    const std::vector<VerifyBlock *> &blocks() const { return blocks_; }
    // Checks what is left of a handed-out block on this thread and waits for the rest.
    void collect(VerifyBlock &block) const {
        checker_.drain(block);
        block.done.acquire();
    }
    // Frees the rows and checks of a collected block, for the blocks still to come. No thread
    // touches them any more: every row has been taken and checked.
    static void release(VerifyBlock &block) {
        std::vector<StoredDocument>().swap(block.documents);
        std::vector<FileCheck>().swap(block.checks);
    }

private:
    void handOut(VerifyBlock &block) {
        if (block.handedOut)
            return;
        block.size = block.documents.size();
        block.checks.resize(block.size);
        block.handedOut = true;
        ++tasks_;
        QThreadPool::globalInstance()->start([&checker = checker_, &block, &ended = tasksEnded_] {
            checker.drain(block);
            ended.release();
        });
    }

    const FileChecker &checker_;
    std::vector<VerifyBlock *> blocks_;
    qint64 count_ = 0;
    int tasks_ = 0;
    QSemaphore tasksEnded_;
};

using Problem = std::function<void(const QString &)>;

// Records of evidence rewritten by hand, as the history kept them: a file's record (size, hash,
// its time) changed more often than the document's changes were released (a release records the
// file as it now is), or a document renumbered (its SDID changed, which later registers refuse).
void reportRewrittenRecords(sql_data &s, const Problem &problem) {
    const auto events = [](const QString &action) {
        return QStringLiteral("(SELECT COUNT(DISTINCT HTIM) FROM SD_HISTORY E WHERE E.SDID=H.SDID AND E.ACTN='") +
               action + QStringLiteral("')");
    };
    s.sql = QStringLiteral("SELECT SDID,HTIM,COLN,BVAL,AVAL,ACTN FROM SD_HISTORY H WHERE (ACTN='") + kHashUpdated +
            QStringLiteral("' AND ") + events(kHashUpdated) + QLatin1Char('>') + events(kReleased) +
            QStringLiteral(") OR (COLN='SDID' AND ACTN<>'") + kHashUpdated + QStringLiteral("') ORDER BY HSID;");
    SqlSelect(s, [&problem](const SqlRow &row) {
        const auto text = [&row](int c) { return QString::fromUtf8(row.bytes(c)); };
        problem(QStringLiteral("管理No ") + text(0) + QStringLiteral(": ") +
                (text(5) == kHashUpdated ? QStringLiteral("ファイルの記録が書き換えられています")
                                         : QStringLiteral("管理Noが書き換えられています")) +
                QStringLiteral(" (") + text(1) + QLatin1Char(' ') + text(2) + QLatin1Char(' ') + text(3) +
                QStringLiteral(" → ") + text(4) + QLatin1Char(')'));
    });
}

// What verify reads of the register's audit trail before its rows.
struct TrailState {
    bool haveFiles = false;          // table SD_FILE is there
    bool haveHistory = false;        // table SD_HISTORY is there
    bool haveOffsets = false;        // SD_FILE has its column TZOF
    std::vector<qint64> withHistory; // the documents that have history rows, sorted
    QSet<QString> cutOff;            // stored files of registration runs cut off before their row
};

// Reports missing audit tables and triggers, and notes which tables there are; false when the
// register's schema cannot be read.
bool readAuditObjects(sql_data &s, TrailState &trail, const Problem &problem) {
    bool read = false;
    const QStringList missing = MissingAuditObjects(s, &read);
    if (!read)
        return false;
    if (!missing.isEmpty())
        problem(QStringLiteral("監査用の表・トリガーがありません: ") + missing.join(QStringLiteral(", ")));
    trail.haveFiles = !missing.contains(QStringLiteral("SD_FILE"));
    trail.haveHistory = !missing.contains(QStringLiteral("SD_HISTORY"));
    trail.haveOffsets = trail.haveFiles && ReadFileTableAdditions(s).offsets;
    return true;
}

// Reports rows taken out of the history and records rewritten by hand, and notes which
// documents have history.
void readHistory(sql_data &s, TrailState &trail, const Problem &problem) {
    if (!trail.haveHistory)
        return;
    const qint64 removed = MissingHistoryRows(s);
    if (removed > 0)
        problem(QStringLiteral("変更履歴から ") + QString::number(removed) + QStringLiteral(" 行が取り除かれています"));
    reportRewrittenRecords(s, problem);
    s.sql = QStringLiteral("SELECT DISTINCT SDID FROM SD_HISTORY;");
    SqlSelect(s, [&trail](const SqlRow &row) {
        qint64 sdid = 0;
        row.wholeNumber(0, sdid);
        trail.withHistory.push_back(sdid);
    });
    std::sort(trail.withHistory.begin(), trail.withHistory.end());
}

// Notes the stored files of registration runs that were cut off before their row was written;
// the program's next start puts them back into the unprocessed folder.
void readCutOffMoves(sql_data &s, TrailState &trail) {
    for (const JournalledMove &move : JournalledMoves(s))
        trail.cutOff.insert(move.stored);
}

// What verify counts of the documents, for its summary.
struct DocumentCounts {
    qint64 deleted = 0;
    qint64 unrecorded = 0; // without a row in SD_FILE
    qint64 hashed = 0;     // whose file's SHA-256 was compared with the record
};

// Judges each document by its row and its file, in the register's order: every thing wrong is
// one problem line.
class DocumentJudge {
public:
    DocumentJudge(const system_data &sys, bool withHash, const TrailState &trail, const Problem &problem)
        : sys_(sys), withHash_(withHash), trail_(trail), problem_(problem) {}

    void judge(const StoredDocument &doc, const FileCheck &check) {
        if (doc.deleted)
            ++counts_.deleted;
        if (!doc.recorded)
            ++counts_.unrecorded;
        // A recorded hash is written with its own history rows (ハッシュ記録), so a document
        // with one and no history at all has lost its history.
        if (doc.recorded && trail_.haveHistory &&
            !std::binary_search(trail_.withHistory.begin(), trail_.withHistory.end(), doc.sdid))
            problem(doc, QStringLiteral("変更履歴がありません"));
        if (!check.plainName)
            problem(doc, QStringLiteral("ファイル名が一つの名前ではありません"));
        else if (!check.digest.ok())
            unreadable(doc, check.digest);
        else
            compare(doc, check.digest);
    }
    const DocumentCounts &counts() const { return counts_; }

private:
    // Only a row with a problem needs its name as text.
    void problem(const StoredDocument &doc, const QString &what) const {
        problem_(backup::documentLabel(doc.sdid, QString::fromUtf8(doc.name)) + QStringLiteral(": ") + what);
    }

    // A file that is missing or cannot be read; one that is missing may lie in the other folder.
    void unreadable(const StoredDocument &doc, const FileDigest &digest) const {
        const QString name = QString::fromUtf8(doc.name);
        QString what = DigestProblem(digest.status) + QStringLiteral(": ") +
                       backup::oneLine(StoredFilePath(DocumentFolder(sys_, doc.deleted), name));
        if (digest.status == FileDigest::Status::Missing &&
            QFileInfo::exists(StoredFilePath(DocumentFolder(sys_, !doc.deleted), name)))
            what +=
                doc.deleted ? QStringLiteral(" (保存フォルダにあります)") : QStringLiteral(" (削除フォルダにあります)");
        problem(doc, what);
    }

    // The file against the row and its record: stamp, size and (with --hash) SHA-256.
    void compare(const StoredDocument &doc, const FileDigest &digest) {
        // The stamp is local time text: it is made again in the offset it was recorded in, so
        // a check in another time zone finds the same text.
        const FileStamp stamp = doc.offsetRead ? FileStamp::atOffset(digest.written, int(doc.offset)) : digest.stamp;
        if (!stamp.matches(doc.stamp))
            problem(doc, QStringLiteral("タイムスタンプが違います: 記録 ") + QString::fromUtf8(doc.stamp) +
                             QStringLiteral(" / ファイル ") + stamp.toString());
        if (doc.recorded && doc.size != digest.size)
            problem(doc, backup::sizeMismatch(doc.size, digest.size));
        if (!withHash_ || !doc.recorded)
            return;
        ++counts_.hashed;
        if (doc.hashRead ? doc.hash != digest.hash : !sameText(doc.hashText, digest.sha256()))
            problem(doc, backup::hashMismatch(
                             doc.hashRead ? QString::fromLatin1(QByteArray(doc.hash.data(), doc.hash.size()).toHex())
                                          : QString::fromUtf8(doc.hashText),
                             QString::fromLatin1(digest.sha256())));
    }

    const system_data &sys_;
    bool withHash_;
    const TrailState &trail_;
    const Problem &problem_;
    DocumentCounts counts_;
};

// The names of the live documents' files, as the file system spells them.
class LiveNames {
public:
    void reserve(qint64 n) { names_.reserve(n); }
    void add(const StoredDocument &doc, const FileCheck &check) {
        if (doc.deleted)
            return;
        if (check.osName.isNull())
            names_.insert(doc.name);
        else
            names_.insert(respelled_.emplace_back(check.osName));
    }
    bool contains(QByteArrayView name) const { return names_.contains(name); }

private:
    QSet<QByteArrayView> names_;
    std::vector<QByteArray> respelled_; // holds the names that differ from the register's bytes
};

// Judges the documents in the register's order, each block once its files are checked, and
// notes the live ones' names.
void judgeInOrder(VerifyBlocks &blocks, DocumentJudge &judge, LiveNames &live, const Output &out) {
    const qint64 n = blocks.count();
    live.reserve(n);
    qint64 i = 0;
    for (VerifyBlock *block : blocks.blocks()) {
        blocks.collect(*block);
        for (size_t k = 0; k < block->documents.size(); ++k) {
            if (out.progress)
                out.progress(++i, n);
            live.add(block->documents[k], block->checks[k]);
            judge.judge(block->documents[k], block->checks[k]);
        }
        VerifyBlocks::release(*block);
    }
}

// Reports the files of the saved folder that no live document names, in name order; their
// number.
qint64 reportOrphans(const system_data &sys, const LiveNames &live, const TrailState &trail, const Problem &problem) {
    const QDir saved(platform::osPath(sys.data_path));
    QStringList names;
    const bool listed = platform::forEachFileName(saved.path(), [&](QByteArrayView name) {
        if (!live.contains(name))
            names.append(QFile::decodeName(name.toByteArray()));
    });
    if (!listed && !saved.exists())
        problem(QStringLiteral("保存フォルダがありません: ") + saved.path());
    std::sort(names.begin(), names.end());
    for (const QString &name : std::as_const(names))
        problem((trail.cutOff.contains(name)
                     ? QStringLiteral("登録の途中で終了したファイル(次の起動で未処理フォルダに戻します): ")
                     : QStringLiteral("台帳にないファイル: ")) +
                backup::oneLine(platform::osPath(sys.data_path, name)));
    return names.size();
}

QString summaryLine(qint64 documents, const DocumentCounts &counts, bool withHash, qint64 orphans, qint64 problems) {
    QString summary = QStringLiteral("検査 ") + QString::number(documents) + QStringLiteral(" 件 (削除 ") +
                      QString::number(counts.deleted) + QStringLiteral(" 件)");
    if (withHash)
        summary += QStringLiteral("、SHA-256 照合 ") + QString::number(counts.hashed) + QStringLiteral(" 件");
    return summary + QStringLiteral("、ハッシュ未記録 ") + QString::number(counts.unrecorded) +
           QStringLiteral(" 件、台帳にないファイル ") + QString::number(orphans) + QStringLiteral(" 件、問題 ") +
           QString::number(problems) + QStringLiteral(" 件");
}

} // namespace

int Verify(sql_data &s, const system_data &sys, bool withHash, const Output &out) {
    qint64 problems = 0;
    const Problem problem = [&](const QString &line) {
        ++problems;
        out.problem(line);
    };
    const auto unreadable = [&] {
        out.summary(SqlLocked(s) ? backup::lockedMessage() : QStringLiteral("台帳を読めません"));
        return kFailed;
    };

    // Every page is read once, in order.
    SqlUseSmallPageCache(s);
    // Everything below is read in one read transaction, so that a document registered meanwhile
    // is seen whole (row, record and history) or not at all. It ends once the rows are read;
    // the files are checked without holding the register.
    SqlTransaction reading(s, SqlTransaction::Mode::Read);
    TrailState trail;
    if (!readAuditObjects(s, trail, problem))
        return unreadable();
    readHistory(s, trail, problem);
    readCutOffMoves(s, trail);

    // The files are opened and hashed on the pool's threads, a block of rows at a time, from the
    // moment the block is read; the rows are then judged in order, so the lines come out as from
    // one pass.
    TextStore texts; // outlives the blocks, whose rows point into it
    const FileChecker checker(sys, withHash);
    VerifyBlocks blocks(checker);
    s.sql = documentStatement(trail.haveFiles, trail.haveOffsets);
    if (!SqlSelect(s, [&](const SqlRow &row) { blocks.add(readDocument(row, texts)); }) || !reading.commit())
        return unreadable();
    blocks.finish();

    DocumentJudge judge(sys, withHash, trail, problem);
    LiveNames live;
    judgeInOrder(blocks, judge, live, out);
    const qint64 orphans = reportOrphans(sys, live, trail, problem);
    out.summary(summaryLine(blocks.count(), judge.counts(), withHash, orphans, problems));
    return problems == 0 ? kOk : kProblems;
}

} // namespace audit
