/*
 * Tests how a document file's last-write time becomes a text stamp, how that stamp is compared
 * with the recorded one to mark list rows as changed, and how a release records the new stamp and
 * takes the mark off again. The stamp tests work on files or plain numbers, the check tests on a
 * ResultList built by hand, and the release tests on a real register whose rows are read back with
 * SQL. FakeInteraction stands in for the user: it supplies the answers to questions and collects
 * the questions and messages. QtTest calls init() before each data row, so a test starts from an
 * empty folder tree, and tests that need a register open a new one there or on the test server.
 */
#include "core/changecheck.h"
#include "core/contenthash.h"
#include "core/context.h"
#include "core/datetext.h"
#include "core/filestamp.h"
#include "core/searchquery.h"
#include "db/document_table.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include "support/engines.h"
#include "support/files.h"
#include "support/unprivileged.h"
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using support::Engine;
using Calls = QList<QPair<int, int>>;

// Creates `path` with some content and the given last-write time (local time).
bool makeFileAt(const QString &path, const QDateTime &written) {
    return support::makeFile(path, "%PDF-1.4\n", written);
}

// Changes the time without touching the content: ReadWrite does not truncate, and setFileTime()
// needs an open file. A path that does not exist would be created as an empty file, so call it
// after makeFileAt().
bool setWritten(const QString &path, const QDateTime &written) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(written, QFileDevice::FileModificationTime);
}

// What keeps a release from being written.
enum class Fault { NoRegister, LockedFile, LostConnection };

// A local time on one fixed day, so that the rows of a test differ in the time of day alone.
QDateTime at(int h, int m, int s) { return QDateTime(QDate(2024, 4, 30), QTime(h, m, s)); }

// A row with just the two fields the check compares; the rest keep the defaults of den_data.
den_data document(const QString &name, const QString &stamp) {
    den_data rec;
    rec.SFNA = name;
    rec.FTSP = stamp;
    return rec;
}

} // namespace

// Lets Fault be the type of a test data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Fault)

class TestChangeCheck : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString saved; // the saved folder as a setting in its Windows form

private slots:
    void init();

    void fileTimeStamp_data();
    void fileTimeStamp();
    void stampForms_data();
    void stampForms();
    void recordedStampMatches_data();
    void recordedStampMatches();
    void sameTwoSecondStepIsNotDetected();
    void unreadableGivesEmptyStamp_data();
    void unreadableGivesEmptyStamp();

    void checkMarksRows();
    void checkOfEmptyList();
    void progressText();

    void releaseAfterAnotherSession_data();
    void releaseAfterAnotherSession();
    void releaseChange_data();
    void releaseChange();
    void failedWriteKeepsRowChanged_data();
    void failedWriteKeepsRowChanged();
    void releaseWritesOnlyStampAndDate_data() { support::addEngineColumn(); }
    void releaseWritesOnlyStampAndDate();

private:
    // Opens the register of this test in tmp, or a fresh database on the test server.
    bool open(ZepContext &ctx, Engine engine);
};

bool TestChangeCheck::open(ZepContext &ctx, Engine engine) {
    // Set for both engines. With SQLite the register file ZEP_DB.SDB then lies directly in tmp,
    // where failedWriteKeepsRowChanged() opens it a second time.
    ctx.sys.db_path = tmp.path() + QLatin1Char('/');
    if (engine == Engine::Postgres)
        ctx.sys.db_server = support::sharedPgServer().freshDatabase();
    return OpenDatabase(ctx.sql, ctx.sys, *ctx.ui);
}

// Runs before each data row. The folder tree is deleted and rebuilt, so neither files nor an
// SQLite register carry over from one row to the next.
void TestChangeCheck::init() {
    QVERIFY(tmp.isValid());
    QDir(tmp.path()).removeRecursively();
    // Also recreates tmp itself, which the line above has removed.
    QVERIFY(QDir().mkpath(tmp.path() + QStringLiteral("/Data/保存")));
    // The setting has backslashes while the tests create their files with forward slashes; both
    // have to lead to the same folder, or the rows would all look like missing files.
    saved = tmp.path() + QStringLiteral("\\Data\\保存\\");
}

void TestChangeCheck::fileTimeStamp_data() {
    QTest::addColumn<QDateTime>("written");
    QTest::addColumn<QString>("stamp");

    QTest::newRow("even second") << at(10, 15, 2) << "2024/04/30 10:15:02";
    // The second is rounded down to an even number: 3 becomes 2, and 59 in the next row becomes
    // 58, so the minute is not carried over.
    QTest::newRow("odd second drops") << at(10, 15, 3) << "2024/04/30 10:15:02";
    QTest::newRow("59 gives 58") << at(23, 59, 59) << "2024/04/30 23:59:58";
    // The hour has no leading zero, but minute and second do; month and day are padded as well, as
    // the row for January 2 shows.
    QTest::newRow("one-digit hour") << at(9, 5, 7) << "2024/04/30 9:05:06";
    QTest::newRow("midnight") << at(0, 0, 1) << "2024/04/30 0:00:00";
    QTest::newRow("one-digit month and day") << QDateTime(QDate(2025, 1, 2), QTime(12, 0, 0)) << "2025/01/02 12:00:00";
    // 3.999 seconds still gives 02: the fraction is cut before the step of two is applied, not
    // rounded up to 4.
    QTest::newRow("sub-second dropped") << QDateTime(QDate(2024, 4, 30), QTime(10, 15, 3, 999))
                                        << "2024/04/30 10:15:02";
}

void TestChangeCheck::fileTimeStamp() {
    QFETCH(QDateTime, written);
    QFETCH(QString, stamp);
    const QString path = tmp.filePath(QStringLiteral("a.pdf"));
    QVERIFY(makeFileAt(path, written));
    QCOMPARE(FileTimeStamp(path), stamp);
    // Registration records the stamp its digest of the file made: the same text.
    QCOMPARE(DigestFile(path).stamp.toString(), stamp);
    // The stamp must not depend on the second argument either.
    QCOMPARE(DigestFile(path, false).stamp.toString(), stamp);
}

void TestChangeCheck::stampForms_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("stamp");

    QTest::newRow("odd second drops") << 2024 << 4 << 30 << 10 << 15 << 3 << "2024/04/30 10:15:02";
    QTest::newRow("59 gives 58") << 2024 << 4 << 30 << 23 << 59 << 59 << "2024/04/30 23:59:58";
    QTest::newRow("midnight") << 2024 << 4 << 30 << 0 << 0 << 1 << "2024/04/30 0:00:00";
    QTest::newRow("one-digit hour") << 2024 << 4 << 30 << 9 << 5 << 7 << "2024/04/30 9:05:06";
    QTest::newRow("one-digit month and day") << 2025 << 1 << 2 << 12 << 0 << 0 << "2025/01/02 12:00:00";
    // The year is padded to four digits.
    QTest::newRow("year before 1000") << 999 << 12 << 31 << 1 << 2 << 4 << "0999/12/31 1:02:04";
    // The date part is cut to ten characters. "10000/01/02" has eleven, so the last digit of the
    // day is lost; in the next row the minus sign has the same effect on "-0044/03/15".
    QTest::newRow("year after 9999 keeps ten") << 10000 << 1 << 2 << 3 << 4 << 6 << "10000/01/0 3:04:06";
    QTest::newRow("year before the era") << -44 << 3 << 15 << 12 << 0 << 0 << "-0044/03/1 12:00:00";
    // 2023 is no leap year. A date or time that does not exist gives an empty stamp as a whole,
    // not a partly filled one; the same goes for second 60 below.
    QTest::newRow("no such day") << 2023 << 2 << 29 << 12 << 0 << 0 << "";
    QTest::newRow("no such second") << 2024 << 4 << 30 << 23 << 59 << 60 << "";
}

// The stamp made in a buffer (as the audit tool makes one per file), the stamp of the change
// check, and the Qt date and time formats of the layouts all agree.
void TestChangeCheck::stampForms() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    QFETCH(QString, stamp);
    const FileStamp made(year, month, day, hour, minute, second);
    QCOMPARE(made.toString(), stamp);
    // This holds for the invalid rows too: an empty stamp matches an empty recorded text.
    QVERIFY(made.matches(stamp.toUtf8()));
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    QCOMPARE(StampText(date, time), stamp);
    // Invalid values stop here, because the Qt formats below join date and time with a blank: for
    // 2023/02/29 they would give " 12:00:00" and not the empty text.
    if (!date.isValid() || !time.isValid())
        return;
    QCOMPARE(StampText(QDateTime(date, time)), stamp);
    // The expected text is rebuilt with Qt alone: left(10) makes the same cut for long years, and
    // & ~1 clears the lowest bit of the second, so 59 turns into 58.
    QCOMPARE(date.toString(QStringLiteral("yyyy/MM/dd")).left(10) + QLatin1Char(' ') +
                 QTime(hour, minute, second & ~1).toString(QStringLiteral("H:mm:ss")),
             stamp);
}

void TestChangeCheck::recordedStampMatches_data() {
    QTest::addColumn<QByteArray>("recorded");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << QByteArray("2024/04/30 9:05:06") << true;
    // QString::fromUtf8() drops a leading byte-order mark, so the texts compare equal and
    // matches() has to skip it as well. The literal is split because the digits of the year would
    // otherwise be read as part of the last hex escape.
    QTest::newRow("byte-order mark first") << QByteArray("\xEF\xBB\xBF"
                                                         "2024/04/30 9:05:06")
                                           << true;
    // Texts are compared, not times: "09" and "9" are the same hour but do not match.
    QTest::newRow("two-digit hour") << QByteArray("2024/04/30 09:05:06") << false;
    // The file was written at 9:05:07, yet its stamp says 9:05:06, so a record with the odd second
    // does not match even the file it describes.
    QTest::newRow("odd second as recorded") << QByteArray("2024/04/30 9:05:07") << false;
    QTest::newRow("trailing blank") << QByteArray("2024/04/30 9:05:06 ") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// A recorded stamp matches the file's exactly when their texts compare equal, as the change
// check compares them.
void TestChangeCheck::recordedStampMatches() {
    QFETCH(QByteArray, recorded);
    QFETCH(bool, matches);
    // Second 7 is given on purpose; the stamp to match is "2024/04/30 9:05:06".
    const FileStamp stamp(2024, 4, 30, 9, 5, 7);
    QCOMPARE(stamp.matches(recorded), matches);
    // The same decision made through QString, so that the byte comparison and the text comparison
    // cannot drift apart.
    QCOMPARE(QString::fromUtf8(recorded) == StampText(QDate(2024, 4, 30), QTime(9, 5, 7)), matches);
}

// Pins down the limit of the check: a file written again within the same two-second step looks
// unchanged. 10:15:02 and 10:15:03 both give 10:15:02, and 10:15:04 is the first time that
// differs.
void TestChangeCheck::sameTwoSecondStepIsNotDetected() {
    const QString path = tmp.filePath(QStringLiteral("a.pdf"));
    QVERIFY(makeFileAt(path, at(10, 15, 2)));
    const QString recorded = FileTimeStamp(path);
    QVERIFY(setWritten(path, at(10, 15, 3)));
    QCOMPARE(FileTimeStamp(path), recorded);
    QVERIFY(setWritten(path, at(10, 15, 4)));
    QVERIFY(FileTimeStamp(path) != recorded);
}

// Each kind of path must give the empty stamp, not an error or a made-up time.
void TestChangeCheck::unreadableGivesEmptyStamp_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("folder in place of the file") << "folder";
    QTest::newRow("no read permission") << "unreadable";
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("empty path") << "empty";
}

// Puts the named obstacle at the path and asks for the stamp. "missing" has no branch: init() has
// emptied the folder, so a.pdf does not exist.
void TestChangeCheck::unreadableGivesEmptyStamp() {
    QFETCH(QString, kind);
    QString path = tmp.filePath(QStringLiteral("a.pdf"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("unreadable")) {
        QVERIFY(makeFileAt(path, at(10, 0, 0)));
        // Leaves the owner the right to write but nobody the right to read.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        // Read by a user without root's rights; a readable file beside it shows that the
        // refusal is the file's own, not its folder's.
        const QString readable = tmp.filePath(QStringLiteral("b.pdf"));
        QVERIFY(makeFileAt(readable, at(10, 0, 0)));
        QVERIFY(support::letOthersThrough(tmp.path(), path));
        // The function's result tells the cases apart: 1 means that even the readable neighbour
        // gave no stamp, so the setup is at fault; 2 means that the unreadable file gave one; 0 is
        // the expected outcome.
        QCOMPARE(support::runUnprivileged([&] {
                     return FileTimeStamp(readable).isEmpty() ? 1 : FileTimeStamp(path).isEmpty() ? 0 : 2;
                 }),
                 0);
        // The checks below run in the test's own process. If that belongs to root, permission bits
        // do not stop it from reading, so this case ends here.
        return;
    } else if (kind == QLatin1String("fifo")) {
        // Opening a pipe for reading normally waits until someone opens it for writing. Nobody
        // does here, so code that simply opened the path would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("empty")) {
        path.clear();
    }
    QCOMPARE(FileTimeStamp(path), QString());
    QCOMPARE(DigestFile(path).stamp.toString(), QString());
}

// Compares a list of eight rows with the folder in one pass. A row is marked when the file's
// present stamp and its recorded FTSP differ; a file that cannot be read counts as having the
// empty stamp.
void TestChangeCheck::checkMarksRows() {
    const QString folder = tmp.path() + QStringLiteral("/Data/保存/");
    QVERIFY(makeFileAt(folder + QStringLiteral("same.pdf"), at(10, 15, 2)));
    QVERIFY(makeFileAt(folder + QStringLiteral("saved again.pdf"), at(11, 0, 0)));
    QVERIFY(makeFileAt(folder + QStringLiteral("odd second.pdf"), at(10, 15, 3)));
    // A file outside the saved folder that a stored name could point at.
    QVERIFY(makeFileAt(tmp.path() + QStringLiteral("/Data/outside.pdf"), at(10, 15, 2)));

    ResultList list{
        document(QStringLiteral("same.pdf"), QStringLiteral("2024/04/30 10:15:02")),
        document(QStringLiteral("saved again.pdf"), QStringLiteral("2024/04/30 10:15:02")),
        document(QStringLiteral("odd second.pdf"), QStringLiteral("2024/04/30 10:15:02")),
        document(QStringLiteral("gone.pdf"), QStringLiteral("2024/04/30 10:15:02")),
        document(QStringLiteral("gone too.pdf"), QString()),
        document(QStringLiteral("..\\outside.pdf"), QStringLiteral("2024/04/30 10:15:02")),
        document(QStringLiteral("../outside.pdf"), QString()),
        document(QString(), QString()),
    };
    // The row is unchanged on disk, so the check has to take the old mark off, not merely add new
    // ones.
    list.setChanged(0, true); // left from an earlier check
    // "gone.pdf" has a recorded stamp but no file, so it differs; "gone too.pdf" has neither, and
    // empty equals empty. The two outside names show that the file beyond the folder is not read:
    // its real stamp is 10:15:02, which would turn their true and false around.
    const QList<bool> expected{false, true, false, true, false, true, false, false};

    Calls calls;
    // The callback gets the number of the row, counted from 1, and the size of the list.
    CheckTimeStamps(list, saved, [&calls](int i, int n) { calls.append({i, n}); });

    for (int i = 0; i < list.size(); ++i)
        QVERIFY2(list.changed(i) == expected[i], qPrintable(list.at(i).SFNA));
    // One call per row, in list order, also for rows without a file: (1, 8), (2, 8) and so on up
    // to (8, 8).
    QCOMPARE(calls.size(), list.size());
    for (int i = 0; i < calls.size(); ++i)
        QCOMPARE(calls[i], qMakePair(i + 1, int(list.size())));
    // The check records nothing.
    QCOMPARE(list.at(1).FTSP, QStringLiteral("2024/04/30 10:15:02"));
}

// With no rows the callback is not called at all, so it never sees a total of 0.
void TestChangeCheck::checkOfEmptyList() {
    ResultList list;
    Calls calls;
    CheckTimeStamps(list, saved, [&calls](int i, int n) { calls.append({i, n}); });
    QVERIFY(calls.isEmpty());
    // Without a progress callback the check still marks every row.
    QVERIFY(makeFileAt(tmp.path() + QStringLiteral("/Data/保存/a.pdf"), at(10, 15, 2)));
    list = {document(QStringLiteral("a.pdf"), QStringLiteral("2024/04/30 10:15:02")),
            document(QStringLiteral("gone.pdf"), QStringLiteral("2024/04/30 10:15:02"))};
    // An empty function object is allowed as the callback and must not be called.
    CheckTimeStamps(list, saved, {});
    QVERIFY(!list.changed(0));
    QVERIFY(list.changed(1));
}

// The numbers are written plainly, without a separator for thousands.
void TestChangeCheck::progressText() { QCOMPARE(CheckProgressText(3, 1200), QStringLiteral("ﾁｪｯｸ中 ( 3 / 1200 )")); }

void TestChangeCheck::releaseAfterAnotherSession_data() {
    using support::Engine;
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("between"); // written by another session after the row was read
    // True where a server register must refuse the release; an SQLite register accepts it in the
    // same situation.
    QTest::addColumn<bool>("refusedOnServer");
    // The statements are the same for both engines. %1 is filled in by the test once the row has
    // its number, and an empty text means that the other session does nothing.
    for (Engine e : support::kEngines) {
        const char *name = support::engineName(e);
        QTest::addRow("%s: row deleted by another", name)
            << e << "UPDATE SD SET FDEL=1,CDTE='2024/05/01' WHERE SDID=%1;" << true;
        QTest::addRow("%s: released by another", name)
            << e << "UPDATE SD SET FTSP='2024/05/01 9:00:00',CDTE='2024/05/01' WHERE SDID=%1;" << true;
        QTest::addRow("%s: nothing", name) << e << "" << false;
    }
}

// 変更解除 after another session (another PC) wrote the row: on a server register the row as
// the other session left it stays, and the list row stays red.
void TestChangeCheck::releaseAfterAnotherSession() {
    using support::Engine;
    QFETCH(Engine, engine);
    QFETCH(QString, between);
    QFETCH(bool, refusedOnServer);
    ZEP_NEED_ENGINE(engine);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    ctx.sys.db_path = tmp.path() + QLatin1Char('/');
    ctx.sys.data_path = saved;
    if (engine == Engine::Postgres)
        ctx.sys.db_server = support::sharedPgServer().freshDatabase();
    QVERIFY(OpenDatabase(ctx.sql, ctx.sys, ui));
    QVERIFY(makeFileAt(tmp.path() + QStringLiteral("/Data/保存/a.pdf"), at(14, 30, 11)));
    // The list row holds what was read before the other session writes, which is what makes it out
    // of date later on.
    den_data rec = document(QStringLiteral("a.pdf"), QStringLiteral("2024/04/30 10:15:02"));
    QVERIFY(InsertDocument(ctx.sql, rec));
    rec.changed = true;
    ctx.result_list = {rec};

    sql_data other; // another PC
    // A failed QVERIFY leaves the function at once; the guard closes the second connection on that
    // way out too.
    const auto closeOther = qScopeGuard([&other] { SqlClose(other); });
    // Opened with the same settings, and therefore on the same register, but as a connection of
    // its own.
    QVERIFY(OpenDatabase(other, ctx.sys, ui));
    // The row is found by the number that rec holds after InsertDocument().
    other.sql = QString(between).replace(QLatin1String("%1"), QString::number(rec.SDID));
    QVERIFY(between.isEmpty() || SqlExec(other));
    ctx.sql.sql = QStringLiteral("SELECT FTSP,CDTE,FDEL FROM SD;");
    QVERIFY(SqlExec(ctx.sql));
    // Taken after the other session's write, so it is that session's version of the row that has
    // to survive a refusal.
    const QList<QByteArray> rowBefore = ctx.sql.rows;

    // Forgets what opening the registers may have collected. The object is replaced in place
    // because ctx holds a pointer to it.
    ui = FakeInteraction();
    // The result is true for a refused release as well, so success has to be judged by the
    // message, the mark and the stored row.
    QVERIFY(ReleaseChange(ctx, 0, false));
    // SQLite releases the row even after another session wrote it; refusal is expected from the
    // server alone.
    const bool refused = refusedOnServer && engine == Engine::Postgres;
    QCOMPARE(ui.messages.size(), refused ? 1 : 0);
    if (refused) {
        QCOMPARE(ui.messages[0].text, QStringLiteral("他の端末で変更されています"));
        QCOMPARE(ui.messages[0].caption, QStringLiteral("変更解除"));
    }
    QCOMPARE(ctx.result_list.changed(0), refused);
    ctx.sql.sql = QStringLiteral("SELECT FTSP,CDTE,FDEL FROM SD;");
    QVERIFY(SqlExec(ctx.sql));
    if (refused)
        QCOMPARE(ctx.sql.rows, rowBefore);
    else
        QCOMPARE(SqlText(ctx.sql, 0, 0), QStringLiteral("2024/04/30 14:30:10"));
}

// The columns after "answer" are the expectations: "refill" is the return value, "asked" the
// question, "warned" the error message, and "released" whether list and register have changed.
void TestChangeCheck::releaseChange_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<bool>("deletedList");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("refill");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<bool>("released");

    for (Engine engine : support::kEngines) {
        // With the list of deleted documents shown, the call ends silently, although the row is
        // marked and the answer would be yes.
        support::engineRow(engine, "deleted list ticked")
            << true << 0 << true << true << false << false << false << false;
        // An unmarked row brings the message instead of the question, and the result is false.
        support::engineRow(engine, "row not changed") << false << 0 << false << true << false << false << true << false;
        // Declining still returns true, as confirming does; the difference shows in the row, which
        // stays as it was.
        support::engineRow(engine, "declined") << false << 0 << true << false << true << true << false << false;
        support::engineRow(engine, "confirmed") << false << 0 << true << true << true << true << false << true;
        // The list has one row, so index 1 is just past its end. Like -1 it has to be turned away
        // before the list is accessed, without question or message.
        support::engineRow(engine, "index past the end")
            << false << 1 << true << true << false << false << false << false;
        support::engineRow(engine, "negative index") << false << -1 << true << true << false << false << false << false;
    }
}

void TestChangeCheck::releaseChange() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    QFETCH(bool, deletedList);
    QFETCH(int, index);
    QFETCH(bool, changed);
    QFETCH(bool, answer);
    QFETCH(bool, refill);
    QFETCH(bool, asked);
    QFETCH(bool, warned);
    QFETCH(bool, released);

    FakeInteraction ui;
    ZepContext ctx(&ui);
    ctx.sys.data_path = saved;
    QVERIFY(open(ctx, engine));

    // The apostrophe is there to break SQL that puts values between quotes without doubling them.
    const QString name = QStringLiteral("20240430_5500_Rock'n商会_1_a.pdf");
    QVERIFY(makeFileAt(tmp.path() + QStringLiteral("/Data/保存/") + name, at(14, 30, 11)));
    den_data rec = document(name, QStringLiteral("2024/04/30 10:15:02"));
    rec.DATE = QStringLiteral("2024/04/30");
    rec.AITE = QStringLiteral("Rock'n商会");
    QVERIFY(InsertDocument(ctx.sql, rec));
    rec.changed = changed;
    ctx.result_list = {rec};
    // Opening and inserting may have left entries; from here on only those of the release count.
    ui.confirms.clear();
    ui.messages.clear();
    ui.confirmAnswers = {answer};

    QCOMPARE(ReleaseChange(ctx, index, deletedList), refill);

    QCOMPARE(ui.confirms, asked ? QStringList{name + QStringLiteral("の改変を解除しますか？")} : QStringList{});
    QCOMPARE(ui.messages.size(), warned ? 1 : 0);
    if (warned) {
        QCOMPARE(ui.messages[0].text, QStringLiteral("「変更ﾁｪｯｸ」を実行後、赤く表示された行で行ってください"));
        QCOMPARE(ui.messages[0].caption, QStringLiteral("エラー"));
    }

    // Looks at row 0 even when the index was 1 or -1: the one row present must not have been
    // touched then.
    const den_data &now = ctx.result_list.at(0);
    // The file was written at 14:30:11, so a release records 14:30:10, the stamp that the next
    // check will compute.
    const QString ftsp = released ? QStringLiteral("2024/04/30 14:30:10") : rec.FTSP;
    const QString cdte = released ? datetext::today() : QString();
    QCOMPARE(now.FTSP, ftsp);
    QCOMPARE(now.CDTE, cdte);
    // The mark goes away on a release and otherwise keeps its earlier value.
    QCOMPARE(now.changed, released ? false : changed);
    QCOMPARE(now.AITE, rec.AITE);

    // The register must say the same as the list row, for the unreleased cases too.
    ctx.sql.sql = QStringLiteral("SELECT FTSP,CDTE,AITE FROM SD WHERE SDID=%1;").arg(rec.SDID);
    QVERIFY(SqlExec(ctx.sql));
    QCOMPARE(SqlText(ctx.sql, 0, 0), ftsp);
    QCOMPARE(SqlText(ctx.sql, 1, 0), cdte);
    QCOMPARE(SqlText(ctx.sql, 2, 0), rec.AITE);
    SqlClose(ctx.sql);
}

// A release that cannot be written is reported, with the engine's reason when there is one, and
// the row stays red.
void TestChangeCheck::failedWriteKeepsRowChanged_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message"); // the start of the message
    QTest::newRow("no register open") << Fault::NoRegister << "変更を解除できませんでした";
    QTest::newRow("register locked by another program")
        << Fault::LockedFile << "変更を解除できませんでした\ndatabase is locked (5)";
    QTest::newRow("server stopped") << Fault::LostConnection << "変更を解除できませんでした\nconnection to server";
}

void TestChangeCheck::failedWriteKeepsRowChanged() {
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    // Only the stopped server needs Postgres; the other two faults are tested with SQLite.
    const Engine engine = fault == Fault::LostConnection ? Engine::Postgres : Engine::Sqlite;
    ZEP_NEED_ENGINE(engine);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    ctx.sys.data_path = saved;
    den_data rec = document(QStringLiteral("a.pdf"), QStringLiteral("2024/04/30 10:15:02"));
    sqlite3 *other = nullptr;
    if (fault != Fault::NoRegister) { // else no register is open: every statement fails
        QVERIFY(open(ctx, engine));
        QVERIFY(InsertDocument(ctx.sql, rec));
    }
    if (fault == Fault::LockedFile) {
        const QByteArray file = QFile::encodeName(tmp.filePath(QStringLiteral("ZEP_DB.SDB")));
        QCOMPARE(sqlite3_open_v2(file.constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first change, and
        // the transaction is left open. A write through ctx.sql then fails with "database is
        // locked", code 5.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // The server goes away; a connection it merely ended would be made again before the release.
    const auto running = qScopeGuard([fault] {
        // Runs however the function is left, also after a failed check, because later tests use
        // the same shared server.
        if (fault == Fault::LostConnection)
            support::sharedPgServer().start();
    });
    if (fault == Fault::LostConnection)
        QVERIFY(support::sharedPgServer().stop());
    // No a.pdf has been created yet, so there is no real stamp to take over; list and register
    // both have to keep 10:15:02.
    rec.changed = true;
    ctx.result_list = {rec};
    ui.confirms.clear();
    ui.messages.clear();

    QVERIFY(ReleaseChange(ctx, 0, false));
    QCOMPARE(ui.confirms.size(), 1);
    QCOMPARE(ui.messages.size(), 1);
    // Only the beginning is compared, since the engine's own text can go on with details of the
    // connection.
    QVERIFY2(ui.messages[0].text.startsWith(message), qPrintable(ui.messages[0].text));
    QCOMPARE(ui.messages[0].caption, QStringLiteral("変更解除"));
    QVERIFY(ctx.result_list.changed(0));
    QCOMPARE(ctx.result_list.at(0).FTSP, rec.FTSP);
    QVERIFY(ctx.result_list.at(0).CDTE.isEmpty());
    // Without a register there is nothing to read back and no second attempt to make.
    if (fault == Fault::NoRegister)
        return;

    // Nothing was written.
    sqlite3_close_v2(other);
    // Closing the second SQLite connection has rolled back its open transaction and so released
    // the lock. For the other fault the server has to run again before the query below.
    if (fault == Fault::LostConnection)
        QVERIFY(support::sharedPgServer().start());
    ctx.sql.sql = QStringLiteral("SELECT FTSP,CDTE FROM SD;");
    QVERIFY(SqlExec(ctx.sql));
    QCOMPARE(SqlText(ctx.sql, 0, 0), rec.FTSP);
    QCOMPARE(SqlText(ctx.sql, 1, 0), QString());

    // Once the register answers again, the same release goes through.
    QVERIFY(makeFileAt(tmp.path() + QStringLiteral("/Data/保存/a.pdf"), at(14, 30, 11)));
    // A fresh answer for the second question.
    ui.confirmAnswers = {true};
    QVERIFY(ReleaseChange(ctx, 0, false));
    // The messages were not cleared in between, so 1 means that the second release added none.
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY(!ctx.result_list.changed(0));
    ctx.sql.sql = QStringLiteral("SELECT FTSP,CDTE FROM SD;");
    QVERIFY(SqlExec(ctx.sql));
    QCOMPARE(SqlText(ctx.sql, 0, 0), QStringLiteral("2024/04/30 14:30:10"));
    QCOMPARE(SqlText(ctx.sql, 1, 0), datetext::today());
}

// Shows that a release updates FTSP and CDTE of one row and leaves the other columns exactly as
// stored, even where their values cannot pass through the program unharmed. It dumps the register
// before and after and compares the two.
void TestChangeCheck::releaseWritesOnlyStampAndDate() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    ctx.sys.data_path = saved;
    QVERIFY(open(ctx, engine));
    QVERIFY(makeFileAt(tmp.path() + QStringLiteral("/Data/保存/x.pdf"), at(14, 30, 11)));
    // Rows another program wrote: a number beyond 32 bits, a text with a NUL byte, bytes that
    // are no UTF-8, an amount beyond 32 bits; and a row 0 that must stay untouched. A server
    // holds only valid text, so there the texts are merely awkward ones.
    const bool sqlite = engine == Engine::Sqlite;
    // USER is a reserved word in PostgreSQL, so the column name needs double quotes there.
    const QString columns = sqlite ? QStringLiteral("SDID,STAT,SFNA,DATE,AITE,TITL,USER,PRIC,CHMM,FTSP")
                                   : QStringLiteral("SDID,STAT,SFNA,DATE,AITE,TITL,\"USER\",PRIC,CHMM,FTSP");
    // Five values, for AITE, TITL, USER, PRIC and CHMM in that order. The casts from blobs are how
    // SQLite gets a text with bytes that no string literal could carry.
    const QString odd = sqlite ? QStringLiteral("CAST(X'FF41' AS TEXT),CAST(X'610062' AS TEXT),'u',9999999999,"
                                                "CAST(X'C328' AS TEXT)")
                               : QStringLiteral("'Ａ''a','a|b',' u ',9999999999,'髙𠮷'");
    // 1099511627776 is 2 to the power of 40; cut to 32 bits it would become 0, which is the number
    // of the second row. A release that shortened the number would therefore hit the wrong row.
    ctx.sql.sql =
        QStringLiteral("INSERT INTO SD(%1) VALUES(1099511627776,3,'x.pdf','2024/04/30',%2,'2024/01/01 9:00:00');"
                       "INSERT INTO SD(%1) VALUES(0,0,'x.pdf','2024/04/30','zero','','',1,'','2024/01/01 9:00:00');")
            .arg(columns, odd);
    QVERIFY(SqlExec(ctx.sql));
    // hex() makes NUL bytes and broken UTF-8 visible as they are stored. FTSP and CDTE are left
    // out because they are meant to change.
    const QString dump =
        sqlite ? QStringLiteral("SELECT SDID,hex(STAT),hex(SFNA),hex(DATE),hex(AITE),hex(TITL),hex(USER),"
                                "hex(PRIC),hex(JITA),hex(INVO),hex(CHMM),hex(FDEL),hex(FDTE) FROM SD ORDER BY SDID;")
               : QStringLiteral("SELECT SDID,STAT,SFNA,DATE,AITE,TITL,\"USER\",PRIC,JITA,INVO,CHMM,FDEL,FDTE "
                                "FROM SD ORDER BY SDID;");
    // Runs the dump and flattens it row by row into one list; a failed query gives an empty list.
    auto rows = [&ctx, &dump] {
        ctx.sql.sql = dump;
        if (!SqlExec(ctx.sql))
            return QStringList();
        QStringList all;
        for (int r = 0; r < ctx.sql.row_count; ++r)
            for (int c = 0; c < 13; ++c)
                all << SqlText(ctx.sql, c, r);
        return all;
    };
    const QStringList before = rows();
    // Two rows of 13 columns. Without this check, two failed dumps would compare equal as empty
    // lists.
    QCOMPARE(before.size(), 26);

    SearchConditions c;
    c.start = QStringLiteral("2024/01/01");
    c.end = QStringLiteral("2024/12/31");
    c.sortType = 1;
    // The row comes from a search, so the list holds the values as the program decoded them.
    // Writing such a row back whole would alter the odd texts.
    QVERIFY(RunSearch(ctx.sql, c, ctx.result_list));
    QCOMPARE(ctx.result_list.size(), 2);
    // Makes sure that index 1 is the large number before it is released; row 0 of the register is
    // at index 0.
    QCOMPARE(ctx.result_list.at(1).SDID, Q_INT64_C(1099511627776));
    ctx.result_list.setChanged(1, true);
    QVERIFY(ReleaseChange(ctx, 1, false));
    QVERIFY(!ctx.result_list.changed(1));

    // Equal in all 26 values: the release wrote nothing beyond the two columns left out of the
    // dump.
    QCOMPARE(rows(), before);
    ctx.sql.sql = QStringLiteral("SELECT SDID,FTSP,CDTE FROM SD ORDER BY SDID;");
    QVERIFY(SqlExec(ctx.sql));
    QCOMPARE(SqlText(ctx.sql, 1, 0), QStringLiteral("2024/01/01 9:00:00")); // row 0 untouched
    QCOMPARE(SqlText(ctx.sql, 2, 0), QString());
    QCOMPARE(SqlText(ctx.sql, 1, 1), QStringLiteral("2024/04/30 14:30:10"));
    QCOMPARE(SqlText(ctx.sql, 2, 1), datetext::today());
    SqlClose(ctx.sql);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included because the
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestChangeCheck)
#include "tst_changecheck.moc"
