/*
 * Runs the register migration against PostgreSQL databases and compares what arrives with what the
 * register file held. A typical test fills the folder opened by init(), opens that register a
 * second time through openSource(), lets backup::migrate() copy it, and reads the result back
 * through openTarget(). Changes to the register are made before openSource(), through the working
 * folder's own session. The text helpers turn tables into string lists, so source and target can
 * be compared whole, and objectCount() shows whether a refused or failed run left anything behind.
 */
#include "audit/audit.h"
#include "backup/migrate.h"
#include "backup/openregister.h"
#include "core/contenthash.h"
#include "core/context.h"
#include "core/filestamp.h"
#include "core/searchquery.h"
#include "db/audit_records.h"
#include "db/audit_schema.h"
#include "db/document_table.h"
#include "db/move_journal.h"
#include "db/sd_columns.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include "support/auditoutput.h"
#include "support/engines.h"
#include "support/files.h"
#include "support/registerfolder.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// `zep-audit migrate`: a register file copied into an empty PostgreSQL database.
namespace {

using Collected = support::CollectedOutput;

// Every column of every row, as statements write the values.
QStringList documentTexts(sql_data &s) {
    // A failed read gives a list with one odd entry, so it cannot pass for a register without
    // documents.
    ResultList rows;
    if (!backup::readAllDocuments(s, rows))
        return {QStringLiteral("unreadable")};
    QStringList texts;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const den_data rec = rows.at(i);
        // The list is flat: entry i belongs to row i / kColumnCount and column i % kColumnCount,
        // which helps to place the index that a failed QCOMPARE reports.
        for (int c = 0; c < sd::kColumnCount; ++c)
            texts << sd::literal(rec, sd::Column(c));
    }
    return texts;
}

// One line per history row. HSID is part of it, so rows copied under new numbers count as
// different, and NULL is written as a word to keep it apart from an empty text.
QStringList historyTexts(sql_data &s) {
    QStringList texts;
    for (const history_row &h : ReadHistory(s, kAllHistory))
        texts << QString::number(h.HSID) + QLatin1Char('|') + QString::number(h.SDID) + QLatin1Char('|') + h.HTIM +
                     QLatin1Char('|') + h.ACTN + QLatin1Char('|') + h.COLN + QLatin1Char('|') +
                     (h.beforeNull ? QStringLiteral("NULL") : h.BVAL) + QLatin1Char('|') +
                     (h.afterNull ? QStringLiteral("NULL") : h.AVAL);
    return texts;
}

// TZOF is not part of these lines; copiesTheRegister() checks it with a query of its own.
QStringList fileRecordTexts(sql_data &s) {
    QStringList texts;
    for (const file_record &f : ReadFileRecords(s))
        texts << QString::number(f.SDID) + QLatin1Char('|') + QString::number(f.FSIZ) + QLatin1Char('|') + f.HASH +
                     QLatin1Char('|') + f.RTIM + QLatin1Char('|') + QString::number(f.LATE);
    // Makes the comparison independent of the order in which the two databases return the rows.
    // The order is that of text, so "10|" sorts before "2|", which does no harm as both sides are
    // sorted alike.
    texts.sort();
    return texts;
}

// The register's objects in a database: tables and our trigger functions.
int objectCount(const QString &conninfo) {
    sql_data s;
    s.server = conninfo;
    // Tables are counted in the current schema, functions by their name prefix, so a function left
    // over without any table still shows.
    s.sql = QStringLiteral("SELECT (SELECT COUNT(*) FROM pg_tables WHERE schemaname=current_schema())+"
                           "(SELECT COUNT(*) FROM pg_proc WHERE proname LIKE 'zep%');");
    // -1 means the database could not be asked, which a test expecting 0 objects must not mistake
    // for an empty database.
    const int count = SqlOpen(s) && SqlExec(s) ? SqlInt(s, 0, 0) : -1;
    SqlClose(s);
    return count;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and for a data-driven one around
// each data row, so no test sees the register of another.
class TestMigrate : public QObject {
    Q_OBJECT
    support::RegisterFolder *working = nullptr;
    QTemporaryDir *tmp = nullptr; // the working folder's
    ZepContext *ctx = nullptr;    // its register and settings
    sql_data source;              // the register as the tool opens it (read-only)

    QString saved() const { return working->saved(); }
    QString deleted() const { return working->deleted(); }
    bool exec(const QString &sql) { return working->exec(sql); }
    // With recordHash false the document gets no SD_FILE row: fillRegister() adds three documents
    // and copiesTheRegister() expects two file records.
    qint64 addDocument(const QString &name, const QByteArray &content, bool recordHash = true) {
        return working->addDocument(name, content, recordHash);
    }
    // A register with live, deleted and older (unhashed) documents, edits and texts that need quoting.
    void fillRegister();
    bool openSource() {
        QString error;
        return backup::openRegister(source, ctx->sys, false, &error);
    }
    // The register as the tool opens it with DBSERVER set to `conninfo`.
    bool openTarget(sql_data &s, const QString &conninfo) {
        // The server is set in a copy, because ctx->sys must keep describing the source register
        // for openSource() and migrate().
        system_data sys = ctx->sys;
        sys.db_server = conninfo;
        QString error;
        return backup::openRegister(s, sys, true, &error);
    }

private slots:
    void init();
    void cleanup();

    void copiesTheRegister();
    void migratedRegisterWorks();
    void numbersGoOnAfterRemovedHistory();
    void refusesTargetWithRegisterTables_data();
    void refusesTargetWithRegisterTables();
    void failedCopyLeavesTargetEmpty_data();
    void failedCopyLeavesTargetEmpty();
    void refusedBeforeTouchingTarget_data();
    void refusedBeforeTouchingTarget();
    void namesFilesOutsideTheSettingsFolders();
    void programServerSetting_data();
    void programServerSetting();
};

void TestMigrate::init() {
    working = new support::RegisterFolder;
    // tmp and ctx point into the working folder object and are not owned here, so they are valid
    // only until cleanup() deletes it.
    tmp = &working->tmp;
    ctx = &working->ctx;
    QVERIFY(working->open());
}

void TestMigrate::cleanup() {
    // A failed QVERIFY leaves the test function at once, so the source is closed here, where it
    // happens either way, and before its folder goes away.
    SqlClose(source);
    // The next test must not start with the server, statement or rows of this one.
    source = sql_data();
    delete working;
}

void TestMigrate::fillRegister() {
    // The numbers 1 to 3 are checked because later statements and expected messages name the
    // documents by them.
    QCOMPARE(addDocument(QStringLiteral("1_a.pdf"), "one"), 1);
    QCOMPARE(addDocument(QStringLiteral("2_b.pdf"), "two"), 2);
    QCOMPARE(addDocument(QStringLiteral("3_c.pdf"), "three", false), 3);
    // Quotes, "|", a line break, full-width letters and an empty text that is not NULL.
    QVERIFY(exec(QStringLiteral("UPDATE SD SET TITL='O''Reilly|線\n2', AITE='ＡＢＣ商店', CHMM='' WHERE SDID=1;")));
    // The file moves together with the FDEL mark below. With only one of the two done, the
    // document's file would not be where its row says, and the tests that expect no problems would
    // fail.
    QVERIFY(QFile::rename(saved() + QStringLiteral("2_b.pdf"), deleted() + QStringLiteral("2_b.pdf")));
    QVERIFY(exec(QStringLiteral("UPDATE SD SET FDEL=1, CHMM='重複' WHERE SDID=2;")));
}

void TestMigrate::copiesTheRegister() {
    ZEP_NEED_ENGINE(support::Engine::Postgres);
    fillRegister();
    // A registration number the user typed lives only in the text table.
    QVERIFY(exec(QStringLiteral("INSERT INTO SD_TEXT(SDID,REGNO,SOURCE,BODY) VALUES(1,'T1234567890123','typed',"
                                "'請求書\n合計 1,000');")));
    QVERIFY(openSource());
    const QString conninfo = support::sharedPgServer().freshDatabase();
    Collected c;
    QCOMPARE(backup::migrate(source, ctx->sys, conninfo, c.output()), int(backup::kOk));
    QCOMPARE(c.problems, QStringList());
    // How many history rows there are depends on what the triggers wrote for the edits, so the
    // expected count is read from the source.
    const QStringList history = historyTexts(source);
    QVERIFY2(c.summary.startsWith(QStringLiteral("移行しました: SD 3 件、SD_FILE 2 件、SD_HISTORY ") +
                                  QString::number(history.size()) + QStringLiteral(" 件")),
             qPrintable(c.summary));
    // The PCs are told the files' folders and the program's role, not the owner that migrated.
    QVERIFY2(c.summary.contains(QStringLiteral("文書 3 件のファイルは設定のフォルダ (保存 ") + saved()),
             qPrintable(c.summary));
    QVERIFY(c.summary.contains(QStringLiteral("共有フォルダに置き、各 PC の設定の DATAPATH・DELPATH をそこにして")));
    QVERIFY2(c.summary.contains(QStringLiteral("DBSERVER=") + backup::programServerSetting(conninfo) +
                                QStringLiteral(" を書いてください")),
             qPrintable(c.summary));
    QVERIFY(!c.summary.contains(QStringLiteral("user=zep")));

    sql_data target;
    QVERIFY(openTarget(target, conninfo));
    QCOMPARE(documentTexts(target), documentTexts(source));
    QCOMPARE(fileRecordTexts(target), fileRecordTexts(source));
    // SqlText() takes the column first and then the row: (1, 0) is TZOF in the first row, that of
    // document 1.
    target.sql = QStringLiteral("SELECT SDID,TZOF FROM SD_FILE ORDER BY SDID;");
    QVERIFY(SqlExec(target));
    QCOMPARE(SqlText(target, 1, 0), QStringLiteral("32400")); // the offset the stamp was made in
    // The same history rows under the same numbers, and no more: the target's triggers did not
    // write rows of their own for the copied documents and records.
    QCOMPARE(historyTexts(target), history);
    QVERIFY(MissingAuditObjects(target).isEmpty());
    QVERIFY2(c.summary.contains(QStringLiteral("、SD_TEXT 1 件")), qPrintable(c.summary));
    target.sql = QStringLiteral("SELECT SDID,REGNO,SOURCE,BODY FROM SD_TEXT;");
    QVERIFY(SqlExec(target));
    // Checked before the texts are read, since a failure here returns before row 0 is used.
    QCOMPARE(target.rows.size(), 1);
    QCOMPARE(SqlText(target, 1, 0), QStringLiteral("T1234567890123"));
    QCOMPARE(SqlText(target, 2, 0), QStringLiteral("typed"));
    QCOMPARE(SqlText(target, 3, 0), QStringLiteral("請求書\n合計 1,000"));
    SqlClose(target);
}

void TestMigrate::migratedRegisterWorks() {
    ZEP_NEED_ENGINE(support::Engine::Postgres);
    fillRegister();
    QVERIFY(openSource());
    const QString conninfo = support::sharedPgServer().freshDatabase();
    Collected c;
    QCOMPARE(backup::migrate(source, ctx->sys, conninfo, c.output()), int(backup::kOk));
    // In the kAllHistory list the newest row is the last one.
    const qint64 lastNumber = ReadHistory(source, kAllHistory).constLast().HSID;

    sql_data target;
    QVERIFY(openTarget(target, conninfo));
    // The program's search lists the live and the deleted documents.
    SearchConditions live;
    live.start = QStringLiteral("2024/01/01");
    live.end = QStringLiteral("2024/12/31");
    ResultList found;
    QVERIFY(RunSearch(target, live, found));
    QCOMPARE(found.size(), 2);
    SearchConditions gone = live;
    // incDel selects the deleted documents instead of adding them to the live ones: one row is
    // expected, not three.
    gone.incDel = true;
    QVERIFY(RunSearch(target, gone, found));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).CHMM, QStringLiteral("重複"));
    // The files still lie where the settings say; verify finds them all on the server register.
    Collected verified;
    QCOMPARE(audit::Verify(
                 target,
                 [&] {
                     // Only the server changes. The folders stay those of the working register, so
                     // verify looks for the files where fillRegister() left them.
                     system_data sys = ctx->sys;
                     sys.db_server = conninfo;
                     return sys;
                 }(),
                 true, verified.output()),
             int(audit::kOk));
    // Document 3 has no recorded hash, and verify does not report that as a problem.
    QCOMPARE(verified.problems, QStringList());
    // The triggers work from here on, and the history numbers go on after the copied ones.
    target.sql = QStringLiteral("UPDATE SD SET PRIC=6600 WHERE SDID=1;");
    QVERIFY(SqlExec(target));
    // In this list the newest row comes first, unlike in the kAllHistory list above.
    const QList<history_row> latest = ReadHistory(target, 1);
    QCOMPARE(latest.first().COLN, QStringLiteral("PRIC"));
    // PostgreSQL does not advance a sequence for rows inserted with numbers of their own, so
    // copying the rows alone is not enough: if the last copied number is 12, this row must get 13.
    QCOMPARE(latest.first().HSID, lastNumber + 1);
    // The deletion has to be refused by the server register as well.
    target.sql = QStringLiteral("DELETE FROM SD WHERE SDID=3;");
    QVERIFY(!SqlExec(target));
    SqlClose(target);
}

void TestMigrate::numbersGoOnAfterRemovedHistory() {
    ZEP_NEED_ENGINE(support::Engine::Postgres);
    fillRegister();
    // Someone took the newest history row out behind the triggers' back: its number stays given.
    const qint64 given = ReadHistory(ctx->sql, kAllHistory).constLast().HSID;
    // The trigger goes first, as it would refuse the DELETE. The migration must then succeed
    // although the source lacks this trigger.
    QVERIFY(exec(QStringLiteral("DROP TRIGGER SD_HISTORY_NO_DELETE; DELETE FROM SD_HISTORY WHERE HSID=") +
                 QString::number(given) + QLatin1Char(';')));
    QVERIFY(openSource());
    const QString conninfo = support::sharedPgServer().freshDatabase();
    Collected c;
    QCOMPARE(backup::migrate(source, ctx->sys, conninfo, c.output()), int(backup::kOk));
    sql_data target;
    QVERIFY(openTarget(target, conninfo));
    target.sql = QStringLiteral("UPDATE SD SET PRIC=1 WHERE SDID=3;");
    QVERIFY(SqlExec(target));
    // If the removed row had number 9, the highest one left in the source is 8 or less. The next
    // number must still be 10, so going on from the highest copied row would fail here.
    QCOMPARE(ReadHistory(target, 3).first().HSID, given + 1);
    SqlClose(target);
}

// With programStarted the program itself prepares the target and the statement stays empty;
// otherwise the statement runs in a bare database.
void TestMigrate::refusesTargetWithRegisterTables_data() {
    QTest::addColumn<bool>("programStarted");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("refused");
    QTest::newRow("program started there") << true << QString() << true;
    QTest::newRow("journal table") << false << QStringLiteral("CREATE TABLE sd_move (id INT);") << true;
    // PostgreSQL folds unquoted names to lower case, so this table is stored as sd_history.
    QTest::newRow("history table") << false << QStringLiteral("CREATE TABLE SD_HISTORY (x INT);") << true;
    // A target need not be empty to be accepted: tables that are not the register's do not stand
    // in the way.
    QTest::newRow("a table of something else") << false << QStringLiteral("CREATE TABLE notes (x INT);") << false;
}

void TestMigrate::refusesTargetWithRegisterTables() {
    QFETCH(bool, programStarted);
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    ZEP_NEED_ENGINE(support::Engine::Postgres);
    fillRegister();
    QVERIFY(openSource());
    const QString conninfo = support::sharedPgServer().freshDatabase();
    sql_data before;
    if (programStarted) {
        system_data sys = ctx->sys;
        sys.db_server = conninfo;
        QVERIFY(OpenDatabase(before, sys, working->ui));
        SqlClose(before);
    } else {
        before.server = conninfo;
        before.sql = statement;
        QVERIFY(SqlOpen(before) && SqlExec(before));
        SqlClose(before);
    }
    // Counted after the preparation and before the migration, so the comparison at the end shows
    // that a refusal neither added nor removed anything.
    const int objects = objectCount(conninfo);
    Collected c;
    QCOMPARE(backup::migrate(source, ctx->sys, conninfo, c.output()),
             refused ? int(backup::kFailed) : int(backup::kOk));
    if (!refused)
        return;
    QVERIFY2(c.summary.contains(QStringLiteral("既に台帳の表があります")), qPrintable(c.summary));
    QCOMPARE(objectCount(conninfo), objects);
}

void TestMigrate::failedCopyLeavesTargetEmpty_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected"); // a problem line, or a part of the summary
    // Values another program may have left in the register file, each met in a different table.
    QTest::newRow("text not UTF-8") << QStringLiteral("UPDATE SD SET AITE=CAST(X'8140' AS TEXT) WHERE SDID=2;")
                                    << QStringLiteral("SD SDID 2: AITE が UTF-8 の文字列ではありません");
    // By the time this row is met the documents have been written, so the target is only empty
    // afterwards if those are taken back too.
    QTest::newRow("history text not UTF-8, after SD is copied")
        << QStringLiteral("INSERT INTO SD_HISTORY(SDID,HTIM,ACTN,COLN,BVAL,AVAL) "
                          "VALUES(1,'2024/05/02 10:00:00','更新','AITE',CAST(X'FF' AS TEXT),'a');")
        << QStringLiteral("SD_HISTORY HSID %1: BVAL が UTF-8 の文字列ではありません");
    // PostgreSQL text values cannot contain a NUL character.
    QTest::newRow("text with a NUL byte") << QStringLiteral("UPDATE SD SET CHMM=CAST(X'610062' AS TEXT) WHERE SDID=1;")
                                          << QStringLiteral("SD SDID 1: CHMM に NUL 文字があります");
    // Document 3 is used because it has no SD_FILE row yet. The register file accepts 'big' as a
    // size, and the server is the one to refuse it.
    QTest::newRow("size that is no number")
        << QStringLiteral("INSERT INTO SD_FILE(SDID,FSIZ,HASH,RTIM) VALUES(3,'big','h','2024/05/02 10:00:00');")
        << QStringLiteral("SD_FILE を書き込めません");
    // "+5" kept as bytes: the server reads the number 5, which reads back as "5".
    QTest::newRow("amount the server reads otherwise")
        << QStringLiteral("UPDATE SD SET PRIC=X'2B35' WHERE SDID=1;") << QStringLiteral("SD SDID 1: 値が一致しません");
}

void TestMigrate::failedCopyLeavesTargetEmpty() {
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    ZEP_NEED_ENGINE(support::Engine::Postgres);
    fillRegister();
    QVERIFY(exec(statement));
    // The number of the inserted history row is not known when the data table is built. It is the
    // newest row once the statement has run, so this must come after exec().
    if (expected.contains(QLatin1String("%1")))
        expected = expected.arg(ReadHistory(ctx->sql, kAllHistory).constLast().HSID);
    QVERIFY(openSource());
    const QString conninfo = support::sharedPgServer().freshDatabase();
    Collected c;
    QCOMPARE(backup::migrate(source, ctx->sys, conninfo, c.output()), int(backup::kFailed));
    // A problem has to match a whole line, while in the summary a part is enough.
    QVERIFY2(c.problems.contains(expected) || c.summary.contains(expected),
             qPrintable(c.problems.join(QLatin1Char('\n')) + QLatin1Char('\n') + c.summary));
    QVERIFY(c.summary.startsWith(QStringLiteral("移行しませんでした (移行先は元のままです): ")));
    // Zero also covers the tables and functions that the attempt itself may have created.
    QCOMPARE(objectCount(conninfo), 0);
}

void TestMigrate::refusedBeforeTouchingTarget_data() {
    QTest::addColumn<bool>("cutOff");
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("expected");
    // libpq takes a host that is an absolute path as a socket directory. This one does not exist,
    // so connecting fails without any network.
    const QString nowhere = QStringLiteral("host=") + QDir::tempPath() + QStringLiteral("/no-such-server dbname=x");
    QTest::newRow("server not reachable")
        << false << nowhere << QStringLiteral("データベースサーバーに接続できません: ");
    // The server is unreachable here too, so getting this message instead of the connection error
    // shows that the journal is checked before connecting.
    QTest::newRow("registration cut off")
        << true << nowhere << QStringLiteral("登録の途中で終了したファイルが 1 件あります");
    // A blank string counts as empty.
    QTest::newRow("no connection string") << false << QStringLiteral(" ") << QStringLiteral("接続文字列が空です");
}

// No engine is required, as none of the rows reaches a server.
void TestMigrate::refusedBeforeTouchingTarget() {
    QFETCH(bool, cutOff);
    QFETCH(QString, conninfo);
    QFETCH(QString, expected);
    fillRegister();
    if (cutOff) {
        // A journalled move that is never finished stands for the cut-off registration. The
        // journal table has to exist before the entry is written.
        JournalledMove move{0, 4, QStringLiteral("d.pdf"), QStringLiteral("4_d.pdf"), QString()};
        QVERIFY(CreateMoveJournal(ctx->sql) && JournalMove(ctx->sql, move));
    }
    QVERIFY(openSource());
    Collected c;
    QCOMPARE(backup::migrate(source, ctx->sys, conninfo, c.output()), int(backup::kFailed));
    QVERIFY2(c.summary.contains(expected), qPrintable(c.summary));
    // libpq's reason follows the message.
    if (expected.startsWith(QLatin1String("データベース")))
        QVERIFY(c.summary.size() > c.summary.indexOf(expected) + expected.size() + 10);
}

void TestMigrate::namesFilesOutsideTheSettingsFolders() {
    ZEP_NEED_ENGINE(support::Engine::Postgres);
    fillRegister();
    // The register moves, the files do not: a document whose file is not where the settings
    // say (it was left in another folder) is named, and the register is migrated all the same.
    QVERIFY(QFile::rename(saved() + QStringLiteral("1_a.pdf"), tmp->filePath(QStringLiteral("1_a.pdf"))));
    QVERIFY(openSource());
    const QString conninfo = support::sharedPgServer().freshDatabase();
    Collected c;
    // kProblems is neither success without remarks nor kFailed: the copy is complete, but
    // something needs attention.
    QCOMPARE(backup::migrate(source, ctx->sys, conninfo, c.output()), int(backup::kProblems));
    // The message gives the path where the file was expected, not where it lies now. The deleted
    // document is not listed, because its file is in the deleted folder.
    QCOMPARE(c.problems, QStringList{QStringLiteral("管理No 1 (1_a.pdf): ファイルが設定のフォルダにありません: ") +
                                     saved() + QStringLiteral("1_a.pdf")});
    QVERIFY2(c.summary.startsWith(QStringLiteral("移行しました: SD 3 件")), qPrintable(c.summary));
    QVERIFY2(c.summary.contains(QStringLiteral("文書 3 件のうち 1 件のファイルが設定のフォルダ (保存 ") + saved()),
             qPrintable(c.summary));
    sql_data target;
    QVERIFY(openTarget(target, conninfo));
    QCOMPARE(documentTexts(target), documentTexts(source));
    SqlClose(target);
}

void TestMigrate::programServerSetting_data() {
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("setting");
    const QString role = QStringLiteral(" user=<プログラムのロール>");
    // The user is dropped, the placeholder role is added at the end, and dbname comes before host
    // whatever the order in the input.
    QTest::newRow("owner replaced") << QStringLiteral("host=nas dbname=miltea user=miltea_owner")
                                    << QStringLiteral("dbname=miltea host=nas") + role;
    QTest::newRow("no user given") << QStringLiteral("service=miltea") << QStringLiteral("service=miltea") + role;
    // Without the quotes the blank would end the value after "my".
    QTest::newRow("quoted value kept quoted") << QStringLiteral("host=nas port=5433 dbname='my db' user=o")
                                              << QStringLiteral("dbname='my db' host=nas port=5433") + role;
    // A URI comes out in the keyword form, with its user replaced in the same way.
    QTest::newRow("URI") << QStringLiteral("postgresql://owner@nas/miltea")
                         << QStringLiteral("dbname=miltea host=nas") + role;
}

void TestMigrate::programServerSetting() {
    QFETCH(QString, conninfo);
    QFETCH(QString, setting);
    QCOMPARE(backup::programServerSetting(conninfo), setting);
}

// Runs without a GUI application, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMigrate)
#include "tst_migrate.moc"
