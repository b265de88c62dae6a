/*
 * Exercises the platform layer with Qt Test: CP932 conversion, SHA-256, path handling, moves and
 * copies, file times, opening files with a program, and the single-instance lock. Most tests are
 * table driven: a function ending in _data fills rows that the function of the same name fetches
 * and checks. Before each row init() builds a fresh scratch folder on the disk and, where it can,
 * a second one in /dev/shm, and cleanup() removes both. Tests that need two file systems skip
 * themselves when those folders share a device. Some cases change process-wide state (environment,
 * current folder, file-size limit) or fork a child, so the order of restoring, killing and
 * checking matters in them.
 */
#include "platform/cp932.h"
#include "platform/filedigest.h"
#include "platform/fileops.h"
#include "platform/filetime.h"
#include "platform/fileversion.h"
#include "platform/instancelock.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/shellopen.h"
#include "support/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

using support::readFile;

// A failed stat gives {0, 0}, which never equals kKnownMtime, so a missing file shows up as a
// failed comparison in the calling test.
struct timespec mtimeOf(const QString &path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, 0};
    return st.st_mtim;
}

// Sets access and modification time alike. A failing QVERIFY returns only from this helper: the
// failure is recorded, but the calling test runs on.
void setMtime(const QString &path, qint64 secs, long nanos) {
    const struct timespec times[2] = {{secs, nanos}, {secs, nanos}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

using support::writeFile;

// Sets or clears the immutable flag (an immutable file cannot be removed, not even by root).
bool setImmutable(const QString &path, bool on) {
    // Read access is enough, since the flags are changed by ioctl on the descriptor and not by
    // writing to the file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // The other attribute flags are read first and written back unchanged; only the immutable
        // bit moves.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    // False also covers a file system without such flags or a process without the privilege, so
    // the caller can skip its test instead of failing it.
    return ok;
}

// In UTC this is 03:34:57 on the same day, so a result nine hours off points at a lost time zone.
const qint64 kKnownMtime = 1709609697; // 2024-03-05 12:34:57 in Tokyo
// Seven tenths of a second: code that rounds would land on the next second, and code that copies
// only whole seconds would lose the fraction.
const long kKnownNanos = 700000000;

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() before and
// cleanup() after each data row. The members therefore describe the current row only, and no test
// may count on files left by an earlier one.
class TstPlatform : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cp932RoundTrip_data();
    void cp932RoundTrip();
    void cp932Encode_data();
    void cp932Encode();
    void cp932Decode_data();
    void cp932Decode();
    void cp932InThreads();

    void sha256Pieces_data();
    void sha256Pieces();

    void osPath_data();
    void osPath();
    void isPlainName_data();
    void isPlainName();
    void fileNamePart_data();
    void fileNamePart();

    void move_data();
    void move();
    void moveAcrossFileSystemsKeepsSourceWhenItCannotGo();
    void copy_data();
    void copy();
    void failedWriteLeavesNoPartialFile_data();
    void failedWriteLeavesNoPartialFile();
    void makePath_data();
    void makePath();
    void fileErrorTexts_data();
    void fileErrorTexts();
    void fileDigest_data();
    void fileDigest();

    void lastWriteTimeInvalid_data();
    void lastWriteTimeInvalid();
    void lastWriteTimeExact();

    void openWithAssociatedProgram();
    void fileVersion();

    void instanceLockInProcess();
    void instanceLockStaleFile();
    void instanceLockOtherProcess();
    void instanceLockUnusable();
    void killedCopyLeavesNoPartialTarget_data();
    void killedCopyLeavesNoPartialTarget();
    void cp932Validity_data();
    void cp932Validity();
    void instanceLockFolder_data();
    void instanceLockFolder();

private:
    QString here(const QString &name) const { return dir_->filePath(name); }
    // Without /dev/shm this is an empty string, so tests look at otherFileSystem_ before they use
    // the path.
    QString there(const QString &name) const { return shm_ ? shm_->filePath(name) : QString(); }
    // The process id keeps two test runs on one machine from contending for the same lock, while
    // every InstanceLock made within one run gets the same name.
    QString lockName() const { return QStringLiteral("tst_platform_%1").arg(::getpid()); }

    std::unique_ptr<QTemporaryDir> dir_; // beside the build, on the disk
    std::unique_ptr<QTemporaryDir> shm_; // in /dev/shm, on another file system if possible
    // True only when both folders exist and their device numbers differ; a plain rename cannot
    // work between them then.
    bool otherFileSystem_ = false;
};

void TstPlatform::init() {
    // Local times below are Tokyo's, whatever zone the machine runs in.
    qputenv("TZ", "Asia/Tokyo");
    ::tzset();
    // The Xs are replaced by random characters, so each row starts in an empty folder of its own.
    dir_ = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/tst_platform_XXXXXX"));
    QVERIFY(dir_->isValid());
    // One test object serves all rows, so the value of the row before must not survive when
    // /dev/shm is missing or invalid.
    otherFileSystem_ = false;
    shm_.reset();
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir()) {
        shm_ = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tst_platform_XXXXXX"));
        struct stat a, b;
        // The chain stops at the first failure, so a and b are compared only after both stat calls
        // have filled them.
        otherFileSystem_ = shm_->isValid() && ::stat(QFile::encodeName(dir_->path()).constData(), &a) == 0 &&
                           ::stat(QFile::encodeName(shm_->path()).constData(), &b) == 0 && a.st_dev != b.st_dev;
    }
}

// Destroying a QTemporaryDir removes its folder with everything in it. That fails for an immutable
// file, which is why the test that makes one clears the flag itself.
void TstPlatform::cleanup() {
    shm_.reset();
    dir_.reset();
}

// ---- CP932 ----

void TstPlatform::cp932RoundTrip_data() {
    // These rows must survive both directions unchanged. Text that is altered on the way out
    // belongs in cp932Encode_data, and faulty bytes in cp932Decode_data.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ascii") << QStringLiteral("ZEP_SET.ini 123|") << QByteArray("ZEP_SET.ini 123|");
    // The byte literal is split before the A because a hex escape swallows every hex digit after
    // it: \xe6A would be read as one escape.
    QTest::newRow("kanji and kana") << QStringLiteral("取引先A")
                                    << QByteArray("\x8e\xe6\x88\xf8\x90\xe6"
                                                  "A");
    QTest::newRow("half-width katakana") << QStringLiteral("ﾁｪｯｸ") << QByteArray("\xc1\xaa\xaf\xb8");
    // The second byte of ポ is 0x7c, the same as an ASCII bar. The converter has to take it as part
    // of the pair and still see the two real bars after it.
    QTest::newRow("trail byte like |") << QStringLiteral("ポ|x|") << QByteArray("\x83\x7c|x|");
    QTest::newRow("fullwidth tilde") << QStringLiteral("～") << QByteArray("\x81\x60");
    QTest::newRow("NEC special") << QStringLiteral("①㈱") << QByteArray("\x87\x40\x87\x8a");
    QTest::newRow("IBM extension") << QStringLiteral("髙") << QByteArray("\xfb\xfc");
    // The explicit length 3 keeps the NUL and the b; without it both literals would end after the
    // a.
    QTest::newRow("NUL inside") << QString::fromUtf16(u"a\0b", 3) << QByteArray("a\0b", 3);
}

void TstPlatform::cp932RoundTrip() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toCp932(text), bytes);
    // The length is counted in bytes, not characters: 取引先A is four characters but 2 + 2 + 2 + 1 =
    // 7 bytes.
    QCOMPARE(cp932Length(text), bytes.size());
    QCOMPARE(fromCp932(bytes), text);
}

// One-way rows: the text is changed while encoding, so decoding the bytes would not give it back.
// A character without a CP932 form becomes one question mark.
void TstPlatform::cp932Encode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The wave dash U+301C shares the bytes 0x81 0x60 with the fullwidth tilde U+FF5E, and
    // decoding yields the tilde.
    QTest::newRow("wave dash") << QStringLiteral("1〜2")
                               << QByteArray("1\x81\x60"
                                             "2");
    QTest::newRow("hangul") << QStringLiteral("a한글b") << QByteArray("a??b");
    QTest::newRow("euro sign") << QStringLiteral("€5") << QByteArray("?5");
    // A character outside the BMP takes two UTF-16 units but gives a single question mark: the
    // seven units here become five bytes.
    QTest::newRow("outside the BMP") << QStringLiteral("x😀y𠮷z") << QByteArray("x?y?z");
    QTest::newRow("two emoji in a row") << QStringLiteral("😀😀") << QByteArray("??");
    // A high surrogate without its partner costs one question mark and must not swallow the b
    // after it. The literal is split because b is itself a hex digit.
    QTest::newRow("lone high surrogate") << QString::fromUtf16(u"a\xd800"
                                                               "b",
                                                               3)
                                         << QByteArray("a?b");
    QTest::newRow("lone low surrogate at end") << QString::fromUtf16(u"a\xdc00", 2) << QByteArray("a?");
    // The substitution in the middle must not upset the pairs around it: three kanji, one question
    // mark and one kanji make 6 + 1 + 2 = 9 bytes.
    QTest::newRow("unmappable among kanji")
        << QStringLiteral("請求書€控") << QByteArray("\x90\xbf\x8b\x81\x8f\x91?\x8d\x54");
}

void TstPlatform::cp932Encode() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toCp932(text), bytes);
    // The length has to count substitutes just as toCp932 writes them, or the two would disagree
    // on such text.
    QCOMPARE(cp932Length(text), bytes.size());
}

// Faulty bytes become U+FFFD, and the point of the rows is how many bytes each fault uses up, so
// that decoding picks up again at the right place.
void TstPlatform::cp932Decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0x8160 is fullwidth tilde") << QByteArray("\x81\x60") << QStringLiteral("\uFF5E");
    QTest::newRow("undefined single byte") << QByteArray("a\x80"
                                                         "b")
                                           << QStringLiteral("a\uFFFDb");
    QTest::newRow("0xFF") << QByteArray("\xff\x82\xa0") << QStringLiteral("\uFFFDあ");
    QTest::newRow("lead byte at the end") << QByteArray("A\x81") << QStringLiteral("A\uFFFD");
    // A space cannot be a trail byte, so only 0x81 is replaced and the space is kept as text.
    QTest::newRow("lead byte before ASCII") << QByteArray("\x81 B") << QStringLiteral("\uFFFD B");
    // Here 0x40 can be a trail byte, so the pair is used up as a whole and gives one U+FFFD, not
    // U+FFFD followed by an at sign.
    QTest::newRow("unassigned double byte") << QByteArray("\x85\x40X") << QStringLiteral("\uFFFDX");
    // 0xA0 is a fault when it stands alone, yet the same value right after 0x82 completes あ. The
    // first three bytes give one U+FFFD each.
    QTest::newRow("several faults") << QByteArray("\x80\x80\xa0\x82\xa0") << QStringLiteral("\uFFFD\uFFFD\uFFFDあ");
}

void TstPlatform::cp932Decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fromCp932(bytes), text);
}

// The conversions keep their state per thread; threads converting at once must not disturb
// each other.
void TstPlatform::cp932InThreads() {
    // The text mixes two-byte, one-byte, remapped and unmappable characters, so state leaking
    // between threads would show in the result.
    const QString text = QStringLiteral("取引先〜㈱ﾃｽﾄ😀 %1");
    std::vector<std::unique_ptr<QThread>> threads;
    // The workers only count mismatches; the comparison is made on the test's own thread once they
    // have finished.
    QAtomicInt faults = 0;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the thread runs. The text and
        // the counter are captured by reference and outlive the threads, which are waited for
        // below.
        threads.emplace_back(QThread::create([&, t] {
            for (int i = 0; i < 3000; ++i) {
                // The numbers do not overlap between threads: thread 2 at step 5 converts 200005.
                // A line from another thread would thus be noticed.
                const QString line = text.arg(t * 100000 + i);
                const QByteArray bytes = toCp932(line);
                QString expected = line;
                // Only these two characters change on the round trip: the wave dash comes back as
                // the fullwidth tilde and the emoji as a question mark.
                expected.replace(QStringLiteral("〜"), QStringLiteral("～")).replace(QStringLiteral("😀"), "?");
                if (fromCp932(bytes) != expected)
                    faults.fetchAndAddRelaxed(1);
            }
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        QVERIFY(thread->wait());
    // A relaxed load is enough, as wait() has already ordered the workers' additions before this
    // point.
    QCOMPARE(faults.loadRelaxed(), 0);
}

// ---- paths ----

void TstPlatform::sha256Pieces_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("empty") << QByteArray()
                           << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes of message plus the 0x80 marker and the 8-byte length make 65, one more than a
    // 64-byte block, so the padding spills into a second block.
    QTest::newRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Fed whole, byte by byte, and again after a result: the same digest.
void TstPlatform::sha256Pieces() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, hex);
    QCOMPARE(Sha256::hex(data), hex);
    Sha256 hash;
    // These bytes belong to a digest that is finished and thrown away. In the empty row nothing is
    // fed after it, so any trace left by them would change the result directly.
    hash.addData("left over");
    hash.result();
    // Single-byte views make the hash gather its blocks across many calls, 56 of them in the
    // longest row. std::as_const keeps the loop from detaching the shared array.
    for (const char c : std::as_const(data))
        hash.addData(QByteArrayView(&c, 1));
    QCOMPARE(hash.hexResult(), hex);
}

// Folder and name are joined as they are, and backslashes become slashes. No separator is added in
// between, so a folder setting has to bring its own.
void TstPlatform::osPath_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("relative setting") << "."
                                         "\\Data\\保存\\"
                                      << "a.pdf"
                                      << "./Data/保存/a.pdf";
    // The consequence of plain joining: the last folder name runs into the file name, and the file
    // lands one level higher under a longer name.
    QTest::newRow("no trailing separator") << "."
                                              "\\Data\\保存"
                                           << "a.pdf"
                                           << "./Data/保存a.pdf";
    QTest::newRow("folder alone") << ".\\Data\\CSV\\" << QString() << "./Data/CSV/";
    QTest::newRow("unix form kept") << "/srv/zep/"
                                    << "b.pdf"
                                    << "/srv/zep/b.pdf";
    QTest::newRow("mixed") << "/srv\\zep/"
                           << "c.pdf"
                           << "/srv/zep/c.pdf";
}

void TstPlatform::osPath() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, path);
    // The qualifier is needed: inside the class the bare name finds the test slot, which hides the
    // function under test. The same holds for the other slots named after what they test.
    QCOMPARE(platform::osPath(folder, name), path);
}

// A plain name is one path component that stays in its folder. Both kinds of separator are
// refused, but leading dots are fine unless the whole name is one dot or two.
void TstPlatform::isPlainName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("stored name") << "20240305_12000_取引先A_17_invoice.pdf" << true;
    QTest::newRow("hidden file") << ".a" << true;
    QTest::newRow("three dots") << "..." << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("slash") << "a/b.pdf" << false;
    QTest::newRow("backslash") << "a\\b.pdf" << false;
    QTest::newRow("climbing") << "..\\..\\etc\\passwd" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    // System calls end a path at the first NUL, so this name would reach the file a instead.
    QTest::newRow("NUL") << QString::fromUtf16(u"a\0b", 3) << false;
}

void TstPlatform::isPlainName() {
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(platform::isPlainName(name), plain);
}

// The cut is made after the last separator of either kind, so Windows paths and mixed ones work on
// Linux. A path that ends in a separator has an empty name part.
void TstPlatform::fileNamePart_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("unix") << "/home/u/請求書.pdf"
                          << "請求書.pdf";
    QTest::newRow("windows") << "C:\\Users\\u\\a.pdf"
                             << "a.pdf";
    QTest::newRow("mixed") << "./Data\\未処理/b.pdf"
                           << "b.pdf";
    QTest::newRow("name alone") << "c.pdf"
                                << "c.pdf";
    QTest::newRow("folder") << "/home/u/"
                            << "";
}

void TstPlatform::fileNamePart() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(platform::fileNamePart(path), name);
}

// ---- moves and copies ----

// source: "file", "missing", "folder", "fifo", "symlink"; target: "free", "file", "no folder", "same"
void TstPlatform::move_data() {
    // The error column holds either an errno value or one of the platform's own codes, such as
    // kSourceMissing.
    QTest::addColumn<bool>("acrossFileSystems");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("error"); // 0: moved
    // The same eight cases run on one file system and across two, since callers must see the same
    // result and reason whichever way the move is carried out.
    for (bool across : {false, true}) {
        const char *where = across ? "across file systems: " : "same file system: ";
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QString::fromLatin1(where) + name));
        };
        row("free target") << across << "file"
                           << "free" << 0;
        row("target exists") << across << "file"
                             << "file" << EEXIST;
        row("missing source") << across << "missing"
                              << "free" << kSourceMissing;
        row("folder as source") << across << "folder"
                                << "free" << kNotRegularFile;
        row("FIFO as source") << across << "fifo"
                              << "free" << kNotRegularFile;
        row("symbolic link as source") << across << "symlink"
                                       << "free" << kNotRegularFile;
        // A missing target folder is ENOENT, while a missing source has a code of its own, so that
        // the user can be told which of the two is absent.
        row("target folder missing") << across << "file"
                                     << "no folder" << ENOENT;
        // The name is 100 hiragana of three UTF-8 bytes each plus .pdf, 304 bytes in all, over the
        // 255 bytes that common Linux file systems allow.
        row("target name too long") << across << "file"
                                    << "long name" << ENAMETOOLONG;
    }
    // Moving a file onto itself counts as a taken name, and the checks below make sure the file is
    // still there with its content.
    QTest::newRow("onto itself") << false << "file"
                                 << "same" << EEXIST;
    QTest::newRow("no target path") << false << "file"
                                    << "empty" << kNameRefused;
}

void TstPlatform::move() {
    QFETCH(bool, acrossFileSystems);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, error);
    const bool moved = error == 0;
    if (acrossFileSystems && !otherFileSystem_)
        QSKIP("/dev/shm is not on another file system here");

    const QString from = here(QStringLiteral("請求書.pdf"));
    QString to = acrossFileSystems ? there(QStringLiteral("保存.pdf")) : here(QStringLiteral("保存.pdf"));
    const QByteArray data(300000, 'x'); // more than one copy buffer
    if (source == "file") {
        QVERIFY(writeFile(from, data));
        // The odd time with its fraction shows whether a move carries the time over in full, which
        // takes extra work when the data is copied to another file system.
        setMtime(from, kKnownMtime, kKnownNanos);
    } else if (source == "folder") {
        QVERIFY(QDir().mkdir(from));
    } else if (source == "fifo") {
        // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test
        // here.
        QVERIFY(::mkfifo(QFile::encodeName(from).constData(), 0600) == 0);
    } else if (source == "symlink") {
        // The link leads to a real, readable file, so the refusal expected for this row comes from
        // the link itself and not from what it points to.
        QVERIFY(writeFile(here("real.pdf"), data));
        QVERIFY(QFile::link(here("real.pdf"), from));
    }
    // For the target free nothing is prepared. The other kinds either put something at the target
    // or change the path.
    if (target == "file")
        QVERIFY(writeFile(to, "old target"));
    else if (target == "no folder")
        to = QFileInfo(to).path() + QStringLiteral("/missing/保存.pdf");
    else if (target == "same")
        to = from;
    else if (target == "long name")
        to = QFileInfo(to).path() + QLatin1Char('/') + QString(100, QChar(0x3042)) + QStringLiteral(".pdf");
    else if (target == "empty")
        to.clear();

    // A value that no row expects, which proves that the reason is written on success too, as 0.
    int reason = -100;
    QCOMPARE(moveNoReplace(from, to, &reason), moved);
    QCOMPARE(reason, error);
    // The message is empty exactly when the move succeeded, so a caller may go by either.
    QCOMPARE(fileErrorText(reason).isEmpty(), moved);

    if (moved) {
        QVERIFY(!QFileInfo::exists(from));
        QCOMPARE(readFile(to), data);
        QCOMPARE(mtimeOf(to).tv_sec, kKnownMtime);
        QCOMPARE(mtimeOf(to).tv_nsec, kKnownNanos);
        return;
    }
    // A refused move must leave the source as it was, whatever its kind.
    if (source == "file") {
        QCOMPARE(readFile(from), data);
        QCOMPARE(mtimeOf(from).tv_sec, kKnownMtime);
    } else if (source == "folder") {
        QVERIFY(QFileInfo(from).isDir());
    } else if (source == "symlink") {
        QVERIFY(QFileInfo(from).isSymLink());
    }
    if (target == "file")
        QCOMPARE(readFile(to), QByteArray("old target"));
    else if (target == "free")
        QVERIFY(!QFileInfo::exists(to));
}

// When the source cannot be removed after the copy, the copy is taken back: the move fails and
// the source stays where it was, with no second copy left behind.
void TstPlatform::moveAcrossFileSystemsKeepsSourceWhenItCannotGo() {
    if (!otherFileSystem_)
        QSKIP("/dev/shm is not on another file system here");
    const QString from = here(QStringLiteral("a.pdf"));
    const QString to = there(QStringLiteral("a.pdf"));
    QVERIFY(writeFile(from, "document"));
    // An immutable file can still be read, so the copy to the other file system works and only the
    // removal of the source fails.
    if (!setImmutable(from, true))
        QSKIP("cannot make a file immutable here");
    const bool moved = moveNoReplace(from, to);
    // The flag is cleared before the outcome is checked. A failing QVERIFY returns at once, and
    // the file would then stay immutable and block the removal of the scratch folder.
    QVERIFY(setImmutable(from, false));
    QVERIFY(!moved);
    QCOMPARE(readFile(from), QByteArray("document"));
    QVERIFY(!QFileInfo::exists(to));
}

// source: "file", "missing", "folder"; target: "free", "file", "folder", "no folder"
void TstPlatform::copy_data() {
    // The two modes differ when the target is an existing file: without replace it is EEXIST, with
    // replace a success. Even with replace a folder is never overwritten.
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("error"); // 0: copied
    QTest::newRow("no replace: free target") << false << "file"
                                             << "free" << 0;
    QTest::newRow("no replace: target exists") << false << "file"
                                               << "file" << EEXIST;
    QTest::newRow("no replace: missing source") << false << "missing"
                                                << "free" << kSourceMissing;
    QTest::newRow("no replace: folder as source") << false << "folder"
                                                  << "free" << kNotRegularFile;
    QTest::newRow("no replace: target folder missing") << false << "file"
                                                       << "no folder" << ENOENT;
    QTest::newRow("replace: free target") << true << "file"
                                          << "free" << 0;
    QTest::newRow("replace: target exists") << true << "file"
                                            << "file" << 0;
    // The failing replace rows with a bad source start with an old target in place, so the test
    // can see that it survives.
    QTest::newRow("replace: missing source") << true << "missing"
                                             << "file" << kSourceMissing;
    QTest::newRow("replace: folder as source") << true << "folder"
                                               << "file" << kNotRegularFile;
    QTest::newRow("replace: folder as target") << true << "file"
                                               << "folder" << kNotRegularFile;
    QTest::newRow("replace: target folder missing") << true << "file"
                                                    << "no folder" << ENOENT;
}

void TstPlatform::copy() {
    QFETCH(bool, replace);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, error);
    const bool copied = error == 0;

    // Source and target get separate folders, so the listing of out at the end shows only what the
    // copy itself left there.
    QVERIFY(QDir().mkdir(here("in")) && QDir().mkdir(here("out")));
    const QString from = here(QStringLiteral("in/invoice.pdf"));
    QString to = here(QStringLiteral("out/invoice.pdf"));
    const QByteArray data(300000, 'y');
    if (source == "file") {
        QVERIFY(writeFile(from, data));
        setMtime(from, kKnownMtime, kKnownNanos);
    } else if (source == "folder") {
        QVERIFY(QDir().mkdir(from));
    }
    if (target == "file")
        QVERIFY(writeFile(to, "old target"));
    else if (target == "folder")
        QVERIFY(QDir().mkdir(to));
    else if (target == "no folder")
        to = here(QStringLiteral("out/missing/invoice.pdf"));

    int reason = -100;
    // Both functions run through the same checks. The braces fill the parameter of copyNoReplace
    // that stands before the reason.
    QCOMPARE(replace ? copyReplace(from, to, &reason) : copyNoReplace(from, to, {}, &reason), copied);
    QCOMPARE(reason, error);

    // A copy must not touch its source, neither the content nor the modification time.
    if (source == "file") {
        QCOMPARE(readFile(from), data);
        QCOMPARE(mtimeOf(from).tv_sec, kKnownMtime);
    }
    if (copied) {
        QCOMPARE(readFile(to), data);
        QCOMPARE(mtimeOf(to).tv_sec, kKnownMtime);
        QCOMPARE(mtimeOf(to).tv_nsec, kKnownNanos);
    } else if (target == "file") {
        QCOMPARE(readFile(to), QByteArray("old target"));
    } else if (target == "folder") {
        QVERIFY(QFileInfo(to).isDir());
    } else {
        QVERIFY(!QFileInfo::exists(to));
    }
    // Nothing half-done stays in the target folder.
    const QStringList left = QDir(here("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The name remains when the copy worked or when a file or folder stood there before; otherwise
    // the folder has to be empty. Hidden entries are listed too, so a leftover with a leading dot
    // would be found.
    QCOMPARE(left, (copied || target == "file" || target == "folder") ? QStringList{"invoice.pdf"} : QStringList{});
}

// A write that fails halfway (a full disk, here a file-size limit) leaves no partial target, the
// old target as it was and the source where it was.
void TstPlatform::failedWriteLeavesNoPartialFile_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("move across file systems") << "move";
    QTest::newRow("copy without replacing") << "copy";
    QTest::newRow("copy replacing a file") << "replace";
}

void TstPlatform::failedWriteLeavesNoPartialFile() {
    QFETCH(QString, operation);
    if (operation == "move" && !otherFileSystem_)
        QSKIP("/dev/shm is not on another file system here");
    const QString from = here("a.pdf");
    // The move goes to /dev/shm because only a move between file systems has to write data; within
    // one file system a rename would never meet the limit.
    const QString to = operation == "move" ? there("a.pdf") : here("b.pdf");
    const QByteArray data(300000, 'z');
    QVERIFY(writeFile(from, data));
    if (operation == "replace")
        QVERIFY(writeFile(to, "old target"));

    // Both start with the values of a success, so a call that failed without reporting it would be
    // caught below.
    bool done = true;
    int reason = 0;
    {
        // The limit of 100000 bytes is below the 300000 of the source, so writing begins and then
        // breaks off. EFBIG can come back only while SIGXFSZ does not end the process, which is
        // its default action. The block confines the limit to the one call.
        support::FileSizeLimit full(100000);
        QVERIFY(full.active());
        if (operation == "move")
            done = moveNoReplace(from, to, &reason);
        else if (operation == "copy")
            done = copyNoReplace(from, to, {}, &reason);
        else
            done = copyReplace(from, to, &reason);
    }

    QVERIFY(!done);
    QCOMPARE(reason, EFBIG); // what a full disk gives is ENOSPC; both are named
    QCOMPARE(fileErrorText(reason), QStringLiteral("ファイルが大きすぎます"));
    QCOMPARE(readFile(from), data);
    if (operation == "replace")
        QCOMPARE(readFile(to), QByteArray("old target"));
    else
        QVERIFY(!QFileInfo::exists(to));
    // For a move the target lies in the other folder, so this listing is made for the two copies
    // only. After a failed replace both files remain, after a failed copy just the source.
    const QStringList expected = operation == "copy" ? QStringList{"a.pdf"} : QStringList{"a.pdf", "b.pdf"};
    if (operation != "move")
        QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), expected);
}

// Every reason a user meets is said in Japanese; others still name the number.
void TstPlatform::fileErrorTexts_data() {
    // The texts are compared as beginnings. Several codes may share one sentence, as a full disk
    // and an exceeded quota do.
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("name taken") << EEXIST << "同じ名前のファイルがあります";
    QTest::newRow("permission denied") << EACCES << "書き込む権限がありません";
    QTest::newRow("read-only file system") << EROFS << "書き込む権限がありません";
    QTest::newRow("disk full") << ENOSPC << "ディスクの空きが足りません";
    QTest::newRow("quota") << EDQUOT << "ディスクの空きが足りません";
    QTest::newRow("name too long") << ENAMETOOLONG << "ファイル名が長すぎます";
    QTest::newRow("not a regular file") << int(kNotRegularFile) << "通常のファイルではありません";
    QTest::newRow("a folder") << EISDIR << "通常のファイルではありません";
    // The source's own code and ENOENT lead to different sentences, one about the file and one
    // about the folder, which is why the file functions keep them apart.
    QTest::newRow("source missing") << int(kSourceMissing) << "ファイルがありません";
    QTest::newRow("folder missing") << ENOENT << "フォルダがありません";
    QTest::newRow("name from data") << int(kNameRefused)
                                    << "ファイル名として使えない名前です (\\ や / を含む名前、. と ..)";
    QTest::newRow("in use") << EBUSY << "ファイルが使用中です";
    QTest::newRow("input/output") << EIO << "ディスクの読み書きに失敗しました";
    // EDOM is 33 on Linux and stands for any code without a sentence of its own. The row ends at
    // the bracket because what follows is not fixed here.
    QTest::newRow("something else") << EDOM << "システムのエラー 33 (";
    QTest::newRow("no failure") << 0 << "";
}

void TstPlatform::fileErrorTexts() {
    QFETCH(int, error);
    QFETCH(QString, text);
    const QString said = fileErrorText(error);
    // The empty case needs its own branch: every string starts with an empty one, so startsWith
    // would accept any message for code 0.
    QVERIFY2(text.isEmpty() ? said.isEmpty() : said.startsWith(text), qPrintable(said));
}

// ---- file digest ----

// kind: what lies at "x" in the folder the digest starts from ("file", "missing", "folder",
// "fifo", "link" to a file beside it, "outside": the name leads up out of the folder to a file).
// Beneath the folder (`followLinks` false) a link or a way out is no regular file; whatever is
// found, a FIFO never hangs the caller and is never read. The same kinds decide whether a path
// names a regular file itself (isRegularFile, which never follows a link either).
void TstPlatform::fileDigest_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("followLinks");
    QTest::addColumn<int>("status");
    // The states are passed as int to match the type of the column.
    const int ok = int(FileDigest::Status::Ok);
    const int missing = int(FileDigest::Status::Missing);
    const int notAFile = int(FileDigest::Status::NotAFile);
    QTest::newRow("file") << "file" << true << ok;
    QTest::newRow("file beneath") << "file" << false << ok;
    QTest::newRow("missing") << "missing" << true << missing;
    QTest::newRow("missing beneath") << "missing" << false << missing;
    QTest::newRow("folder") << "folder" << true << notAFile;
    QTest::newRow("FIFO") << "fifo" << true << notAFile;
    QTest::newRow("FIFO beneath") << "fifo" << false << notAFile;
    QTest::newRow("link") << "link" << true << ok;
    QTest::newRow("link beneath") << "link" << false << notAFile;
    // The same name is accepted or refused depending on followLinks alone: without it, a path that
    // climbs above the starting folder is treated like a link.
    QTest::newRow("way out") << "outside" << true << ok;
    QTest::newRow("way out beneath") << "outside" << false << notAFile;
}

void TstPlatform::fileDigest() {
    QFETCH(QString, kind);
    QFETCH(bool, followLinks);
    QFETCH(int, status);
    const QByteArray content(256 * 1024 + 1, 'd'); // one block and a byte
    QVERIFY(QDir().mkdir(here("in")));
    const QString at = here("in/x");
    // The file with the content, and the name the digest is asked for from the folder "in".
    const QString real = kind == "link" ? here("in/real") : kind == "outside" ? here("out") : at;
    const QByteArray name = kind == "outside" ? "../out" : "x";
    if (kind == "folder")
        QVERIFY(QDir().mkdir(at));
    else if (kind == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(at).constData(), 0600) == 0);
    // Content and time go to the real file, wherever it lies, as the digest has to report those
    // and not the link's own.
    if (kind == "file" || kind == "link" || kind == "outside") {
        QVERIFY(writeFile(real, content));
        setMtime(real, kKnownMtime, kKnownNanos);
    }
    // The link holds the relative name real, which is resolved in its own folder, so its target
    // does lie beneath in. It is still refused when links are not followed.
    if (kind == "link")
        QVERIFY(QFile::link(QStringLiteral("real"), at));

    // The descriptor is the starting point for the relative name. O_DIRECTORY makes the open fail
    // if the path is anything but a folder.
    const int folder = ::open(QFile::encodeName(here("in")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(folder >= 0);
    // The same file is asked for twice, with hashing and without. Both calls must agree on the
    // status, and on size and time when the file is found.
    const FileDigest read = digestFileAt(folder, name.constData(), true, followLinks);
    const FileDigest looked = digestFileAt(folder, name.constData(), false, followLinks);
    ::close(folder);
    QCOMPARE(int(read.status), status);
    QCOMPARE(int(looked.status), status);
    // In the outside case nothing exists at in/x, so the functions that take a full path have
    // nothing to be compared with.
    if (kind != "outside") {
        // digestFile follows links, so its status matches only the rows that do the same.
        if (followLinks)
            QCOMPARE(int(digestFile(at).status), status);
        QCOMPARE(isRegularFile(at), kind == "file");
    }
    // Without a usable file there is no digest, and sha256() gives an empty array, not the digest
    // of empty content.
    if (!read.ok()) {
        QVERIFY(!read.hashed);
        QCOMPARE(read.sha256(), QByteArray());
        return;
    }
    QVERIFY(read.hashed);
    QCOMPARE(read.size, content.size());
    QCOMPARE(read.sha256(), QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    // A digest that was not asked for is empty as well, so hashed has to be checked before
    // sha256() is used. Size and time are filled in all the same.
    QVERIFY(!looked.hashed);
    QCOMPARE(looked.sha256(), QByteArray());
    QCOMPARE(looked.size, content.size());
    // The time from the same open file: whole seconds, and the offset of Tokyo (set in init).
    for (const FileDigest &d : {read, looked}) {
        QCOMPARE(d.written, kKnownMtime);
        QVERIFY(d.offsetKnown);
        // Tokyo lies east of UTC and has no summer time, so the offset is a positive 32400
        // seconds.
        QCOMPARE(d.utcOffset, 9 * 3600);
    }
}

// A folder that already exists counts as made. A regular file on the way, at the end or higher up,
// makes the call fail.
void TstPlatform::makePath_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("made");
    QTest::newRow("new nested") << "Data/未処理/x" << true;
    QTest::newRow("existing") << "exists" << true;
    QTest::newRow("trailing slash") << "Data/保存/" << true;
    QTest::newRow("file in the way") << "afile" << false;
    QTest::newRow("file in the way above") << "afile/sub" << false;
}

void TstPlatform::makePath() {
    QFETCH(QString, folder);
    QFETCH(bool, made);
    QVERIFY(QDir().mkdir(here("exists")));
    QVERIFY(writeFile(here("afile"), "x"));
    QCOMPARE(platform::makePath(here(folder)), made);
    // The return value is checked against the disk: true must mean that the folder is there, and
    // false that it is not.
    QCOMPARE(QFileInfo(here(folder)).isDir(), made);
}

// ---- file time ----

void TstPlatform::lastWriteTimeInvalid_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("FIFO") << "fifo"; // must not hang either
    QTest::newRow("empty path") << "empty";
}

void TstPlatform::lastWriteTimeInvalid() {
    QFETCH(QString, kind);
    // For the kind missing no branch below applies, and nothing is created at this path.
    QString path = here("x");
    if (kind == "folder")
        QVERIFY(QDir().mkdir(path));
    else if (kind == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (kind == "empty")
        path.clear();
    QVERIFY(!lastWriteTime(path).isValid());
}

void TstPlatform::lastWriteTimeExact() {
    const QString path = here(QStringLiteral("保存.pdf"));
    QVERIFY(writeFile(path, "x"));
    // With 0.7 of a second on top, rounding would give 12:34:58 in place of the 12:34:57 expected
    // below.
    setMtime(path, kKnownMtime, kKnownNanos);
    const QDateTime t = lastWriteTime(path);
    QCOMPARE(t.timeSpec(), Qt::LocalTime);
    // The fraction of the second is dropped, not rounded.
    QCOMPARE(t, QDateTime::fromSecsSinceEpoch(kKnownMtime, Qt::LocalTime));
    QCOMPARE(t.toString("yyyy/MM/dd HH:mm:ss"), QStringLiteral("2024/03/05 12:34:57")); // Tokyo, set in init
}

// ---- shell open, version ----

// A stand-in xdg-open records what it was given: the absolute path, so a name that starts
// with "-" is not read as an option.
void TstPlatform::openWithAssociatedProgram() {
    const QString bin = here("bin");
    const QString record = here("opened.txt");
    QVERIFY(QDir().mkdir(bin));
    // The script writes each argument on a line of its own, so an extra or split argument would
    // change the record.
    QVERIFY(writeFile(bin + "/xdg-open", QFile::encodeName("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n")));
    QVERIFY(QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    const QString oldCwd = QDir::currentPath();
    qputenv("PATH", QFile::encodeName(bin) + ":" + oldPath);
    // The name passed is relative, so the current folder decides what it becomes. The document
    // itself is never created: only the start and the argument are tested.
    QDir::setCurrent(dir_->path());
    const bool started = platform::openWithAssociatedProgram(QStringLiteral("-請求書.pdf"));
    // Folder and PATH are put back before the first check, since a failing check returns at once.
    // init() builds its scratch folder from the current folder, so later tests would end up in the
    // wrong place.
    QDir::setCurrent(oldCwd);
    qputenv("PATH", oldPath);
    QVERIFY(started);
    // The program runs on its own, so the record may appear after the call has returned. The
    // condition is tried again with a new QFileInfo each time until the file has content.
    QTRY_VERIFY(QFileInfo(record).size() > 0);
    QCOMPARE(QString::fromUtf8(readFile(record)), dir_->path() + QStringLiteral("/-請求書.pdf\n"));
}

void TstPlatform::fileVersion() {
    QVERIFY(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(platform::fileVersion()).hasMatch());
}

// ---- single instance ----

void TstPlatform::instanceLockInProcess() {
    // The lock belongs to the object, not to the process: a second object with the same name is
    // refused even here. It is held through a pointer so that it can be destroyed in mid-test.
    auto first = std::make_unique<InstanceLock>(lockName());
    InstanceLock second(lockName());
    QCOMPARE(first->lockFilePath(), second.lockFilePath());
    QVERIFY(first->tryLock());
    QVERIFY(first->tryLock()); // still held
    QVERIFY(!second.tryLock());
    // Destroying the holder releases the lock, with no separate call for it.
    first.reset();
    QVERIFY(second.tryLock());
    // The lock file lies outside the scratch folder, so cleanup() would not remove it.
    QFile::remove(second.lockFilePath());
}

// A lock file left behind by a copy that crashed does not block the next start.
void TstPlatform::instanceLockStaleFile() {
    InstanceLock lock(lockName());
    // Starts from a known state, so the file found by tryLock() is the empty one written next.
    // What counts is whether somebody holds the lock, not whether the file exists.
    QFile::remove(lock.lockFilePath());
    QVERIFY(writeFile(lock.lockFilePath(), ""));
    QVERIFY(lock.tryLock());
    QFile::remove(lock.lockFilePath());
}

// Another process holds the lock; when it dies without any clean-up the lock is free.
void TstPlatform::instanceLockOtherProcess() {
    InstanceLock lock(lockName());
    // Worked out before the fork: the child has another process id, so lockName() would differ
    // there, and building the string would allocate memory.
    const QByteArray path = QFile::encodeName(lock.lockFilePath());
    // The pipe tells the parent when the child has the lock. Without it tryLock() could run first
    // and succeed.
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Only async-signal-safe calls here.
        ::close(ready[0]);
        // The child opens the file itself after the fork, so the lock is the child's alone and
        // ends when the child dies.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        // Holds the lock until the parent kills the process; the child never returns into the test
        // framework.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    // The parent has closed its own writing end, so a child that dies early ends the read with 0
    // bytes instead of leaving it waiting for ever.
    const ssize_t n = ::read(ready[0], &ok, 1);
    ::close(ready[0]);
    // The outcome is only stored here and checked after the kill; a failing check at this point
    // would leave the child behind.
    const bool lockedWhileChildLives = n == 1 && ok == '1' && !lock.tryLock();
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the child is gone and its descriptors are closed. Checking the lock right
    // after the signal would be a race.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(lockedWhileChildLives);
    QVERIFY(lock.tryLock());
    QFile::remove(lock.lockFilePath());
}

// The runtime folder is used only if it really exists; otherwise the lock file goes to the
// temporary folder.
void TstPlatform::instanceLockFolder_data() {
    QTest::addColumn<QString>("runtimeDir");
    QTest::addColumn<bool>("usesRuntimeDir");
    QTest::newRow("runtime folder") << "runtime" << true;
    QTest::newRow("runtime folder missing") << "missing" << false;
    QTest::newRow("not set") << "" << false;
}

void TstPlatform::instanceLockFolder() {
    QFETCH(QString, runtimeDir);
    QFETCH(bool, usesRuntimeDir);
    QVERIFY(QDir().mkdir(here("runtime")));
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    // An unset variable and an empty one both read as an empty array, so whether it was set is
    // noted separately to restore it exactly.
    const bool hadOld = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(here(runtimeDir)));
    // The variable is restored right after this, so the object must settle its path while it is
    // constructed.
    InstanceLock lock(lockName());
    if (hadOld)
        qputenv("XDG_RUNTIME_DIR", old);
    else
        qunsetenv("XDG_RUNTIME_DIR");

    // In the temporary folder, which users share, the user id is part of the name, so two users do
    // not meet in one file. For process 4711 and user 1000 the name is
    // tst_platform_4711-1000.lock.
    const QString expected = usesRuntimeDir
                                 ? here("runtime/") + lockName() + ".lock"
                                 : QDir::tempPath() + "/" + lockName() + "-" + QString::number(::getuid()) + ".lock";
    QCOMPARE(lock.lockFilePath(), expected);
    QVERIFY(lock.tryLock());
    QVERIFY(QFileInfo::exists(expected));
    QFile::remove(expected);
}

// A lock file that cannot serve (planted as a folder, or no regular file) is told apart from
// a lock held by another copy.
void TstPlatform::instanceLockUnusable() {
    InstanceLock lock(lockName());
    QFile::remove(lock.lockFilePath());
    QVERIFY(QDir().mkdir(lock.lockFilePath()));
    QCOMPARE(lock.lock(), InstanceLock::Result::Unusable);
    // The folder has to go before the FIFO can take the same name, and QFile::remove does not
    // delete folders.
    QVERIFY(QDir().rmdir(lock.lockFilePath()));
    // Nobody has the other end of the FIFO open, so the attempt must return without waiting for
    // one.
    QVERIFY(::mkfifo(QFile::encodeName(lock.lockFilePath()).constData(), 0600) == 0);
    QCOMPARE(lock.lock(), InstanceLock::Result::Unusable);
    QFile::remove(lock.lockFilePath());
    InstanceLock holder(lockName());
    QCOMPARE(holder.lock(), InstanceLock::Result::Locked);
    // The object that failed twice can be used again, and now reports a lock that is held, not a
    // file that cannot serve.
    QCOMPARE(lock.lock(), InstanceLock::Result::Held);
    QFile::remove(lock.lockFilePath());
}

// ---- interrupted copies ----

void TstPlatform::killedCopyLeavesNoPartialTarget_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("move across file systems") << "move";
    QTest::newRow("copy") << "copy";
}

// The copying process is killed in the middle of writing (here by the file-size signal, whose
// default action ends the process like kill -9): the target's name never holds part of the file.
void TstPlatform::killedCopyLeavesNoPartialTarget() {
    QFETCH(QString, operation);
    if (operation == "move" && !otherFileSystem_)
        QSKIP("/dev/shm is not on another file system here");
    // The move runs from /dev/shm to the disk, so in both cases the target and any leftover lie in
    // dir_.
    const QString from = operation == "move" ? there("a.pdf") : here("a.pdf");
    const QString to = here("b.pdf");
    // Three times the limit set in the child, so the process is stopped after about a third of the
    // data, well past the start and far from the end.
    const QByteArray data(3000000, 'k');
    QVERIFY(writeFile(from, data));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Set after the fork, so the limit holds for the child only and the parent can still write
        // files of full size.
        struct rlimit limited = {1000000, 1000000};
        ::setrlimit(RLIMIT_FSIZE, &limited);
        // A handler or an ignored signal would be inherited over the fork, and the write would
        // then merely fail instead of ending the process.
        std::signal(SIGXFSZ, SIG_DFL);
        // The child leaves by _exit, which runs no destructors or exit handlers. An ordinary
        // return would delete the scratch folders that the parent is about to inspect.
        const bool done = operation == "move" ? moveNoReplace(from, to) : copyNoReplace(from, to);
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // Had the copy finished or failed in the normal way, the child would have exited with 0 or 1
    // and the checks below would prove nothing.
    QVERIFY2(WIFSIGNALED(status), "the copy was not interrupted");
    QVERIFY(!QFileInfo::exists(to));
    QCOMPARE(readFile(from), data);
    const QStringList left = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);
    // After the move only the partial file is in this folder, as the source is in /dev/shm. After
    // the copy the source a.pdf is there too.
    QCOMPARE(left.size(), operation == "move" ? 1 : 2);
    // value(0) gives an empty string when nothing matches, so a missing leftover ends in the
    // failed check below and not in a bad index.
    const QString partial = left.filter(kPartialCopyPrefix).value(0);
    QVERIFY(isPartialCopyName(partial));
    QVERIFY(!isPartialCopyName(QStringLiteral("b.pdf")));
    // The next start removes the leftover, and only that.
    QVERIFY(writeFile(here(".hidden.pdf"), "x"));
    // The count covers what was removed, here the single leftover. The other hidden file shows
    // that a leading dot alone does not make a name a partial copy.
    QCOMPARE(removePartialCopies(dir_->path()), 1);
    QVERIFY(!QFileInfo::exists(here(partial)));
    QVERIFY(QFileInfo::exists(here(".hidden.pdf")));
    // And the copy then succeeds.
    QVERIFY(operation == "move" ? moveNoReplace(from, to) : copyNoReplace(from, to));
    QCOMPARE(readFile(to), data);
}

void TstPlatform::cp932Validity_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ascii") << QByteArray("DATAPATH=C:\\x\\") << true;
    // The trail byte equals an ASCII backslash. The pair is still valid, so the check has to walk
    // through whole characters and not look at single bytes.
    QTest::newRow("kanji ending in 0x5C") << QByteArray("\x83\x5C") << true;
    QTest::newRow("lead byte at the end") << QByteArray("a\x83") << false;
    // A line feed cannot complete a pair, so a lead byte cut off at the end of a line is noticed.
    QTest::newRow("lead byte before a control") << QByteArray("\x83\x0A") << false;
    QTest::newRow("byte with no character") << QByteArray("a\xFD") << false;
    // The nine UTF-8 bytes happen to split into valid CP932 characters of 2, 1, 2, 2 and 2 bytes.
    // A positive answer therefore says that the bytes can be read as CP932, not that they were
    // written as such.
    QTest::newRow("utf-8 that happens to be cp932") << QStringLiteral("ソフト").toUtf8() << true;
    QTest::newRow("empty") << QByteArray() << true;
}

void TstPlatform::cp932Validity() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(isValidCp932(bytes), valid);
}

// Starts the tests with a core application and no display. The include after it brings in the
// generated meta-object code, needed here because the class is defined in a source file and not in
// a header.
QTEST_GUILESS_MAIN(TstPlatform)
#include "tst_platform.moc"
