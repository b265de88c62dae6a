// The register on either engine: the same statements builders, the same results.
#include "core/candidates.h"
#include "core/deletion.h"
#include "core/pendingscan.h"
#include "core/registration.h"
#include "core/searchquery.h"
#include "db/audit_schema.h"
#include "db/sd_columns.h"
#include "db/search_indexes.h"
#include "db/transaction.h"
#include "support/engines.h"
#include "support/lostanswer.h"
#include "support/sdtable.h"
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QtTest>
#include <sqlite3.h>

Q_DECLARE_METATYPE(SearchConditions)

using support::Engine;
using support::EngineRegister;

namespace {

den_data document(const QString &aite, const QString &date, qint64 pric = 1000) {
    den_data rec;
    rec.FDTE = QStringLiteral("2024/03/01");
    rec.SFNA = aite + QStringLiteral(".pdf");
    rec.DATE = date;
    rec.AITE = aite;
    rec.TITL = QStringLiteral("備考");
    rec.USER = QStringLiteral("担当");
    rec.PRIC = pric;
    rec.FTSP = QStringLiteral("2024/03/01 9:00:00");
    return rec;
}

den_data readDocument(EngineRegister &r, qint64 sdid) {
    r.s.sql = QStringLiteral("SELECT * FROM SD WHERE SDID=") + QString::number(sdid) + QLatin1Char(';');
    ResultList list;
    SqlSelect(r.s, [&list](const SqlRow &row) { list.appendRow(row); });
    return list.size() == 1 ? list.at(0) : den_data();
}

QList<qint64> sdids(const ResultList &list) {
    QList<qint64> ids;
    for (qsizetype i = 0; i < list.size(); ++i)
        ids << list.sdid(i);
    return ids;
}

void addEngineColumn() {
    QTest::addColumn<Engine>("engine");
    for (Engine e : support::kEngines)
        QTest::newRow(support::engineName(e)) << e;
}

// One registrar of the concurrency test, run as a process of its own: registers every file
// of <folder>/<name>/ into the register on `server`, stored in <folder>/saved/.
int registrar(const QString &server, const QString &folder, const QString &name) {
    FakeInteraction ui;
    ZepContext ctx(&ui);
    ctx.sys.db_server = server;
    ctx.sys.non_path = folder + QLatin1Char('/') + name + QLatin1Char('/');
    ctx.sys.data_path = folder + QStringLiteral("/saved/");
    if (!OpenDatabase(ctx.sql, ctx.sys, ui))
        return 2;
    ScanUnprocessed(ctx.pending_list, ctx.sys.non_path);
    const qsizetype files = ctx.pending_list.size();
    for (den_data &rec : ctx.pending_list) {
        rec.mark = true;
        rec.DATE = QStringLiteral("2024/03/05");
    }
    const RegistrationOutcome outcome = RegisterPending(ctx);
    for (const FakeInteraction::Message &m : std::as_const(ui.messages))
        qWarning("%s: %s", qPrintable(name), qPrintable(m.text));
    return outcome.registered == files && outcome.failed == 0 ? 0 : 1;
}

} // namespace

class TestEngines : public QObject {
    Q_OBJECT

private slots:
    void openLaysOutAnEmptyRegister_data() { addEngineColumn(); }
    void openLaysOutAnEmptyRegister();
    void unreachableServerIsReported();
    void textsRoundTrip_data();
    void textsRoundTrip();
    void searchListsTheSameRows_data();
    void searchListsTheSameRows();
    void candidatesNewestFirst_data() { addEngineColumn(); }
    void candidatesNewestFirst();
    void editAndDeletionKeepHistory_data() { addEngineColumn(); }
    void editAndDeletionKeepHistory();
    void rowsAndHistoryCannotBeRemoved_data();
    void rowsAndHistoryCannotBeRemoved();
    void lostConnectionUndoesTheWorkAndReconnects();
    void lostAnswer_data();
    void lostAnswer();
    void editWhoseAnswerIsLost_data();
    void editWhoseAnswerIsLost();
    void firstActionAfterRestartWorks_data();
    void firstActionAfterRestartWorks();
    void fourRegistrarsAtOnce();
};

void TestEngines::openLaysOutAnEmptyRegister() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    QTemporaryDir dir;
    ctx.sys.db_path = dir.path() + QLatin1Char('/');
    if (engine == Engine::Postgres)
        ctx.sys.db_server = support::sharedPgServer().freshDatabase();
    QVERIFY(OpenDatabase(ctx.sql, ctx.sys, ui));
    // Only a register file is created after a question; a server database is used as it is.
    QCOMPARE(ui.confirms.size(), engine == Engine::Sqlite ? 1 : 0);
    QCOMPARE(QFile::exists(dir.filePath(kDatabaseFile)), engine == Engine::Sqlite);
    QCOMPARE(MaxSdid(ctx.sql), 0);
    QVERIFY(ctx.sql.ok);
    QCOMPARE(MissingAuditObjects(ctx.sql), QStringList());
    QVERIFY(EnsureSearchIndexes(ctx.sql));

    // Opened again, the tables stay as they are.
    den_data rec = document(QStringLiteral("A"), QStringLiteral("2024/03/05"));
    QVERIFY(InsertDocument(ctx.sql, rec));
    QVERIFY(SqlClose(ctx.sql));
    QVERIFY(OpenDatabase(ctx.sql, ctx.sys, ui));
    QCOMPARE(MaxSdid(ctx.sql), 1);
}

void TestEngines::unreachableServerIsReported() {
    FakeInteraction ui;
    ZepContext ctx(&ui);
    QTemporaryDir dir;
    ctx.sys.db_path = dir.path() + QLatin1Char('/');
    ctx.sys.db_server = QStringLiteral("host=") + dir.path() + QStringLiteral(" dbname=none connect_timeout=1");
    QVERIFY(!OpenDatabase(ctx.sql, ctx.sys, ui));
    QVERIFY(!ctx.sql.opened);
    QVERIFY(ui.confirms.isEmpty());
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY(ui.messages[0].text.startsWith(QStringLiteral("データベースサーバーに接続できません\n")));
    QVERIFY(ui.messages[0].text.contains(dir.path())); // libpq's reason names the socket it tried
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestEngines::textsRoundTrip_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("text");
    const QList<QPair<const char *, QString>> texts{
        {"quotes", QStringLiteral("O'Brien \"商事\"")},
        {"backslash stays one character", QStringLiteral("C:\\temp\\n \\' x")},
        {"bar inside a value", QStringLiteral("a|b||c")},
        {"wave dash and full-width", QStringLiteral("～①㈱ＡＢＣ")},
        {"line break", QStringLiteral("一行目\r\n二行目")},
        {"empty", QString()},
    };
    for (Engine e : support::kEngines)
        for (const auto &t : texts)
            QTest::addRow("%s: %s", support::engineName(e), t.first) << e << t.second;
}

void TestEngines::textsRoundTrip() {
    QFETCH(Engine, engine);
    QFETCH(QString, text);
    ZEP_NEED_ENGINE(engine);
    EngineRegister r(engine);
    QVERIFY(r.opened);
    den_data rec = document(text, QStringLiteral("2024/03/05"), 9007199254740993LL);
    rec.TITL = text;
    rec.USER = text;
    QVERIFY(InsertDocument(r.s, rec));
    QCOMPARE(rec.SDID, 1);
    QVERIFY(support::sameColumns(readDocument(r, 1), rec));

    den_data changed = rec;
    changed.CHMM = text + QStringLiteral("!");
    QVERIFY(UpdateDocument(r.s, changed, rec) == RowWrite::Written);
    QVERIFY(support::sameColumns(readDocument(r, 1), changed));
}

void TestEngines::searchListsTheSameRows_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<SearchConditions>("conditions");
    QTest::addColumn<QList<qint64>>("expected");

    // Rows 1..6 (see searchListsTheSameRows); all dates lie within the range below.
    SearchConditions all;
    all.start = QStringLiteral("2024/01/01");
    all.end = QStringLiteral("2024/12/31");
    SearchConditions ascii = all;
    ascii.useAite = true;
    ascii.aite = QStringLiteral("abc");
    SearchConditions wide = all;
    wide.useAite = true;
    wide.aite = QStringLiteral("ＡＢＣ");
    SearchConditions wideOtherCase = all;
    wideOtherCase.useAite = true;
    wideOtherCase.aite = QStringLiteral("ａｂｃ");
    SearchConditions wildcard = all;
    wildcard.useAite = true;
    wildcard.aite = QStringLiteral("A_C");
    SearchConditions backslash = all;
    backslash.useAite = true;
    backslash.aite = QStringLiteral("\\");
    SearchConditions byName = all;
    byName.sortKey = 2;
    byName.sortType = 1;
    SearchConditions deleted = all;
    deleted.incDel = true;
    SearchConditions amounts = all;
    amounts.usePric = true;
    amounts.pricSt = QStringLiteral("1,500");
    amounts.pricEn = QStringLiteral("3000");
    SearchConditions dates = all;
    dates.start = QStringLiteral("2024/ 3/05");
    dates.end = QStringLiteral("2024/03/06");

    const QList<std::tuple<const char *, SearchConditions, QList<qint64>>> cases{
        {"slip date, newest first, live rows", all, {5, 4, 3, 2, 1}},
        {"ASCII letters match either case", ascii, {2, 1}},
        {"full-width letters", wide, {3}},
        {"full-width letters keep their case", wideOtherCase, {}},
        {"underscore is one character", wildcard, {2, 1}},
        {"backslash is no escape", backslash, {4}},
        {"counterparty in byte order", byName, {1, 5, 4, 2, 3}},
        {"deleted list", deleted, {6}},
        {"amount range", amounts, {3, 2}},
        {"date bounds in stored form", dates, {3, 2}},
    };
    for (Engine e : support::kEngines)
        for (const auto &[name, conditions, expected] : cases)
            QTest::addRow("%s: %s", support::engineName(e), name) << e << conditions << expected;
}

void TestEngines::searchListsTheSameRows() {
    QFETCH(Engine, engine);
    QFETCH(SearchConditions, conditions);
    QFETCH(QList<qint64>, expected);
    ZEP_NEED_ENGINE(engine);
    EngineRegister r(engine);
    QVERIFY(r.opened);
    QVERIFY(EnsureSearchIndexes(r.s));
    const QList<den_data> rows{
        document(QStringLiteral("ABC商事"), QStringLiteral("2024/03/04"), 1000),
        document(QStringLiteral("abc"), QStringLiteral("2024/03/05"), 2000),
        document(QStringLiteral("ＡＢＣ"), QStringLiteral("2024/03/06"), 3000),
        document(QStringLiteral("a\\b"), QStringLiteral("2024/03/07"), 4000),
        document(QStringLiteral("Zeta"), QStringLiteral("2024/03/07"), 5000),
        document(QStringLiteral("消した行"), QStringLiteral("2024/03/08"), 6000),
    };
    for (den_data rec : rows)
        QVERIFY(InsertDocument(r.s, rec));
    QVERIFY(r.run(QStringLiteral("UPDATE SD SET FDEL=1 WHERE SDID=6;")));

    ResultList list;
    QVERIFY(RunSearch(r.s, conditions, list));
    QCOMPARE(sdids(list), expected);
}

void TestEngines::candidatesNewestFirst() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    EngineRegister r(engine);
    QVERIFY(r.opened);
    r.ctx.sys.kolmt = 100;
    for (const char *aite : {"東京商事", "大阪商事", "Tokyo", "東京商事", "名古屋"}) {
        den_data rec = document(QString::fromUtf8(aite), QStringLiteral("2024/03/05"));
        QVERIFY(InsertDocument(r.s, rec));
    }
    QCOMPARE(QueryCandidates(r.ctx, kCandidateAite, QStringLiteral("商事")), 2);
    // Both engines order the groups by their first row's number (SQLite's own choice).
    QCOMPARE(r.ctx.cand_list, (QStringList{QStringLiteral("大阪商事"), QStringLiteral("東京商事")}));
    QCOMPARE(QueryCandidates(r.ctx, kCandidateAite, QStringLiteral("TOKYO")), 1);
    QCOMPARE(QueryCandidates(r.ctx, kCandidateAite, QString()), 4);
}

void TestEngines::editAndDeletionKeepHistory() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    EngineRegister r(engine);
    QVERIFY(r.opened);
    den_data rec = document(QStringLiteral("A"), QStringLiteral("2024/03/05"));
    QVERIFY(InsertDocument(r.s, rec));
    den_data changed = rec;
    changed.USER = QStringLiteral("別の担当");
    changed.PRIC = 2500;
    QVERIFY(UpdateDocument(r.s, changed, rec) == RowWrite::Written);
    QVERIFY(r.run(DeleteStatement(1, QStringLiteral("2024/03/09"))));
    QVERIFY(r.run(QStringLiteral("SELECT ACTN,COLN,BVAL,AVAL FROM SD_HISTORY ORDER BY HSID;")));
    QStringList history;
    for (int row = 0; row < r.s.row_count; ++row)
        history << SqlText(r.s, 0, row) + QLatin1Char(' ') + SqlText(r.s, 1, row) + QLatin1Char(' ') +
                       SqlText(r.s, 2, row) + QLatin1Char('>') + SqlText(r.s, 3, row);
    QCOMPARE(history, (QStringList{
                          QStringLiteral("登録 SFNA >A.pdf"),
                          QStringLiteral("更新 USER 担当>別の担当"),
                          QStringLiteral("更新 PRIC 1000>2500"),
                          QStringLiteral("削除 CDTE >2024/03/09"),
                          QStringLiteral("削除 FDEL 0>1"),
                      }));
}

void TestEngines::rowsAndHistoryCannotBeRemoved_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("statement");
    const QList<QPair<const char *, QString>> statements{
        {"delete a row", QStringLiteral("DELETE FROM SD WHERE SDID=1;")},
        {"insert over a number", QStringLiteral("INSERT INTO SD(SDID) VALUES(1);")},
        {"change history", QStringLiteral("UPDATE SD_HISTORY SET ACTN='x';")},
        {"delete history", QStringLiteral("DELETE FROM SD_HISTORY;")},
        {"delete a file record", QStringLiteral("DELETE FROM SD_FILE;")},
        {"renumber a document", QStringLiteral("UPDATE SD SET SDID=9999;")},
    };
    for (Engine e : support::kEngines)
        for (const auto &s : statements)
            QTest::addRow("%s: %s", support::engineName(e), s.first) << e << s.second;
    QTest::newRow("postgres: truncate SD") << Engine::Postgres << QStringLiteral("TRUNCATE SD;");
    QTest::newRow("postgres: truncate history") << Engine::Postgres << QStringLiteral("TRUNCATE SD_HISTORY;");
}

void TestEngines::rowsAndHistoryCannotBeRemoved() {
    QFETCH(Engine, engine);
    QFETCH(QString, statement);
    ZEP_NEED_ENGINE(engine);
    EngineRegister r(engine);
    QVERIFY(r.opened);
    den_data rec = document(QStringLiteral("A"), QStringLiteral("2024/03/05"));
    QVERIFY(InsertDocument(r.s, rec));
    QVERIFY(r.run(QStringLiteral("INSERT INTO SD_FILE(SDID,FSIZ,HASH,RTIM) VALUES(1,3,'ab','x');")));
    QVERIFY(!r.run(statement));
    QVERIFY(!r.s.error_text.isEmpty());
    QCOMPARE(r.rowCount(), 1);
    QVERIFY(r.run(QStringLiteral("SELECT COUNT(*) FROM SD_HISTORY WHERE ACTN<>'x';")));
    QCOMPARE(SqlInt(r.s, 0, 0), 3); // 登録 and the file record's two rows
    QVERIFY(r.run(QStringLiteral("SELECT SD.SDID,FSIZ,HASH FROM SD JOIN SD_FILE ON SD_FILE.SDID=SD.SDID;")));
    QCOMPARE(r.s.row_count, 1); // still the document's own record
}

void TestEngines::lostConnectionUndoesTheWorkAndReconnects() {
    ZEP_NEED_ENGINE(Engine::Postgres);
    EngineRegister r(Engine::Postgres);
    QVERIFY(r.opened);
    QVERIFY(r.run(QStringLiteral("SELECT pg_backend_pid();")));
    const QString pid = SqlText(r.s, 0, 0);
    {
        SqlTransaction transaction(r.s);
        QVERIFY(transaction.active());
        den_data rec = document(QStringLiteral("A"), QStringLiteral("2024/03/05"));
        QVERIFY(InsertDocument(r.s, rec));
        QVERIFY(support::sharedPgServer().execute(QStringLiteral("SELECT pg_terminate_backend(") + pid +
                                                  QStringLiteral(");")));
        den_data second = document(QStringLiteral("B"), QStringLiteral("2024/03/05"));
        QVERIFY(!InsertDocument(r.s, second));
        QVERIFY(!r.s.error_text.isEmpty());
        QVERIFY(!transaction.commit());
    }
    // The next action finds a new connection and nothing of the broken transaction.
    QCOMPARE(r.rowCount(), 0);
    den_data rec = document(QStringLiteral("C"), QStringLiteral("2024/03/05"));
    QVERIFY(InsertDocument(r.s, rec));
    QCOMPARE(rec.SDID, 1);
}

void TestEngines::lostAnswer_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QByteArray>("cut"); // the statement whose answer is lost
    QTest::addColumn<bool>("unknown");   // whether its outcome is unknown
    QTest::addColumn<bool>("written");   // whether the row is there afterwards
    for (Engine e : support::kEngines) {
        const char *name = support::engineName(e);
        QTest::addRow("%s: commit", name) << e << QByteArray("COMMIT") << true << true;
        QTest::addRow("%s: insert inside the transaction", name)
            << e << QByteArray("INSERT INTO SD") << (e == Engine::Sqlite) << false;
    }
}

// The answer of a statement is lost after it ran (the connection cut after the statement was
// sent, SQLite's disk I/O error): a commit's outcome is unknown and the transaction is over;
// a statement inside a transaction takes the transaction with it on a server. The next run
// reconnects and reads the register as it is.
void TestEngines::lostAnswer() {
    QFETCH(Engine, engine);
    QFETCH(QByteArray, cut);
    QFETCH(bool, unknown);
    QFETCH(bool, written);
    ZEP_NEED_ENGINE(engine);
    EngineRegister r(engine);
    QVERIFY(r.opened);
    support::LostAnswer lost(cut);
    r.s.lose_answer = lost.seam();
    SqlTransaction::Outcome outcome = SqlTransaction::Outcome::Failed;
    {
        SqlTransaction transaction(r.s);
        den_data rec = document(QStringLiteral("A"), QStringLiteral("2024/03/05"));
        if (InsertDocument(r.s, rec))
            outcome = transaction.commitOutcome();
        QCOMPARE(r.s.outcome_unknown, unknown);
        QVERIFY(!r.s.error_text.isEmpty());
    }
    r.s.lose_answer = nullptr;
    QVERIFY(lost.happened());
    if (cut == "COMMIT")
        QCOMPARE(outcome, SqlTransaction::Outcome::Unknown);
    QCOMPARE(r.rowCount(), written ? 1 : 0);
    den_data next = document(QStringLiteral("B"), QStringLiteral("2024/03/05"));
    QVERIFY(InsertDocument(r.s, next));
    QCOMPARE(next.SDID, written ? 2 : 1);
}

void TestEngines::editWhoseAnswerIsLost_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<bool>("gone"); // the register stays unreachable after the cut
    for (Engine e : support::kEngines)
        for (const bool gone : {false, true})
            QTest::addRow("%s%s", support::engineName(e), gone ? ", then unreachable" : "") << e << gone;
}

// An edit's UPDATE whose answer is lost: the row tells whether the change is in the register,
// so a saved change is reported saved (and the next edit of the row is not refused as another
// PC's), and one that cannot be confirmed is reported as not saved.
void TestEngines::editWhoseAnswerIsLost() {
    QFETCH(Engine, engine);
    QFETCH(bool, gone);
    ZEP_NEED_ENGINE(engine);
    EngineRegister r(engine);
    QVERIFY(r.opened);
    den_data stored = document(QStringLiteral("A"), QStringLiteral("2024/03/05"));
    QVERIFY(InsertDocument(r.s, stored));
    den_data edited = stored;
    edited.AITE = QStringLiteral("B商事");
    edited.PRIC = 5000;

    sqlite3 *holder = nullptr;
    const QString db = r.ctx.sys.db_server.section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
    support::LostAnswer lost("UPDATE SD");
    if (gone)
        lost.onCut = [&] {
            if (engine == Engine::Postgres)
                support::sharedPgServer().execute(QStringLiteral("ALTER DATABASE ") + db +
                                                  QStringLiteral(" ALLOW_CONNECTIONS false;"));
            else if (sqlite3_open(QFile::encodeName(r.dir.filePath(kDatabaseFile)).constData(), &holder) == SQLITE_OK)
                sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
        };
    r.s.lose_answer = lost.seam();
    const RowWrite write = UpdateDocument(r.s, edited, stored);
    r.s.lose_answer = nullptr;
    QVERIFY(lost.happened());
    if (gone) {
        if (engine == Engine::Postgres)
            QVERIFY(support::sharedPgServer().execute(QStringLiteral("ALTER DATABASE ") + db +
                                                      QStringLiteral(" ALLOW_CONNECTIONS true;")));
        sqlite3_close(holder);
    }
    QCOMPARE(write, gone ? RowWrite::Failed : RowWrite::Written);
    QVERIFY(!r.s.ok || !gone);
    // The next edit starts from what the dialog kept: the saved values, or the ones read before.
    const den_data kept = gone ? stored : edited;
    den_data again = kept;
    again.TITL = QStringLiteral("次の変更");
    QCOMPARE(UpdateDocument(r.s, again, kept),
             gone && engine == Engine::Postgres ? RowWrite::Changed : RowWrite::Written);
}

void TestEngines::firstActionAfterRestartWorks_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("stop"); // how the server went: shut down, or crashed
    const std::pair<const char *, const char *> stops[] = {{"fast", "shut down"}, {"immediate", "crashed"}};
    for (const auto &[stop, how] : stops) {
        for (const char *action : {"search", "insert", "transaction"})
            QTest::addRow("%s, server %s", action, how) << QString::fromLatin1(action) << QString::fromLatin1(stop);
    }
}

// The server restarted while the program was idle: its connection is closed, and the next
// action finds that out and reconnects before it runs, instead of failing once.
void TestEngines::firstActionAfterRestartWorks() {
    QFETCH(QString, action);
    QFETCH(QString, stop);
    ZEP_NEED_ENGINE(Engine::Postgres);
    EngineRegister r(Engine::Postgres);
    QVERIFY(r.opened);
    den_data rec = document(QStringLiteral("A"), QStringLiteral("2024/03/05"));
    QVERIFY(InsertDocument(r.s, rec));
    const auto running = qScopeGuard([] { support::sharedPgServer().start(); });
    // The test server does not wait for its writes; make them reach the files before a crash.
    QVERIFY(support::sharedPgServer().execute(QStringLiteral("CHECKPOINT;")));
    QVERIFY(support::sharedPgServer().stop(stop));
    QVERIFY(support::sharedPgServer().start());

    den_data next = document(QStringLiteral("B"), QStringLiteral("2024/03/06"));
    if (action == QLatin1String("search")) {
        SearchConditions c;
        c.start = QStringLiteral("2024/01/01");
        c.end = QStringLiteral("2024/12/31");
        ResultList list;
        QVERIFY2(RunSearch(r.s, c, list), qPrintable(r.s.error_text));
        QCOMPARE(list.size(), 1);
    } else if (action == QLatin1String("insert")) {
        QVERIFY2(InsertDocument(r.s, next), qPrintable(r.s.error_text));
    } else {
        SqlTransaction transaction(r.s);
        QVERIFY2(transaction.active(), qPrintable(r.s.error_text));
        QVERIFY2(InsertDocument(r.s, next), qPrintable(r.s.error_text));
        QVERIFY(transaction.commit());
    }
}

void TestEngines::fourRegistrarsAtOnce() {
    ZEP_NEED_ENGINE(Engine::Postgres);
    EngineRegister r(Engine::Postgres);
    QVERIFY(r.opened);
    constexpr int kRegistrars = 4;
    constexpr int kFiles = 250;
    QVERIFY(QDir(r.dir.path()).mkpath(QStringLiteral("saved")));
    QSet<QString> files;
    for (int p = 0; p < kRegistrars; ++p) {
        const QString name = QStringLiteral("pc") + QString::number(p);
        QVERIFY(QDir(r.dir.path()).mkpath(name));
        for (int i = 0; i < kFiles; ++i) {
            const QString file = name + QLatin1Char('_') + QString::number(i) + QStringLiteral(".pdf");
            QFile out(r.dir.filePath(name + QLatin1Char('/') + file));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file.toUtf8());
            files.insert(file);
        }
    }

    QList<QProcess *> registrars;
    for (int p = 0; p < kRegistrars; ++p) {
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--registrar"), r.ctx.sys.db_server, r.dir.path(),
                        QStringLiteral("pc") + QString::number(p)});
        registrars << process;
    }
    for (QProcess *process : registrars) {
        QVERIFY(process->waitForFinished(240000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
        delete process;
    }

    // Numbers 1..1000 once each, every file stored once under its row's number.
    QVERIFY(r.run(QStringLiteral("SELECT SDID,SFNA FROM SD ORDER BY SDID;")));
    QCOMPARE(r.s.row_count, kRegistrars * kFiles);
    QSet<QString> stored;
    for (int row = 0; row < r.s.row_count; ++row) {
        QCOMPARE(SqlInt(r.s, 0, row), row + 1);
        const QString name = SqlText(r.s, 1, row);
        QVERIFY2(name.startsWith(QString::number(row + 1) + QLatin1Char('_')), qPrintable(name));
        QVERIFY(files.remove(name.section(QLatin1Char('_'), 1)));
        stored.insert(name);
    }
    QVERIFY(files.isEmpty());
    const QStringList saved = QDir(r.dir.filePath(QStringLiteral("saved"))).entryList(QDir::Files);
    QCOMPARE(QSet<QString>(saved.begin(), saved.end()), stored);
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--registrar") == 0)
        return registrar(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    TestEngines test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engines.moc"
