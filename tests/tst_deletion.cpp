/*
 * Runs DeleteDocument on registers and folders that are built anew for each data row, then
 * compares the outcome, the message shown, the row in SD and the file's place on disk. One group
 * breaks a single step of the deletion, another lets a second connection write between reading a
 * row and deleting it, and the last loses the answer of one SQL statement. Each test opens a
 * register, inserts documents, writes the files, arranges the disturbance, makes the call, and
 * undoes whatever would block its own checks before reading back. The tests share only the
 * temporary folder, and the data rows are repeated for every engine in support::kEngines.
 */
#include "core/context.h"
#include "core/deletion.h"
#include "db/document_table.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include "support/engines.h"
#include "support/lostanswer.h"
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using support::Engine;

// Deleting a stored document against a real register and real folders: the row and the file
// always agree.
class TestDeletion : public QObject {
    Q_OBJECT
    QTemporaryDir *tmp = nullptr;

    // Built with forward slashes for QFile, while openRegister writes the same folders with
    // backslashes. The file checks hold only if the code under test resolves both spellings to one
    // place.
    QString savedFile(const QString &name) const { return tmp->path() + QStringLiteral("/Data/保存/") + name; }
    QString deletedFile(const QString &name) const { return tmp->path() + QStringLiteral("/Data/削除/") + name; }
    // Points `ctx` at this test's folders and a register on `engine`, and opens it.
    bool openRegister(ZepContext &ctx, Engine engine, Interaction &ui) const {
        ctx.sys.db_path = tmp->path() + QLatin1Char('/');
        // Only a server run fills db_server. Opening a second connection from the same ctx.sys
        // therefore reaches the same database, and answerLostAtEachStatement() cuts the database
        // name out of this string.
        if (engine == Engine::Postgres)
            ctx.sys.db_server = support::sharedPgServer().freshDatabase();
        ctx.sys.data_path = tmp->path() + QStringLiteral("\\Data\\保存\\");
        ctx.sys.del_path = tmp->path() + QStringLiteral("\\Data\\削除\\");
        // Opening a new register may itself talk to `ui`, so callers replace `ui` before they
        // count messages.
        return OpenDatabase(ctx.sql, ctx.sys, ui);
    }

private slots:
    // Qt Test calls init() and cleanup() around every data row, not once per function, so no row
    // sees files or documents left by another.
    void init();
    void cleanup();
    void statement();
    // Qt Test pairs a test with its rows by the _data suffix; rename both together or the test
    // loses its rows.
    void deletion_data();
    void deletion();
    void deletionAfterAnotherSession_data();
    void deletionAfterAnotherSession();
    void answerLostAtEachStatement_data();
    void answerLostAtEachStatement();
};

// The register file will lie directly in this folder, so a new folder also means a new SQLite
// register whose keys start at 1. The tests rely on that when they name SDID=1 or SDID=2 outright.
void TestDeletion::init() {
    tmp = new QTemporaryDir;
    QVERIFY(QDir().mkpath(tmp->path() + QStringLiteral("/Data/保存")));
    QVERIFY(QDir().mkpath(tmp->path() + QStringLiteral("/Data/削除")));
}

void TestDeletion::cleanup() {
    // Deleting the QTemporaryDir also removes the folder with everything in it.
    delete tmp;
    tmp = nullptr;
}

void TestDeletion::statement() {
    // The time is cut off at the space: "2023/04/01 9:15:00" is stored as '2023/04/01'.
    QCOMPARE(DeleteStatement(17, QStringLiteral("2023/04/01 9:15:00")),
             QStringLiteral("UPDATE SD SET FDEL=1,CDTE='2023/04/01' WHERE SDID=17;"));
    // 3000000000 is above 2147483647, the largest 32-bit signed value, so a key narrowed to int on
    // the way would show up here. The date has no time part and must pass through whole.
    QCOMPARE(DeleteStatement(Q_INT64_C(3000000000), QStringLiteral("2023/04/01")),
             QStringLiteral("UPDATE SD SET FDEL=1,CDTE='2023/04/01' WHERE SDID=3000000000;"));
}

void TestDeletion::deletion_data() {
    QTest::addColumn<Engine>("engine");
    // A keyword that deletion() compares to choose what to break; a new keyword does nothing until
    // a branch there handles it. An empty one means an undisturbed run.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("outcome");
    // Empty means that no message may appear at all, not that an empty one is shown.
    QTest::addColumn<QString>("message");

    struct Case {
        const char *name;
        const char *fault;
        bool answer;
        DeleteOutcome outcome;
        const char *message;
    };
    // A failure text starts with a general line. For a failed move, the stored name and then the
    // reason follow; for a locked register, SQLite's own text with its result code, where 5 is
    // SQLITE_BUSY. A closed register has no detail to add.
    const Case cases[] = {
        {"deleted", "", true, DeleteOutcome::Deleted, "データ削除完了"},
        {"declined", "", false, DeleteOutcome::Declined, ""},
        {"register locked by another program", "locked", true, DeleteOutcome::UpdateFailed,
         "削除できませんでした\ndatabase is locked (5)"},
        {"register not open", "closed", true, DeleteOutcome::UpdateFailed, "削除できませんでした"},
        {"same name in the deleted folder", "taken", true, DeleteOutcome::MoveFailed,
         "データの移動に失敗しました\n20230401_1000_O'Brien商事_2_請求書.pdf\n同じ名前のファイルがあります"},
        {"file missing", "missing", true, DeleteOutcome::MoveFailed,
         "データの移動に失敗しました\n20230401_1000_O'Brien商事_2_請求書.pdf\nファイルがありません"},
        {"deleted folder missing", "no folder", true, DeleteOutcome::MoveFailed,
         "データの移動に失敗しました\n20230401_1000_O'Brien商事_2_請求書.pdf\nフォルダがありません"},
        {"stored name reaching outside", "outside", true, DeleteOutcome::MoveFailed,
         "データの移動に失敗しました\n..\\outside.pdf\nファイル名として使えない名前です (\\ や / を含む名前、. と "
         "..)"},
    };
    for (Engine e : support::kEngines)
        for (const Case &c : cases) {
            if (e == Engine::Postgres && qstrcmp(c.fault, "locked") == 0)
                continue; // a lock of SQLite's file
            // The engine name in front keeps the row names distinct, since each case is added once
            // per engine.
            QTest::addRow("%s: %s", support::engineName(e), c.name)
                << e << QString::fromUtf8(c.fault) << c.answer << int(c.outcome) << QString::fromUtf8(c.message);
        }
}

void TestDeletion::deletion() {
    QFETCH(Engine, engine);
    QFETCH(QString, fault);
    QFETCH(bool, answer);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    // Stands before openRegister, which already asks the shared server for a database on a
    // Postgres run.
    ZEP_NEED_ENGINE(engine);

    FakeInteraction ui;
    ZepContext ctx(&ui);
    QVERIFY(openRegister(ctx, engine, ui));

    // Two documents; the second is deleted, the first must never change.
    den_data other;
    other.SFNA = QStringLiteral("other.pdf");
    QVERIFY(InsertDocument(ctx.sql, other));
    den_data rec;
    // The apostrophe in O'Brien has to survive quoting in the INSERT, and also in the server's
    // UPDATE, whose condition repeats the values read.
    rec.SFNA = fault == QLatin1String("outside") ? QStringLiteral("..\\outside.pdf")
                                                 : QStringLiteral("20230401_1000_O'Brien商事_2_請求書.pdf");
    rec.CDTE = QStringLiteral("2022/12/24");
    QVERIFY(InsertDocument(ctx.sql, rec));
    // Brings the stored CDTE in line with rec.CDTE. On a server the row must match what was read
    // or the deletion would be refused, and after a failed deletion this date proves that the row
    // kept its old value.
    ctx.sql.sql = QStringLiteral("UPDATE SD SET CDTE='2022/12/24' WHERE SDID=2;");
    QVERIFY(SqlExec(ctx.sql));

    const QString saved = savedFile(rec.SFNA);
    const QString deleted = deletedFile(rec.SFNA);
    // "outside" gets no file either, because its stored name points out of the folder.
    if (fault != QLatin1String("missing") && fault != QLatin1String("outside")) {
        // The inner scope closes the file at its end, so the content is on disk and no handle is
        // open when the move is tried.
        QFile file(saved);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("document");
    }
    if (fault == QLatin1String("taken")) {
        QFile file(deleted);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Different content from the document's, so an overwritten file can be told from an
        // untouched one at the end.
        file.write("older");
    }
    if (fault == QLatin1String("no folder"))
        QVERIFY(QDir(tmp->path() + QStringLiteral("/Data/削除")).removeRecursively());

    sqlite3 *other_connection = nullptr;
    // Taken after the inserts, which would otherwise run into the lock themselves. While this
    // connection holds it, the deletion's BEGIN IMMEDIATE cannot get the write lock.
    if (fault == QLatin1String("locked")) {
        const QByteArray path = QFile::encodeName(tmp->filePath(kDatabaseFile));
        QCOMPARE(sqlite3_open(path.constData(), &other_connection), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other_connection, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    if (fault == QLatin1String("closed"))
        QVERIFY(SqlClose(ctx.sql));

    ui = FakeInteraction(); // forget the register's creation
    ui.confirmAnswers = {answer};
    QStringList log;
    // Logging is on only around the call, so `log` holds the deletion's own statements and neither
    // the setup nor the later SELECT. `log` is also destroyed before `ctx`, whose callback still
    // refers to it.
    ctx.sql.log_sql = true;
    ctx.sql.log = [&log](const QString &line) { log << line; };
    QCOMPARE(int(DeleteDocument(ctx, rec, QStringLiteral("2023/04/01 10:00:00"))), outcome);
    ctx.sql.log_sql = false;
    // On SQLite the statement names only the key; on a server every value read too.
    const QString update = QStringLiteral("(SQL)UPDATE SD SET FDEL=1,CDTE='2023/04/01' WHERE SDID=2");
    if (outcome == int(DeleteOutcome::Deleted) && engine == Engine::Sqlite) {
        // The whole list is compared, so an extra statement, a missing one or a changed order
        // fails the test.
        QCOMPARE(log, (QStringList{QStringLiteral("(SQL)BEGIN IMMEDIATE;"), update + QLatin1Char(';'),
                                   QStringLiteral("(SQL)COMMIT;")}));
    } else if (outcome == int(DeleteOutcome::Deleted)) {
        // Only the start of the server's UPDATE is checked. The " AND " after the key shows that
        // further conditions follow.
        QCOMPARE(log.filter(QStringLiteral("UPDATE")).size(), 1);
        QVERIFY2(log.filter(QStringLiteral("UPDATE"))[0].startsWith(update + QStringLiteral(" AND ")),
                 qPrintable(log.join(QLatin1Char('\n'))));
    }

    // Holds for every row, the closed register included: the question is asked exactly once,
    // whatever happens afterwards.
    QCOMPARE(ui.confirms, QStringList{rec.SFNA + QStringLiteral("を削除しますか？")});
    QCOMPARE(ui.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(ui.messages[0].text, message);
        QCOMPARE(ui.messages[0].caption, QStringLiteral("データの削除"));
        QCOMPARE(ui.messages[0].icon, Interaction::Icon::None);
    }

    // The lock has to go before the SELECT below, which it would block.
    if (other_connection) {
        sqlite3_exec(other_connection, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(other_connection);
    }
    if (fault == QLatin1String("closed"))
        QVERIFY(SqlOpen(ctx.sql));

    // Row and file agree: deleted with its file moved, or live with its file in place.
    const bool done = outcome == int(DeleteOutcome::Deleted);
    ctx.sql.sql = QStringLiteral("SELECT SDID,FDEL,CDTE FROM SD ORDER BY SDID;");
    QVERIFY(SqlExec(ctx.sql));
    QCOMPARE(ctx.sql.row_count, 2);
    // SqlText takes the column first and then the row. Row 0 is other.pdf, which must stay live
    // with no date.
    QCOMPARE(SqlText(ctx.sql, 1, 0), QStringLiteral("0"));
    QCOMPARE(SqlText(ctx.sql, 2, 0), QString());
    QCOMPARE(SqlText(ctx.sql, 1, 1), done ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(SqlText(ctx.sql, 2, 1), done ? QStringLiteral("2023/04/01") : QStringLiteral("2022/12/24"));
    // These two cases never had a file in the saved folder, so there is no place to compare.
    if (fault == QLatin1String("missing") || fault == QLatin1String("outside"))
        return;
    QCOMPARE(QFile::exists(saved), !done);
    // The deleted folder held a file of this name from the start, so its existence proves nothing;
    // its content shows that it was not replaced.
    if (fault == QLatin1String("taken")) {
        QFile older(deleted);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older"));
    } else if (fault != QLatin1String("no folder")) {
        QCOMPARE(QFile::exists(deleted), done);
    }
}

void TestDeletion::deletionAfterAnotherSession_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("between"); // written by another session after the row was read
    // Applies to Postgres rows only. On SQLite the same write by another session still expects
    // Deleted, because the UPDATE there names just the key.
    QTest::addColumn<bool>("refusedOnServer");
    struct Case {
        const char *name;
        const char *between;
        bool refused;
    };
    // %1 stands for the document being deleted and %2 for the other one. The second and third
    // cases change columns that the deletion itself never writes, so comparing only FDEL and CDTE
    // would not catch them.
    const Case cases[] = {
        {"row deleted by another", "UPDATE SD SET FDEL=1,CDTE='2024/05/01' WHERE SDID=%1;", true},
        {"row edited by another", "UPDATE SD SET AITE='他の人' WHERE SDID=%1;", true},
        {"deletion reason written by another", "UPDATE SD SET CHMM='理由' WHERE SDID=%1;", true},
        {"another row edited", "UPDATE SD SET AITE='他の人' WHERE SDID=%2;", false},
        {"nothing", "", false},
    };
    for (Engine e : support::kEngines)
        for (const Case &c : cases)
            QTest::addRow("%s: %s", support::engineName(e), c.name) << e << QString::fromUtf8(c.between) << c.refused;
}

// データの削除 on a row as the list read it, after another session (another PC) wrote to the
// register: on a server register a row changed since it was read is left alone with its file.
void TestDeletion::deletionAfterAnotherSession() {
    QFETCH(Engine, engine);
    QFETCH(QString, between);
    QFETCH(bool, refusedOnServer);
    ZEP_NEED_ENGINE(engine);

    FakeInteraction ui;
    ZepContext ctx(&ui);
    QVERIFY(openRegister(ctx, engine, ui));
    den_data rec;
    rec.SFNA = QStringLiteral("20240301_500_甲_1_請求書.pdf");
    rec.AITE = QStringLiteral("甲");
    QVERIFY(InsertDocument(ctx.sql, rec));
    // Copied after the insert, so it starts with rec's key. The %2 case needs InsertDocument to
    // give it a key of its own.
    den_data second = rec;
    second.SFNA = QStringLiteral("second.pdf");
    QVERIFY(InsertDocument(ctx.sql, second));
    QFile file(savedFile(rec.SFNA));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("document");
    // `file` lives until the end of the test, so it is closed by hand to flush the content and
    // release the handle before the move.
    file.close();

    // The row as the list reads it.
    ctx.sql.sql = QStringLiteral("SELECT * FROM SD WHERE SDID=%1;").arg(rec.SDID);
    QVERIFY(SqlSelect(ctx.sql, [&ctx](const SqlRow &row) { ctx.result_list.appendRow(row); }));
    QCOMPARE(ctx.result_list.size(), 1);
    // A copy taken before the other session writes. It keeps the old values, which is what a
    // server compares the row against.
    const den_data read = ctx.result_list.at(0);

    sql_data other; // another PC
    // A failed QVERIFY or QCOMPARE returns from the function at once; the guard closes the second
    // connection on those paths too.
    const auto closeOther = qScopeGuard([&other] { SqlClose(other); });
    QVERIFY(OpenDatabase(other, ctx.sys, ui));
    // replace() rather than arg(), which fills the lowest marker present: with only %2 in the
    // text, a first arg() would put rec's key there and edit the wrong row.
    other.sql = QString(between)
                    .replace(QLatin1String("%1"), QString::number(rec.SDID))
                    .replace(QLatin1String("%2"), QString::number(second.SDID));
    // For the "nothing" case the left side is already true, so no empty statement is sent.
    QVERIFY(between.isEmpty() || SqlExec(other));
    ctx.sql.sql = QStringLiteral("SELECT FDEL,CDTE,AITE,CHMM FROM SD WHERE SDID=%1;").arg(rec.SDID);
    QVERIFY(SqlExec(ctx.sql));
    // Taken after the other session's write, so a refused deletion must keep that write as well.
    const QList<QByteArray> rowBefore = ctx.sql.rows;

    // No answer is queued here, unlike in deletion(); the expected outcomes rely on a fresh
    // FakeInteraction agreeing to the question.
    ui = FakeInteraction();
    const bool refused = refusedOnServer && engine == Engine::Postgres;
    QCOMPARE(DeleteDocument(ctx, read, QStringLiteral("2024/06/01")),
             refused ? DeleteOutcome::ChangedElsewhere : DeleteOutcome::Deleted);
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].text,
             refused ? QStringLiteral("他の端末で変更されています") : QStringLiteral("データ削除完了"));
    QCOMPARE(ui.messages[0].caption, QStringLiteral("データの削除"));

    // Refused: the row as the other session left it, the file where it was.
    QCOMPARE(QFile::exists(savedFile(rec.SFNA)), refused);
    QCOMPARE(QFile::exists(deletedFile(rec.SFNA)), !refused);
    ctx.sql.sql = QStringLiteral("SELECT FDEL,CDTE,AITE,CHMM FROM SD WHERE SDID=%1;").arg(rec.SDID);
    QVERIFY(SqlExec(ctx.sql));
    if (refused) {
        QCOMPARE(ctx.sql.rows, rowBefore);
    } else {
        QCOMPARE(SqlText(ctx.sql, 0, 0), QStringLiteral("1"));
        QCOMPARE(SqlText(ctx.sql, 1, 0), QStringLiteral("2024/06/01"));
    }
}

void TestDeletion::answerLostAtEachStatement_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QByteArray>("cut");
    QTest::addColumn<bool>("gone"); // the register stays unreachable after the cut
    QTest::addColumn<int>("outcome");
    struct Cut {
        const char *statement;
        bool gone;
        DeleteOutcome outcome;
    };
    // Losing BEGIN or UPDATE leaves nothing committed, so the deletion has failed whether or not
    // the register comes back. Only after COMMIT does it matter: the change is stored, and it
    // takes a reachable register to find that out, hence Deleted against Unsettled.
    const Cut cuts[] = {
        {"BEGIN", false, DeleteOutcome::UpdateFailed},    {"UPDATE SD", false, DeleteOutcome::UpdateFailed},
        {"COMMIT", false, DeleteOutcome::Deleted},        {"BEGIN", true, DeleteOutcome::UpdateFailed},
        {"UPDATE SD", true, DeleteOutcome::UpdateFailed}, {"COMMIT", true, DeleteOutcome::Unsettled},
    };
    for (Engine e : support::kEngines)
        for (const Cut &c : cuts)
            QTest::addRow("%s: %s%s", support::engineName(e), c.statement, c.gone ? ", then unreachable" : "")
                << e << QByteArray(c.statement) << c.gone << int(c.outcome);
}

// The answer of one statement of a deletion is lost after the statement ran: the row and the
// file still agree. A lost COMMIT is settled by reading the row again; when the register stays
// unreachable the file waits in the deleted folder, where the committed row wants it.
void TestDeletion::answerLostAtEachStatement() {
    QFETCH(Engine, engine);
    QFETCH(QByteArray, cut);
    QFETCH(bool, gone);
    QFETCH(int, outcome);
    ZEP_NEED_ENGINE(engine);

    FakeInteraction ui;
    ZepContext ctx(&ui);
    QVERIFY(openRegister(ctx, engine, ui));
    den_data rec;
    rec.SFNA = QStringLiteral("1_a.pdf");
    QVERIFY(InsertDocument(ctx.sql, rec));
    QFile file(savedFile(rec.SFNA));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("document");
    file.close();

    // Takes what follows "dbname=" up to the next space: "host=h dbname=t1 user=u" gives "t1
    // user=u" and then "t1". Only the Postgres branch of `reachable` uses it.
    const QString db = ctx.sys.db_server.section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
    // ALLOW_CONNECTIONS false makes the server refuse new connections to this database but does
    // not end open ones, so it is reconnecting after the cut that fails.
    const auto reachable = [&](bool yes) {
        if (engine == Engine::Postgres)
            return support::sharedPgServer().execute(QStringLiteral("ALTER DATABASE ") + db +
                                                     QStringLiteral(" ALLOW_CONNECTIONS ") +
                                                     (yes ? "true;" : "false;"));
        return true;
    };
    // SQLite's counterpart to a refused connection: an exclusive lock held from a second
    // connection. It stays null on Postgres and in rows where the register remains reachable.
    sqlite3 *holder = nullptr;
    support::LostAnswer lost(cut);
    if (gone)
        lost.onCut = [&] {
            reachable(false);
            if (engine == Engine::Sqlite &&
                sqlite3_open(QFile::encodeName(tmp->filePath(kDatabaseFile)).constData(), &holder) == SQLITE_OK)
                sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
        };
    ui = FakeInteraction(); // forget the register's creation
    ui.confirmAnswers = {true};
    // Installed only now, so that opening the register and inserting the document are not cut, and
    // removed right after the call so that the checks get their answers.
    ctx.sql.lose_answer = lost.seam();
    const DeleteOutcome result = DeleteDocument(ctx, rec, QStringLiteral("2024/06/01"));
    ctx.sql.lose_answer = nullptr;
    // Without this, a cut that matched no statement could go unnoticed: the reachable COMMIT row
    // expects Deleted, which an undisturbed deletion gives too.
    QVERIFY(lost.happened());
    if (gone) {
        // Access must be back before the reads below. Closing a null holder is a harmless no-op in
        // SQLite.
        QVERIFY(reachable(true));
        sqlite3_close(holder); // rolls its transaction back
    }
    QCOMPARE(int(result), outcome);
    QCOMPARE(ui.messages.size(), 1);

    // A server's first answer after it returns may report the transaction the cut took.
    ctx.sql.sql = QStringLiteral("SELECT 1;");
    // The result is dropped on purpose, since a failure here is acceptable; the next statement is
    // the one that has to succeed.
    SqlExec(ctx.sql);
    ctx.sql.sql = QStringLiteral("SELECT FDEL FROM SD WHERE SDID=1;");
    QVERIFY(SqlExec(ctx.sql));
    const bool deleted = SqlText(ctx.sql, 0, 0) == QLatin1String("1");
    // Unsettled counts as deleted because the COMMIT had already run when its answer was lost.
    QCOMPARE(deleted, result == DeleteOutcome::Deleted || result == DeleteOutcome::Unsettled);
    QCOMPARE(QFile::exists(deletedFile(rec.SFNA)), deleted);
    QCOMPARE(QFile::exists(savedFile(rec.SFNA)), !deleted);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestDeletion)
#include "tst_deletion.moc"
