/*
 * Tests the register database through its session functions: opening and creating the file,
 * running statements, reading rows, and inserting, updating and copying documents. Most tests
 * build a Register, open it, run statements and then inspect what the session holds afterwards:
 * its rows, its error text, its statement and its log. SqlExec leaves its rows in the session for
 * SqlText and SqlInt, while SqlSelect hands each row to a callback and stores none. Tests that
 * look at the file itself, or lock it, use a RawDb connection beside the session. The folder is
 * emptied before each run, so numbering starts at 1 unless a test seeds rows.
 */
#include "core/context.h"
#include "db/document_table.h"
#include "db/result_list.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include "support/engines.h"
#include "support/files.h"
#include "support/sdtable.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using support::Engine;
using support::kCreateSd;
using support::sameColumns;

// The statement every register has been created with, byte for byte.
const QString kCreateSdAsEver = QStringLiteral(
    "CREATE TABLE [SD] ([SDID] INTEGER DEFAULT '0' UNIQUE,[STAT] INTEGER DEFAULT '0',[FDTE] TEXT DEFAULT '',"
    "[SFNA] TEXT DEFAULT '',[DATE] TEXT DEFAULT '',[AITE] TEXT DEFAULT '',[TITL] TEXT DEFAULT '',"
    "[USER] TEXT DEFAULT '',[PRIC] INTEGER DEFAULT '0',[JITA] INTEGER DEFAULT '0',[CDTE] TEXT DEFAULT '',"
    "[FTSP] TEXT DEFAULT '',[INVO] INTEGER DEFAULT '0',[CHMM] TEXT DEFAULT '',[FDEL] INTEGER DEFAULT '0',"
    "PRIMARY KEY([SDID]));");

// A second connection of its own, as another program would hold one.
struct RawDb {
    sqlite3 *db = nullptr;
    // The flags leave out SQLITE_OPEN_CREATE, so opening a path without a file cannot make an
    // empty database there and hide that the register is missing.
    explicit RawDb(const QString &path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    // sqlite3_close_v2 accepts a null handle and also the handle left by a failed open, so no
    // check is needed. Closing also ends an open transaction, which gives back the locks taken
    // with BEGIN.
    ~RawDb() { sqlite3_close_v2(db); }
    int exec(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    // First column of the first row, as the bytes stored in the file.
    QByteArray bytes(const QString &query) {
        // Starts as null because sqlite3_finalize ignores null. The cleanup below is therefore
        // right even when the statement could not be prepared.
        sqlite3_stmt *st = nullptr;
        QByteArray result;
        // The step runs only after a successful prepare. The bytes are copied into the QByteArray
        // because SQLite's pointer to them ends with the finalize that follows. An error and a
        // result without rows both give an empty array.
        if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            result = QByteArray(static_cast<const char *>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
        return result;
    }
};

// One program run against a register in `folder` (a folder setting), or on PostgreSQL against a
// fresh database of the test server.
struct Register {
    // The order of these members matters: ctx is given the address of ui, and s refers to a part
    // of ctx. They are built from top to bottom and destroyed in reverse, so each one outlives
    // what points to it.
    FakeInteraction ui;
    ZepContext ctx{&ui};
    sql_data &s = ctx.sql;

    // The folder is set for both engines; a server is named only for PostgreSQL. Nothing is opened
    // here, so a test can still set the answers in ui before it calls open().
    explicit Register(const QString &folder, Engine engine = Engine::Sqlite) {
        ctx.sys.db_path = folder;
        if (engine == Engine::Postgres)
            ctx.sys.db_server = support::sharedPgServer().freshDatabase();
    }
    // Runs before the members are destroyed, so the session is still intact when it closes. Tests
    // put a Register in a block of its own to have the file released at the closing brace, before
    // they rename, damage or reopen it.
    ~Register() { SqlClose(s); }
    bool open() { return OpenDatabase(s, ctx.sys, ui); }
    // Replaces the statement held by the session. Rows of the run are then read from s with
    // SqlText(s, column, row), column first, both counted from 0.
    bool run(const QString &statement) {
        s.sql = statement;
        return SqlExec(s);
    }
};

// A document without a number, as it is before an insert; InsertDocument fills SDID in. TITL,
// CDTE, CHMM and FDEL keep their defaults, and tests that need them set them on their copy.
den_data sampleDocument() {
    den_data rec;
    rec.STAT = 2;
    rec.FDTE = QStringLiteral("2024/05/01");
    rec.SFNA = QStringLiteral("20240430_5500_テスト商事_7_a.pdf");
    rec.DATE = QStringLiteral("2024/04/30");
    rec.AITE = QStringLiteral("テスト商事");
    rec.USER = QStringLiteral("経理");
    rec.PRIC = 5500;
    rec.JITA = 0;
    rec.FTSP = QStringLiteral("2024/04/30 10:15:02");
    rec.INVO = 1;
    return rec;
}

// Reads row `sdid` back through the session the way a search does.
den_data readDocument(Register &r, qint64 sdid) {
    // The number goes into the text without quotes, which is fine for an integer. This replaces
    // r.s.sql, so a test that compares a statement's text has to do so before it reads the
    // document back.
    r.s.sql = QStringLiteral("SELECT * FROM SD WHERE SDID=%1;").arg(sdid);
    ResultList rows;
    // A failed select, no row and more than one row all give an empty document. Comparing that
    // with a filled document fails, so callers need no check of their own.
    if (!SqlSelect(r.s, [&rows](const SqlRow &row) { rows.appendRow(row); }) || rows.size() != 1)
        return den_data();
    return rows.at(0);
}

// Makes a file unwritable even for root (file mode, else the immutable attribute) and undoes it.
struct WriteProtect {
    QString path;
    bool immutable = false;
    bool active = false;
    explicit WriteProtect(const QString &p) : path(p) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        // Root may write to a file whatever its mode, so access() still reports it as writable
        // there. Only in that case is the immutable attribute tried.
        if (::access(QFile::encodeName(path).constData(), W_OK) != 0) {
            active = true;
            return;
        }
        // execute() returns the exit code, or a negative value when chattr cannot be started, so
        // only 0 means the attribute was set. Otherwise active stays false and the test skips
        // itself.
        immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        active = immutable;
    }
    // The attribute has to go first: an immutable file refuses a change of its mode, and it could
    // not be deleted when the folder is emptied for the next run.
    ~WriteProtect() {
        if (immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
};

// The states in which a register file is put before it is opened again. The first two change its
// content, ReadOnly changes its protection, and the two locks are held by a second connection.
enum class Damage { NotSqlite, Truncated, ReadOnly, ExclusiveLock, ReservedLock };

} // namespace

// Lets the enum be stored in a QVariant, which is how QTest keeps the values of a data row. The
// macro has to stand at global scope, after the type is defined.
Q_DECLARE_METATYPE(Damage)

class TestDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // Ends in a slash, set by init().
    QString folder; // folder setting of this test's register
    QString dbPath() const { return tmp.filePath(QStringLiteral("ZEP_DB.SDB")); }

private slots:
    void init();

    // Opening and creating the register
    void openDatabase_data();
    void openDatabase();
    void createdTableHasTheRegisterLayout();
    void failedCreateLeavesNoFile();
    void japaneseFolderOpens();
    void registerMadeByAnotherProgram();
    void openForReading_data();
    void openForReading();

    // The session
    void sessionNotOpenedFailsAtOnce();
    void openFailureIsReported();
    void engineMessageOfAFailure_data();
    void engineMessageOfAFailure();
    void closeRefusedKeepsSessionOpen();
    // A test with a _data function runs once for each of its rows. Where that function only adds
    // the engine column, the same checks run on each engine and must give the same results.
    void maxOfEmptyTableIsNull_data() { support::addEngineColumn(); }
    void maxOfEmptyTableIsNull();
    void statementsWithoutRows_data();
    void statementsWithoutRows();
    void valuesOfARowStayApart_data() { support::addEngineColumn(); }
    void valuesOfARowStayApart();
    void sqlInt_data();
    void sqlInt();
    void debugLogLines_data() { support::addEngineColumn(); }
    void debugLogLines();
    void valuesReadInPlace_data() { support::addEngineColumn(); }
    void valuesReadInPlace();
    void damagedOrBusyRegisterFails_data();
    void damagedOrBusyRegisterFails();

    // Writing documents
    void insertStatementText_data() { support::addEngineColumn(); }
    void insertStatementText();
    void updateStatementText_data() { support::addEngineColumn(); }
    void updateStatementText();
    void textsRoundTrip_data();
    void textsRoundTrip();
    void japaneseStoredAsUtf8();
    void numbersAreNeverReused_data() { support::addEngineColumn(); }
    void numbersAreNeverReused();
    void copyDocumentCopiesEverything();
};

// QTest calls this before each test function and again before each data row. The QTemporaryDir
// lives as long as the test object, so its content has to be cleared by hand.
void TestDatabase::init() {
    QVERIFY(tmp.isValid());
    // Removes the folder itself along with its content, which is why it is made again right after
    // under the same path.
    QDir(tmp.path()).removeRecursively();
    QVERIFY(QDir().mkpath(tmp.path()));
    folder = tmp.path() + QLatin1Char('/');
}

void TestDatabase::openDatabase_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("fileAfter");

    // The columns after the name are fileExists, folderExists, answer, opened, asked, announced
    // and fileAfter. In the last row the user agrees and is still refused: the question comes
    // before the missing folder is noticed, and no success message follows.
    QTest::newRow("existing file opens without a question") << true << true << true << true << false << false << true;
    QTest::newRow("OK creates the register") << false << true << true << true << true << true << true;
    QTest::newRow("cancel creates nothing") << false << true << false << false << true << false << false;
    QTest::newRow("missing folder is not created") << false << false << true << false << true << false << false;
}

void TestDatabase::openDatabase() {
    QFETCH(bool, fileExists);
    QFETCH(bool, folderExists);
    QFETCH(bool, answer);
    QFETCH(bool, opened);
    QFETCH(bool, asked);
    QFETCH(bool, announced);
    QFETCH(bool, fileAfter);

    const QString dir = folderExists ? tmp.path() : tmp.filePath(QStringLiteral("missing"));
    if (fileExists) {
        // This first run only creates the file. It is closed at the end of the block, so the
        // session under test meets an existing register that nobody holds.
        Register first(folder);
        QVERIFY(first.open());
    }
    // The folder setting ends in a backslash. Where the native separator is a slash, the setting
    // mixes both, and the file must still turn up directly in dir, as checked below with a plain
    // slash.
    Register r(QDir::toNativeSeparators(dir) + QLatin1Char('\\'));
    r.ui.confirmAnswers = {answer};

    QCOMPARE(r.open(), opened);
    QCOMPARE(r.s.opened, opened);
    // These two hold in each row, so the encoding flag and the file name are set even when the
    // user cancels or the opening fails.
    QCOMPARE(r.s.utf8, true);
    QCOMPARE(r.s.db_file, QStringLiteral("ZEP_DB.SDB"));
    QCOMPARE(r.ui.confirms, asked ? QStringList{QStringLiteral("電子データDBを新規に作成します")} : QStringList());
    QCOMPARE(r.ui.messages.size(), announced ? 1 : 0);
    if (announced) {
        QCOMPARE(r.ui.messages[0].text, QStringLiteral("データベースを作成しました"));
        QCOMPARE(r.ui.messages[0].caption, QStringLiteral("新規作成"));
    }
    QCOMPARE(QFile::exists(dir + QStringLiteral("/ZEP_DB.SDB")), fileAfter);
    QCOMPARE(QFileInfo::exists(dir), folderExists);
    if (opened) {
        // MaxSdid gives 0 both for an empty table and for a failed query. Only ok tells them
        // apart, so the two checks belong together.
        QCOMPARE(MaxSdid(r.s), 0);
        QVERIFY(r.s.ok);
    }
}

void TestDatabase::createdTableHasTheRegisterLayout() {
    Register r(folder);
    QVERIFY(r.open());
    QVERIFY(r.run(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='SD';")));
    // SQLite keeps the text of CREATE TABLE without its closing semicolon, so one is added before
    // the comparison. Any change of spacing, quoting or column order in the statement shows up
    // here.
    QCOMPARE(SqlText(r.s, 0, 0) + QLatin1Char(';'), kCreateSdAsEver);
    QCOMPARE(kCreateSd, kCreateSdAsEver);

    // Defaults of a row that names only its number.
    QVERIFY(r.run(QStringLiteral("INSERT INTO SD(SDID) VALUES(3);")));
    // Apart from the number this is a default den_data, so the check ties the defaults of the
    // struct to those of the table. A new default in one of them needs the same in the other.
    den_data expected;
    expected.SDID = 3;
    QVERIFY(sameColumns(readDocument(r, 3), expected));
}

void TestDatabase::failedCreateLeavesNoFile() {
    // A folder in place of SQLite's journal makes CREATE TABLE fail after the file was made.
    QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("ZEP_DB.SDB-journal")));
    Register r(folder);
    QVERIFY(!r.open());
    QVERIFY(!r.s.opened);
    // The user was asked once and agreed, but no message of success may follow. The file SQLite
    // had begun must be gone too, since a file left behind would be opened without a question next
    // time, although it has no table.
    QCOMPARE(r.ui.confirms.size(), 1);
    QVERIFY(r.ui.messages.isEmpty());
    QVERIFY(!QFile::exists(dbPath()));
}

void TestDatabase::japaneseFolderOpens() {
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("電子データ/保存")));
    const QString file = tmp.filePath(QStringLiteral("電子データ/保存/ZEP_DB.SDB"));
    {
        // The subfolders are joined with backslashes here, while the file is looked for with
        // slashes. Both spellings have to lead to the same place.
        Register r(QDir::toNativeSeparators(tmp.path()) + QStringLiteral("\\電子データ\\保存\\"));
        QVERIFY(r.open());
        den_data rec = sampleDocument();
        QVERIFY(InsertDocument(r.s, rec));
    }
    QVERIFY(QFile::exists(file));
    RawDb raw(file);
    QCOMPARE(raw.bytes(QStringLiteral("SELECT COUNT(*) FROM SD;")), QByteArray("1"));
}

void TestDatabase::registerMadeByAnotherProgram() {
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        QSKIP("the sqlite3 shell is not installed");
    // The values follow the column order of the table because the insert names no columns: 4 is
    // SDID, 1200 is PRIC and the last 0 is FDEL. Only SD is created, so opening has to cope with a
    // file that holds nothing else.
    const QString seed = kCreateSd + QStringLiteral("INSERT INTO SD VALUES(4,1,'2024/01/05','a.pdf','2024/01/04',"
                                                    "'株式会社ミルテア','|備考|','総務',1200,1,'','',0,'',0);");
    QCOMPARE(QProcess::execute(shell, {dbPath(), seed}), 0);

    Register r(folder);
    QVERIFY(r.open());
    QVERIFY(r.ui.confirms.isEmpty());
    den_data stored = readDocument(r, 4);
    QCOMPARE(stored.AITE, QStringLiteral("株式会社ミルテア"));
    QCOMPARE(stored.TITL, QStringLiteral("|備考|"));
    QCOMPARE(stored.USER, QStringLiteral("総務"));
    QCOMPARE(stored.PRIC, 1200);

    den_data rec = sampleDocument();
    QVERIFY(InsertDocument(r.s, rec));
    // The next number is the largest one in the table plus one, here 4 + 1, although the row with
    // 4 was written by another program.
    QCOMPARE(rec.SDID, 5);
    // Closed before the shell starts, so that it reads what is in the file without meeting this
    // session's connection.
    SqlClose(r.s);

    QProcess query;
    query.start(shell, {dbPath(), QStringLiteral("SELECT AITE FROM SD WHERE SDID=5;")});
    QVERIFY(query.waitForFinished());
    QCOMPARE(query.readAllStandardOutput(), QStringLiteral("テスト商事\n").toUtf8());
}

// A tool's reading of a register file of any name: only a file that holds SD opens, nothing is
// created or written, and a register another program holds is reported as locked.
void TestDatabase::openForReading_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opened");
    QTest::newRow("register") << "register" << true;
    QTest::newRow("writer not yet committing") << "reserved" << true;
    QTest::newRow("missing file") << "missing" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("not an SQLite file") << "not sqlite" << false;
    QTest::newRow("no table SD") << "no table" << false;
    QTest::newRow("exclusive lock of another program") << "exclusive" << false;
}

void TestDatabase::openForReading() {
    QFETCH(QString, kind);
    QFETCH(bool, opened);
    // A name other than the usual one. Register can only make ZEP_DB.SDB, so the file is made
    // under that name and renamed once its session has been closed.
    const QString path = tmp.filePath(QStringLiteral("写し.SDB"));
    if (kind == "register" || kind == "reserved" || kind == "exclusive") {
        {
            Register r(folder);
            QVERIFY(r.open());
            den_data rec = sampleDocument();
            QVERIFY(InsertDocument(r.s, rec));
        }
        QVERIFY(QFile::rename(dbPath(), path));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "not sqlite") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 16 bytes repeated 300 times give 4800 bytes, enough for SQLite to read a complete header
        // and reject it. An empty file would not do, since SQLite takes that for a new database.
        file.write(QByteArray("[SYS]\r\nDEBUG=1\r\n").repeated(300));
    } else if (kind == "no table") {
        // Goes through SqlOpen directly because OpenDatabase would add the table SD. SqlOpen makes
        // the file when it does not exist yet, and the one table created here makes it a valid
        // database without a register.
        sql_data other;
        other.db_dir = folder;
        other.db_file = QFileInfo(path).fileName();
        QVERIFY(SqlOpen(other));
        other.sql = QStringLiteral("CREATE TABLE T (A TEXT);");
        QVERIFY(SqlExec(other));
        QVERIFY(SqlClose(other));
    }
    std::unique_ptr<RawDb> other;
    if (kind == "reserved" || kind == "exclusive") {
        other = std::make_unique<RawDb>(path);
        // BEGIN IMMEDIATE takes the reserved lock, which still lets others read. BEGIN EXCLUSIVE
        // shuts readers out as well, so only that case may fail and be reported as locked.
        QCOMPARE(other->exec(kind == "exclusive" ? "BEGIN EXCLUSIVE;" : "BEGIN IMMEDIATE;"), SQLITE_OK);
    }
    // The bytes are compared again at the end, which would reveal a write of any kind. For a
    // folder or a missing file there is nothing to compare.
    const QByteArray before = QFileInfo(path).isFile() ? support::readFile(path) : QByteArray();

    sql_data s;
    QCOMPARE(OpenRegisterForReading(s, path, 0), opened);
    QCOMPARE(s.opened, opened);
    QCOMPARE(SqlLocked(s), kind == "exclusive");
    QCOMPARE(QFileInfo::exists(path), kind != "missing");
    if (opened) {
        s.sql = QStringLiteral("SELECT AITE FROM SD;");
        QVERIFY(SqlExec(s));
        QCOMPARE(SqlText(s, 0, 0), QStringLiteral("テスト商事"));
        s.sql = QStringLiteral("DELETE FROM SD;");
        QVERIFY(!SqlExec(s));
        QVERIFY(SqlClose(s));
    }
    if (QFileInfo(path).isFile())
        QCOMPARE(support::readFile(path), before);
}

void TestDatabase::sessionNotOpenedFailsAtOnce() {
    FakeInteraction ui;
    ZepContext ctx(&ui);
    ctx.sql.log_sql = true;
    // Stands for the result of an earlier run. The length of 4 keeps the NUL inside the array. The
    // failing SqlExec has to drop these rows, or a caller that ignores the return value would read
    // old data.
    ctx.sql.rows = {QByteArray("old\0", 4)};
    ctx.sql.sql = QStringLiteral("SELECT 1;");

    QVERIFY(!SqlExec(ctx.sql));
    QVERIFY(!ctx.sql.ok);
    QVERIFY(ctx.sql.rows.isEmpty());
    QCOMPARE(ctx.sql.row_count, 0);
    // The 0 here comes from the failure and not from an empty table. InsertDocument must fail as
    // well instead of taking 1 as the next number.
    QCOMPARE(MaxSdid(ctx.sql), 0);
    den_data rec = sampleDocument();
    QVERIFY(!InsertDocument(ctx.sql, rec));
    QVERIFY(!UpdateDocument(ctx.sql, rec));
    QVERIFY(SqlClose(ctx.sql)); // nothing to close
}

void TestDatabase::openFailureIsReported() {
    FakeInteraction ui;
    ZepContext ctx(&ui);
    ctx.sql.log_sql = true;
    ctx.sql.db_dir = tmp.path() + QStringLiteral("/no such folder/");
    ctx.sql.db_file = QStringLiteral("ZEP_DB.SDB");
    QVERIFY(!SqlOpen(ctx.sql));
    QVERIFY(!ctx.sql.ok);
    QVERIFY(!ctx.sql.opened);
    QCOMPARE(ctx.sql.error_text, QStringLiteral("unable to open database file (14)"));
    // The first log line is skipped and the rest compared. The code in brackets, 14, is SQLite's
    // own for a file it cannot open.
    QCOMPARE(ctx.log.lines().mid(1), QStringList{QStringLiteral("(ERR)unable to open database file (14)")});

    // Every later statement fails for the same reason, which the message still gives.
    ctx.sql.sql = QStringLiteral("SELECT 1;");
    QVERIFY(!SqlExec(ctx.sql));
    QCOMPARE(SqlFailureText(QStringLiteral("削除できませんでした"), ctx.sql),
             QStringLiteral("削除できませんでした\nunable to open database file (14)"));
}

// The engine's own message of a failed statement, with its code: kept in the session, logged after
// the statement, added to the message of the failure.
void TestDatabase::engineMessageOfAFailure_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");
    // The number in brackets is SQLite's result code: 1 is a general error, 19 a violated
    // constraint, which is also the code of a refusal raised by a trigger. The test inserts one
    // document first, so SDID 1 exists and is in use.
    QTest::newRow("syntax") << Engine::Sqlite << "SELEC 1;"
                            << "near \"SELEC\": syntax error (1)";
    QTest::newRow("no such table") << Engine::Sqlite << "SELECT * FROM NO_SUCH;"
                                   << "no such table: NO_SUCH (1)";
    QTest::newRow("history trigger refuses removing a row")
        << Engine::Sqlite << "DELETE FROM SD WHERE SDID=1;"
        << "SD の行は削除できません (削除は FDEL=1 で記録します) (19)";
    QTest::newRow("history trigger refuses a number in use") << Engine::Sqlite << "INSERT INTO SD(SDID) VALUES(1);"
                                                             << "SD の管理番号は既に使われています (19)";
    QTest::newRow("history cannot be rewritten") << Engine::Sqlite << "UPDATE SD_HISTORY SET ACTN='x';"
                                                 << "SD_HISTORY の行は変更できません (19)";
    // The server's message ends in its SQLSTATE.
    const Engine pg = Engine::Postgres;
    QTest::newRow("postgres: syntax") << pg << "SELEC 1;"
                                      << "syntax error at or near \"SELEC\" (42601)";
    // PostgreSQL folds names without quotes to lower case, so its message says no_such. P0001 in
    // the rows below is the code of an exception raised by a database function.
    QTest::newRow("postgres: no such table") << pg << "SELECT * FROM NO_SUCH;"
                                             << "relation \"no_such\" does not exist (42P01)";
    QTest::newRow("postgres: removing a row") << pg << "DELETE FROM SD WHERE SDID=1;"
                                              << "SD の行は削除できません (削除は FDEL=1 で記録します) (P0001)";
    QTest::newRow("postgres: a number in use") << pg << "INSERT INTO SD(SDID) VALUES(1);"
                                               << "SD の管理番号は既に使われています (P0001)";
    QTest::newRow("postgres: history cannot be rewritten") << pg << "UPDATE SD_HISTORY SET ACTN='x';"
                                                           << "SD_HISTORY の行は変更できません (P0001)";
}

void TestDatabase::engineMessageOfAFailure() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    QFETCH(QString, statement);
    QFETCH(QString, message);
    Register r(folder, engine);
    QVERIFY(r.open());
    den_data rec = sampleDocument();
    QVERIFY(InsertDocument(r.s, rec));
    QVERIFY(r.s.error_text.isEmpty());

    // DEBUG off: the failure is kept, and nothing is logged.
    const int before = r.ctx.log.lines().size();
    QVERIFY(!r.run(statement));
    QCOMPARE(r.s.error_text, message);
    QCOMPARE(r.ctx.log.lines().size(), before);

    r.s.log_sql = true;
    // The same statement fails a second time, now with logging on. The log grows by two lines, the
    // statement and its error, and log_count, still at 0 until then, becomes 2.
    QVERIFY(!r.run(statement));
    QCOMPARE(r.ctx.log.lines().mid(before),
             (QStringList{QStringLiteral("(SQL)") + statement, QStringLiteral("(ERR)") + message}));
    QCOMPARE(r.ctx.sys.log_count, 2);

    // A run that succeeds after it (the rollback of a unit of work) does not hide the reason.
    QVERIFY(r.run(QStringLiteral("SELECT 1;")));
    // The code describes the latest run and goes back to 0, while error_text keeps the last
    // failure. SqlFailureText relies on that text and still gives the reason after a rollback has
    // succeeded.
    QCOMPARE(r.s.error_code, 0);
    QCOMPARE(SqlFailureText(QStringLiteral("データを更新できませんでした"), r.s),
             QStringLiteral("データを更新できませんでした\n") + message);

    // A failure that is not SQLite's has no SQLite message to give.
    rec.SDID = kNoSdid;
    // The number is refused without a failing statement. The text of the earlier failure has to be
    // cleared, or this message would name a wrong reason.
    QVERIFY(!UpdateDocument(r.s, rec));
    QVERIFY(r.s.error_text.isEmpty());
    QCOMPARE(SqlFailureText(QStringLiteral("データを更新できませんでした"), r.s),
             QStringLiteral("データを更新できませんでした"));
}

void TestDatabase::closeRefusedKeepsSessionOpen() {
    Register r(folder);
    QVERIFY(r.open());
    // SQLite refuses to close a connection while one of its statements is not finalized. The
    // session has to notice this and keep its handle, or the connection would be lost and the file
    // would stay open.
    sqlite3_stmt *pending = nullptr;
    QCOMPARE(sqlite3_prepare_v2(r.s.db, "SELECT 1;", -1, &pending, nullptr), SQLITE_OK);

    QVERIFY(!SqlClose(r.s));
    QVERIFY(r.s.opened);
    QVERIFY(r.run(QStringLiteral("SELECT 1;")));

    // With the last statement gone, the same call succeeds, and the handle is set to null so that
    // it cannot be used again.
    sqlite3_finalize(pending);
    QVERIFY(SqlClose(r.s));
    QVERIFY(!r.s.opened);
    QVERIFY(r.s.db == nullptr);
}

void TestDatabase::maxOfEmptyTableIsNull() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(folder, engine);
    QVERIFY(r.open());
    QVERIFY(r.run(QStringLiteral("SELECT MAX(SDID) FROM SD;")));
    // An aggregate without GROUP BY gives one row even for an empty table, here holding a NULL.
    // Testing for zero rows would not recognise an empty register; the NULL has to read as 0,
    // which makes 1 the first number.
    QCOMPARE(r.s.row_count, 1);
    QCOMPARE(r.s.rows.size(), 1);
    QCOMPARE(SqlText(r.s, 0, 0), QString());
    QCOMPARE(SqlInt(r.s, 0, 0), 0);
    QCOMPARE(MaxSdid(r.s), 0);
}

void TestDatabase::statementsWithoutRows_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("statement");
    for (Engine engine : support::kEngines) {
        support::engineRow(engine, "insert") << QStringLiteral("INSERT INTO SD(SDID) VALUES(9);");
        // No row has the number 1 here, so the update changes nothing and still counts as a
        // success.
        support::engineRow(engine, "update") << QStringLiteral("UPDATE SD SET TITL='x' WHERE SDID=1;");
        support::engineRow(engine, "create table") << QStringLiteral("CREATE TABLE T2 (A TEXT);");
    }
}

void TestDatabase::statementsWithoutRows() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    QFETCH(QString, statement);
    Register r(folder, engine);
    QVERIFY(r.open());
    QVERIFY(r.run(QStringLiteral("SELECT 1, 2;"))); // rows of an earlier run must not stay
    QVERIFY(r.run(statement));
    QVERIFY(r.s.rows.isEmpty());
    QCOMPARE(r.s.row_count, 0);
    QCOMPARE(SqlText(r.s, 0, 0), QString());
}

void TestDatabase::valuesOfARowStayApart() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(folder, engine);
    QVERIFY(r.open());
    // One value contains the separator of the log lines and others are NULL or empty. If rows were
    // kept as joined text, 'a|b|' would shift the values after it; here column 4 must still be the
    // last one.
    QVERIFY(r.run(QStringLiteral("SELECT 5, NULL, 'a|b|', '', '末尾' UNION ALL SELECT 6, 'x', NULL, 'y', NULL;")));
    QCOMPARE(r.s.row_count, 2);
    QCOMPARE(SqlInt(r.s, 0, 0), 5);
    QCOMPARE(SqlText(r.s, 1, 0), QString());
    QCOMPARE(SqlText(r.s, 2, 0), QStringLiteral("a|b|"));
    QCOMPARE(SqlText(r.s, 3, 0), QString());
    QCOMPARE(SqlText(r.s, 4, 0), QStringLiteral("末尾"));
    QCOMPARE(SqlText(r.s, 3, 1), QStringLiteral("y"));
    QCOMPARE(SqlText(r.s, 4, 1), QString());
    // Beyond the row or the result: empty and 0.
    QCOMPARE(SqlText(r.s, 5, 0), QString());
    QCOMPARE(SqlText(r.s, 0, 2), QString());
    QCOMPARE(SqlInt(r.s, 0, 2), 0);
    QCOMPARE(SqlText(r.s, -1, 0), QString());

    SqlClear(r.s);
    QVERIFY(r.s.rows.isEmpty());
    QCOMPARE(SqlText(r.s, 0, 0), QString());
}

void TestDatabase::sqlInt_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    for (Engine engine : support::kEngines) {
        // The expected values set the rule: blanks may come first, then an optional sign, then
        // digits up to the end. Whatever breaks it gives 0 and not a partial number, so '12abc' is
        // 0 and not 12.
        support::engineRow(engine, "integer") << QStringLiteral("5500") << 5500;
        support::engineRow(engine, "negative") << QStringLiteral("-42") << -42;
        support::engineRow(engine, "largest int") << QStringLiteral("2147483647") << 2147483647;
        support::engineRow(engine, "trailing letters") << QStringLiteral("'12abc'") << 0;
        // One more than the largest int. The result is 0 and neither the limit nor a wrapped
        // negative number.
        support::engineRow(engine, "too large") << QStringLiteral("2147483648") << 0;
        support::engineRow(engine, "fraction") << QStringLiteral("1.5") << 0;
        support::engineRow(engine, "empty text") << QStringLiteral("''") << 0;
        support::engineRow(engine, "NULL") << QStringLiteral("NULL") << 0;
        support::engineRow(engine, "leading blanks") << QStringLiteral("'  7'") << 7;
        support::engineRow(engine, "leading blank and sign") << QStringLiteral("' -7'") << -7;
        support::engineRow(engine, "plus sign") << QStringLiteral("'+7'") << 7;
        support::engineRow(engine, "trailing blank") << QStringLiteral("'7 '") << 0;
        support::engineRow(engine, "blank inside") << QStringLiteral("'- 7'") << 0;
        support::engineRow(engine, "only blanks") << QStringLiteral("'  '") << 0;
        // Only the blank is skipped at the start, not other white space. The two engines name the
        // function that makes a tab differently.
        support::engineRow(engine, "tab before")
            << (engine == Engine::Sqlite ? QStringLiteral("char(9)||'7'") : QStringLiteral("chr(9)||'7'")) << 0;
    }
}

void TestDatabase::sqlInt() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    QFETCH(QString, value);
    QFETCH(int, expected);
    Register r(folder, engine);
    QVERIFY(r.open());
    QVERIFY(r.run(QStringLiteral("SELECT 'first', %1;").arg(value)));
    QCOMPARE(SqlInt(r.s, 1, 0), expected);

    // Read in place, a stored integer skips its text form but reads as the same number.
    qint64 fromText = 0;
    const bool textReadable = SqlWholeNumber(r.s, 1, 0, fromText);
    // Both results start at 0, so for a value that is no whole number they agree as long as
    // neither way of reading changes its output.
    qint64 inPlace = 0;
    bool readable = false;
    QVERIFY(SqlSelect(r.s, [&](const SqlRow &row) { readable = row.wholeNumber(1, inPlace); }));
    QCOMPARE(readable, textReadable);
    QCOMPARE(inPlace, fromText);
    // SqlSelect stores no rows, and it also drops those of the SqlExec above.
    QVERIFY(r.s.rows.isEmpty());
}

void TestDatabase::debugLogLines() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(folder, engine);
    QVERIFY(r.open());
    QVERIFY(r.run(QStringLiteral("INSERT INTO SD(SDID,AITE,TITL) VALUES(1,'取引先A','a|b'),(2,'',NULL);")));
    const int before = r.ctx.log.lines().size();
    QVERIFY(r.run(QStringLiteral("SELECT SDID,AITE,TITL FROM SD;")));
    QCOMPARE(r.ctx.log.lines().size(), before); // DEBUG off: nothing is logged

    r.s.log_sql = true;
    const QString search = QStringLiteral("SELECT SDID,AITE,TITL FROM SD ORDER BY SDID;");
    QVERIFY(r.run(search));
    // In a row line each value is followed by a bar, and NULL and empty text look the same: 2, ''
    // and NULL become 2|||. A bar inside a value is not escaped, so these lines cannot be split
    // back into values.
    const QStringList expected{QStringLiteral("(SQL)") + search, QStringLiteral("[R]1|取引先A|a|b|"),
                               QStringLiteral("[R]2|||")};
    QCOMPARE(r.ctx.log.lines().mid(before), expected);
    QCOMPARE(r.ctx.sys.log_count, 3);

    // Rows read in place log the same lines.
    r.s.sql = search;
    int rows = 0;
    QVERIFY(SqlSelect(r.s, [&rows](const SqlRow &) { ++rows; }));
    QCOMPARE(rows, 2);
    QCOMPARE(r.ctx.log.lines().mid(before + 3), expected);
}

void TestDatabase::valuesReadInPlace() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(folder, engine);
    QVERIFY(r.open());
    // Two statements run one after the other; on SQLite a NUL byte ends a value as it ends a C
    // string (the server holds no NUL in a text).
    r.s.sql = engine == Engine::Sqlite
                  ? QStringLiteral("SELECT 1, 'ab'||char(0)||'cd', NULL, 2.5;  ; SELECT 2, X'414243', '', -7;")
                  : QStringLiteral("SELECT 1, 'ab', NULL, 2.5;  ; SELECT 2, 'ABC', '', -7;");
    QList<QByteArrayList> rows;
    QVERIFY(SqlSelect(r.s, [&rows](const SqlRow &row) {
        QByteArrayList values;
        for (int c = 0; c < row.columns(); ++c)
            values.append(row.bytes(c).toByteArray());
        rows.append(values);
    }));
    // Both statements deliver to the same list, and the lone semicolon between them adds nothing.
    // X'414243' is the bytes of ABC, and row_count covers the whole run: 1 + 1 = 2.
    const QList<QByteArrayList> expected{{"1", "ab", "", "2.5"}, {"2", "ABC", "", "-7"}};
    QCOMPARE(rows, expected);
    QCOMPARE(r.s.row_count, 2);

    // A failing statement stops the run and reports failure.
    r.s.sql = QStringLiteral("SELECT 1; SELECT * FROM NO_SUCH_TABLE;");
    rows.clear();
    QVERIFY(!SqlSelect(r.s, [&rows](const SqlRow &) { rows.append(QByteArrayList()); }));
    // The row of the first statement had been delivered before the second one failed. A caller
    // that gets false may thus already hold some rows and has to discard them itself.
    QCOMPARE(rows.size(), 1);
    QVERIFY(!r.s.ok);
}

void TestDatabase::damagedOrBusyRegisterFails_data() {
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("message"); // SQLite's, of the failed insert
    QTest::newRow("not an SQLite file") << Damage::NotSqlite << false << "file is not a database (26)";
    QTest::newRow("truncated file") << Damage::Truncated << false << "database disk image is malformed (11)";
    QTest::newRow("read-only file") << Damage::ReadOnly << true << "attempt to write a readonly database (8)";
    QTest::newRow("exclusive lock of another program") << Damage::ExclusiveLock << false << "database is locked (5)";
    QTest::newRow("reserved lock of another program") << Damage::ReservedLock << true << "database is locked (5)";
}

void TestDatabase::damagedOrBusyRegisterFails() {
    QFETCH(Damage, damage);
    QFETCH(bool, readable);
    QFETCH(QString, message);
    {
        // 300 rows with 500 digits each come to more than 150,000 bytes, so the table fills many
        // pages and half of the file cannot hold it all.
        Register r(folder);
        QVERIFY(r.open());
        QVERIFY(r.run(QStringLiteral("INSERT INTO SD(SDID,TITL) WITH RECURSIVE n(i) AS "
                                     "(SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                                     "SELECT i, printf('%0500d', i) FROM n;")));
    }
    QFile file(dbPath());
    // These two are declared before the session below and so are destroyed after it. The session
    // closes first, then the lock is given up and the protection undone.
    std::unique_ptr<WriteProtect> protect;
    std::unique_ptr<RawDb> other;
    switch (damage) {
    case Damage::NotSqlite:
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[SYS]\r\nDEBUG=1\r\n").repeated(300));
        file.close();
        break;
    case Damage::Truncated:
        // The first half keeps the header, so SQLite still knows the file as its own but misses
        // pages that it should have. That gives code 11 and not the 26 of a foreign file.
        QVERIFY(file.resize(file.size() / 2));
        break;
    case Damage::ReadOnly:
        protect = std::make_unique<WriteProtect>(dbPath());
        if (!protect->active)
            QSKIP("the file cannot be made read-only here");
        break;
    case Damage::ExclusiveLock:
    case Damage::ReservedLock:
        other = std::make_unique<RawDb>(dbPath());
        QCOMPARE(other->exec(damage == Damage::ExclusiveLock ? "BEGIN EXCLUSIVE;" : "BEGIN IMMEDIATE;"), SQLITE_OK);
        break;
    }

    Register r(folder);
    QVERIFY(r.open()); // the file exists: opening itself succeeds
    QVERIFY(r.ui.confirms.isEmpty());
    // With a reserved lock or a read-only file the largest number, 300, can still be read, and
    // only the writes below fail. Where reading fails too, the result is 0 and ok is false.
    QCOMPARE(MaxSdid(r.s), readable ? 300 : 0);
    QCOMPARE(r.s.ok, readable);
    den_data rec = sampleDocument();
    QVERIFY(!InsertDocument(r.s, rec));
    QCOMPARE(r.s.error_text, message);
    // A row with this number exists where the file can be read, so the update fails because of the
    // file's state and not for want of a usable number.
    rec.SDID = 1;
    QVERIFY(!UpdateDocument(r.s, rec));
    QVERIFY(!r.run(QStringLiteral("CREATE TABLE T2 (A TEXT);")));

    if (other) { // once the other program lets go, the same session works again
        QCOMPARE(other->exec("ROLLBACK;"), SQLITE_OK);
        QVERIFY(InsertDocument(r.s, rec));
        // The refused insert used up no number: 300 + 1 = 301. The 1 set above is overwritten, as
        // an insert takes its number from the table and not from the document.
        QCOMPARE(rec.SDID, 301);
    }
}

void TestDatabase::insertStatementText() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(folder, engine);
    QVERIFY(r.open());
    QVERIFY(r.run(QStringLiteral("INSERT INTO SD(SDID) VALUES(6);")));
    den_data rec = sampleDocument();
    rec.CDTE = QStringLiteral("2024/06/01"); // not written by an insert, and left as it is
    rec.CHMM = QStringLiteral("理由");
    rec.FDEL = true;

    QVERIFY(InsertDocument(r.s, rec));
    QCOMPARE(rec.SDID, 7);
    // CDTE, CHMM and FDEL go in as '', '' and 0 whatever the document holds, since a new row
    // starts without a change or a deletion. The values follow the table's column order because no
    // columns are named.
    QCOMPARE(r.s.sql, QStringLiteral("INSERT INTO SD VALUES(7,2,'2024/05/01','20240430_5500_テスト商事_7_a.pdf',"
                                     "'2024/04/30','テスト商事','','経理',5500,0,'','2024/04/30 10:15:02',1,'',0);"));
    QCOMPARE(rec.CDTE, QStringLiteral("2024/06/01"));
    QCOMPARE(rec.CHMM, QStringLiteral("理由"));
    QVERIFY(rec.FDEL);

    den_data expected = sampleDocument();
    expected.SDID = 7;
    QVERIFY(sameColumns(readDocument(r, 7), expected));
}

void TestDatabase::updateStatementText() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(folder, engine);
    QVERIFY(r.open());
    den_data rec = sampleDocument();
    QVERIFY(InsertDocument(r.s, rec));
    rec.CDTE = QStringLiteral("2024/06/01");
    rec.CHMM = QStringLiteral("二重登録");
    rec.FDEL = true;
    rec.PRIC = -300;

    QVERIFY(UpdateDocument(r.s, rec));
    // USER is a reserved word on the server and quoted there.
    const QString user = engine == Engine::Sqlite ? QStringLiteral("USER") : QStringLiteral("\"USER\"");
    // SDID appears only in the condition; the other columns are all written, changed or not. A
    // caller must therefore pass a complete document, because fields left at their defaults would
    // overwrite what is stored.
    QCOMPARE(r.s.sql, QStringLiteral("UPDATE SD SET STAT=2,FDTE='2024/05/01',SFNA='20240430_5500_テスト商事_7_a.pdf',"
                                     "DATE='2024/04/30',AITE='テスト商事',TITL='',") +
                          user +
                          QStringLiteral("='経理',PRIC=-300,JITA=0,CDTE='2024/06/01',FTSP='2024/04/30 10:15:02',"
                                         "INVO=1,CHMM='二重登録',FDEL=1 WHERE SDID=1;"));
    QVERIFY(sameColumns(readDocument(r, 1), rec));

    // A number without a row changes nothing and still succeeds.
    den_data stray = rec;
    // UpdateDocument does not report that the row is missing, so its success does not prove that
    // something was stored.
    stray.SDID = 99;
    stray.AITE = QStringLiteral("別会社");
    QVERIFY(UpdateDocument(r.s, stray));
    QVERIFY(sameColumns(readDocument(r, 1), rec));
    QCOMPARE(MaxSdid(r.s), 1);
}

void TestDatabase::textsRoundTrip_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("text");
    for (Engine engine : support::kEngines) {
        support::engineRow(engine, "quote in a name") << QStringLiteral("Rock'n商会");
        support::engineRow(engine, "statement in a value") << QStringLiteral("x'); DROP TABLE SD; --");
        // A quote is doubled inside an SQL text, and two more enclose it, so this value of two
        // quotes takes six in the statement.
        support::engineRow(engine, "only quotes") << QStringLiteral("''");
        support::engineRow(engine, "separator") << QStringLiteral("A|B|");
        // One of these characters lies beyond the 16-bit range: it takes two units in a QString
        // and four bytes in UTF-8, so code that handles single units would break it.
        support::engineRow(engine, "outside Shift-JIS") << QStringLiteral("髙橋𠮷野家～①");
        support::engineRow(engine, "line break") << QStringLiteral("一行目\r\n二行目");
    }
}

void TestDatabase::textsRoundTrip() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    QFETCH(QString, text);
    Register r(folder, engine);
    QVERIFY(r.open());
    den_data rec = sampleDocument();
    rec.AITE = text;
    rec.TITL = text;
    QVERIFY(InsertDocument(r.s, rec));
    QVERIFY(sameColumns(readDocument(r, 1), rec));

    // An insert does not write CHMM, so that field can be tested only through an update. USER and
    // SFNA join it here, and thus both statements are tested with the difficult text.
    rec.USER = text;
    rec.CHMM = text;
    rec.SFNA = text;
    QVERIFY(UpdateDocument(r.s, rec));
    QVERIFY(sameColumns(readDocument(r, 1), rec));

    QVERIFY(r.run(QStringLiteral("SELECT COUNT(*) FROM SD;")));
    // A count of 1 shows that the table still exists and that the text of a value was not run as a
    // statement.
    QCOMPARE(SqlInt(r.s, 0, 0), 1);
}

void TestDatabase::japaneseStoredAsUtf8() {
    const QString name = QStringLiteral("株式会社テスト～ポ");
    {
        Register r(folder);
        QVERIFY(r.open());
        den_data rec = sampleDocument();
        rec.AITE = name;
        QVERIFY(InsertDocument(r.s, rec));
    }
    RawDb raw(dbPath());
    QCOMPARE(raw.bytes(QStringLiteral("SELECT typeof(AITE) FROM SD;")), QByteArray("text"));
    // The cast gives the bytes as they are stored, so a text kept in another encoding would differ
    // here even if it read correctly through the session.
    QCOMPARE(raw.bytes(QStringLiteral("SELECT CAST(AITE AS BLOB) FROM SD;")), name.toUtf8());
}

void TestDatabase::numbersAreNeverReused() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(folder, engine);
    QVERIFY(r.open());
    den_data rec = sampleDocument();
    for (int expected = 1; expected <= 5; ++expected) {
        // The same document is inserted five times. Its SDID still holds the previous number,
        // which the insert ignores and replaces.
        QVERIFY(InsertDocument(r.s, rec));
        QCOMPARE(rec.SDID, expected);
    }
    den_data deleted = readDocument(r, 5);
    // Deleting only sets a mark and the row stays. The largest number therefore remains 5 and the
    // next document gets 6; removing the row would have freed 5 for use again.
    deleted.FDEL = true;
    deleted.CDTE = QStringLiteral("2024/06/01");
    QVERIFY(UpdateDocument(r.s, deleted));
    QVERIFY(readDocument(r, 5).FDEL);

    QVERIFY(InsertDocument(r.s, rec));
    QCOMPARE(rec.SDID, 6);
    QCOMPARE(MaxSdid(r.s), 6);
}

void TestDatabase::copyDocumentCopiesEverything() {
    den_data src = sampleDocument();
    src.SDID = 12;
    src.TITL = QStringLiteral("備考");
    src.CDTE = QStringLiteral("2024/06/01");
    src.CHMM = QStringLiteral("理由");
    src.FDEL = true;
    // These three flags belong to the document in memory and not to its columns, so they are
    // checked apart from sameColumns.
    src.mark = true;
    src.changed = true;
    src.to_print = true;

    den_data dst;
    CopyDocument(src, dst);
    QVERIFY(sameColumns(dst, src));
    QVERIFY(dst.mark && dst.changed && dst.to_print);

    // Writing one character makes the copy's QString separate from the text it may share with the
    // source. The source has to keep its first character.
    dst.AITE[0] = QLatin1Char('X');
    QCOMPARE(src.AITE, QStringLiteral("テスト商事"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
