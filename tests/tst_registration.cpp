#include "core/changecheck.h"
#include "core/context.h"
#include "core/datetext.h"
#include "core/duplicatecontent.h"
#include "core/pendingscan.h"
#include "core/registration.h"
#include "core/registrationjournal.h"
#include "core/textrecord.h"
#include "db/document_table.h"
#include "db/session.h"
#include "db/transaction.h"
#include "fakeinteraction.h"
#include "platform/fileops.h"
#include "support/clock.h"
#include "support/engines.h"
#include "support/files.h"
#include "support/lostanswer.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using support::Engine;

// The test's register on the engine of the data row: init() opened an SQLite file.
#define OPEN_ON_ENGINE()                                                                                               \
    QFETCH(Engine, engine);                                                                                            \
    ZEP_NEED_ENGINE(engine);                                                                                           \
    QVERIFY(openOn(engine))

namespace {

const QDateTime kWritten(QDate(2024, 4, 30), QTime(10, 15, 3));

bool makeWrittenFile(const QString &path, const QByteArray &content = "%PDF-1.4\n",
                     const QDateTime &written = kWritten) {
    return support::makeFile(path, content, written);
}

using support::readFile;

QStringList sortedNames(const QList<den_data> &list) {
    QStringList names;
    for (const den_data &rec : list)
        names << rec.SFNA;
    names.sort();
    return names;
}

// Registration keeps the order of the list, whatever order the folder gave: tests put it in
// name order.
void sortByName(QList<den_data> &list) {
    std::sort(list.begin(), list.end(), [](const den_data &x, const den_data &y) { return x.SFNA < y.SFNA; });
}

void addEngineColumn() {
    QTest::addColumn<Engine>("engine");
    for (Engine e : support::kEngines)
        QTest::newRow(support::engineName(e)) << e;
}

QStringList entriesOf(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The scan of the unprocessed folder, the stored-name rule and the registration run against
// real folders and a real register.
class TestRegistration : public QObject {
    Q_OBJECT
    QTemporaryDir *tmp = nullptr;
    support::FixedNow *now = nullptr;
    FakeInteraction ui;
    ZepContext *ctx = nullptr;
    QString unprocessed; // OS paths of the working folders
    QString saved;

private slots:
    void init();
    void cleanup();

    void scan_data();
    void scan();
    void scanOfMissingFolder();

    void storedName_data();
    void storedName();

    void registersSelectedFiles_data() { addEngineColumn(); }
    void registersSelectedFiles();
    void numbersFollowTheRegister_data() { addEngineColumn(); }
    void numbersFollowTheRegister();
    void fileNameRule();
    void preCheckStopsEverything_data();
    void preCheckStopsEverything();
    void invalidDateSkipsOnlyThatFile();
    void nothingSelected();
    void refusedMoveLeavesFile_data();
    void refusedMoveLeavesFile();
    void failedInsertMovesFileBack_data() { addEngineColumn(); }
    void failedInsertMovesFileBack();
    void refusedFirstFileLeavesTheRestToRun_data() { addEngineColumn(); }
    void refusedFirstFileLeavesTheRestToRun();
    void failuresAmongManyFiles_data() { addEngineColumn(); }
    void failuresAmongManyFiles();
    void unavailableRegisterMovesNothing_data();
    void unavailableRegisterMovesNothing();
    void numberTakenByAnotherProgram_data() { addEngineColumn(); }
    void numberTakenByAnotherProgram();
    void numbersAnnouncedByAnotherPcAreTheirs_data() { addEngineColumn(); }
    void numbersAnnouncedByAnotherPcAreTheirs();
    void releasedNumberIsNotSkippedOnTheServer();
    void journalFromBeforePcsGainsTheColumn_data() { addEngineColumn(); }
    void journalFromBeforePcsGainsTheColumn();
    void registeredContentIsAskedAboutOnce_data() { addEngineColumn(); }
    void registeredContentIsAskedAboutOnce();
    void textGoesInWithTheRow_data() { addEngineColumn(); }
    void textGoesInWithTheRow();

    void killedRunIsPutRightAtNextStart_data();
    void killedRunIsPutRightAtNextStart();
    void recovery_data();
    void recovery();
    void recoveryAtStartUp_data() { addEngineColumn(); }
    void recoveryAtStartUp();

    void rescanKeepsWhatWasEntered_data();
    void rescanKeepsWhatWasEntered();

    void answerLostAtEachStatement_data();
    void answerLostAtEachStatement();
    void forgedJournalRowsAreRefused_data();
    void forgedJournalRowsAreRefused();

private:
    // Puts the files into the unprocessed folder and scans it; every record is selected and
    // given a valid slip date and a counterparty.
    void prepare(const QStringList &names);
    den_data &pending(const QString &name);
    QStringList messages() const;
    // "SDID|SFNA|FTSP" of every row, by SDID.
    QStringList rows();
    // "SDID|SRC|DST" of every move on the registration journal, oldest first.
    QStringList journal();
    // Opens the test's register on `engine` instead of the SQLite file init() opened: a fresh
    // database on the shared server for PostgreSQL.
    bool openOn(Engine engine);
    // Runs `statement` on the register.
    bool run(const QString &statement);
    // Makes the register refuse rows of the counterparty 'refused', as a full disk or a damaged
    // file would.
    bool refuseCounterparty(Engine engine);
    // Selects every record of the pending list and gives it a valid slip date and a counterparty.
    void selectAll();
    // Makes the register unreachable (another program holds the file; the server refuses
    // connections) or reachable again.
    void makeUnreachable(Engine engine, bool unreachable);
    sqlite3 *holder = nullptr;
    // Runs a registration of the prepared files in a child process that is killed at `point` of
    // the file `name`; the register is closed meanwhile and open again afterwards.
    void registerUntilKilled(RegistrationPoint point, const QString &name);
};

void TestRegistration::init() {
    now = new support::FixedNow(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    tmp = new QTemporaryDir;
    QVERIFY(tmp->isValid());
    unprocessed = tmp->filePath(QStringLiteral("Data/未処理"));
    saved = tmp->filePath(QStringLiteral("Data/保存"));
    QVERIFY(QDir().mkpath(unprocessed));
    QVERIFY(QDir().mkpath(saved));
    ui = FakeInteraction();
    ctx = new ZepContext(&ui);
    ctx->sys.non_path = tmp->path() + QStringLiteral("\\Data\\未処理\\");
    ctx->sys.data_path = tmp->path() + QStringLiteral("\\Data\\保存\\");
    ctx->sys.db_path = tmp->path() + QStringLiteral("\\");
    QVERIFY(OpenDatabase(ctx->sql, ctx->sys, ui));
    ui.messages.clear();
}

void TestRegistration::cleanup() {
    SqlClose(ctx->sql);
    delete ctx;
    delete tmp;
    delete now;
}

bool TestRegistration::openOn(Engine engine) {
    if (engine == Engine::Sqlite)
        return true;
    SqlClose(ctx->sql);
    ctx->sys.db_server = support::sharedPgServer().freshDatabase();
    const bool opened = !ctx->sys.db_server.isEmpty() && OpenDatabase(ctx->sql, ctx->sys, ui);
    ui.messages.clear();
    return opened;
}

bool TestRegistration::run(const QString &statement) {
    ctx->sql.sql = statement;
    return SqlExec(ctx->sql);
}

void TestRegistration::prepare(const QStringList &names) {
    for (const QString &name : names)
        QVERIFY(makeWrittenFile(unprocessed + QLatin1Char('/') + name, name.toUtf8()));
    ScanUnprocessed(ctx->pending_list, ctx->sys.non_path);
    selectAll();
}

void TestRegistration::selectAll() {
    for (den_data &rec : ctx->pending_list) {
        rec.mark = true;
        rec.DATE = QStringLiteral("2024/03/05");
        rec.AITE = QStringLiteral("取引先A");
        rec.PRIC = 12000;
    }
}

bool TestRegistration::refuseCounterparty(Engine engine) {
    if (engine == Engine::Sqlite)
        return run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON SD WHEN NEW.AITE = 'refused' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    return run(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
                              "IF NEW.AITE = 'refused' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END$$;"
                              "CREATE TRIGGER refuse BEFORE INSERT ON SD FOR EACH ROW EXECUTE FUNCTION refuse();"));
}

void TestRegistration::makeUnreachable(Engine engine, bool unreachable) {
    if (engine == Engine::Postgres) {
        const QString db = ctx->sys.db_server.section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
        QVERIFY(support::sharedPgServer().execute(QStringLiteral("ALTER DATABASE ") + db +
                                                  QStringLiteral(" ALLOW_CONNECTIONS ") +
                                                  (unreachable ? "false;" : "true;")));
    } else if (unreachable) {
        const QByteArray file = QFile::encodeName(tmp->filePath(QStringLiteral("ZEP_DB.SDB")));
        // Taken at once when the run holds no write lock at the cut (after a COMMIT), else not.
        QCOMPARE(sqlite3_open(file.constData(), &holder), SQLITE_OK);
        sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
    } else {
        sqlite3_close(holder); // rolls its transaction back
        holder = nullptr;
    }
}

den_data &TestRegistration::pending(const QString &name) {
    auto it = std::find_if(ctx->pending_list.begin(), ctx->pending_list.end(),
                           [&](const den_data &rec) { return rec.SFNA == name; });
    Q_ASSERT(it != ctx->pending_list.end());
    return *it;
}

QStringList TestRegistration::messages() const {
    QStringList texts;
    for (const FakeInteraction::Message &m : ui.messages)
        texts << m.text + QLatin1Char('/') + m.caption;
    return texts;
}

QStringList TestRegistration::rows() {
    ctx->sql.sql = QStringLiteral("SELECT SDID, SFNA, FTSP FROM SD ORDER BY SDID;");
    if (!SqlExec(ctx->sql))
        return {QStringLiteral("query failed")};
    QStringList result;
    for (int r = 0; r < ctx->sql.row_count; ++r)
        result << SqlText(ctx->sql, 0, r) + QLatin1Char('|') + SqlText(ctx->sql, 1, r) + QLatin1Char('|') +
                      SqlText(ctx->sql, 2, r);
    return result;
}

QStringList TestRegistration::journal() {
    bool ok = false;
    QStringList result;
    for (const JournalledMove &move : JournalledMoves(ctx->sql, &ok))
        result << QString::number(move.sdid) + QLatin1Char('|') + move.source + QLatin1Char('|') + move.stored;
    return ok ? result : QStringList{QStringLiteral("journal unreadable")};
}

void TestRegistration::scan_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("empty folder") << QStringList() << QStringList() << QStringList();
    QTest::newRow("only Thumbs.db counts as empty") << QStringList{"Thumbs.db"} << QStringList() << QStringList();
    QTest::newRow("other spellings of Thumbs.db are listed")
        << QStringList{"Thumbs.db", "thumbs.db", "THUMBS.DB", "Thumbs.db.pdf"} << QStringList()
        << QStringList{"THUMBS.DB", "Thumbs.db.pdf", "thumbs.db"};
    QTest::newRow("sub-folder is listed") << QStringList{"a.pdf"} << QStringList{"sub"} << QStringList{"a.pdf", "sub"};
    QTest::newRow("hidden, Japanese and odd names")
        << QStringList{".hidden", "請求書 2024.pdf", "a'b%_|.pdf", "back\\slash.pdf"} << QStringList()
        << QStringList{".hidden", "a'b%_|.pdf", "back\\slash.pdf", "請求書 2024.pdf"};
    QTest::newRow("a copy still being written is not listed")
        << QStringList{".zep-part-0badf00d", "a.pdf", ".zep-notes.txt"} << QStringList()
        << QStringList{".zep-notes.txt", "a.pdf"};
}

void TestRegistration::scan() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, listed);
    for (const QString &name : files)
        QVERIFY(makeWrittenFile(unprocessed + QLatin1Char('/') + name));
    for (const QString &name : folders)
        QVERIFY(QDir(unprocessed).mkdir(name));
    ctx->pending_list.append(den_data()); // a scan starts from an empty list

    int calls = 0;
    ScanUnprocessed(ctx->pending_list, ctx->sys.non_path, [&] { ++calls; });

    QCOMPARE(sortedNames(ctx->pending_list), listed);
    QCOMPARE(calls, listed.size());
    den_data expected;
    expected.FDTE = datetext::today();
    for (const den_data &rec : ctx->pending_list) {
        expected.SFNA = rec.SFNA;
        QCOMPARE(rec.FDTE.size(), 10);
        QVERIFY(rec.FDTE == expected.FDTE && rec.DATE.isEmpty() && rec.AITE.isEmpty() && rec.TITL.isEmpty() &&
                rec.USER.isEmpty() && rec.SDID == 0 && rec.STAT == 0 && rec.PRIC == 0 && rec.JITA == 0 &&
                rec.INVO == 0 && !rec.mark && rec.FTSP.isEmpty());
    }
}

void TestRegistration::scanOfMissingFolder() {
    ctx->pending_list.append(den_data());
    ScanUnprocessed(ctx->pending_list, tmp->path() + QStringLiteral("\\nowhere\\"));
    QVERIFY(ctx->pending_list.isEmpty());
    ScanUnprocessed(ctx->pending_list, QString());
    QVERIFY(ctx->pending_list.isEmpty());
}

void TestRegistration::storedName_data() {
    QTest::addColumn<bool>("fnarule");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("amount");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");

    QTest::newRow("rule on") << true << "2024/03/05" << 12000 << "取引先A" << qint64(17) << "scan.pdf"
                             << "20240305_12000_取引先A_17_scan.pdf";
    QTest::newRow("rule off") << false << "2024/03/05" << 12000 << "取引先A" << qint64(17) << "scan.pdf"
                              << "17_scan.pdf";
    QTest::newRow("first number, rule off") << false << "" << 0 << "" << qint64(1) << "a.pdf"
                                            << "1_a.pdf";
    QTest::newRow("negative amount") << true << "2023/12/31" << -500 << "B" << qint64(3) << "x.pdf"
                                     << "20231231_-500_B_3_x.pdf";
    QTest::newRow("number beyond 32 bits") << false << "" << 0 << "" << qint64(4294967296) << "a.pdf"
                                           << "4294967296_a.pdf";
    QTest::newRow("quotes and percent kept") << true << "2024/02/29" << 0 << "O'Neil 100%" << qint64(9) << "a_b.pdf"
                                             << "20240229_0_O'Neil 100%_9_a_b.pdf";
}

void TestRegistration::storedName() {
    QFETCH(bool, fnarule);
    QFETCH(QString, date);
    QFETCH(int, amount);
    QFETCH(QString, counterparty);
    QFETCH(qint64, n);
    QFETCH(QString, name);
    QFETCH(QString, stored);
    den_data rec;
    rec.DATE = date;
    rec.PRIC = amount;
    rec.AITE = counterparty;
    rec.SFNA = name;
    QCOMPARE(StoredName(rec, n, fnarule), stored);
}

void TestRegistration::registersSelectedFiles() {
    OPEN_ON_ENGINE();
    prepare({"a.pdf", "b.pdf", "c.pdf"});
    pending(QStringLiteral("b.pdf")).mark = false;
    // Registration keeps the order of the list, whatever order the folder gave.
    sortByName(ctx->pending_list);
    pending(QStringLiteral("c.pdf")).TITL = QStringLiteral("'; DROP TABLE SD; --");

    const RegistrationOutcome outcome = RegisterPending(*ctx);

    QCOMPARE(outcome.registered, 2);
    QCOMPARE(messages(), QStringList{"2件取込完了/取込実行"});
    QCOMPARE(entriesOf(saved), (QStringList{"1_a.pdf", "2_c.pdf"}));
    QCOMPARE(readFile(saved + QStringLiteral("/2_c.pdf")), QByteArray("c.pdf"));
    const QString stamp = QStringLiteral("2024/04/30 10:15:02");
    QCOMPARE(FileTimeStamp(saved + QStringLiteral("/1_a.pdf")), stamp);
    QCOMPARE(rows(), (QStringList{"1|1_a.pdf|" + stamp, "2|2_c.pdf|" + stamp}));
    ctx->sql.sql = QStringLiteral("SELECT TITL, DATE, AITE, PRIC, FDTE FROM SD WHERE SDID=2;");
    QVERIFY(SqlExec(ctx->sql));
    QCOMPARE(SqlText(ctx->sql, 0, 0), QStringLiteral("'; DROP TABLE SD; --"));
    QCOMPARE(SqlText(ctx->sql, 2, 0), QStringLiteral("取引先A"));
    QCOMPARE(SqlInt(ctx->sql, 3, 0), 12000);
    QCOMPARE(SqlText(ctx->sql, 4, 0), datetext::today());
    // Each registered file's size and content hash are recorded with its row.
    ctx->sql.sql = QStringLiteral("SELECT SDID, FSIZ, HASH FROM SD_FILE ORDER BY SDID;");
    QVERIFY(SqlExec(ctx->sql));
    QCOMPARE(ctx->sql.row_count, 2);
    QCOMPARE(SqlText(ctx->sql, 1, 1), QStringLiteral("5"));
    QCOMPARE(SqlText(ctx->sql, 2, 1),
             QString::fromLatin1(QCryptographicHash::hash("c.pdf", QCryptographicHash::Sha256).toHex()));

    const QString from = ctx->sys.non_path + QStringLiteral("a.pdf");
    QVERIFY(ctx->log.lines().contains(QStringLiteral("Rename ") + from + QStringLiteral("→") + ctx->sys.data_path +
                                      QStringLiteral("1_a.pdf")));
    // Nothing is left on the journal of moves.
    QCOMPARE(journal(), QStringList());
    // The list is the folder again: what is left, unselected.
    QCOMPARE(sortedNames(ctx->pending_list), QStringList{"b.pdf"});
    QVERIFY(!ctx->pending_list[0].mark);
}

void TestRegistration::numbersFollowTheRegister() {
    OPEN_ON_ENGINE();
    ctx->sql.sql = QStringLiteral("INSERT INTO SD (SDID, SFNA) VALUES (41, 'old.pdf');");
    QVERIFY(SqlExec(ctx->sql));
    prepare({"a.pdf", "b.pdf"});
    QCOMPARE(RegisterPending(*ctx).registered, 2);
    QStringList names = rows();
    QCOMPARE(names.size(), 3);
    for (const QString &row : names.mid(1)) {
        const QString sdid = row.section(QLatin1Char('|'), 0, 0);
        QVERIFY2(row.section(QLatin1Char('|'), 1, 1).startsWith(sdid + QLatin1Char('_')), qPrintable(row));
    }
    QCOMPARE(names[1].left(3), QStringLiteral("42|"));
    QCOMPARE(names[2].left(3), QStringLiteral("43|"));
}

void TestRegistration::fileNameRule() {
    ctx->sys.fnarule = true;
    prepare({"scan.pdf"});
    pending(QStringLiteral("scan.pdf")).PRIC = -500;
    QCOMPARE(RegisterPending(*ctx).registered, 1);
    QCOMPARE(entriesOf(saved), QStringList{"20240305_-500_取引先A_1_scan.pdf"});
    QCOMPARE(rows().value(0).section(QLatin1Char('|'), 0, 1), QStringLiteral("1|20240305_-500_取引先A_1_scan.pdf"));
}

void TestRegistration::preCheckStopsEverything_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("counterparty");
    QTest::newRow("never edited") << ""
                                  << "";
    QTest::newRow("blank date field") << "    /  /  "
                                      << "A";
    QTest::newRow("no 29 February in 2023") << "2023/02/29"
                                            << "A";
    QTest::newRow("year 0") << "0000/01/01"
                            << "A";
    QTest::newRow("no counterparty") << "2024/02/29"
                                     << "";
}

void TestRegistration::preCheckStopsEverything() {
    QFETCH(QString, date);
    QFETCH(QString, counterparty);
    ctx->sys.fnarule = true;
    prepare({"a.pdf", "b.pdf", "c.pdf"});
    den_data &bad = pending(QStringLiteral("b.pdf"));
    bad.DATE = date;
    bad.AITE = counterparty;
    const QList<den_data> before = ctx->pending_list;

    const RegistrationOutcome outcome = RegisterPending(*ctx);

    QVERIFY(outcome.stopped);
    QCOMPARE(messages(), QStringList{"不正な日付、相手先があります\nb.pdf/入力エラー"});
    QCOMPARE(entriesOf(unprocessed).size(), 3);
    QVERIFY(entriesOf(saved).isEmpty());
    QVERIFY(rows().isEmpty());
    // Nothing is rescanned: typed data and marks stay.
    QCOMPARE(sortedNames(ctx->pending_list), sortedNames(before));
    QCOMPARE(pending(QStringLiteral("b.pdf")).DATE, date);
    QVERIFY(pending(QStringLiteral("a.pdf")).mark);

    // An unselected record is not looked at.
    ui.messages.clear();
    pending(QStringLiteral("b.pdf")).mark = false;
    QCOMPARE(RegisterPending(*ctx).registered, 2);
}

void TestRegistration::invalidDateSkipsOnlyThatFile() {
    prepare({"a.pdf", "b.pdf", "c.pdf"});
    sortByName(ctx->pending_list);
    pending(QStringLiteral("a.pdf")).DATE.clear();
    pending(QStringLiteral("c.pdf")).FDTE = QStringLiteral("2023/02/29");

    const RegistrationOutcome outcome = RegisterPending(*ctx);

    QCOMPARE(outcome.registered, 1);
    QCOMPARE(outcome.skipped, 2);
    QCOMPARE(messages(), (QStringList{"有効でない日付のデータがあります\na.pdf/取込実行",
                                      "有効でない日付のデータがあります\nc.pdf/取込実行", "1件取込完了/取込実行"}));
    QCOMPARE(entriesOf(saved), QStringList{"1_b.pdf"});
    QCOMPARE(sortedNames(ctx->pending_list), (QStringList{"a.pdf", "c.pdf"}));
}

void TestRegistration::nothingSelected() {
    prepare({"a.pdf", "b.pdf"});
    for (den_data &rec : ctx->pending_list)
        rec.mark = false;
    ctx->pending_list.removeLast(); // the rescan shows what is in the folder
    QCOMPARE(RegisterPending(*ctx).registered, 0);
    QCOMPARE(messages(), QStringList{"0件取込完了/取込実行"});
    QCOMPARE(entriesOf(unprocessed).size(), 2);
    QCOMPARE(ctx->pending_list.size(), 2);
}

void TestRegistration::refusedMoveLeavesFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("reason"); // what the message says after the Parts' text
    QTest::newRow("stored name taken") << "taken"
                                       << "a.pdf" << EEXIST;
    QTest::newRow("file vanished") << "vanished"
                                   << "a.pdf" << platform::kSourceMissing;
    QTest::newRow("file replaced by a folder") << "folder"
                                               << "a.pdf" << platform::kNotRegularFile;
    QTest::newRow("saved folder missing") << "no saved folder"
                                          << "a.pdf" << ENOENT;
    QTest::newRow("counterparty with slash") << "slash"
                                             << "a.pdf" << platform::kNameRefused;
    QTest::newRow("counterparty with backslash") << "backslash"
                                                 << "a.pdf" << platform::kNameRefused;
    QTest::newRow("counterparty of 300 characters") << "long"
                                                    << "a.pdf" << ENAMETOOLONG;
    QTest::newRow("file name with backslash") << "plain"
                                              << "a\\b.pdf" << platform::kNameRefused;
    QTest::newRow("symbolic link") << "symlink"
                                   << "a.pdf" << platform::kNotRegularFile;
    QTest::newRow("named pipe") << "fifo"
                                << "a.pdf" << platform::kNotRegularFile;
    QTest::newRow("sub-folder") << "subfolder"
                                << "sub" << platform::kNotRegularFile;
}

void TestRegistration::refusedMoveLeavesFile() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(int, reason);
    const QString path = unprocessed + QLatin1Char('/') + name;
    const QString outside = tmp->filePath(QStringLiteral("outside.pdf"));
    QVERIFY(makeWrittenFile(outside, "outside"));
    if (kind == QLatin1String("symlink")) {
        QVERIFY(QFile::link(outside, path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("subfolder")) {
        QVERIFY(QDir(unprocessed).mkdir(name));
    } else {
        QVERIFY(makeWrittenFile(path, "mine"));
    }
    ScanUnprocessed(ctx->pending_list, ctx->sys.non_path);
    QCOMPARE(ctx->pending_list.size(), 1);
    den_data &rec = ctx->pending_list[0];
    rec.mark = true;
    rec.DATE = QStringLiteral("2024/03/05");
    rec.AITE = QStringLiteral("A");
    ctx->sys.fnarule = true;

    if (kind == QLatin1String("taken")) {
        QVERIFY(makeWrittenFile(saved + QStringLiteral("/20240305_0_A_1_a.pdf"), "theirs"));
    } else if (kind == QLatin1String("vanished")) {
        QVERIFY(QFile::remove(path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(unprocessed).mkdir(name));
    } else if (kind == QLatin1String("no saved folder")) {
        QVERIFY(QDir(saved).removeRecursively());
    } else if (kind == QLatin1String("slash")) {
        rec.AITE = QStringLiteral("../../x");
    } else if (kind == QLatin1String("backslash")) {
        rec.AITE = QStringLiteral("..\\..\\x");
    } else if (kind == QLatin1String("long")) {
        rec.AITE = QString(300, QChar(0x3042));
    }

    const RegistrationOutcome outcome = RegisterPending(*ctx);

    QCOMPARE(outcome.registered, 0);
    QCOMPARE(outcome.failed, 1);
    QCOMPARE(messages(), (QStringList{ctx->sys.non_path + name + ":実行できませんでした\n" +
                                          platform::fileErrorText(reason) + "/ファイル移動",
                                      "0件取込完了/取込実行"}));
    QVERIFY(rows().isEmpty());
    QCOMPARE(journal(), QStringList());
    if (kind == QLatin1String("taken"))
        QCOMPARE(readFile(saved + QStringLiteral("/20240305_0_A_1_a.pdf")), QByteArray("theirs"));
    else if (kind != QLatin1String("no saved folder"))
        QVERIFY(entriesOf(saved).isEmpty());
    QCOMPARE(entriesOf(tmp->path()), (QStringList{"Data", "ZEP_DB.SDB", "outside.pdf"}));
    QCOMPARE(readFile(outside), QByteArray("outside"));
    if (kind == QLatin1String("symlink"))
        QVERIFY(QFileInfo(path).isSymLink());
    if (kind != QLatin1String("vanished"))
        QCOMPARE(ctx->pending_list.size(), 1);
    if (kind == QLatin1String("taken") || kind == QLatin1String("long") || kind == QLatin1String("slash"))
        QCOMPARE(readFile(path), QByteArray("mine"));
}

void TestRegistration::failedInsertMovesFileBack() {
    OPEN_ON_ENGINE();
    QVERIFY(refuseCounterparty(engine));
    prepare({"a.pdf", "b.pdf"});
    sortByName(ctx->pending_list);
    pending(QStringLiteral("a.pdf")).AITE = QStringLiteral("refused");

    const RegistrationOutcome outcome = RegisterPending(*ctx);

    QCOMPARE(outcome.registered, 1);
    QCOMPARE(outcome.failed, 1);
    QCOMPARE(messages(),
             (QStringList{ctx->sys.non_path + "a.pdf:登録できませんでした\n台帳に書き込めませんでした\nrefused " +
                              (engine == Engine::Sqlite ? "(19)" : "(P0001)") + "/取込実行",
                          "1件取込完了/取込実行"}));
    QCOMPARE(journal(), QStringList());
    // Back under its own name, unchanged, with its time; the next file takes number 1.
    QCOMPARE(readFile(unprocessed + QStringLiteral("/a.pdf")), QByteArray("a.pdf"));
    QCOMPARE(FileTimeStamp(unprocessed + QStringLiteral("/a.pdf")), QStringLiteral("2024/04/30 10:15:02"));
    QCOMPARE(entriesOf(saved), QStringList{"1_b.pdf"});
    QCOMPARE(rows().value(0).section(QLatin1Char('|'), 0, 1), QStringLiteral("1|1_b.pdf"));
    QCOMPARE(sortedNames(ctx->pending_list), QStringList{"a.pdf"});
}

// What the edit dialog read of a file goes into the register with its row, in the row's
// transaction: a text the register refuses takes the row back with it.
void TestRegistration::textGoesInWithTheRow() {
    OPEN_ON_ENGINE();
    prepare({"a.pdf", "b.pdf", "c.pdf"});
    sortByName(ctx->pending_list);
    TextRecord read;
    read.body = QStringLiteral("請求書\nＡＢＣ商事");
    read.regno = QStringLiteral("T1234567890123");
    read.source = QStringLiteral("ocr");
    ctx->pending_text.insert(QStringLiteral("a.pdf"), read);
    TextRecord refused = read;
    refused.regno = QStringLiteral("T12"); // no registration number: the table refuses it
    ctx->pending_text.insert(QStringLiteral("c.pdf"), refused);

    const RegistrationOutcome outcome = RegisterPending(*ctx);

    QCOMPARE(outcome.registered, 2);
    QCOMPARE(outcome.failed, 1);
    QCOMPARE(entriesOf(unprocessed), QStringList{"c.pdf"});
    QCOMPARE(rows().size(), 2);
    QVERIFY(run(QStringLiteral("SELECT SDID,REGNO,SOURCE,BODY,FOLD,VERS FROM SD_TEXT;")));
    QCOMPARE(ctx->sql.row_count, 1); // b.pdf was registered without a reading
    QCOMPARE(SqlText(ctx->sql, 0, 0), QStringLiteral("1"));
    QCOMPARE(SqlText(ctx->sql, 1, 0), read.regno);
    QCOMPARE(SqlText(ctx->sql, 2, 0), QStringLiteral("ocr"));
    QCOMPARE(SqlText(ctx->sql, 3, 0), read.body);
    QCOMPARE(SqlText(ctx->sql, 4, 0), QStringLiteral("請求書\nabc商事\n\n"));
    QCOMPARE(SqlText(ctx->sql, 5, 0), QString::number(kTextReaderVersion));
    // A reading stays with its file until the file is registered.
    QVERIFY(!ctx->pending_text.contains(QStringLiteral("a.pdf")));
    QVERIFY(ctx->pending_text.contains(QStringLiteral("c.pdf")));
}

// The first file's move is refused before anything is written (a counterparty with a slash):
// the files after it still register, with the first numbers.
void TestRegistration::refusedFirstFileLeavesTheRestToRun() {
    OPEN_ON_ENGINE();
    ctx->sys.fnarule = true;
    prepare({"a.pdf", "b.pdf"});
    sortByName(ctx->pending_list);
    pending(QStringLiteral("a.pdf")).AITE = QStringLiteral("A/B");

    const RegistrationOutcome outcome = RegisterPending(*ctx);

    QCOMPARE(outcome.registered, 1);
    QCOMPARE(outcome.failed, 1);
    QCOMPARE(entriesOf(saved), QStringList{"20240305_12000_取引先A_1_b.pdf"});
    QCOMPARE(entriesOf(unprocessed), QStringList{"a.pdf"});
    QCOMPARE(journal(), QStringList());
}

// A run of many files (several groups on a server) with a refused row, a taken stored name and
// an invalid date among them: the other files take consecutive numbers in list order, the
// messages come in list order, and folders, rows and journal agree.
void TestRegistration::failuresAmongManyFiles() {
    OPEN_ON_ENGINE();
    QVERIFY(refuseCounterparty(engine));
    QStringList names;
    for (int i = 0; i < 80; ++i)
        names << QStringLiteral("f%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
    prepare(names);
    sortByName(ctx->pending_list);
    pending(QStringLiteral("f40.pdf")).AITE = QStringLiteral("refused");
    pending(QStringLiteral("f45.pdf")).DATE.clear();
    // f70 is the 69th file to register: its stored name is taken.
    QVERIFY(makeWrittenFile(saved + QStringLiteral("/69_f70.pdf"), "theirs"));

    const RegistrationOutcome outcome = RegisterPending(*ctx);

    QCOMPARE(outcome.registered, 77);
    QCOMPARE(outcome.failed, 2);
    QCOMPARE(outcome.skipped, 1);
    const QString refused = engine == Engine::Sqlite ? QStringLiteral("(19)") : QStringLiteral("(P0001)");
    QCOMPARE(messages(),
             (QStringList{ctx->sys.non_path + "f40.pdf:登録できませんでした\n台帳に書き込めませんでした\nrefused " +
                              refused + "/取込実行",
                          "有効でない日付のデータがあります\nf45.pdf/取込実行",
                          ctx->sys.non_path + "f70.pdf:実行できませんでした\n" + platform::fileErrorText(EEXIST) +
                              "/ファイル移動",
                          "77件取込完了/取込実行"}));
    QStringList expected;
    int n = 0;
    for (const QString &name : std::as_const(names))
        if (name != QLatin1String("f40.pdf") && name != QLatin1String("f45.pdf") && name != QLatin1String("f70.pdf")) {
            const QString number = QString::number(++n);
            expected << number + QLatin1Char('|') + number + QLatin1Char('_') + name;
        }
    QStringList numbered;
    for (const QString &row : rows())
        numbered << row.section(QLatin1Char('|'), 0, 1);
    QCOMPARE(numbered, expected);
    QStringList stored = entriesOf(saved);
    QCOMPARE(readFile(saved + QStringLiteral("/69_f70.pdf")), QByteArray("theirs"));
    QVERIFY(stored.removeOne(QStringLiteral("69_f70.pdf")));
    QStringList expectedStored;
    for (const QString &row : std::as_const(expected))
        expectedStored << row.section(QLatin1Char('|'), 1);
    expectedStored.sort();
    QCOMPARE(stored, expectedStored);
    QCOMPARE(entriesOf(unprocessed), (QStringList{"f40.pdf", "f45.pdf", "f70.pdf"}));
    QCOMPARE(readFile(unprocessed + QStringLiteral("/f40.pdf")), QByteArray("f40.pdf"));
    QCOMPARE(journal(), QStringList());
}

void TestRegistration::unavailableRegisterMovesNothing_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // ours, then the engine's
    for (Engine e : support::kEngines) {
        const char *engine = support::engineName(e);
        QTest::addRow("%s: register closed", engine) << e << "closed"
                                                     << "台帳が開かれていません";
        QTest::addRow("%s: table gone", engine)
            << e << "dropped"
            << (e == Engine::Sqlite ? "台帳に書き込めませんでした\nno such table: SD (1)"
                                    : "台帳に書き込めませんでした\nrelation \"sd\" does not exist (42P01)");
    }
    QTest::newRow("sqlite: register locked by another program")
        << Engine::Sqlite << "locked"
        << "台帳が他のプログラムに使われています\ndatabase is locked (5)";
}

void TestRegistration::unavailableRegisterMovesNothing() {
    OPEN_ON_ENGINE();
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    prepare({"a.pdf"});
    sqlite3 *other = nullptr;
    if (kind == QLatin1String("closed")) {
        QVERIFY(SqlClose(ctx->sql));
    } else if (kind == QLatin1String("locked")) {
        const QByteArray file = QFile::encodeName(tmp->filePath(QStringLiteral("ZEP_DB.SDB")));
        QCOMPARE(sqlite3_open(file.constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
        ctx->sql.sql = QStringLiteral("DROP TABLE SD;");
        QVERIFY(SqlExec(ctx->sql));
    }

    const RegistrationOutcome outcome = RegisterPending(*ctx);
    if (other)
        sqlite3_close(other);

    QCOMPARE(outcome.registered, 0);
    QCOMPARE(messages(), (QStringList{ctx->sys.non_path + "a.pdf:登録できませんでした\n" + reason + "/取込実行",
                                      "0件取込完了/取込実行"}));
    QCOMPARE(entriesOf(unprocessed), QStringList{"a.pdf"});
    QVERIFY(entriesOf(saved).isEmpty());
}

// Another program inserts the number the next file was announced under: that file is
// announced again and takes the next free number; number in the name and SDID still agree.
// On SQLite that program writes between two files; on a server, where a group's files move
// without the write lock, after b has moved under that number (the group then goes singly).
void TestRegistration::numberTakenByAnotherProgram() {
    OPEN_ON_ENGINE();
    prepare({"a.pdf", "b.pdf"});
    sortByName(ctx->pending_list);
    const RegistrationPoint at = engine == Engine::Postgres ? RegistrationPoint::Moved : RegistrationPoint::Committed;
    const QString file = engine == Engine::Postgres ? QStringLiteral("b.pdf") : QStringLiteral("a.pdf");
    bool inserted = false;
    RegistrationHooks hooks;
    hooks.reached = [&](RegistrationPoint point, const QString &name) {
        if (point != at || name != file || inserted)
            return;
        inserted = true;
        // A program that knows nothing of the journal, on a connection of its own.
        FakeInteraction quiet;
        sql_data other;
        QVERIFY(OpenDatabase(other, ctx->sys, quiet));
        other.sql = QStringLiteral("INSERT INTO SD (SDID, SFNA) VALUES (2, 'shell.pdf');");
        QVERIFY(SqlExec(other));
        SqlClose(other);
    };

    QCOMPARE(RegisterPending(*ctx, hooks).registered, 2);
    QVERIFY(inserted);

    QCOMPARE(entriesOf(saved), (QStringList{"1_a.pdf", "3_b.pdf"}));
    QCOMPARE(rows().size(), 3);
    QCOMPARE(rows().value(2).section(QLatin1Char('|'), 0, 1), QStringLiteral("3|3_b.pdf"));
    QCOMPARE(journal(), QStringList());
}

// Another PC has announced number 1 and moved its file, its row not yet written. On a server that
// number is theirs (one PC registers into an SQLite file, which counts only its rows), and
// this PC's start-up recovery leaves their move and file alone.
void TestRegistration::numbersAnnouncedByAnotherPcAreTheirs() {
    OPEN_ON_ENGINE();
    QVERIFY(CreateMoveJournal(ctx->sql));
    JournalledMove theirs{0, 1, QStringLiteral("x.pdf"), QStringLiteral("1_x.pdf"), QStringLiteral("other-pc")};
    QVERIFY(JournalMove(ctx->sql, theirs));
    QVERIFY(makeWrittenFile(saved + QStringLiteral("/1_x.pdf"), "x"));
    prepare({"a.pdf"});

    QCOMPARE(RegisterPending(*ctx).registered, 1);
    const QString mine = engine == Engine::Postgres ? QStringLiteral("2_a.pdf") : QStringLiteral("1_a.pdf");
    QCOMPARE(rows().value(0).section(QLatin1Char('|'), 1, 1), mine);

    for (int round = 0; round < 2; ++round) {
        QVERIFY(!RecoverCutOffRegistrations(ctx->sql, ctx->sys).any());
        QCOMPARE(journal(), QStringList{"1|x.pdf|1_x.pdf"});
        QCOMPARE(readFile(saved + QStringLiteral("/1_x.pdf")), QByteArray("x"));
        QVERIFY(entriesOf(unprocessed).isEmpty());
        RecoverRegistrations(*ctx);
        QCOMPARE(messages(), QStringList{"1件取込完了/取込実行"});
    }
}

// On a server the number that a refused move gives back goes to the next announcement, also
// after another PC has taken the number after it: no number is skipped.
void TestRegistration::releasedNumberIsNotSkippedOnTheServer() {
    ZEP_NEED_ENGINE(Engine::Postgres);
    QVERIFY(openOn(Engine::Postgres));
    QVERIFY(makeWrittenFile(saved + QStringLiteral("/2_b.pdf"), "theirs")); // refuses b's move
    prepare({"a.pdf", "b.pdf"});
    sortByName(ctx->pending_list);
    FakeInteraction quiet;
    sql_data other; // the other PC's session
    QVERIFY(OpenDatabase(other, ctx->sys, quiet));
    JournalledMove theirs{0, 0, QStringLiteral("x.pdf"), QString(), QStringLiteral("other-pc")};
    RegistrationHooks hooks;
    hooks.reached = [&](RegistrationPoint point, const QString &name) {
        if (point != RegistrationPoint::Committed || name != QLatin1String("a.pdf"))
            return;
        SqlTransaction announce(other);
        theirs.sdid = NumberToAnnounce(other);
        theirs.stored = QString::number(theirs.sdid) + QLatin1Char('_') + theirs.source;
        QVERIFY(JournalMove(other, theirs));
        QVERIFY(announce.commit());
    };

    const RegistrationOutcome outcome = RegisterPending(*ctx, hooks);
    QCOMPARE(outcome.registered, 1);
    QCOMPARE(outcome.failed, 1);
    QCOMPARE(theirs.sdid, 3); // b's 2 was announced with a's commit
    {
        SqlTransaction registered(other);
        den_data row;
        row.SDID = theirs.sdid;
        row.SFNA = theirs.stored;
        QVERIFY(InsertDocumentAs(other, row) && ClearJournalledMove(other, theirs.id) && registered.commit());
    }
    SqlClose(other);

    QVERIFY(makeWrittenFile(unprocessed + QStringLiteral("/c.pdf"), "c.pdf"));
    prepare({});
    pending(QStringLiteral("b.pdf")).mark = false;
    QCOMPARE(RegisterPending(*ctx).registered, 1);
    QStringList numbered;
    for (const QString &row : rows())
        numbered << row.section(QLatin1Char('|'), 0, 1);
    QCOMPARE(numbered, (QStringList{"1|1_a.pdf", "2|2_c.pdf", "3|3_x.pdf"}));
    QVERIFY(run(QStringLiteral("SELECT COUNT(*) FROM SD_MOVE;")));
    QCOMPARE(SqlInt(ctx->sql, 0, 0), 0); // the free number is used up
}

// A journal made before moves named their PC: its rows count as this PC's, and the next run
// adds the column.
void TestRegistration::journalFromBeforePcsGainsTheColumn() {
    OPEN_ON_ENGINE();
    QVERIFY(run(engine == Engine::Sqlite
                    ? QStringLiteral("CREATE TABLE SD_MOVE (ID INTEGER PRIMARY KEY, SDID INTEGER NOT NULL, "
                                     "SRC TEXT NOT NULL, DST TEXT NOT NULL);")
                    : QStringLiteral("CREATE TABLE SD_MOVE (ID BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                     "SDID BIGINT NOT NULL, SRC TEXT NOT NULL, DST TEXT NOT NULL);")));
    QVERIFY(run(QStringLiteral("INSERT INTO SD_MOVE (SDID, SRC, DST) VALUES (1, 'a.pdf', '1_a.pdf');")));
    QVERIFY(makeWrittenFile(saved + QStringLiteral("/1_a.pdf"), "a.pdf"));

    QCOMPARE(RecoverCutOffRegistrations(ctx->sql, ctx->sys).returned, QStringList{"a.pdf"});
    QCOMPARE(journal(), QStringList());
    QVERIFY(!run(QStringLiteral("SELECT PC FROM SD_MOVE;")));

    prepare({"b.pdf"});
    sortByName(ctx->pending_list);
    QCOMPARE(RegisterPending(*ctx).registered, 2);
    QCOMPARE(entriesOf(saved), (QStringList{"1_a.pdf", "2_b.pdf"}));
    JournalledMove move{0, 3, QStringLiteral("c.pdf"), QStringLiteral("3_c.pdf"), QString()};
    QVERIFY(JournalMove(ctx->sql, move));
    QVERIFY(run(QStringLiteral("SELECT PC FROM SD_MOVE WHERE SRC='c.pdf';")));
    QCOMPARE(SqlText(ctx->sql, 0, 0), JournalPc());
}

void TestRegistration::registerUntilKilled(RegistrationPoint point, const QString &name) {
    QVERIFY(SqlClose(ctx->sql)); // the child opens the register itself, as a second start would
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        FakeInteraction quiet;
        ZepContext run(&quiet);
        run.sys = ctx->sys;
        run.pending_list = ctx->pending_list;
        if (!OpenDatabase(run.sql, run.sys, quiet))
            ::_exit(3);
        RegistrationHooks hooks;
        hooks.reached = [&](RegistrationPoint at, const QString &file) {
            if (at == point && file == name)
                ::kill(::getpid(), SIGKILL);
        };
        RegisterPending(run, hooks);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the run was not cut off");
    QVERIFY(OpenDatabase(ctx->sql, ctx->sys, ui));
}

// A run of a.pdf and b.pdf killed at every point of each file's registration. What the next
// start finds, and what it leaves: every file is either registered (its row committed, its file
// stored) or waiting under its own name, and nothing else lies in the saved folder.
void TestRegistration::killedRunIsPutRightAtNextStart_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<int>("point");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("savedAtKill");
    QTest::addColumn<int>("journalAtKill");
    QTest::addColumn<QStringList>("savedAfter"); // after the recovery
    QTest::addColumn<QStringList>("waitingAfter");
    QTest::addColumn<QStringList>("returned");

    const QStringList none;
    const QStringList both{"a.pdf", "b.pdf"};
    using P = RegistrationPoint;
    for (Engine e : support::kEngines) {
        auto row = [e](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", support::engineName(e), name) << e;
        };
        if (e == Engine::Postgres) {
            // On a server the two files go as one group: both moves announced in one commit, both
            // files moved, then both rows in one commit.
            const QStringList stored{"1_a.pdf", "2_b.pdf"};
            row("a: before the group's journal rows commit")
                << int(P::MoveJournalled) << "a.pdf" << none << 0 << none << both << none;
            row("b: journalled with a, not committed")
                << int(P::MoveJournalled) << "b.pdf" << none << 0 << none << both << none;
            row("a: journalled, not moved") << int(P::BeforeMove) << "a.pdf" << none << 2 << none << both << none;
            row("a: moved, b not yet") << int(P::Moved) << "a.pdf" << QStringList{"1_a.pdf"} << 2 << none << both
                                       << QStringList{"a.pdf"};
            row("b: journalled, not moved")
                << int(P::BeforeMove) << "b.pdf" << QStringList{"1_a.pdf"} << 2 << none << both << QStringList{"a.pdf"};
            row("b: both moved, no rows") << int(P::Moved) << "b.pdf" << stored << 2 << none << both << both;
            row("a: rows written, not committed")
                << int(P::BeforeCommit) << "a.pdf" << stored << 2 << none << both << both;
            row("b: rows written, not committed")
                << int(P::BeforeCommit) << "b.pdf" << stored << 2 << none << both << both;
            row("a: committed with b") << int(P::Committed) << "a.pdf" << stored << 0 << stored << none << none;
            row("b: committed") << int(P::Committed) << "b.pdf" << stored << 0 << stored << none << none;
            continue;
        }
        row("a: before its journal row commits")
            << int(P::MoveJournalled) << "a.pdf" << none << 0 << none << both << none;
        row("a: journalled, not moved") << int(P::BeforeMove) << "a.pdf" << none << 1 << none << both << none;
        row("a: moved, no row") << int(P::Moved) << "a.pdf" << QStringList{"1_a.pdf"} << 1 << none << both
                                << QStringList{"a.pdf"};
        row("a: row written, not committed")
            << int(P::BeforeCommit) << "a.pdf" << QStringList{"1_a.pdf"} << 1 << none << both << QStringList{"a.pdf"};
        row("b: journalled with a's commit, not committed")
            << int(P::MoveJournalled) << "b.pdf" << QStringList{"1_a.pdf"} << 1 << none << both << QStringList{"a.pdf"};
        row("a: committed") << int(P::Committed) << "a.pdf" << QStringList{"1_a.pdf"} << 1 << QStringList{"1_a.pdf"}
                            << QStringList{"b.pdf"} << none;
        row("b: moved, no row") << int(P::Moved) << "b.pdf" << QStringList{"1_a.pdf", "2_b.pdf"} << 1
                                << QStringList{"1_a.pdf"} << QStringList{"b.pdf"} << QStringList{"b.pdf"};
        row("b: committed") << int(P::Committed) << "b.pdf" << QStringList{"1_a.pdf", "2_b.pdf"} << 0
                            << QStringList{"1_a.pdf", "2_b.pdf"} << none << none;
    }
}

void TestRegistration::killedRunIsPutRightAtNextStart() {
    OPEN_ON_ENGINE();
    QFETCH(int, point);
    QFETCH(QString, file);
    QFETCH(QStringList, savedAtKill);
    QFETCH(int, journalAtKill);
    QFETCH(QStringList, savedAfter);
    QFETCH(QStringList, waitingAfter);
    QFETCH(QStringList, returned);
    prepare({"a.pdf", "b.pdf"});
    sortByName(ctx->pending_list);

    registerUntilKilled(RegistrationPoint(point), file);

    QCOMPARE(entriesOf(saved), savedAtKill);
    QCOMPARE(journal().size(), journalAtKill);
    for (int round = 0; round < 2; ++round) { // a second start finds nothing left to do
        const RecoveryOutcome outcome = RecoverCutOffRegistrations(ctx->sql, ctx->sys);
        QCOMPARE(outcome.returned, round == 0 ? returned : QStringList());
        QVERIFY(outcome.removed.isEmpty() && outcome.left.isEmpty());
        QCOMPARE(entriesOf(saved), savedAfter);
        QCOMPARE(entriesOf(unprocessed), waitingAfter);
        QCOMPARE(journal(), QStringList());
        QStringList stored;
        for (const QString &row : rows())
            stored << row.section(QLatin1Char('|'), 1, 1);
        QCOMPARE(stored, savedAfter);
    }
    for (const QString &name : waitingAfter) // back whole, with its time
        QCOMPARE(FileTimeStamp(unprocessed + QLatin1Char('/') + name), QStringLiteral("2024/04/30 10:15:02"));
    QCOMPARE(readFile(unprocessed + QStringLiteral("/a.pdf")).isEmpty(),
             !waitingAfter.contains(QStringLiteral("a.pdf")));
}

// The journal and folders as a cut-off run (or anything after it) may leave them, one move of
// a.pdf stored as 1_a.pdf on the journal.
void TestRegistration::recovery_data() {
    QTest::addColumn<QString>("waiting");              // a.pdf in the unprocessed folder: "", "same", "other"
    QTest::addColumn<QString>("stored");               // 1_a.pdf in the saved folder: "" or "file"
    QTest::addColumn<QString>("fault");                // "", "row" (a row holds 1_a.pdf), "taken" (1_a.pdf waits
                                                       // too), "no table" (SD cannot be read)
    QTest::addColumn<QStringList>("unprocessedAfter"); // name=content
    QTest::addColumn<QStringList>("savedAfter");
    QTest::addColumn<QString>("outcome"); // returned/removed/left
    QTest::addColumn<bool>("journalKept");

    QTest::newRow("never moved") << "same"
                                 << ""
                                 << "" << QStringList{"a.pdf=doc"} << QStringList() << "" << false;
    QTest::newRow("moved, no row") << ""
                                   << "file"
                                   << "" << QStringList{"a.pdf=doc"} << QStringList() << "returned a.pdf" << false;
    QTest::newRow("registered") << ""
                                << "file"
                                << "row" << QStringList() << QStringList{"1_a.pdf=doc"} << "" << false;
    QTest::newRow("copy done, source not yet removed")
        << "same"
        << "file"
        << "" << QStringList{"a.pdf=doc"} << QStringList() << "removed 1_a.pdf" << false;
    QTest::newRow("another a.pdf waits by now")
        << "other"
        << "file"
        << "" << QStringList{"1_a.pdf=doc", "a.pdf=new"} << QStringList() << "returned 1_a.pdf" << false;
    QTest::newRow("both names taken: nothing moves")
        << "other"
        << "file"
        << "taken" << QStringList{"1_a.pdf=mine", "a.pdf=new"} << QStringList{"1_a.pdf=doc"} << "left 1_a.pdf" << true;
    QTest::newRow("register unreadable: nothing is decided")
        << ""
        << "file"
        << "no table" << QStringList() << QStringList{"1_a.pdf=doc"} << "" << true;
}

void TestRegistration::recovery() {
    QFETCH(QString, waiting);
    QFETCH(QString, stored);
    QFETCH(QString, fault);
    QFETCH(QStringList, unprocessedAfter);
    QFETCH(QStringList, savedAfter);
    QFETCH(QString, outcome);
    QFETCH(bool, journalKept);
    if (!waiting.isEmpty())
        QVERIFY(
            makeWrittenFile(unprocessed + QStringLiteral("/a.pdf"), waiting == QLatin1String("same") ? "doc" : "new"));
    if (!stored.isEmpty())
        QVERIFY(makeWrittenFile(saved + QStringLiteral("/1_a.pdf"), "doc"));
    if (fault == QLatin1String("taken"))
        QVERIFY(makeWrittenFile(unprocessed + QStringLiteral("/1_a.pdf"), "mine"));
    QVERIFY(CreateMoveJournal(ctx->sql));
    JournalledMove move{0, 1, QStringLiteral("a.pdf"), QStringLiteral("1_a.pdf"), QString()};
    QVERIFY(JournalMove(ctx->sql, move));
    if (fault == QLatin1String("row")) {
        ctx->sql.sql = QStringLiteral("INSERT INTO SD (SDID, SFNA) VALUES (1, '1_a.pdf');");
        QVERIFY(SqlExec(ctx->sql));
    } else if (fault == QLatin1String("no table")) {
        ctx->sql.sql = QStringLiteral("DROP TABLE SD;");
        QVERIFY(SqlExec(ctx->sql));
    }
    auto contents = [](const QString &folder) {
        QStringList list;
        for (const QString &name : entriesOf(folder))
            list << name + QLatin1Char('=') + QString::fromUtf8(readFile(folder + QLatin1Char('/') + name));
        return list;
    };

    for (int round = 0; round < 2; ++round) {
        const RecoveryOutcome done = RecoverCutOffRegistrations(ctx->sql, ctx->sys);
        QStringList said;
        for (const QString &name : done.returned)
            said << QStringLiteral("returned ") + name;
        for (const QString &name : done.removed)
            said << QStringLiteral("removed ") + name;
        for (const QString &name : done.left)
            said << QStringLiteral("left ") + name;
        if (round == 0)
            QCOMPARE(said.join(QLatin1Char(',')), outcome);
        else if (!journalKept)
            QVERIFY(said.isEmpty()); // done once is done
        QCOMPARE(contents(unprocessed), unprocessedAfter);
        QCOMPARE(contents(saved), savedAfter);
        QCOMPARE(journal(), journalKept ? QStringList{"1|a.pdf|1_a.pdf"} : QStringList());
    }
}

// The start-up step: the files put back are named to the user and in the debug log.
void TestRegistration::recoveryAtStartUp() {
    OPEN_ON_ENGINE();
    QVERIFY(makeWrittenFile(saved + QStringLiteral("/1_a.pdf"), "doc"));
    QVERIFY(CreateMoveJournal(ctx->sql));
    JournalledMove move{0, 1, QStringLiteral("a.pdf"), QStringLiteral("1_a.pdf"), QString()};
    QVERIFY(JournalMove(ctx->sql, move));

    RecoverRegistrations(*ctx);

    QCOMPARE(messages(), QStringList{"登録の途中で終了したファイルを未処理フォルダに戻しました\na.pdf/取込実行"});
    QVERIFY(ctx->log.lines().contains(QStringLiteral("Recover ") + ctx->sys.non_path + QStringLiteral("a.pdf")));
    QCOMPARE(entriesOf(unprocessed), QStringList{"a.pdf"});
    // Nothing to do: not a word.
    ui.messages.clear();
    RecoverRegistrations(*ctx);
    QVERIFY(ui.messages.isEmpty());
}

// What was entered for a waiting file survives a rescan while the file stays the same.
void TestRegistration::rescanKeepsWhatWasEntered_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("noted");
    QTest::addColumn<bool>("kept");
    QTest::newRow("untouched") << "" << true << true;
    QTest::newRow("replaced by a file of the same size and time") << "same" << true << true;
    QTest::newRow("rewritten with another size") << "size" << true << false;
    QTest::newRow("saved again, same size") << "time" << true << false;
    QTest::newRow("never entered through the window") << "" << false << false;
}

void TestRegistration::rescanKeepsWhatWasEntered() {
    QFETCH(QString, change);
    QFETCH(bool, noted);
    QFETCH(bool, kept);
    prepare({"a.pdf", "b.pdf"});
    TypedPending typed;
    for (den_data &rec : ctx->pending_list) {
        rec.FDTE = QStringLiteral("2024/01/01");
        if (noted)
            typed.note(rec, ctx->sys.non_path);
    }
    const QString a = unprocessed + QStringLiteral("/a.pdf");
    if (change == QLatin1String("same"))
        QVERIFY(QFile::remove(a) && makeWrittenFile(a, "a.pdf"));
    else if (change == QLatin1String("size"))
        QVERIFY(makeWrittenFile(a, "a longer file"));
    else if (change == QLatin1String("time"))
        QVERIFY(makeWrittenFile(a, "a.pdf", kWritten.addSecs(2)));
    QVERIFY(makeWrittenFile(unprocessed + QStringLiteral("/c.pdf")));

    typed.rescan(ctx->pending_list, ctx->sys.non_path);

    QCOMPARE(sortedNames(ctx->pending_list), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    const den_data &rec = pending(QStringLiteral("a.pdf"));
    QCOMPARE(rec.AITE, kept ? QStringLiteral("取引先A") : QString());
    QCOMPARE(rec.DATE, kept ? QStringLiteral("2024/03/05") : QString());
    QCOMPARE(rec.PRIC, kept ? 12000 : 0);
    QCOMPARE(rec.mark, kept);
    QCOMPARE(pending(QStringLiteral("b.pdf")).mark, noted);
    QVERIFY(pending(QStringLiteral("c.pdf")).AITE.isEmpty());
    for (const den_data &each : ctx->pending_list) // the registration date is the scan's
        QCOMPARE(each.FDTE, QStringLiteral("2024/05/01"));

    // Once a file has changed, what was entered for it is gone for good.
    typed.rescan(ctx->pending_list, ctx->sys.non_path);
    QCOMPARE(pending(QStringLiteral("a.pdf")).mark, kept);
    // A file that leaves the folder takes its entry along.
    QVERIFY(QFile::remove(unprocessed + QStringLiteral("/b.pdf")));
    typed.rescan(ctx->pending_list, ctx->sys.non_path);
    QVERIFY(makeWrittenFile(unprocessed + QStringLiteral("/b.pdf"), "b.pdf"));
    typed.rescan(ctx->pending_list, ctx->sys.non_path);
    QVERIFY(!pending(QStringLiteral("b.pdf")).mark);
}

void TestRegistration::registeredContentIsAskedAboutOnce() {
    OPEN_ON_ENGINE();
    RegistrationHooks hooks;
    hooks.proceed = [this] { return ConfirmDuplicateContent(*ctx); };
    const auto prepareContents = [this](const QList<std::pair<QString, QByteArray>> &files) {
        for (const auto &[name, content] : files)
            QVERIFY(makeWrittenFile(unprocessed + QLatin1Char('/') + name, content));
        ScanUnprocessed(ctx->pending_list, ctx->sys.non_path);
        sortByName(ctx->pending_list);
        for (den_data &rec : ctx->pending_list) {
            rec.mark = true;
            rec.DATE = QStringLiteral("2024/03/05");
        }
    };

    // Nothing registered has its content: no question.
    ui.confirms.clear();
    prepareContents({{QStringLiteral("a.pdf"), "same"}});
    QCOMPARE(RegisterPending(*ctx, hooks).registered, 1);
    QVERIFY(ui.confirms.isEmpty());

    // Registered content and content twice in the run are named in one question; a file not
    // selected is neither read nor named.
    prepareContents({{QStringLiteral("b.pdf"), "same"},
                     {QStringLiteral("c.pdf"), "same"},
                     {QStringLiteral("d.pdf"), "other"},
                     {QStringLiteral("e.pdf"), "other"},
                     {QStringLiteral("f.pdf"), "third"},
                     {QStringLiteral("g.pdf"), "other"}});
    pending(QStringLiteral("g.pdf")).mark = false;
    ui.messages.clear();
    ui.confirmAnswers = {false};
    const RegistrationOutcome declined = RegisterPending(*ctx, hooks);
    QCOMPARE(ui.confirms.size(), 1);
    QCOMPARE(ui.confirms[0], QStringLiteral("内容が同じファイルがあります\n"
                                            "b.pdf: 登録済みと同じ内容: 管理No 1 (2024/05/01)\n"
                                            "c.pdf: 登録済みと同じ内容: 管理No 1 (2024/05/01)、b.pdf と同じ内容\n"
                                            "e.pdf: d.pdf と同じ内容\n"
                                            "このまま登録しますか？"));
    // Declined: nothing is touched, not even the list.
    QVERIFY(declined.stopped);
    QCOMPARE(rows().size(), 1);
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(ctx->pending_list.size(), 6);
    QCOMPARE(entriesOf(unprocessed).size(), 6);

    // Agreed: all selected files are registered.
    ui.confirms.clear();
    QCOMPARE(RegisterPending(*ctx, hooks).registered, 5);
    QCOMPARE(ui.confirms.size(), 1);
    QCOMPARE(rows().size(), 6);

    // A deleted document of that content is named as deleted; several documents in SDID order.
    QVERIFY(run(QStringLiteral("UPDATE SD SET FDEL=1 WHERE SDID=1;")));
    ui.confirms.clear();
    prepareContents({{QStringLiteral("h.pdf"), "same"}});
    pending(QStringLiteral("g.pdf")).mark = false;
    ui.confirmAnswers = {false};
    QVERIFY(RegisterPending(*ctx, hooks).stopped);
    QCOMPARE(ui.confirms.size(), 1);
    QVERIFY2(ui.confirms[0].contains(QStringLiteral("h.pdf: 登録済みと同じ内容: 管理No 1 (2024/05/01 削除済み)、"
                                                    "管理No 2 (2024/05/01)、管理No 3 (2024/05/01)\n")),
             qPrintable(ui.confirms[0]));
}

// The answer of one statement of a run of two files is lost after the statement ran (the
// connection cut after a COMMIT was sent, SQLite's disk I/O error), and the register either
// answers again at once or stays unreachable until the next start. Whatever the cut point, the
// count names the rows the run added, and after the next start's recovery every file is in one
// place: stored with its one row, or waiting without one; registering what waits stores no file
// twice.
void TestRegistration::answerLostAtEachStatement_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<bool>("gone");
    struct Cut {
        const char *prefix;
        int occurrence;
    };
    // The statements of the run in their order, each named by its beginning.
    const Cut sqlite[] = {{"BEGIN", 1},
                          {"SELECT name", 1},
                          {"CREATE TABLE", 1},
                          {"SELECT MAX", 1},
                          {"INSERT INTO SD_MOVE", 1},
                          {"COMMIT", 1},
                          {"BEGIN", 2},
                          {"SELECT MAX", 2},
                          {"INSERT INTO SD VALUES", 1},
                          {"INSERT INTO SD_FILE", 1},
                          {"DELETE FROM SD_MOVE", 1},
                          {"INSERT INTO SD_MOVE", 2},
                          {"COMMIT", 2},
                          {"BEGIN", 3},
                          {"SELECT MAX", 3},
                          {"INSERT INTO SD VALUES", 2},
                          {"INSERT INTO SD_FILE", 2},
                          {"DELETE FROM SD_MOVE", 2},
                          {"COMMIT", 3}};
    // On a server the two files go as one group: both moves announced in one transaction (the
    // number read once, b's the one after it), both rows committed in the next.
    const Cut postgres[] = {{"BEGIN", 1},
                            {"SELECT column_name", 1},
                            {"CREATE TABLE", 1},
                            {"SELECT (SELECT MIN", 1},
                            {"DELETE FROM SD_MOVE WHERE SRC=''", 1},
                            {"DELETE FROM SD_MOVE WHERE SRC=''", 2},
                            {"COMMIT", 1},
                            {"BEGIN", 2},
                            {"INSERT INTO SD VALUES", 1},
                            {"INSERT INTO SD_FILE", 1},
                            {"DELETE FROM SD_MOVE WHERE ID", 1},
                            {"INSERT INTO SD VALUES", 2},
                            {"INSERT INTO SD_FILE", 2},
                            {"DELETE FROM SD_MOVE WHERE ID", 2},
                            {"COMMIT", 2}};
    for (const bool gone : {false, true}) {
        for (const Cut &c : sqlite)
            QTest::addRow("sqlite: %s #%d%s", c.prefix, c.occurrence, gone ? ", then unreachable" : "")
                << Engine::Sqlite << QByteArray(c.prefix) << c.occurrence << gone;
        for (const Cut &c : postgres)
            QTest::addRow("postgres: %s #%d%s", c.prefix, c.occurrence, gone ? ", then unreachable" : "")
                << Engine::Postgres << QByteArray(c.prefix) << c.occurrence << gone;
    }
}

void TestRegistration::answerLostAtEachStatement() {
    OPEN_ON_ENGINE();
    QFETCH(QByteArray, prefix);
    QFETCH(int, occurrence);
    QFETCH(bool, gone);
    prepare({"a.pdf", "b.pdf"});
    sortByName(ctx->pending_list);

    support::LostAnswer cut(prefix, occurrence);
    if (gone)
        cut.onCut = [&] { makeUnreachable(engine, true); };
    ctx->sql.lose_answer = cut.seam();
    const RegistrationOutcome outcome = RegisterPending(*ctx);
    ctx->sql.lose_answer = nullptr;
    QVERIFY(cut.happened());
    if (gone)
        makeUnreachable(engine, false);
    const QStringList added = rows();
    if (!gone) {
        QCOMPARE(outcome.registered, added.size());
        QCOMPARE(messages().constLast(), QString::number(added.size()) + QStringLiteral("件取込完了/取込実行"));
    }

    // The next start.
    ui.messages.clear();
    RecoverRegistrations(*ctx);
    QCOMPARE(journal(), QStringList());
    const QStringList stored = entriesOf(saved);
    QStringList rowNames;
    for (const QString &row : rows())
        rowNames << row.section(QLatin1Char('|'), 1, 1);
    rowNames.sort();
    QCOMPARE(rowNames, stored);
    QCOMPARE(stored.size() + entriesOf(unprocessed).size(), 2);

    ScanUnprocessed(ctx->pending_list, ctx->sys.non_path);
    selectAll();
    RegisterPending(*ctx);
    QCOMPARE(entriesOf(unprocessed), QStringList());
    QStringList contents;
    for (const QString &name : entriesOf(saved))
        contents << QString::fromUtf8(readFile(saved + QLatin1Char('/') + name));
    contents.sort();
    QCOMPARE(contents, (QStringList{"a.pdf", "b.pdf"}));
    QCOMPARE(rows().size(), 2);
}

void TestRegistration::forgedJournalRowsAreRefused_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("forged");
    for (Engine e : support::kEngines) {
        QTest::addRow("%s: a number far beyond the register, of a PC that never returns", support::engineName(e))
            << e << "beyond";
        QTest::addRow("%s: a move of a file the register holds", support::engineName(e)) << e << "held";
    }
}

// Journal rows that no run wrote (the program's role may write the journal by hand): a number far
// beyond the register's largest reserves nothing, and a move whose stored file the register holds
// as a document is not undone. Both are named at the next start, and stay for the owner to see.
void TestRegistration::forgedJournalRowsAreRefused() {
    OPEN_ON_ENGINE();
    QFETCH(QString, forged);
    prepare({"a.pdf"});
    QCOMPARE(RegisterPending(*ctx).registered, 1);
    QVERIFY(CreateMoveJournal(ctx->sql));
    if (forged == QLatin1String("beyond")) {
        QVERIFY(run(QStringLiteral("INSERT INTO SD_MOVE (SDID, SRC, DST, PC) VALUES "
                                   "(100000, 'x.pdf', '100000_x.pdf', 'gone-pc');")));
    } else {
        // The document's row renamed by hand, and a move announced onto its file.
        QVERIFY(run(QStringLiteral("UPDATE SD SET SFNA='renamed.pdf' WHERE SDID=1;")));
        QVERIFY(run(QStringLiteral("INSERT INTO SD_MOVE (SDID, SRC, DST, PC) VALUES (2, 'a.pdf', '1_a.pdf', ") +
                    SqlQuote(JournalPc()) + QStringLiteral(");")));
    }

    ui.messages.clear();
    RecoverRegistrations(*ctx);
    const QString name = forged == QLatin1String("beyond") ? QStringLiteral("100000_x.pdf") : QStringLiteral("1_a.pdf");
    QCOMPARE(messages(), QStringList{"登録の途中経過の記録に台帳と合わない行があります(処理しませんでした)\n" + name +
                                     "/取込実行"});
    QVERIFY(ctx->log.lines().contains(QStringLiteral("Recover refused ") + ctx->sys.data_path + name));
    QCOMPARE(entriesOf(saved), QStringList{"1_a.pdf"});
    QCOMPARE(entriesOf(unprocessed), QStringList());

    // The next file takes the number after the register's largest; on a server a refused move
    // within reach keeps its number reserved until the owner takes the row away.
    ui.messages.clear();
    prepare({"b.pdf"});
    QCOMPARE(RegisterPending(*ctx).registered, 1);
    const bool reserved = engine == Engine::Postgres && forged == QLatin1String("held");
    QCOMPARE(entriesOf(saved), (QStringList{"1_a.pdf", reserved ? "3_b.pdf" : "2_b.pdf"}));
}

QTEST_GUILESS_MAIN(TestRegistration)
#include "tst_registration.moc"
