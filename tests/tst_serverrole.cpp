// An office's register on a server: the owner's role lays the tables out, the program's role
// gets only the rights the README grants and still does every everyday task, and cannot take
// away or forge what the audit trail keeps.
#include "core/candidates.h"
#include "core/deletion.h"
#include "core/duplicatecontent.h"
#include "core/pendingscan.h"
#include "core/registration.h"
#include "core/searchquery.h"
#include "db/audit_schema.h"
#include "db/search_indexes.h"
#include "support/engines.h"
#include "support/files.h"
#include <QDir>
#include <QtTest>

using support::Engine;

namespace {

const QString kOwner = QStringLiteral("miltea_owner");
const QString kClerk = QStringLiteral("keiri");

// The grants of the README's office set-up, word for word.
const QStringList kGrants{
    QStringLiteral("GRANT SELECT, INSERT, UPDATE ON sd, sd_file TO keiri;"),
    QStringLiteral("GRANT SELECT ON sd_history TO keiri;"),
    QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON sd_move TO keiri;"),
};

QString as(const QString &connInfo, const QString &role) {
    return QString(connInfo).replace(QStringLiteral("user=zep"), QStringLiteral("user=") + role);
}

// A PC of the office: its own context and folders, on the shared database.
struct Pc {
    FakeInteraction ui;
    ZepContext ctx{&ui};
    bool opened = false;

    Pc(const QString &server, const QString &folder) {
        ctx.sys.db_server = server;
        ctx.sys.non_path = folder + QStringLiteral("/pending/");
        ctx.sys.data_path = folder + QStringLiteral("/saved/");
        ctx.sys.del_path = folder + QStringLiteral("/deleted/");
        for (const QString &path : {ctx.sys.non_path, ctx.sys.data_path, ctx.sys.del_path})
            QDir().mkpath(path);
        // What the program does at its start.
        opened = OpenDatabase(ctx.sql, ctx.sys, ui) && EnsureSearchIndexes(ctx.sql);
        RecoverRegistrations(ctx);
    }
    // A row written as the registration writes it.
    bool insertOne() {
        den_data rec;
        rec.FDTE = rec.DATE = QStringLiteral("2024/03/05");
        rec.SFNA = QStringLiteral("1_a.pdf");
        rec.AITE = QStringLiteral("A");
        return InsertDocument(ctx.sql, rec);
    }
    bool run(const QString &statement) {
        ctx.sql.sql = statement;
        return SqlExec(ctx.sql);
    }
};

} // namespace

class TestServerRole : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void clerkDoesTheDailyWork();
    void clerkOnARegisterFromBeforeOffsets();
    void clerkCannotRemoveOrForgeRecords_data();
    void clerkCannotRemoveOrForgeRecords();
    void aTableOfTheSessionCannotStandInForTheHistory();
    void passwordInTheSettingsIsRefused_data();
    void passwordInTheSettingsIsRefused();

private:
    // A database laid out by the owner, with the grants given; the clerk's connection string.
    QString officeDatabase();

    QTemporaryDir dir_;
};

void TestServerRole::initTestCase() {
    ZEP_NEED_ENGINE(Engine::Postgres);
    support::PgServer &server = support::sharedPgServer();
    QVERIFY(server.execute(QStringLiteral("CREATE ROLE ") + kOwner + QStringLiteral(" LOGIN;")));
    QVERIFY(server.execute(QStringLiteral("CREATE ROLE ") + kClerk + QStringLiteral(" LOGIN;")));
}

QString TestServerRole::officeDatabase() {
    support::PgServer &server = support::sharedPgServer();
    const QString conn = server.freshDatabase();
    const QString name = conn.section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
    if (!server.execute(QStringLiteral("ALTER DATABASE ") + name + QStringLiteral(" OWNER TO ") + kOwner +
                        QLatin1Char(';')))
        return QString();
    {
        Pc owner(as(conn, kOwner), dir_.filePath(QStringLiteral("owner")));
        if (!owner.opened || !owner.ui.messages.isEmpty()) {
            qWarning("the owner could not lay the register out: %s %s", qPrintable(owner.ctx.sql.error_text),
                     qPrintable(owner.ui.messages.isEmpty() ? QString() : owner.ui.messages[0].text));
            return QString();
        }
    }
    for (const QString &grant : kGrants)
        if (!server.execute(grant, name)) {
            qWarning("refused: %s", qPrintable(grant));
            return QString();
        }
    return as(conn, kClerk);
}

void TestServerRole::clerkDoesTheDailyWork() {
    const QString conn = officeDatabase();
    QVERIFY(!conn.isEmpty());
    Pc pc(conn, dir_.filePath(QStringLiteral("clerk")));
    QVERIFY(pc.opened);
    QCOMPARE(pc.ui.messages.size(), 0);
    QCOMPARE(MissingAuditObjects(pc.ctx.sql), QStringList());

    // Registration: two files.
    for (const QString &name : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")})
        QVERIFY(support::makeFile(pc.ctx.sys.non_path + name, name.toUtf8()));
    ScanUnprocessed(pc.ctx.pending_list, pc.ctx.sys.non_path);
    QCOMPARE(pc.ctx.pending_list.size(), 2);
    for (den_data &rec : pc.ctx.pending_list) {
        rec.mark = true;
        rec.DATE = QStringLiteral("2024/03/05");
        rec.AITE = QStringLiteral("東京商事");
    }
    const RegistrationOutcome outcome = RegisterPending(pc.ctx);
    QCOMPARE(outcome.registered, 2);
    QCOMPARE(outcome.failed, 0);

    // Search, candidates, an edit, a deletion.
    SearchConditions all;
    all.start = QStringLiteral("2024/01/01");
    all.end = QStringLiteral("2024/12/31");
    ResultList found;
    QVERIFY(RunSearch(pc.ctx.sql, all, found));
    QCOMPARE(found.size(), 2);
    pc.ctx.sys.kolmt = 10;
    QCOMPARE(QueryCandidates(pc.ctx, kCandidateAite, QStringLiteral("東京")), 1);
    const den_data first = found.at(1);
    den_data edited = first;
    edited.PRIC = 5000;
    QCOMPARE(UpdateDocument(pc.ctx.sql, edited, first), RowWrite::Written);
    pc.ui.confirms.clear();
    pc.ui.confirmAnswers = {true};
    QCOMPARE(DeleteDocument(pc.ctx, found.at(0), QStringLiteral("2024/03/09")), DeleteOutcome::Deleted);

    // The trail holds every step, written by the triggers with the owner's rights.
    QVERIFY(pc.run(QStringLiteral("SELECT ACTN FROM SD_HISTORY ORDER BY HSID;")));
    QStringList actions;
    for (int r = 0; r < pc.ctx.sql.row_count; ++r)
        actions << SqlText(pc.ctx.sql, 0, r);
    QCOMPARE(actions.count(QStringLiteral("登録")), 2);
    QVERIFY(actions.contains(QStringLiteral("更新")));
    QVERIFY(actions.contains(QStringLiteral("削除")));
    QVERIFY(pc.run(QStringLiteral("SELECT COUNT(*) FROM SD_FILE;")));
    QCOMPARE(SqlInt(pc.ctx.sql, 0, 0), 2);
}

void TestServerRole::clerkOnARegisterFromBeforeOffsets() {
    const QString conn = officeDatabase();
    QVERIFY(!conn.isEmpty());
    const QString name = conn.section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
    support::PgServer &server = support::sharedPgServer();
    QVERIFY(server.execute(QStringLiteral("DROP INDEX sd_file_hash; ALTER TABLE sd_file DROP COLUMN tzof;"), name));
    {
        // The clerk's role may not add the column: it works on without it, and asks about
        // registered content all the same.
        Pc pc(conn, dir_.filePath(QStringLiteral("before")));
        QVERIFY(pc.opened);
        QVERIFY(pc.ui.messages.isEmpty());
        QVERIFY(!pc.ctx.sql.file_offsets);
        for (const QString &file : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}) {
            QVERIFY(support::makeFile(pc.ctx.sys.non_path + file, "same"));
            ScanUnprocessed(pc.ctx.pending_list, pc.ctx.sys.non_path);
            for (den_data &rec : pc.ctx.pending_list) {
                rec.mark = true;
                rec.DATE = QStringLiteral("2024/03/05");
            }
            QVERIFY(ConfirmDuplicateContent(pc.ctx));
            QCOMPARE(RegisterPending(pc.ctx).registered, 1);
        }
        QCOMPARE(pc.ui.confirms.size(), 1);
        QVERIFY2(pc.ui.confirms[0].contains(QStringLiteral("b.pdf: 登録済みと同じ内容: 管理No 1 ")),
                 qPrintable(pc.ui.confirms[0]));
    }
    // The owner's next start adds it; the clerk then records offsets.
    {
        Pc owner(QString(conn).replace(QStringLiteral("user=") + kClerk, QStringLiteral("user=") + kOwner),
                 dir_.filePath(QStringLiteral("owner")));
    }
    Pc pc(conn, dir_.filePath(QStringLiteral("after")));
    QVERIFY(pc.ctx.sql.file_offsets);
    QVERIFY(pc.run(QStringLiteral("SELECT COUNT(*) FROM SD_FILE WHERE TZOF IS NULL;")));
    QCOMPARE(SqlInt(pc.ctx.sql, 0, 0), 2);
}

void TestServerRole::clerkCannotRemoveOrForgeRecords_data() {
    QTest::addColumn<QString>("statement");
    QTest::newRow("delete a row") << QStringLiteral("DELETE FROM SD;");
    QTest::newRow("truncate") << QStringLiteral("TRUNCATE SD;");
    QTest::newRow("forge history") << QStringLiteral(
        "INSERT INTO SD_HISTORY(SDID,HTIM,ACTN,COLN) VALUES(1,'2024/01/01 00:00:00','登録','SFNA');");
    QTest::newRow("rewrite history") << QStringLiteral("UPDATE SD_HISTORY SET AVAL='x';");
    QTest::newRow("remove a file record") << QStringLiteral("DELETE FROM SD_FILE;");
    QTest::newRow("drop a trigger") << QStringLiteral("DROP TRIGGER sd_keep_rows ON SD;");
    QTest::newRow("replace a trigger function")
        << QStringLiteral("CREATE OR REPLACE FUNCTION zep_sd_updated() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$BEGIN RETURN NULL; END$$;");
    QTest::newRow("drop the table") << QStringLiteral("DROP TABLE SD_HISTORY;");
    QTest::newRow("renumber a document") << QStringLiteral("UPDATE SD SET SDID=9999;");
}

void TestServerRole::clerkCannotRemoveOrForgeRecords() {
    QFETCH(QString, statement);
    const QString conn = officeDatabase();
    QVERIFY(!conn.isEmpty());
    Pc pc(conn, dir_.filePath(QStringLiteral("forger")));
    QVERIFY(pc.opened);
    QVERIFY(pc.insertOne());
    QVERIFY(pc.run(QStringLiteral("SELECT COUNT(*) FROM SD_HISTORY;")));
    const int history = SqlInt(pc.ctx.sql, 0, 0);

    QVERIFY(!pc.run(statement));
    QVERIFY(pc.run(QStringLiteral("SELECT (SELECT COUNT(*) FROM SD),(SELECT COUNT(*) FROM SD_HISTORY);")));
    QCOMPARE(SqlInt(pc.ctx.sql, 0, 0), 1);
    QCOMPARE(SqlInt(pc.ctx.sql, 1, 0), history);
    QCOMPARE(MissingAuditObjects(pc.ctx.sql), QStringList());
}

void TestServerRole::aTableOfTheSessionCannotStandInForTheHistory() {
    const QString conn = officeDatabase();
    QVERIFY(!conn.isEmpty());
    Pc pc(conn, dir_.filePath(QStringLiteral("shadow")));
    QVERIFY(pc.opened);
    QVERIFY(pc.insertOne());
    // A temporary table comes first in a session's search path unless a function says otherwise.
    QVERIFY(pc.run(QStringLiteral("CREATE TEMP TABLE sd_history (HSID BIGINT, SDID BIGINT, HTIM TEXT, ACTN TEXT,"
                                  " COLN TEXT, BVAL TEXT, AVAL TEXT);")));
    QVERIFY(pc.run(QStringLiteral("UPDATE SD SET PRIC=7 WHERE SDID=1;")));
    QVERIFY(pc.run(QStringLiteral("SELECT COUNT(*) FROM pg_temp.sd_history;")));
    QCOMPARE(SqlInt(pc.ctx.sql, 0, 0), 0);
    QVERIFY(pc.run(QStringLiteral("SELECT COUNT(*) FROM public.sd_history WHERE COLN='PRIC';")));
    QCOMPARE(SqlInt(pc.ctx.sql, 0, 0), 1);
}

void TestServerRole::passwordInTheSettingsIsRefused_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("keyword") << QStringLiteral(" password=secret");
    QTest::newRow("quoted") << QStringLiteral(" password='se cret'");
    QTest::newRow("unreadable") << QStringLiteral(" password='secret");
}

// The settings file is readable by anyone who can read the program's folder: a password there is
// never sent, and the message says where it belongs. The server is never asked.
void TestServerRole::passwordInTheSettingsIsRefused() {
    QFETCH(QString, server);
    support::PgServer &pg = support::sharedPgServer();
    for (const QString &conn : {pg.connInfo() + server, QStringLiteral("postgresql://zep:secret@localhost/postgres")}) {
        FakeInteraction ui;
        ZepContext ctx(&ui);
        ctx.sys.db_server = conn;
        QVERIFY(!OpenDatabase(ctx.sql, ctx.sys, ui));
        QVERIFY(!SqlIsOpen(ctx.sql));
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY(ui.messages[0].text.contains(QStringLiteral("データベースサーバーの設定")));
        QVERIFY(!ui.messages[0].text.contains(QStringLiteral("secret")));
    }
}

QTEST_GUILESS_MAIN(TestServerRole)
#include "tst_serverrole.moc"
