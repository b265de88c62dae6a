/*
 * Checks candidate lookup in two ways: by comparing generated SQL text, which needs no database,
 * and by running queries against a small register filled for the occasion. Qt Test calls each
 * private slot, once per row where a matching _data slot supplies rows. Tests that need stored
 * documents go through openWith, which replaces whatever the previous row left, so rows don't
 * depend on each other. Insertion order matters throughout, because the expected lists are sorted
 * by SDID, newest first. Both QueryCandidates, which fills ctx.cand_list and returns a count, and
 * CandidateValues, which returns the list itself, are exercised.
 */
#include "core/candidates.h"
#include "core/context.h"
#include "db/dialect.h"
#include "db/document_table.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include "support/engines.h"
#include <QTemporaryDir>
#include <QTest>

using support::Engine;

// The candidate query: its exact statement, and what it finds in a real register on either engine.
class TestCandidates : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

    // Opens a fresh register on `engine` holding one document per counterparty, in this order.
    bool openWith(ZepContext &ctx, Engine engine, const QStringList &counterparties);

private slots:
    // Qt Test pairs a test with its rows by name, so renaming one slot of a pair without the other
    // leaves the test without its data.
    void statement_data();
    void statement();
    void finds_data();
    void finds();
    void emptyValueDroppedWithinLimit_data() { support::addEngineColumn(); }
    void emptyValueDroppedWithinLimit();
    void remarksColumn_data() { support::addEngineColumn(); }
    void remarksColumn();
    void latestUseFirst_data() { support::addEngineColumn(); }
    void latestUseFirst();
    void failedQueryGivesNothing();
};

// Reports failure through its result because a QVERIFY in here would leave only this helper and
// let the test run on. Callers wrap the call in QVERIFY instead.
bool TestCandidates::openWith(ZepContext &ctx, Engine engine, const QStringList &counterparties) {
    // The temporary directory lives as long as the test object, so documents from an earlier row
    // would otherwise still be there. On the first row there is no file and the failed removal is
    // harmless.
    QFile::remove(tmp.filePath(kDatabaseFile));
    ctx.sys.db_path = tmp.path() + QLatin1Char('/');
    if (engine == Engine::Postgres)
        ctx.sys.db_server = support::sharedPgServer().freshDatabase();
    // Tests that need another limit must set it after this call, since it is overwritten here.
    ctx.sys.kolmt = 100;
    if (!OpenDatabase(ctx.sql, ctx.sys, *ctx.ui))
        return false;
    for (const QString &aite : counterparties) {
        den_data rec;
        rec.AITE = aite;
        // The remark contains the counterparty but never equals it, so a result shows which column
        // it was read from.
        rec.TITL = QStringLiteral("備考 ") + aite;
        if (!InsertDocument(ctx.sql, rec))
            return false;
    }
    return true;
}

// Each row gives the inputs and the complete statement, so even a change of spacing fails. The
// plain string literals arrive in the QString columns decoded as UTF-8.
void TestCandidates::statement_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");

    // The text sits between doubled percent signs, which LIKE matches just as it would single
    // ones.
    QTest::newRow("counterparty") << Engine::Sqlite << int(kCandidateAite) << "商事" << 100
                                  << "SELECT AITE FROM SD WHERE AITE LIKE '%%商事%%' GROUP BY AITE ORDER BY SDID DESC "
                                     "LIMIT 100;";
    QTest::newRow("empty text, no condition") << Engine::Sqlite << int(kCandidateAite) << "" << 100
                                              << "SELECT AITE FROM SD GROUP BY AITE ORDER BY SDID DESC LIMIT 100;";
    QTest::newRow("remark")
        << Engine::Sqlite << int(kCandidateTitl) << "会議" << 5
        << "SELECT TITL FROM SD WHERE TITL LIKE '%%会議%%' GROUP BY TITL ORDER BY SDID DESC LIMIT 5;";
    QTest::newRow("quotes doubled")
        << Engine::Sqlite << int(kCandidateAite) << "Rock'n' Roll" << 100
        << "SELECT AITE FROM SD WHERE AITE LIKE '%%Rock''n'' Roll%%' GROUP BY AITE ORDER BY SDID DESC LIMIT 100;";
    // The quote after x is doubled, so the literal doesn't end there and the DROP stays part of
    // the search text. The limit of 0 is also written out as a number, not treated as "no limit".
    QTest::newRow("statement-breaking text stays a literal")
        << Engine::Sqlite << int(kCandidateAite) << "x'; DROP TABLE SD; --" << 0
        << "SELECT AITE FROM SD WHERE AITE LIKE '%%x''; DROP TABLE SD; --%%' GROUP BY AITE ORDER BY SDID DESC "
           "LIMIT 0;";
    // The server needs an aggregate to order the groups, and LIKE folds ASCII letters only.
    QTest::newRow("postgres: counterparty")
        << Engine::Postgres << int(kCandidateAite) << "Rock'n 商事" << 100
        << "SELECT AITE FROM SD WHERE translate(AITE,'ABCDEFGHIJKLMNOPQRSTUVWXYZ','abcdefghijklmnopqrstuvwxyz') "
           "LIKE '%%rock''n 商事%%' ESCAPE '' GROUP BY AITE ORDER BY MIN(SDID) DESC LIMIT 100;";
    QTest::newRow("postgres: empty text, no condition")
        << Engine::Postgres << int(kCandidateTitl) << "" << 5
        << "SELECT TITL FROM SD GROUP BY TITL ORDER BY MIN(SDID) DESC LIMIT 5;";
}

void TestCandidates::statement() {
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    QFETCH(Engine, engine);
    // Only the dialect object is needed, so the server's statements are checked without a server.
    const SqlDialect &dialect = engine == Engine::Sqlite ? SqlDialect::sqlite() : SqlDialect::postgres();
    QCOMPARE(CandidateStatement(column, text, limit, dialect), expected);
}

void TestCandidates::finds_data() {
    // finds() builds the same value for its register; the two must stay identical.
    const QString longName = QString(299, QChar(0x3042)) + QLatin1Char('Z'); // 300 characters
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected"); // newest document first

    // The reverse of the order in which finds() inserts, with 商事A listed once, at the place of its
    // first insertion.
    const QStringList all{longName,
                          QStringLiteral("😀絵文字"),
                          QStringLiteral("x|y"),
                          QStringLiteral("a_b"),
                          QStringLiteral("100%引"),
                          QStringLiteral("O'Brien & Co"),
                          QStringLiteral("山田商事"),
                          QStringLiteral("商事A")};
    for (Engine engine : support::kEngines) {
        support::engineRow(engine, "empty text lists every value") << "" << 100 << all;
        support::engineRow(engine, "part of a name") << "商事" << 100 << QStringList{all[6], all[7]};
        support::engineRow(engine, "single quote") << "'" << 100 << QStringList{all[5]};
        support::engineRow(engine, "ASCII case ignored") << "o'BRIEN" << 100 << QStringList{all[5]};
        // Taken literally, the sign would find only 100%引; as a wildcard it finds all eight
        // values.
        support::engineRow(engine, "percent is a wildcard") << "%" << 100 << all;
        support::engineRow(engine, "underscore is a wildcard") << "a_b" << 100 << QStringList{all[3]};
        support::engineRow(engine, "bar inside a value") << "|" << 100 << QStringList{all[2]};
        support::engineRow(engine, "emoji") << "😀" << 100 << QStringList{all[1]};
        support::engineRow(engine, "300 characters") << longName << 100 << QStringList{longName};
        support::engineRow(engine, "nothing contains it") << "存在しない" << 100 << QStringList{};
        support::engineRow(engine, "limit") << "" << 3 << all.mid(0, 3);
        support::engineRow(engine, "limit 0") << "" << 0 << QStringList{};
    }
}

// Runs one search per row against nine documents holding eight different counterparties.
void TestCandidates::finds() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);

    FakeInteraction ui;
    ZepContext ctx(&ui);
    const QString longName = QString(299, QChar(0x3042)) + QLatin1Char('Z');
    // Repeated values come back once.
    QVERIFY(openWith(ctx, engine,
                     {QStringLiteral("商事A"), QStringLiteral("山田商事"), QStringLiteral("商事A"),
                      QStringLiteral("O'Brien & Co"), QStringLiteral("100%引"), QStringLiteral("a_b"),
                      QStringLiteral("x|y"), QStringLiteral("😀絵文字"), longName}));
    // Where a repeated value sorts depends on which of its rows the grouping picks, so lists
    // cut by no limit are compared as sets; the limited ones hold unrepeated values only.
    ctx.sys.kolmt = limit;
    // A leftover entry shows that the query replaces the list rather than adding to it, even when
    // nothing is found.
    ctx.cand_list = {QStringLiteral("left from before")};
    const int n = QueryCandidates(ctx, kCandidateAite, text);
    QCOMPARE(n, int(expected.size()));
    QStringList got = ctx.cand_list;
    QStringList want = expected;
    if (limit >= 100) {
        got.sort();
        want.sort();
    }
    QCOMPARE(got, want);
    // The table is intact.
    ctx.sql.sql = QStringLiteral("SELECT COUNT(*) FROM SD;");
    QVERIFY(SqlExec(ctx.sql));
    // Nine rows, not eight: the repeated counterparty is two documents.
    QCOMPARE(SqlInt(ctx.sql, 0, 0), 9);
}

void TestCandidates::emptyValueDroppedWithinLimit() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    QVERIFY(openWith(ctx, engine, {QStringLiteral("甲"), QStringLiteral("乙"), QString(), QStringLiteral("丙")}));
    ctx.sys.kolmt = 4;
    // Four groups fit the limit of 4, and dropping the empty one leaves three.
    QCOMPARE(QueryCandidates(ctx, kCandidateAite, QString()), 3);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE(ctx.cand_list, (QStringList{QStringLiteral("丙"), QStringLiteral("乙"), QStringLiteral("甲")}));
    // The empty group takes one place of the limit, so the window shows one entry fewer.
    ctx.sys.kolmt = 2;
    // The two newest groups are 丙 and the empty one. Only 丙 survives, and 乙 is not fetched to fill
    // the gap.
    QCOMPARE(QueryCandidates(ctx, kCandidateAite, QString()), 1);
    QCOMPARE(ctx.cand_list, QStringList{QStringLiteral("丙")});
}

void TestCandidates::remarksColumn() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    QVERIFY(openWith(ctx, engine, {QStringLiteral("甲"), QStringLiteral("乙")}));
    // The search text is only part of the remark, yet the whole remark comes back.
    QCOMPARE(QueryCandidates(ctx, kCandidateTitl, QStringLiteral("乙")), 1);
    QCOMPARE(ctx.cand_list, QStringList{QStringLiteral("備考 乙")});
}

// The suggestions' order: a value repeated goes where its latest row puts it, on either engine;
// the empty value is dropped within the limit, as in the candidate list.
void TestCandidates::latestUseFirst() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    FakeInteraction ui;
    ZepContext ctx(&ui);
    QVERIFY(openWith(ctx, engine,
                     {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("甲"), QString(), QStringLiteral("丙"),
                      QStringLiteral("乙")}));
    const CandidateOrder latest = CandidateOrder::LatestUse;
    // The dialect comes from the open connection, and the same text is expected for both engines:
    // MAX(SDID) is an aggregate, so neither needs its own form.
    QCOMPARE(CandidateStatement(kCandidateAite, QString(), 3, DialectOf(ctx.sql), latest),
             QStringLiteral("SELECT AITE FROM SD GROUP BY AITE ORDER BY MAX(SDID) DESC LIMIT 3;"));
    // With SDIDs rising from 1, the latest uses are 乙 6, 丙 5, empty 4 and 甲 3. Ordering by first
    // use would put 丙 ahead of 乙.
    QCOMPARE(CandidateValues(ctx.sql, kCandidateAite, QString(), 100, latest),
             (QStringList{QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("甲")}));
    // The limit takes 乙, 丙 and the empty group, so 甲 is cut off although only two values are
    // returned.
    QCOMPARE(CandidateValues(ctx.sql, kCandidateAite, QString(), 3, latest),
             (QStringList{QStringLiteral("乙"), QStringLiteral("丙")}));
    // Both documents for 甲 fall into one group, giving a single entry.
    QCOMPARE(CandidateValues(ctx.sql, kCandidateAite, QStringLiteral("甲"), 100, latest),
             QStringList{QStringLiteral("甲")});
}

// A failed query must look like an empty result: count 0 and no entries from an earlier search
// left to offer.
void TestCandidates::failedQueryGivesNothing() {
    FakeInteraction ui;
    ZepContext ctx(&ui); // no register open
    ctx.sys.kolmt = 100;
    ctx.cand_list = {QStringLiteral("left from before")};
    QCOMPARE(QueryCandidates(ctx, kCandidateAite, QStringLiteral("a")), 0);
    QVERIFY(ctx.cand_list.isEmpty());
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCandidates)
#include "tst_candidates.moc"
