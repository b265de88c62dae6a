/*
 * Exercises making, checking and restoring backup generations against a real working folder, and
 * checks the retention report, which reads the same register. Before a test, init builds a
 * temporary folder with a register, stored files and a settings file, and fixes the clock, since a
 * generation is named after the moment it is made. Tests put in documents with addDocument, make
 * generations with backup or backupAt, then compare folder listings, file contents, inodes, status
 * codes and the exact messages collected from the run. Many tests damage something between two
 * steps: a stored file, a copy in a generation, the list of sums, or the process itself, which is
 * killed in a forked child. A test is right only if both the status and the reported lines match,
 * so a change of wording in a message breaks tests here.
 */
#include "audit/audit.h"
#include "backup/backup.h"
#include "backup/generation.h"
#include "backup/openregister.h"
#include "core/changecheck.h"
#include "core/context.h"
#include "core/searchquery.h"
#include "core/storedfile.h"
#include "db/audit_records.h"
#include "db/document_table.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include "platform/fileops.h"
#include "platform/folders.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "support/auditoutput.h"
#include "support/clock.h"
#include "support/engines.h"
#include "support/files.h"
#include "support/registerfolder.h"
#include "support/unprivileged.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstring>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Collected = support::CollectedOutput;
using support::entries;
using support::readFile;
using support::rewriteKeepingTime;
using support::writeFile;

// The moment that init fixes the clock to. It has to agree with kFirstName, which spells the same
// moment as year, month, day, a hyphen, then hour, minute and second: 18:00:00 on 1 May 2024 gives
// 20240501-180000.
const QDateTime kFirst(QDate(2024, 5, 1), QTime(18, 0, 0));
const QString kFirstName = QStringLiteral("20240501-180000");

// The inode of a file: two names of one file share it.
ino_t inodeOf(const QString &path) {
    // Gives 0 when the file cannot be looked up, so equal results mean one shared file only where
    // both files exist. A real file compared with a missing one comes out as different.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

bool setWritten(const QString &path, const QDateTime &when) {
    // The file must be open for its time to be set. ReadWrite does not cut the content, but it
    // would create a missing file empty, so the path has to name an existing one.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

// The fixture owns working and now, and cleanup deletes those two. The pointers tmp and ctx lead
// into members of working, so they must not be deleted and are dangling once working is gone.
class TestBackup : public QObject {
    Q_OBJECT
    support::RegisterFolder *working = nullptr;
    QTemporaryDir *tmp = nullptr; // the working folder's, and the backups' beside it
    ZepContext *ctx = nullptr;    // the working folder's register and settings
    support::FixedNow *now = nullptr;

    QString work() const { return working->path(); }
    QString saved() const { return working->saved(); }
    QString deleted() const { return working->deleted(); }
    // Lies beside the working folder and not inside it, so a test can delete the whole working
    // folder and still restore from here. Nothing in init creates it: the first backup does, or a
    // test that needs it earlier.
    QString backups() const { return tmp->filePath(QStringLiteral("backup")); }
    // Joins with a slash of its own, as backups() ends without one. The paths from saved() and
    // deleted() are different: a file name is put straight after them.
    QString generation(const QString &name) const { return backups() + QLatin1Char('/') + name; }
    QString settingsFile() const { return work() + QStringLiteral("/ZEP_SET.ini"); }

    // Registers a document as the registration run does; a deleted one as deletion leaves it.
    qint64 addDocument(const QString &name, const QByteArray &content, bool isDeleted = false,
                       const QString &slip = QStringLiteral("2024/04/30"));
    // Runs a backup at whatever moment the clock is fixed to and returns its status unchecked, for
    // tests that expect a failure or read the messages. The settings file is filled in on a copy
    // of the options, so a settingsFile set by the caller is overwritten.
    int backup(Collected &c, const backup::BackupOptions &given = {}) {
        backup::BackupOptions options = given;
        options.settingsFile = settingsFile();
        return backup::makeGeneration(ctx->sql, ctx->sys, backups(), options, c.output());
    }
    // A backup that must succeed, at the moment `at`.
    bool backupAt(const QDateTime &at, const backup::BackupOptions &options = {}) {
        // Nothing here puts the clock back afterwards, so a later plain backup() call is not back
        // at kFirst by itself. The moment decides the name of the generation.
        datetext::fixNow(at);
        Collected c;
        const int status = backup(c, options);
        // The caller sees only true or false, so the messages of a failed run are printed here. A
        // run that finished with problems counts as failed too, because only kOk passes.
        if (status != backup::kOk)
            qWarning("%s", qPrintable(c.summary + QLatin1Char('\n') + c.problems.join(QLatin1Char('\n'))));
        return status == backup::kOk;
    }
    bool exec(const QString &sql) { return working->exec(sql); }
    // Nothing but finished generations in the backup folder.
    void expectGenerationsOnly(const QStringList &names) { QCOMPARE(entries(backups()), names); }

private slots:
    // Qt Test calls init and cleanup around each test function, and again around each row of a
    // data-driven one, so no row sees files or generations left by another.
    void init();
    void cleanup();

    void generationHoldsEverything();
    void nonRegularFilesSkipped_data();
    void nonRegularFilesSkipped();
    void unchangedFilesAreLinked_data();
    void unchangedFilesAreLinked();
    void unchangedRegisterIsLinked();
    void keepGenerations_data();
    void keepGenerations();
    void keepLeavesForeignFolders_data();
    void keepLeavesForeignFolders();
    void backupsInOneSecond();
    void writerNeverLockedOut();

    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void fileRemovedDuringCopy();
    void registerHeldByWriter_data();
    void registerHeldByWriter();
    void interruptedRunLeavesNoGeneration();
    void unwritableFolder();

    void verifyBackupFindsDamage_data();
    void verifyBackupFindsDamage();
    void verifyBackupNamesGeneration();

    void restoreThenSearch();
    void restoreReportsRot();
    void restoreReportsMissingCopies_data();
    void restoreReportsMissingCopies();
    void restoreNeverFollowsLinks_data();
    void restoreNeverFollowsLinks();
    void killedRestoreCleanedByNext();
    void roundTripOnEitherEngine_data();
    void roundTripOnEitherEngine();

    void retentionEnd_data();
    void retentionEnd();
    void retentionReport();
};

// The clock is fixed before the register is opened, so whatever asks for the time from then on
// gets kFirst. The settings file is then written by hand with the absolute paths of this temporary
// folder, because a generation includes the settings and a restore has to change those paths.
void TestBackup::init() {
    now = new support::FixedNow(kFirst);
    working = new support::RegisterFolder(QStringLiteral("work"));
    tmp = &working->tmp;
    ctx = &working->ctx;
    QVERIFY(working->open());
    // Together with the register, this file is why a generation holds two files more than there
    // are documents. Three documents, for example, make five copied files.
    IniFile ini(settingsFile());
    ini.writeString(QStringLiteral("STAT"), QStringLiteral("0"), QStringLiteral("請求書"));
    ini.writeString(QStringLiteral("SYS"), QStringLiteral("DATAPATH"), saved());
    ini.writeString(QStringLiteral("SYS"), QStringLiteral("DELPATH"), deleted());
    // work() ends without a separator, so one is added for this setting, as for the other two
    // folders.
    ini.writeString(QStringLiteral("SYS"), QStringLiteral("DBPATH"), work() + QLatin1Char('/'));
    QVERIFY(ini.save());
}

// Also runs after a test that returned early on a failed check, so tests need not tidy up the
// fixture themselves. They go in the reverse of the order they were made.
void TestBackup::cleanup() {
    delete working;
    delete now;
}

// Registers the document as a live one first, whatever isDeleted says, and then imitates the
// deletion as a second step. Returns the number of the new row, or -1 if a step failed. Numbers
// start at 1 in a fresh register, which is why tests compare the result with 1, 2, 3.
qint64 TestBackup::addDocument(const QString &name, const QByteArray &content, bool isDeleted, const QString &slip) {
    const qint64 sdid = working->addDocument(name, content, false, slip);
    if (sdid < 0)
        return -1;
    // A deletion has two halves that must agree: the flag and date in the row, and the file moved
    // to the deleted folder. The fixed date 2024/05/01 is what the retention test later expects to
    // read as the day of deletion.
    if (isDeleted && (!exec(QStringLiteral("UPDATE SD SET FDEL=1,CDTE='2024/05/01' WHERE SDID=") +
                            QString::number(sdid) + QLatin1Char(';')) ||
                      !QFile::rename(saved() + name, deleted() + name)))
        return -1;
    return sdid;
}

void TestBackup::generationHoldsEverything() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    // A line break in a name would split an entry of the list of sums in two if it were written as
    // it is. The sha256sum program reads such names in an escaped form, so this document tests
    // both the copy and the list.
    QCOMPARE(addDocument(QStringLiteral("2_改行\n.pdf"), "two"), 2);
    QCOMPARE(addDocument(QStringLiteral("3_c.pdf"), "three", true), 3);
    // The 678 milliseconds are there on purpose: a copy that kept the time in whole seconds would
    // fail the comparison further down.
    const QDateTime written(QDate(2023, 1, 2), QTime(3, 4, 5, 678));
    QVERIFY(setWritten(saved() + QStringLiteral("1_a.pdf"), written));
    // A copy in progress is no stored file.
    QVERIFY(writeFile(saved() + QStringLiteral(".zep-part-123"), "half"));

    Collected c;
    QCOMPARE(backup(c), int(backup::kOk));
    QCOMPARE(c.problems, QStringList());
    // The expected size is the register's copy plus the settings file plus 11 bytes of documents:
    // 3 for "one", 3 for "two" and 5 for "three". Five files are counted as copied, the three
    // documents, the register and the settings; the list of sums is not among them. Nothing can be
    // linked, as there is no earlier generation.
    QCOMPARE(c.summary, QStringLiteral("世代 20240501-180000 を作りました: 台帳 3 件、ファイル コピー 5 件 (") +
                            QString::number(QFileInfo(generation(kFirstName) + QStringLiteral("/ZEP_DB.SDB")).size() +
                                            QFileInfo(settingsFile()).size() + 11) +
                            QStringLiteral(" バイト)、リンク 0 件"));
    expectGenerationsOnly({kFirstName});
    const QString gen = generation(kFirstName);
    QCOMPARE(entries(gen), (QStringList{"Data", "SHA256SUMS", "ZEP_DB.SDB", "ZEP_SET.ini"}));
    // The listing shows names that begin with a dot as well, as other tests here rely on, so the
    // unfinished copy written above would appear if it had been taken along.
    QCOMPARE(entries(gen + QStringLiteral("/Data/保存")), (QStringList{"1_a.pdf", "2_改行\n.pdf"}));
    QCOMPARE(entries(gen + QStringLiteral("/Data/削除")), QStringList{"3_c.pdf"});
    QCOMPARE(readFile(gen + QStringLiteral("/Data/削除/3_c.pdf")), QByteArray("three"));
    // The copy carries the time of the stored file and not the time of the backup. Later runs
    // depend on that to recognise an unchanged file.
    QCOMPARE(QFileInfo(gen + QStringLiteral("/Data/保存/1_a.pdf")).lastModified(), written);
    QCOMPARE(readFile(gen + QStringLiteral("/ZEP_SET.ini")), readFile(settingsFile()));

    Collected verified;
    // Without a name the newest generation is checked, here the only one.
    QCOMPARE(backup::verifyGeneration(backups(), QString(), verified.output()), int(backup::kOk));
    QCOMPARE(verified.problems, QStringList());
    QCOMPARE(verified.summary,
             QStringLiteral("世代 20240501-180000 を検査しました: ファイル 5 件、台帳 3 件、問題 0 件"));

    // A second opinion from outside the program: the list of sums must be readable by the ordinary
    // sha256sum tool. It stands last because QSKIP ends the test, and the checks above should have
    // run by then even where the tool is not installed.
    const support::Sha256sumCheck check = support::checkSums(gen);
    if (!check.started)
        QSKIP("sha256sum is not installed");
    QVERIFY(check.finished);
    QVERIFY2(check.exitCode == 0, check.report.constData());
    // One OK line for each of the five files, the one with the line break in its name included.
    QCOMPARE(check.report.count(": OK\n"), 5);
}

void TestBackup::nonRegularFilesSkipped_data() {
    QTest::addColumn<QString>("kind"); // what stands in the saved folder as "odd"
    QTest::addColumn<bool>("hash");

    // Each kind of entry runs in both modes, 14 rows in all, because with hash set the content of
    // files has to be read, and reading is where a pipe or a link could do harm.
    for (const bool hash : {false, true}) {
        const char *mode = hash ? ", --hash" : "";
        QTest::addRow("pipe%s", mode) << "pipe" << hash;
        QTest::addRow("socket%s", mode) << "socket" << hash;
        QTest::addRow("link to a file outside%s", mode) << "link to file" << hash;
        QTest::addRow("link to a folder outside%s", mode) << "link to folder" << hash;
        QTest::addRow("link to a stored file%s", mode) << "link inside" << hash;
        QTest::addRow("link loop%s", mode) << "loop" << hash;
        QTest::addRow("broken link%s", mode) << "broken" << hash;
    }
}

// Only regular files go into a generation: a pipe, a socket or a symbolic link in a stored
// folder is named and left out, and nothing outside the folders comes in through a link.
void TestBackup::nonRegularFilesSkipped() {
    QFETCH(QString, kind);
    QFETCH(bool, hash);
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    const QString odd = saved() + QStringLiteral("odd");
    const QByteArray oddName = QFile::encodeName(odd);
    // Sits in the temporary folder, outside both stored folders, so its name or content in a
    // generation would show that a link was followed.
    const QString secret = tmp->filePath(QStringLiteral("secret.txt"));
    QVERIFY(writeFile(secret, "not a document"));
    if (kind == QLatin1String("pipe")) {
        // Opening a pipe for reading waits until someone opens it for writing. Nobody does here,
        // so a backup that tried to read it would hang instead of failing.
        QCOMPARE(::mkfifo(oddName.constData(), 0600), 0);
    } else if (kind == QLatin1String("socket")) {
        // Binding is what creates the entry on disk. The entry stays after the descriptor is
        // closed, so the backup meets a socket that nobody serves.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly smaller, so that at least one zero byte from the initialisation remains after
        // the copied name and ends it. A very long temporary path fails here instead of being cut.
        QVERIFY(size_t(oddName.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, oddName.constData(), size_t(oddName.size()));
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::close(fd);
        // Checked after the descriptor is closed, because a failing check returns from the test at
        // once and would leave it open.
        QCOMPARE(bound, 0);
    } else if (kind == QLatin1String("link to file")) {
        QVERIFY(QFile::link(secret, odd));
    } else if (kind == QLatin1String("link to folder")) {
        // Points at the folder that contains the backups too. Following it would pull the backup
        // folder into its own generation.
        QVERIFY(QFile::link(tmp->path(), odd));
    } else if (kind == QLatin1String("link inside")) {
        // The target is relative, so it leads to the stored document in the same folder. Even a
        // link to a proper document is left out, as the rule goes by the kind of entry and not by
        // where it leads.
        QVERIFY(QFile::link(QStringLiteral("1_a.pdf"), odd));
    } else if (kind == QLatin1String("loop")) {
        // Two links that point at each other, so neither ever reaches a file. Both stand in the
        // stored folder, which is why this kind expects two messages where the others expect one.
        QVERIFY(QFile::link(saved() + QStringLiteral("odd2"), odd));
        QVERIFY(QFile::link(odd, saved() + QStringLiteral("odd2")));
    } else {
        // Nothing named "gone" exists, so a check that followed the link would find nothing at
        // all. The entry must still be named in the report.
        QVERIFY(QFile::link(tmp->filePath(QStringLiteral("gone")), odd));
    }
    backup::BackupOptions options;
    options.hash = hash;
    QStringList expected{"通常のファイルではないので写しません: Data/保存/odd"};
    if (kind == QLatin1String("loop"))
        expected << "通常のファイルではないので写しません: Data/保存/odd2";
    // Twice: the second run has a previous generation to compare with.
    for (const QDateTime &at : {kFirst, kFirst.addDays(1)}) {
        datetext::fixNow(at);
        Collected c;
        // Skipped entries make the status kProblems and not kFailed: the generation is finished
        // and kept, and the user is told what it lacks.
        QCOMPARE(backup(c, options), int(backup::kProblems));
        QCOMPARE(c.problems, expected);
        QVERIFY2(
            c.summary.endsWith(QStringLiteral("、問題 ") + QString::number(expected.size()) + QStringLiteral(" 件")),
            qPrintable(c.summary));
        QCOMPARE(entries(generation(backup::generationName(at)) + QStringLiteral("/Data/保存")),
                 QStringList{"1_a.pdf"});
    }
    expectGenerationsOnly({kFirstName, backup::generationName(kFirst.addDays(1))});
    Collected verified;
    // The left-out entry is not in the list of sums either, so the generation is complete by its
    // own account and checks without a problem.
    QCOMPARE(backup::verifyGeneration(backups(), QString(), verified.output()), int(backup::kOk));
}

// The rows set the two ways of recognising an unchanged file against each other. Without hash,
// size and time decide; with hash, the content does.
void TestBackup::unchangedFilesAreLinked_data() {
    QTest::addColumn<bool>("hash");
    QTest::addColumn<QString>("change"); // what happens to 2_b.pdf between the generations
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QByteArray>("kept"); // what the second generation holds of it

    QTest::newRow("unchanged") << false << "none" << true << QByteArray("two");
    QTest::newRow("saved again") << false << "content" << false << QByteArray("TWO, longer");
    // The new time alone is enough for a fresh copy, although the three bytes are the same as
    // before.
    QTest::newRow("touched") << false << "time" << false << QByteArray("two");
    // The quick check cannot see a rewrite that keeps size and time; --hash can.
    QTest::newRow("quietly rewritten") << false << "same size" << true << QByteArray("two");
    // The same rewrite as in the row before, now found because the content is compared: the second
    // generation holds "TWO" as a file of its own.
    QTest::newRow("quietly rewritten, --hash") << true << "same size" << false << QByteArray("TWO");
    // The reverse case: the time is different but the content is not, so the file is linked. The
    // link shows the time of the first copy, not the new one.
    QTest::newRow("touched, --hash") << true << "time" << true << QByteArray("two");
    QTest::newRow("unchanged, --hash") << true << "none" << true << QByteArray("two");
    QTest::newRow("new file") << false << "new" << false << QByteArray("two");
}

// Makes a generation, changes 2_b.pdf in one way, makes a second generation a day later, and tells
// link from copy by comparing inodes. The document 1_a.pdf is never touched and serves as the
// control.
void TestBackup::unchangedFilesAreLinked() {
    QFETCH(bool, hash);
    QFETCH(QString, change);
    QFETCH(bool, linked);
    QFETCH(QByteArray, kept);
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    const QString path = saved() + QStringLiteral("2_b.pdf");
    // A time in whole milliseconds, which a rewrite can give back exactly.
    const QDateTime written(QDate(2024, 4, 30), QTime(10, 15, 2));
    // In the "new" row the document must not exist yet when the first generation is made, so it is
    // registered only after that.
    if (change != QLatin1String("new")) {
        QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
        QVERIFY(setWritten(path, written));
    }
    backup::BackupOptions options;
    options.hash = hash;
    QVERIFY(backupAt(kFirst, options));
    // The kind "none" matches no branch, so nothing changes between the runs. For "content" the
    // file grows from 3 to 11 bytes, so the size alone gives it away, whatever the time stamps
    // say.
    if (change == QLatin1String("content"))
        QVERIFY(writeFile(path, "TWO, longer"));
    else if (change == QLatin1String("time"))
        QVERIFY(setWritten(path, QDateTime(QDate(2024, 6, 1), QTime(9, 0))));
    else if (change == QLatin1String("same size"))
        QVERIFY(rewriteKeepingTime(path, "TWO"));
    else if (change == QLatin1String("new"))
        QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);

    const QDateTime second = kFirst.addDays(1);
    QVERIFY(backupAt(second, options));
    const QString before = generation(kFirstName) + QStringLiteral("/Data/保存/");
    const QString after = generation(backup::generationName(second)) + QStringLiteral("/Data/保存/");
    QVERIFY(inodeOf(after + QStringLiteral("1_a.pdf")) == inodeOf(before + QStringLiteral("1_a.pdf")));
    // In the "new" row the first generation has no such file. Its inode then reads as 0, which no
    // longer equals the real one, and the result is "not linked" as expected.
    QCOMPARE(inodeOf(after + QStringLiteral("2_b.pdf")) == inodeOf(before + QStringLiteral("2_b.pdf")), linked);
    QCOMPARE(readFile(after + QStringLiteral("2_b.pdf")), kept);
    // Two names of one inode share one time, so a linked file has the time of the first
    // generation. For "touched" with hash that is still 30 April 10:15:02 and not 1 June, while a
    // copied file takes over the time of the stored one.
    QCOMPARE(QFileInfo(after + QStringLiteral("2_b.pdf")).lastModified(),
             linked ? QFileInfo(before + QStringLiteral("2_b.pdf")).lastModified() : QFileInfo(path).lastModified());
    // The second generation's sums hold for what it holds.
    Collected verified;
    QCOMPARE(backup::verifyGeneration(backups(), QString(), verified.output()), int(backup::kOk));
}

// The register is treated like any other file: when nothing was written to it, the next generation
// links to the copy of the one before. This works only as long as copying the same register twice
// gives the same bytes.
void TestBackup::unchangedRegisterIsLinked() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QVERIFY(backupAt(kFirst));
    QVERIFY(backupAt(kFirst.addSecs(60)));
    const auto registerOf = [this](const QDateTime &at) {
        return generation(backup::generationName(at)) + QStringLiteral("/ZEP_DB.SDB");
    };
    QVERIFY(inodeOf(registerOf(kFirst)) == inodeOf(registerOf(kFirst.addSecs(60))));
    // The lists of sums are equal byte for byte, so nothing that differs between runs, such as the
    // moment or the name of the generation, may be written into them.
    QCOMPARE(readFile(generation(backup::generationName(kFirst.addSecs(60))) + QStringLiteral("/SHA256SUMS")),
             readFile(generation(kFirstName) + QStringLiteral("/SHA256SUMS")));
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    QVERIFY(backupAt(kFirst.addSecs(120)));
    // One more document changes the register, so this generation needs its own copy and must not
    // share, let alone overwrite, the copy that the earlier ones link to.
    QVERIFY(inodeOf(registerOf(kFirst.addSecs(120))) != inodeOf(registerOf(kFirst)));
}

void TestBackup::keepGenerations_data() {
    QTest::addColumn<QStringList>("earlier"); // generations made before, in this order
    QTest::addColumn<QString>("made");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("left");

    const QStringList three = {"20240101-000000", "20240102-000000", "20240103-000000"};
    QTest::newRow("keep 2 of 4") << three << "20240104-000000" << 2
                                 << QStringList{"20240103-000000", "20240104-000000"};
    QTest::newRow("keep 1") << three << "20240104-000000" << 1 << QStringList{"20240104-000000"};
    // Keeping 9 when there are 4 removes nothing.
    QTest::newRow("fewer than kept") << three << "20240104-000000" << 9 << (three + QStringList{"20240104-000000"});
    // A clock set back: the new generation sorts first and still stays.
    QTest::newRow("clock set back, keep 1") << three << "20231231-000000" << 1 << QStringList{"20231231-000000"};
    // The generation just made always takes one of the places, and the rest go to the newest names
    // among the others. Of 2 places one goes to 20231231-000000 and the other to 20240103-000000,
    // so the two oldest January ones are removed.
    QTest::newRow("clock set back, keep 2")
        << three << "20231231-000000" << 2 << QStringList{"20231231-000000", "20240103-000000"};
}

void TestBackup::keepGenerations() {
    QFETCH(QStringList, earlier);
    QFETCH(QString, made);
    QFETCH(int, keep);
    QFETCH(QStringList, left);
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    // Turns a generation name back into the moment that produces it, so that each backup gets
    // exactly the name in the table.
    const auto at = [](const QString &name) { return QDateTime::fromString(name, QStringLiteral("yyyyMMdd-HHmmss")); };
    // Made with the default options, which remove nothing, so the earlier generations are still
    // there when the last run applies the limit.
    for (const QString &name : earlier)
        QVERIFY(backupAt(at(name)));
    backup::BackupOptions options;
    options.keep = keep;
    QVERIFY(backupAt(at(made), options));
    expectGenerationsOnly(left);
    // Every generation left still holds its files, those linked to removed ones too.
    for (const QString &name : left) {
        Collected c;
        QCOMPARE(backup::verifyGeneration(backups(), name, c.output()), int(backup::kOk));
        // The document never changed, so the generations share one file through links. Removing a
        // generation takes away only its own names; the data stays as long as one name is left.
        QCOMPARE(readFile(generation(name) + QStringLiteral("/Data/保存/1_a.pdf")), QByteArray("one"));
    }
}

void TestBackup::keepLeavesForeignFolders_data() {
    QTest::addColumn<QString>("name"); // of the folder in the backup folder that is no generation of ours
    QTest::addColumn<QString>("kind");

    // The date lies between the oldest and the newest generation of the test, so with one to keep,
    // a folder of this name would be next to go if its name were enough.
    const QString like = QStringLiteral("20240102-000000");
    QTest::newRow("user's folder named like a generation") << like << "user";
    QTest::newRow("empty folder named like a generation") << like << "empty";
    QTest::newRow("link named like a generation") << like << "link";
    QTest::newRow("generation a file was added to") << like << "added";
    QTest::newRow("generation without its sums") << like << "no sums";
    QTest::newRow("generation without its register") << like << "no register";
    QTest::newRow("user's folder named like an unfinished run") << QStringLiteral(".partial-") + like << "user";
    QTest::newRow("user's folder named like an unfinished removal") << QStringLiteral(".partial-x") << "user";
    QTest::newRow("generation renamed like an unfinished run") << QStringLiteral(".partial-") + like << "renamed";
}

// --keep removes only generations this program made and finds whole; whatever else lies in the
// backup folder under a name like theirs stays as it is.
void TestBackup::keepLeavesForeignFolders() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    const QDateTime oldest(QDate(2024, 1, 1), QTime(0, 0));
    // A whole and genuine generation. It has to be gone at the end, which shows that the removal
    // did run and spared the foreign folder on purpose.
    QVERIFY(backupAt(oldest));
    const QString foreign = generation(name);
    const QString userFiles = tmp->filePath(QStringLiteral("mine"));
    QVERIFY(QDir().mkpath(userFiles) && writeFile(userFiles + QStringLiteral("/mine.txt"), "mine"));
    // For a link, what has to survive is the folder it leads to, so the content is looked up
    // there. For the other kinds it is the folder itself.
    const QString kept = kind == QLatin1String("link") ? userFiles : foreign;
    QString inside = QStringLiteral("/mine.txt"); // a file of the folder that must stay
    if (kind == QLatin1String("user")) {
        QVERIFY(QDir().mkpath(foreign) && writeFile(foreign + inside, "mine"));
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(QDir().mkpath(foreign));
        // An empty folder has no file to compare, so an empty path turns off the content checks
        // below.
        inside.clear();
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(userFiles, foreign));
    } else {
        // The remaining kinds begin as a real generation and are then spoiled in one respect, with
        // a file too many, without the sums, without the register, or under another name. Each of
        // these is enough to keep it from being removed.
        QVERIFY(backupAt(QDateTime(QDate(2024, 1, 2), QTime(0, 0))));
        const QString made = generation(QStringLiteral("20240102-000000"));
        inside = QStringLiteral("/Data/保存/1_a.pdf");
        if (kind == QLatin1String("added"))
            QVERIFY(writeFile(made + QStringLiteral("/Data/保存/mine.pdf"), "mine"));
        else if (kind == QLatin1String("no sums"))
            QVERIFY(QFile::remove(made + QStringLiteral("/SHA256SUMS")));
        else if (kind == QLatin1String("no register"))
            QVERIFY(QFile::remove(made + QStringLiteral("/ZEP_DB.SDB")));
        else
            QVERIFY(QDir().rename(made, foreign));
    }
    const QByteArray before = inside.isEmpty() ? QByteArray() : readFile(kept + inside);
    // A file that could not be read gives empty bytes, and two failed reads would compare as
    // equal. This makes sure there was something to lose.
    QVERIFY(inside.isEmpty() || !before.isEmpty());

    backup::BackupOptions options;
    options.keep = 1;
    const QDateTime newest(QDate(2024, 1, 3), QTime(0, 0));
    QVERIFY(backupAt(newest, options));
    // The foreign folder is left over and above the one generation to keep. The list is sorted
    // because the listing is, and a name starting with a dot comes before one starting with a
    // digit.
    QStringList left{name, backup::generationName(newest)};
    left.sort();
    expectGenerationsOnly(left);
    // Besides the name in the listing, the folder behind it must still be there; for the link kind
    // that means its target was not emptied or removed through the link.
    QVERIFY(QFileInfo(kept).isDir());
    if (!inside.isEmpty())
        QCOMPARE(readFile(kept + inside), before);
}

// Backups made one after the other within the same second each get a generation of their own,
// named in the order they were made.
void TestBackup::backupsInOneSecond() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    // Each run sees one document more than the one before, since a document is added after every
    // backup: the first generation has 1, the second 2 and the third 3. The fourth document is in
    // the register only for the run at the end.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(backupAt(kFirst));
        QCOMPARE(addDocument(QStringLiteral("%1_n.pdf").arg(i + 2), "n"), i + 2);
    }
    const QStringList made{kFirstName, kFirstName + QStringLiteral("-2"), kFirstName + QStringLiteral("-3")};
    // The first of a second has the plain name and the next ones get -2 and -3. The listing must
    // give them in the order they were made.
    QCOMPARE(backup::listGenerations(backups()), made);
    // The newest is the last made: it holds the register with two documents more.
    Collected newest;
    QCOMPARE(backup::verifyGeneration(backups(), QString(), newest.output()), int(backup::kOk));
    QVERIFY2(newest.summary.startsWith(QStringLiteral("世代 ") + made[2]) &&
                 newest.summary.contains(QStringLiteral("台帳 3 件")),
             qPrintable(newest.summary));
    Collected named;
    // A name with a number added is accepted like a plain one.
    QCOMPARE(backup::verifyGeneration(backups(), made[1], named.output()), int(backup::kOk));
    backup::BackupOptions options;
    options.keep = 2;
    QVERIFY(backupAt(kFirst, options));
    // Of four generations in the same second the last two stay. The order among equal moments
    // therefore follows the added number, and the new one counts on to -4.
    QCOMPARE(backup::listGenerations(backups()), (QStringList{made[2], kFirstName + QStringLiteral("-4")}));
}

// The register is copied in steps that let another program's writes in: a writer that waits
// its usual time is never turned away while backups run back to back.
void TestBackup::writerNeverLockedOut() {
    // A register of some megabytes, so that copying it takes a while.
    QVERIFY(exec(QStringLiteral("BEGIN;")));
    // About 4 MB of titles, from 4000 rows with 1000 characters each. They go in as one
    // transaction, since committing each row by itself would make the preparation very slow.
    for (int i = 1; i <= 4000; ++i)
        QVERIFY(exec(QStringLiteral("INSERT INTO SD(SDID,SFNA,TITL) VALUES(%1,'%1.pdf','%2');")
                         .arg(i)
                         .arg(QString(1000, QLatin1Char('x')))));
    QVERIFY(exec(QStringLiteral("COMMIT;")));
    // The register names 4000 files, and just this one exists. The backups below must still end
    // with kOk, so rows without a stored file are no problem when a generation is made; it is the
    // check of a generation that looks for them.
    QVERIFY(writeFile(saved() + QStringLiteral("1.pdf"), "one"));

    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    // A plain list, filled by the writer thread. The main thread must not read it before join, and
    // the two counters that are shared while the thread runs are atomic for that reason.
    QStringList refusals;
    std::thread writer([&] {
        // The thread opens a connection of its own, so it competes for the register as another
        // program would, instead of sharing the connection that the backup reads from.
        sql_data s;
        FakeInteraction quiet;
        if (!OpenDatabase(s, ctx->sys, quiet)) {
            refusals << QStringLiteral("not opened");
            return;
        }
        const QString moved = tmp->filePath(QStringLiteral("moved.pdf"));
        while (!done.load()) {
            // Between its commits a registration moves a file and forces it to disk.
            if (!platform::writeFileReplace(moved, "moved"))
                refusals << QStringLiteral("not written");
            den_data rec;
            rec.FDTE = rec.DATE = QStringLiteral("2024/05/01");
            rec.SFNA = QStringLiteral("w.pdf");
            if (InsertDocument(s, rec))
                ++written;
            else
                refusals << s.error_text;
        }
        // Closed by the thread that opened it, before the main thread goes on after join.
        SqlClose(s);
    });
    // Failures are collected and looked at after the join. A check inside the loop could return
    // from the test while the thread is still running, and destroying a running std::thread ends
    // the whole process.
    QStringList failed;
    for (int i = 0; i < 20; ++i) {
        // One second apart, so the 20 runs get 20 different names and the count at the end is easy
        // to state.
        datetext::fixNow(kFirst.addSecs(i));
        Collected c;
        if (backup(c) != backup::kOk)
            failed << c.summary;
    }
    // Must come before join, because the writer's loop ends only when it sees this flag.
    done = true;
    writer.join();
    QCOMPARE(refusals, QStringList());
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0)));
    // Without this the test could pass for the wrong reason: a writer that never got to write has
    // no refusals either.
    QVERIFY(written.load() > 0);
    QCOMPARE(backup::listGenerations(backups()).size(), 20);
}

// The disk is filled up by way of a limit on the size of a single file, counted from the size of
// the register.
void TestBackup::failureLeavesNothing_data() {
    QTest::addColumn<int>("room");       // bytes a file may grow beyond the register's copy
    QTest::addColumn<QString>("reason"); // what the summary says after the common beginning

    // The disk fills up under the register's copy, or under a stored file.
    QTest::newRow("full under the register") << -4096 << "台帳を写せません: ";
    QTest::newRow("full under a stored file") << 8192 << "ファイルが大きすぎます: Data/保存/2_b.pdf";
}

void TestBackup::failureLeavesNothing() {
    QFETCH(int, room);
    QFETCH(QString, reason);
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "small"), 1);
    // 256 KiB are 262144 bytes. With 8192 bytes of room the limit stops this file as long as the
    // register is smaller than 253952 bytes, while the register's copy and the 5 bytes of 1_a.pdf
    // still fit.
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), QByteArray(256 * 1024, 'x')), 2);
    // Measured after the documents are in, because the limit has to lie just below or just above
    // the final size. With -4096 the copy of the register cannot be finished.
    const qint64 registerSize = QFileInfo(work() + QStringLiteral("/ZEP_DB.SDB")).size();
    QVERIFY(QDir().mkpath(backups()));
    Collected c;
    // Declared outside the block so that the result can be checked after the limit has ended.
    // Under it, the checks and the second backup could run into the limit as well.
    int status = backup::kOk;
    {
        support::FileSizeLimit limit(rlim_t(registerSize + room));
        QVERIFY(limit.active());
        status = backup(c);
    }
    QCOMPARE(status, int(backup::kFailed));
    QVERIFY2(c.summary.startsWith(QStringLiteral("バックアップできませんでした (世代は残していません): ") + reason),
             qPrintable(c.summary));
    expectGenerationsOnly({});
    // The same folder must be usable straight away, so the failed run may leave neither files nor
    // a lock that gets in the way.
    QVERIFY(backupAt(kFirst.addSecs(1)));
    expectGenerationsOnly({backup::generationName(kFirst.addSecs(1))});
}

void TestBackup::fileRemovedDuringCopy() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    QCOMPARE(addDocument(QStringLiteral("3_c.pdf"), "three"), 3);
    backup::BackupOptions options;
    QStringList taken;
    // The hook is called with the path inside the generation just before a file is taken. At that
    // point the stored files have already been listed, which is what makes the gap that this test
    // needs.
    options.beforeFile = [&](const QString &part) {
        taken << part;
        // The program moves a document to the deleted folder while the backup runs.
        if (part == QStringLiteral("Data/保存/2_b.pdf"))
            QFile::rename(saved() + QStringLiteral("2_b.pdf"), deleted() + QStringLiteral("2_b.pdf"));
    };
    Collected c;
    QCOMPARE(backup(c, options), int(backup::kFailed));
    QCOMPARE(c.summary, QStringLiteral("バックアップできませんでした (世代は残していません): ファイルがありません: "
                                       "Data/保存/2_b.pdf"));
    // The settings come first, then the stored files by name. The run stops at the missing file,
    // so 3_c.pdf is never asked for, and the register is copied without a call to the hook.
    QCOMPARE(taken, (QStringList{"ZEP_SET.ini", "Data/保存/1_a.pdf", "Data/保存/2_b.pdf"}));
    expectGenerationsOnly({});
    // The next run finds the file where it went.
    QVERIFY(backupAt(kFirst.addSecs(1)));
    QVERIFY(QFileInfo::exists(generation(backup::generationName(kFirst.addSecs(1))) +
                              QStringLiteral("/Data/削除/2_b.pdf")));
}

void TestBackup::registerHeldByWriter_data() {
    QTest::addColumn<QByteArray>("lock"); // what another program does and leaves open
    QTest::addColumn<int>("status");
    // A row that expects a failure has no copy to count and gives 0, which is not looked at.
    QTest::addColumn<int>("documents"); // in the copy

    // A writer that has not committed yet: the copy is the register as it was before.
    QTest::newRow("writing") << QByteArray("BEGIN IMMEDIATE; INSERT INTO SD(SDID,SFNA) VALUES(9,'1_a.pdf');")
                             << int(backup::kOk) << 2;
    // The row that is added names 1_a.pdf, which exists. A name without a file would make the
    // check of the generation report a problem and hide what is tested here.
    QTest::newRow("committed") << QByteArray("INSERT INTO SD(SDID,SFNA) VALUES(9,'1_a.pdf');") << int(backup::kOk) << 3;
    QTest::newRow("held exclusively") << QByteArray("BEGIN EXCLUSIVE;") << int(backup::kFailed) << 0;
}

void TestBackup::registerHeldByWriter() {
    QFETCH(QByteArray, lock);
    QFETCH(int, status);
    QFETCH(int, documents);
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    sql_data s;
    QString error;
    // The backup reads through a connection of its own here, opened with other arguments than the
    // one of the fixture.
    QVERIFY(backup::openRegister(s, ctx->sys, false, &error, 1));
    sqlite3 *other = nullptr;
    QVERIFY(sqlite3_open(QFile::encodeName(work() + QStringLiteral("/ZEP_DB.SDB")).constData(), &other) == SQLITE_OK);
    // The transaction is left open on purpose, so the lock is held during the whole backup that
    // follows.
    QCOMPARE(sqlite3_exec(other, lock.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    Collected c;
    const int got = backup::makeGeneration(s, ctx->sys, backups(), {}, c.output());
    // In the "committed" row no transaction is open and this statement fails, which does no harm,
    // so its result is not looked at.
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    SqlClose(s);
    // Compared only after both connections are closed, since a failing comparison leaves the test
    // at once.
    QCOMPARE(got, status);
    if (status == backup::kFailed) {
        QCOMPARE(c.summary,
                 QStringLiteral("バックアップできませんでした (世代は残していません): ") + backup::lockedMessage());
        expectGenerationsOnly({});
        return;
    }
    Collected verified;
    QCOMPARE(backup::verifyGeneration(backups(), QString(), verified.output()), int(backup::kOk));
    // Two documents while the third is not committed, three once it is. The copy is one consistent
    // state of the register, not a mixture.
    QVERIFY2(verified.summary.contains(QStringLiteral("台帳 ") + QString::number(documents) + QStringLiteral(" 件")),
             qPrintable(verified.summary));
}

void TestBackup::interruptedRunLeavesNoGeneration() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    QVERIFY(QDir().mkpath(backups()));
    // A child process makes a generation and is killed half-way, as a power cut would end it.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The child must open the register anew: an SQLite connection may not be used across a
        // fork. The connection of the parent is left alone here.
        sql_data s;
        QString error;
        if (backup::openRegister(s, ctx->sys, false, &error, 1)) {
            backup::BackupOptions options;
            // SIGKILL cannot be caught, so no destructor and no tidying up runs in the child. By
            // now the settings and 1_a.pdf have had their turn, so the unfinished folder is not
            // empty.
            options.beforeFile = [](const QString &part) {
                if (part == QStringLiteral("Data/保存/2_b.pdf"))
                    ::raise(SIGKILL);
            };
            Collected c;
            backup::makeGeneration(s, ctx->sys, backups(), options, c.output());
        }
        ::_exit(3);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A child that got through the backup, or could not open the register, exits with code 3
    // instead. That is not a signal, and the test fails here rather than going on without an
    // interruption.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // What it left is no generation: its name says it is unfinished.
    const QStringList left = entries(backups());
    QCOMPARE(left.size(), 1);
    QVERIFY(left[0].startsWith(backup::kUnfinishedPrefix));
    QVERIFY(backup::listGenerations(backups()).isEmpty());
    Collected none;
    // The unfinished folder is the only thing there and does not count, so there is nothing to
    // check. That is a failure, not a success with zero files.
    QCOMPARE(backup::verifyGeneration(backups(), QString(), none.output()), int(backup::kFailed));

    // The next run removes the remains of the killed one, and they do not make it fail.
    QVERIFY(backupAt(kFirst));
    expectGenerationsOnly({kFirstName});
    Collected verified;
    QCOMPARE(backup::verifyGeneration(backups(), QString(), verified.output()), int(backup::kOk));
}

void TestBackup::unwritableFolder() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QVERIFY(QDir().mkpath(backups()));
    // Another run writing into the same folder.
    {
        // The lock lasts until the end of this block, so the second half of the test meets the
        // folder's permissions and not the lock.
        const platform::FolderLock other(backups());
        QVERIFY(other.held());
        Collected c;
        QCOMPARE(backup(c), int(backup::kFailed));
        QVERIFY2(c.summary.contains(QStringLiteral("別のバックアップが同じフォルダに書いています")),
                 qPrintable(c.summary));
    }
    // A folder the user may read but not write (under root, a child that gave up root tries).
    QVERIFY(QFile::setPermissions(backups(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                 QFileDevice::ExeOther));
    QVERIFY(support::letOthersThrough(tmp->path(), work() + QStringLiteral("/ZEP_DB.SDB")));
    QVERIFY(support::letOthersThrough(tmp->path(), saved() + QStringLiteral("1_a.pdf")));
    QVERIFY(support::letOthersThrough(tmp->path(), backups() + QStringLiteral("/x")));
    const QString expected =
        QStringLiteral("バックアップできませんでした (世代は残していません): 書き込めません: ") + backups();
    // The result says where it went wrong: 0 is the expected refusal with the exact message, 10
    // means the register could not even be opened, and anything from 20 up is 20 plus the status
    // of the backup.
    const int refused = support::runUnprivileged([&] {
        sql_data s;
        QString error;
        if (!backup::openRegister(s, ctx->sys, false, &error, 1))
            return 10;
        Collected c;
        const int status = backup::makeGeneration(s, ctx->sys, backups(), {}, c.output());
        return status == backup::kFailed && c.summary == expected ? 0 : 20 + status;
    });
    // Write permission comes back before the result is checked, so the folder is usable again even
    // if the check ends the test.
    QFile::setPermissions(backups(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(refused, 0);
    expectGenerationsOnly({});
}

// Each row is one kind of damage and the lines it must cause, in this order. Files are checked
// against the list of sums, and the documents in the register against the files that are there, so
// one fault can be reported from both sides.
void TestBackup::verifyBackupFindsDamage_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("lines"); // beginnings of the problem lines, in order

    QTest::newRow("none") << "none" << QStringList();
    // The file is still there, so the register has nothing to complain about and the wrong sum is
    // the only line.
    QTest::newRow("a rotten byte") << "rot" << QStringList{"Data/保存/1_a.pdf: SHA-256 が違います: 記録 "};
    QTest::newRow("a file gone") << "remove"
                                 << QStringList{"Data/保存/1_a.pdf: ファイルがありません",
                                                "管理No 1 (1_a.pdf): 世代にファイルがありません: Data/保存/1_a.pdf"};
    QTest::newRow("a file added") << "add" << QStringList{"SHA256SUMS にないファイル: Data/削除/x.pdf"};
    // Two lines for one file: its sum is wrong, and it cannot be read as a register. No documents
    // are checked after that.
    QTest::newRow("register damaged") << "register"
                                      << QStringList{"ZEP_DB.SDB: SHA-256 が違います", "台帳の写しが壊れています: "};
    // Without the list nothing can be compared, so each of the four files is named as unlisted
    // after the line about the list itself. The register can still be read, and its documents are
    // found.
    QTest::newRow("sums gone") << "sums"
                               << QStringList{"SHA256SUMS を読めません", "SHA256SUMS にないファイル: ZEP_DB.SDB",
                                              "SHA256SUMS にないファイル: ZEP_SET.ini",
                                              "SHA256SUMS にないファイル: Data/保存/1_a.pdf",
                                              "SHA256SUMS にないファイル: Data/削除/2_b.pdf"};
    // Lines that name files outside the generation, with their right sums.
    QTest::newRow("a line leading out") << "out relative"
                                        << QStringList{"SHA256SUMS の行が世代の外を指しています: ../../outside.txt"};
    QTest::newRow("a line with a full path")
        << "out absolute" << QStringList{"SHA256SUMS の行が世代の外を指しています: /"};
    // Links to files outside with the listed content: the copy itself is not in the generation.
    QTest::newRow("a copy replaced by a link")
        << "link file"
        << QStringList{"Data/保存/1_a.pdf: 通常のファイルではありません",
                       "管理No 1 (1_a.pdf): 世代にファイルがありません: Data/保存/1_a.pdf"};
    // The listed file is refused because the way to it leads through a link. Unlike the row
    // before, no second line for the document in the register is expected.
    QTest::newRow("a folder replaced by a link")
        << "link folder" << QStringList{"Data/保存/1_a.pdf: 通常のファイルではありません"};
}

void TestBackup::verifyBackupFindsDamage() {
    QFETCH(QString, damage);
    QFETCH(QStringList, lines);
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two", true), 2);
    QVERIFY(backupAt(kFirst));
    const QString gen = generation(kFirstName);
    if (damage == QLatin1String("rot")) {
        // Size and time stay as they were and one letter changes, from "one" to "onf". Only
        // reading the content can show the difference.
        QVERIFY(rewriteKeepingTime(gen + QStringLiteral("/Data/保存/1_a.pdf"), "onf"));
    } else if (damage == QLatin1String("remove")) {
        QVERIFY(QFile::remove(gen + QStringLiteral("/Data/保存/1_a.pdf")));
    } else if (damage == QLatin1String("add")) {
        QVERIFY(writeFile(gen + QStringLiteral("/Data/削除/x.pdf"), "x"));
    } else if (damage == QLatin1String("register")) {
        // The second page (the first table's) overwritten.
        QFile file(gen + QStringLiteral("/ZEP_DB.SDB"));
        // Skips the first 4096 bytes, so the header at the start of the file survives and the
        // damage lies deeper in.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(4096));
        QVERIFY(file.write(QByteArray(4096, '\x5a')) == 4096);
    } else if (damage == QLatin1String("sums")) {
        QVERIFY(QFile::remove(gen + QStringLiteral("/SHA256SUMS")));
    } else if (damage == QLatin1String("link file")) {
        const QString outside = tmp->filePath(QStringLiteral("outside.pdf"));
        // The same content as the copy it replaces, so its sum would match if the link were
        // followed. The complaint can therefore only be about the link.
        QVERIFY(writeFile(outside, "one"));
        QVERIFY(QFile::remove(gen + QStringLiteral("/Data/保存/1_a.pdf")));
        QVERIFY(QFile::link(outside, gen + QStringLiteral("/Data/保存/1_a.pdf")));
    } else if (damage == QLatin1String("link folder")) {
        const QString outside = tmp->filePath(QStringLiteral("outside"));
        QVERIFY(QDir().rename(gen + QStringLiteral("/Data/保存"), outside));
        QVERIFY(QFile::link(outside, gen + QStringLiteral("/Data/保存")));
    } else if (damage.startsWith(QLatin1String("out"))) {
        const QString outside = tmp->filePath(QStringLiteral("outside.txt"));
        QVERIFY(writeFile(outside, "outside"));
        // The relative name is read from the generation's folder: one step up is the backup
        // folder, the second is the temporary folder where outside.txt lies. The other row gives
        // the full path to the same file.
        const QByteArray name =
            damage == QLatin1String("out relative") ? QByteArray("../../outside.txt") : QFile::encodeName(outside);
        QFile sums(gen + QStringLiteral("/SHA256SUMS"));
        QVERIFY(sums.open(QIODevice::Append));
        // Written in the form of the other lines, with 64 hex digits, two spaces and the name. The
        // sum is the right one, so a check that followed the path would find nothing wrong.
        sums.write(QCryptographicHash::hash("outside", QCryptographicHash::Sha256).toHex() + "  " + name + '\n');
    }
    Collected c;
    QCOMPARE(backup::verifyGeneration(backups(), QString(), c.output()),
             lines.isEmpty() ? int(backup::kOk) : int(backup::kProblems));
    // The number is checked first, as the loop below takes its bounds from lines and would
    // otherwise read past the end of a shorter list of problems.
    QVERIFY2(c.problems.size() == lines.size(), qPrintable(c.problems.join(u'\n')));
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(c.problems[i].startsWith(lines[i]), qPrintable(c.problems.join(u'\n')));
    QVERIFY(c.summary.endsWith(QStringLiteral("問題 ") + QString::number(lines.size()) + QStringLiteral(" 件")));
}

void TestBackup::verifyBackupNamesGeneration() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QVERIFY(backupAt(kFirst));
    // The rewrite, with hash set for the next run, gives the second generation its own copy. If
    // the two shared one file through a link, damaging the older one below would damage the newest
    // as well.
    QVERIFY(rewriteKeepingTime(saved() + QStringLiteral("1_a.pdf"), "ONE"));
    backup::BackupOptions options;
    options.hash = true;
    QVERIFY(backupAt(kFirst.addDays(1), options));
    // The older one rots; the newest is checked unless the older is named.
    QVERIFY(rewriteKeepingTime(generation(kFirstName) + QStringLiteral("/Data/保存/1_a.pdf"), "onf"));
    Collected newest;
    QCOMPARE(backup::verifyGeneration(backups(), QString(), newest.output()), int(backup::kOk));
    Collected older;
    QCOMPARE(backup::verifyGeneration(backups(), kFirstName, older.output()), int(backup::kProblems));
    Collected missing;
    QCOMPARE(backup::verifyGeneration(backups(), QStringLiteral("20990101-000000"), missing.output()),
             int(backup::kFailed));
    // A name that does not exist is an error that gives the full path. It does not fall back to
    // the newest generation.
    QCOMPARE(missing.summary, QStringLiteral("世代がありません: ") + backups() + QStringLiteral("/20990101-000000"));
    Collected nowhere;
    QCOMPARE(backup::verifyGeneration(tmp->filePath(QStringLiteral("none")), QString(), nowhere.output()),
             int(backup::kFailed));
}

void TestBackup::restoreThenSearch() {
    // Each document gets its own name as content, so a file restored under the wrong name would be
    // noticed. The names bring in Japanese characters, and an apostrophe, which SQL has to quote.
    const QList<QPair<QString, bool>> documents = {{QStringLiteral("20240430_5500_テスト商事_1_請求書.pdf"), false},
                                                   {QStringLiteral("2_Rock'n商会.pdf"), false},
                                                   {QStringLiteral("3_重複.pdf"), true},
                                                   {QStringLiteral("4_d.pdf"), false}};
    for (const auto &[name, isDeleted] : documents)
        QVERIFY(addDocument(name, name.toUtf8(), isDeleted) > 0);
    QVERIFY(backupAt(kFirst));
    // The working folder is lost.
    SqlClose(ctx->sql);
    // From here on nothing can come from the original folder: what the restored program finds must
    // have been in the generation.
    QVERIFY(QDir(work()).removeRecursively());

    const QString target = tmp->filePath(QStringLiteral("restored"));
    Collected c;
    QCOMPARE(backup::restoreGeneration(generation(kFirstName), target, c.output()), int(backup::kOk));
    QCOMPARE(c.problems, QStringList());
    // Four documents, the register and the settings make 6 files.
    QCOMPARE(c.summary, QStringLiteral("復元しました: ") + target + QStringLiteral(" (ファイル 6 件、問題 0 件)"));
    // Nothing else remains next to the target, so the folder that a restore works in before it is
    // finished is gone or has become the target.
    QCOMPARE(entries(tmp->path()), (QStringList{"backup", "restored"}));

    // The program started in the restored folder with the restored settings.
    support::CurrentFolder here(target);
    FakeInteraction answers;
    ZepContext restored(&answers);
    restored.sys.exe_dir = target + QLatin1Char('/');
    LoadSettings(restored.sys);
    // The settings written by init held full paths to the folder that is now lost. The restore
    // replaces them with paths relative to the program's folder, so that the restored copy works
    // wherever it lies.
    QCOMPARE(restored.sys.db_path, QStringLiteral(".\\"));
    QCOMPARE(restored.sys.data_path, QStringLiteral(".\\Data\\保存\\"));
    QCOMPARE(restored.sys.stat_name[0], QStringLiteral("請求書"));
    QVERIFY(OpenDatabase(restored.sql, restored.sys, answers));
    QCOMPARE(answers.confirms, QStringList()); // nothing asked: the register was there
    // With incDel set the search gives the deleted documents alone, not the deleted ones in
    // addition. That is why the expected list and the folder to look in are chosen by the same
    // flag.
    for (const bool incDel : {false, true}) {
        SearchConditions wide;
        wide.start = QStringLiteral("2000/01/01");
        wide.end = QStringLiteral("2099/12/31");
        wide.incDel = incDel;
        QVERIFY(RunSearch(restored.sql, wide, restored.result_list));
        QStringList found;
        for (qsizetype i = 0; i < restored.result_list.size(); ++i) {
            const den_data rec = restored.result_list.at(i);
            found << rec.SFNA;
            // Its file is where the program looks, with the time its stamp recorded.
            const QString &folder = incDel ? restored.sys.del_path : restored.sys.data_path;
            QCOMPARE(readFile(StoredFilePath(folder, rec.SFNA)), rec.SFNA.toUtf8());
            // The register keeps a stamp of the stored file. It still matches only because both
            // the backup and the restore carry the file's time along.
            QCOMPARE(StoredFileStamp(folder, rec.SFNA), rec.FTSP);
        }
        QStringList expected;
        for (const auto &[name, isDeleted] : documents)
            if (isDeleted == incDel)
                expected << name;
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
    }

    // Nothing is restored over a folder in use.
    Collected refused;
    // The target now holds the folder restored above, so a second restore must refuse it, even
    // though it would write the same files.
    QCOMPARE(backup::restoreGeneration(generation(kFirstName), target, refused.output()), int(backup::kFailed));
    QVERIFY(refused.summary.startsWith(QStringLiteral("空でないフォルダには書き出しません")));
}

void TestBackup::restoreReportsRot() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QVERIFY(backupAt(kFirst));
    // The copy is damaged in the generation and not in the working folder, with size and time
    // unchanged, so the restore has to compute the sum to notice it.
    QVERIFY(rewriteKeepingTime(generation(kFirstName) + QStringLiteral("/Data/保存/1_a.pdf"), "onf"));
    const QString target = tmp->filePath(QStringLiteral("restored"));
    Collected c;
    // A wrong sum gives kProblems and not kFailed: the user gets the damaged file along with a
    // warning, rather than nothing.
    QCOMPARE(backup::restoreGeneration(generation(kFirstName), target, c.output()), int(backup::kProblems));
    QCOMPARE(c.problems.size(), 1);
    QVERIFY(c.problems[0].startsWith(QStringLiteral("Data/保存/1_a.pdf: SHA-256 が違います")));
    // What the generation holds is restored all the same.
    QCOMPARE(readFile(target + QStringLiteral("/Data/保存/1_a.pdf")), QByteArray("onf"));
}

void TestBackup::restoreReportsMissingCopies_data() {
    QTest::addColumn<bool>("lineToo"); // its line of SHA256SUMS goes with it
    QTest::addColumn<QStringList>("lines");

    const QString row = QStringLiteral("管理No 1 (1_a.pdf): 世代にファイルがありません: Data/保存/1_a.pdf");
    QTest::newRow("a copy gone") << false << QStringList{"Data/保存/1_a.pdf: ファイルがありません", row};
    // With the line gone as well, the list of sums is consistent in itself. Only the row in the
    // register still shows that a document is missing.
    QTest::newRow("a copy gone with its line") << true << QStringList{row};
}

// A restore names every document of the register whose copy the generation lacks.
void TestBackup::restoreReportsMissingCopies() {
    QFETCH(bool, lineToo);
    QFETCH(QStringList, lines);
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    QVERIFY(backupAt(kFirst));
    const QString gen = generation(kFirstName);
    QVERIFY(QFile::remove(gen + QStringLiteral("/Data/保存/1_a.pdf")));
    if (lineToo) {
        QByteArray sums = readFile(gen + QStringLiteral("/SHA256SUMS"));
        // Finds the place right after the sum, where the two spaces stand. The sum itself takes
        // the 64 characters before it.
        const qsizetype at = sums.indexOf("  Data/保存/1_a.pdf\n");
        QVERIFY(at >= 64);
        // Takes out the whole line, sum and line break included. The length counts bytes and not
        // characters: the two Japanese characters take three bytes each, so name, spaces and line
        // break are 22 bytes, and 86 are removed in all.
        sums.remove(at - 64, 64 + qsizetype(qstrlen("  Data/保存/1_a.pdf\n")));
        QVERIFY(writeFile(gen + QStringLiteral("/SHA256SUMS"), sums));
    }
    const QString target = tmp->filePath(QStringLiteral("restored"));
    Collected c;
    QCOMPARE(backup::restoreGeneration(gen, target, c.output()), int(backup::kProblems));
    QCOMPARE(c.problems, lines);
    QVERIFY2(c.summary.endsWith(QStringLiteral("問題 ") + QString::number(lines.size()) + QStringLiteral(" 件)")),
             qPrintable(c.summary));
    QCOMPARE(readFile(target + QStringLiteral("/Data/保存/2_b.pdf")), QByteArray("two"));
}

void TestBackup::restoreNeverFollowsLinks_data() {
    QTest::addColumn<QString>("kind"); // what stands in the generation in place of 1_a.pdf

    QTest::newRow("link to a file outside") << "link";
    QTest::newRow("link loop") << "loop";
    QTest::newRow("pipe") << "pipe";
}

// A generation whose copy became a link or a pipe: nothing is read through it, it is named,
// and the rest is restored.
void TestBackup::restoreNeverFollowsLinks() {
    QFETCH(QString, kind);
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    QVERIFY(backupAt(kFirst));
    const QString copy = generation(kFirstName) + QStringLiteral("/Data/保存/1_a.pdf");
    const QString secret = tmp->filePath(QStringLiteral("secret.txt"));
    QVERIFY(writeFile(secret, "not a document"));
    // The copy has to go first, since neither a link nor a pipe can be created under a name that
    // exists.
    QVERIFY(QFile::remove(copy));
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(secret, copy));
    else if (kind == QLatin1String("loop"))
        QVERIFY(QFile::link(copy, copy));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(copy).constData(), 0600), 0);
    const QString target = tmp->filePath(QStringLiteral("restored"));
    Collected c;
    QCOMPARE(backup::restoreGeneration(generation(kFirstName), target, c.output()), int(backup::kProblems));
    // The first line comes from the file itself, the second from the register, whose document now
    // has no copy.
    QCOMPARE(c.problems, (QStringList{"通常のファイルではないので復元しません: Data/保存/1_a.pdf",
                                      "管理No 1 (1_a.pdf): 世代にファイルがありません: Data/保存/1_a.pdf"}));
    // Nothing is put in the place of the refused entry, neither an empty file nor the link itself.
    QCOMPARE(entries(target + QStringLiteral("/Data/保存")), QStringList{"2_b.pdf"});
}

// A restore killed half-way leaves its unfinished folder; the next restore to the same place
// removes it, and only it.
void TestBackup::killedRestoreCleanedByNext() {
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    QVERIFY(backupAt(kFirst));
    // A rotten copy makes the restore report a problem: there the child is killed.
    QVERIFY(rewriteKeepingTime(generation(kFirstName) + QStringLiteral("/Data/保存/1_a.pdf"), "onf"));
    const QString target = tmp->filePath(QStringLiteral("restored"));
    // A folder of the user's with a name like an unfinished restore's.
    const QString users = tmp->filePath(QStringLiteral(".restored.partial-abcdef"));
    QVERIFY(QDir().mkpath(users) && writeFile(users + QStringLiteral("/mine.txt"), "mine"));
    // Taken before the first kill, with the user's folder already in it, so that later listings
    // can be measured against it.
    const QStringList before = entries(tmp->path());
    for (int kill = 0; kill < 2; ++kill) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            backup::Output out;
            // The rotten copy brings the restore to this call while it is still at work, which
            // gives a fixed point to kill it at. The summary would come too late, as the restore
            // is over by then.
            out.problem = [](const QString &) { ::raise(SIGKILL); };
            out.summary = [](const QString &) {};
            backup::restoreGeneration(generation(kFirstName), target, out);
            ::_exit(3);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // One unfinished folder: a second kill's run removed the first's.
        QCOMPARE(entries(tmp->path()).size(), before.size() + 1);
    }
    Collected c;
    // The copy in the generation is still rotten, so even the restore that gets through ends with
    // problems.
    QCOMPARE(backup::restoreGeneration(generation(kFirstName), target, c.output()), int(backup::kProblems));
    QStringList after = before;
    after << QStringLiteral("restored");
    after.sort();
    // Both the target is there and the unfinished folder is gone, while the user's folder with the
    // similar name has stayed. The name alone must therefore not be enough to remove a folder.
    QCOMPARE(entries(tmp->path()), after);
    QCOMPARE(readFile(users + QStringLiteral("/mine.txt")), QByteArray("mine"));
    QCOMPARE(readFile(target + QStringLiteral("/Data/保存/2_b.pdf")), QByteArray("two"));
}

void TestBackup::retentionEnd_data() {
    QTest::addColumn<QDate>("slip");
    QTest::addColumn<int>("years");
    QTest::addColumn<QDate>("end");

    // The end is the last day of February in the year slip + years + 1, whatever the day within
    // the slip's year: 2023 + 7 + 1 gives 28 February 2031 for January, April and December alike.
    QTest::newRow("spring") << QDate(2023, 4, 30) << 7 << QDate(2031, 2, 28);
    QTest::newRow("first day") << QDate(2023, 1, 1) << 7 << QDate(2031, 2, 28);
    QTest::newRow("last day") << QDate(2023, 12, 31) << 7 << QDate(2031, 2, 28);
    // 2024 + 7 + 1 is 2032, a leap year, so the last day is the 29th.
    QTest::newRow("ends in a leap year") << QDate(2024, 6, 1) << 7 << QDate(2032, 2, 29);
    // The slip's own day does not matter: 2024 + 10 + 1 is 2035, which has no 29 February.
    QTest::newRow("leap day") << QDate(2024, 2, 29) << 10 << QDate(2035, 2, 28);
    QTest::newRow("losses carried forward") << QDate(2023, 4, 30) << 10 << QDate(2034, 2, 28);
}

void TestBackup::retentionEnd() {
    QFETCH(QDate, slip);
    QFETCH(int, years);
    QFETCH(QDate, end);
    QCOMPARE(audit::RetentionEnd(slip, years), end);
}

// The clock stands at 1 May 2024. With 7 years, slips of 2016 ended on 29 February 2024 and are
// over, while those of 2017 run until 28 February 2025.
void TestBackup::retentionReport() {
    QCOMPARE(addDocument(QStringLiteral("1.pdf"), "1", false, QStringLiteral("2016/06/30")), 1);
    QCOMPARE(addDocument(QStringLiteral("2.pdf"), "2", true, QStringLiteral("2016/12/31")), 2);
    QCOMPARE(addDocument(QStringLiteral("3.pdf"), "3", true, QStringLiteral("2017/01/01")), 3);
    QCOMPARE(addDocument(QStringLiteral("4.pdf"), "4", false, QStringLiteral("2017/05/05")), 4);
    // 30 February does not exist. The document is named as a problem and counted among the five,
    // but it belongs to no year.
    QCOMPARE(addDocument(QStringLiteral("5.pdf"), "5", false, QStringLiteral("2017/02/30")), 5);
    Collected seven;
    QCOMPARE(audit::Retention(ctx->sql, 7, seven.output()), int(audit::kProblems));
    // Document 3 is named because it was deleted before its end. Document 2 was deleted too, but
    // its time is over, so it appears only in the count for 2016.
    QCOMPARE(seven.problems,
             (QStringList{"管理No 5 (5.pdf): 伝票日が日付ではありません: 2017/02/30",
                          "2024/02/29 に満了: 2 件 (伝票日 2016 年、うち削除済み 1 件) 満了済み",
                          "2025/02/28 に満了: 2 件 (伝票日 2017 年、うち削除済み 1 件)",
                          "削除済みで保存期間内: 管理No 3 (3.pdf) 伝票日 2017/01/01、削除日 2024/05/01、保存期限 "
                          "2025/02/28"}));
    QCOMPARE(seven.summary, QStringLiteral("保存期間 7 年 (2024/05/01 現在): 文書 5 件、満了済み 2 件、"
                                           "削除済みで保存期間内 1 件、伝票日が日付でないもの 1 件"));
    Collected ten;
    QCOMPARE(audit::Retention(ctx->sql, 10, ten.output()), int(audit::kProblems));
    // With 10 years the slips of 2016 run until 2027 and those of 2017 until 2028. Nothing is over
    // any more, and both deleted documents, 2 and 3, now fall within their time.
    QVERIFY(ten.summary.contains(QStringLiteral("満了済み 0 件、削除済みで保存期間内 2 件")));
}

void TestBackup::roundTripOnEitherEngine_data() {
    QTest::addColumn<support::Engine>("engine");
    for (const support::Engine engine : support::kEngines)
        QTest::newRow(support::engineName(engine)) << engine;
}

// A register on a server is backed up as a register file: the generation is whole on its own,
// and restored it is a working folder on SQLite.
void TestBackup::roundTripOnEitherEngine() {
    QFETCH(support::Engine, engine);
    ZEP_NEED_ENGINE(engine);
    if (engine == support::Engine::Postgres) {
        // The register that init opened is a file, so it is closed and the same context is
        // connected to an empty database on the server before any document is added.
        SqlClose(ctx->sql);
        ctx->sys.db_server = support::sharedPgServer().freshDatabase();
        QVERIFY(OpenDatabase(ctx->sql, ctx->sys, working->ui));
        IniFile ini(settingsFile());
        // The settings name the server too, because they go into the generation and the restore
        // has to deal with this entry.
        ini.writeString(QStringLiteral("SYS"), QStringLiteral("DBSERVER"), ctx->sys.db_server);
        QVERIFY(ini.save());
    }
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two", true), 2);
    // The quote is doubled for SQL, so the stored title is O'Reilly with a single one. It has to
    // come through the copy from one engine to the other unchanged.
    QVERIFY(exec(QStringLiteral("UPDATE SD SET TITL='O''Reilly' WHERE SDID=1;")));
    QVERIFY(backupAt(kFirst));
    Collected verified;
    QCOMPARE(backup::verifyGeneration(backups(), QString(), verified.output()), int(backup::kOk));
    // The counts are the same for both engines: two documents, the settings and a register file,
    // although with the server there was no such file to copy.
    QCOMPARE(verified.summary,
             QStringLiteral("世代 20240501-180000 を検査しました: ファイル 4 件、台帳 2 件、問題 0 件"));

    const QString target = tmp->filePath(QStringLiteral("restored"));
    Collected restoredOut;
    QCOMPARE(backup::restoreGeneration(generation(kFirstName), target, restoredOut.output()), int(backup::kOk));
    support::CurrentFolder here(target);
    FakeInteraction answers;
    ZepContext restored(&answers);
    restored.sys.exe_dir = target + QLatin1Char('/');
    LoadSettings(restored.sys);
    // The restored settings no longer name a server. Otherwise the restored folder would connect
    // to the original database instead of the register file beside it.
    QCOMPARE(restored.sys.db_server, QString());
    QVERIFY(OpenDatabase(restored.sql, restored.sys, answers));
    QCOMPARE(answers.confirms, QStringList());
    SearchConditions wide;
    wide.start = QStringLiteral("2000/01/01");
    wide.end = QStringLiteral("2099/12/31");
    QVERIFY(RunSearch(restored.sql, wide, restored.result_list));
    // The search leaves deleted documents out unless asked, so of the two documents only the first
    // is found.
    QCOMPARE(restored.result_list.size(), 1);
    QCOMPARE(restored.result_list.at(0).TITL, QStringLiteral("O'Reilly"));
    // The history came along as it was, numbers and all.
    const auto historyOf = [](sql_data &s) {
        QStringList rows;
        for (const history_row &h : ReadHistory(s, kAllHistory))
            rows << QString::number(h.HSID) + h.ACTN + h.COLN + (h.beforeNull ? QStringLiteral("NULL") : h.BVAL) +
                        h.AVAL;
        return rows;
    };
    // The original register is still open, on whichever engine the row uses, and is read again
    // here for the comparison. The numbers of the entries are part of the text, so a renumbering
    // would show.
    QCOMPARE(historyOf(restored.sql), historyOf(ctx->sql));
}

// The tests need no window system, so the main function sets up an application without a graphical
// interface.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
