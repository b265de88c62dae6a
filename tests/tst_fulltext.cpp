/*
 * Checks how document text is folded, mined for issuer details, stored in SD_TEXT, searched and
 * marked on a page. The database tests run once per engine, SQLite and PostgreSQL, each on its own
 * register, and expect the same results from both unless a row names one engine. Text goes in
 * through RecordDocumentText or plain SQL and comes back through ReadTextRow or RunSearch. The
 * order of creation matters: SD first, then the audit tables, then the text table. The remaining
 * tests work on strings alone and need no database.
 */
#include "core/context.h"
#include "core/issuerblock.h"
#include "core/searchquery.h"
#include "core/textfold.h"
#include "core/texthits.h"
#include "core/textrecord.h"
#include "db/audit_schema.h"
#include "db/document_table.h"
#include "db/session.h"
#include "db/text_table.h"
#include "fakeinteraction.h"
#include "support/engines.h"
#include "support/sdtable.h"
#include <QTemporaryDir>
#include <QTest>

// Each document's text kept in the register (SD_TEXT), and the search for a word of it.
namespace {

using support::Engine;
using Register = support::EngineRegister;
using Ids = QList<qint64>;

// A live row with the given slip date and counterparty.
bool addDocument(Register &r, qint64 sdid, const QString &aite = QStringLiteral("取引先"),
                 const QString &date = QStringLiteral("2024/03/01"), int fdel = 0) {
    // %2 stands twice, so DATE and FDTE get the same value. The strings go through SqlQuote
    // because they become part of the statement. With sdid 3 the file name is 3.pdf. Passing fdel
    // as 1 gives a row that the FDEL=0 condition of the search leaves out.
    return r.run(QStringLiteral("INSERT INTO SD(SDID,DATE,FDTE,AITE,SFNA,FDEL) VALUES(%1,%2,%2,%3,%4,%5);")
                     .arg(sdid)
                     .arg(SqlQuote(date), SqlQuote(aite), SqlQuote(QStringLiteral("%1.pdf").arg(sdid)))
                     .arg(fdel));
}

// Stores a reading the way the program does. The source is left at the default of TextRecord,
// which ends up in the table as 'text'; refusedWrites relies on that.
bool addText(Register &r, qint64 sdid, const QString &body, const QString &regno = QString()) {
    TextRecord record;
    record.body = body;
    record.regno = regno;
    return RecordDocumentText(r.s, sdid, record);
}

// A date range wide enough for every row of these tests, so that a missing hit is due to the
// condition under test and not to the date.
SearchConditions everything() {
    SearchConditions c;
    c.start = QStringLiteral("2000/01/01");
    c.end = QStringLiteral("2099/12/31");
    c.sortType = 1; // ascending: numbers in order
    return c;
}

// Returns the numbers in the order of the result list. A failed search gives -1, which is no
// document number, so it cannot pass for an expected empty result.
Ids found(Register &r, const SearchConditions &c) {
    ResultList list;
    if (!RunSearch(r.s, c, list))
        return {-1};
    Ids ids;
    for (qsizetype i = 0; i < list.size(); ++i)
        ids << list.sdid(i);
    return ids;
}

// Reads the first column of the first row only. The marker for a failed statement keeps an SQL
// error from looking like an empty cell.
QString cell(Register &r, const QString &statement) {
    return r.run(statement) ? SqlText(r.s, 0, 0) : QStringLiteral("<failed>");
}

} // namespace

// Lets the struct travel as a test data column through addColumn and QFETCH.
Q_DECLARE_METATYPE(SearchConditions)

class TestFulltext : public QObject {
    Q_OBJECT

private slots:
    void fold_data();
    void fold();

    void issuerBlock_data();
    void issuerBlock();
    void sameIssuer();
    void sameAddress_data();
    void sameAddress();

    // The data function adds one row per engine, and the test body fetches it under the name
    // "engine".
    void newRegisterHasTheTable_data() { support::addEngineColumn(); }
    void newRegisterHasTheTable();
    void olderRegisterGainsTheTable_data() { support::addEngineColumn(); }
    void olderRegisterGainsTheTable();
    void tableWaitsForTheHistory_data() { support::addEngineColumn(); }
    void tableWaitsForTheHistory();
    void rowOfFourColumnsIsWhole_data() { support::addEngineColumn(); }
    void rowOfFourColumnsIsWhole();
    void refusedWrites_data();
    void refusedWrites();
    void changedRegistrationNumberIsRecorded_data() { support::addEngineColumn(); }
    void changedRegistrationNumberIsRecorded();
    void typedNumberOutlivesARereading_data() { support::addEngineColumn(); }
    void typedNumberOutlivesARereading();

    void untickedStatementIsUnchanged_data();
    void untickedStatementIsUnchanged();
    void bodyConditionComesLast();
    void search_data();
    void search();
    void searchAfterTextChanges_data() { support::addEngineColumn(); }
    void searchAfterTextChanges();

    void typedRegistrationNumber_data();
    void typedRegistrationNumber();
    void hitsOnThePage_data();
    void hitsOnThePage();
};

void TestFulltext::fold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("full-width letters") << QStringLiteral("ＡＢＣ") << QStringLiteral("abc");
    QTest::newRow("upper case") << QStringLiteral("ABC Design") << QStringLiteral("abc design");
    QTest::newRow("full-width digits") << QStringLiteral("１２３４") << QStringLiteral("1234");
    // One character becomes three, (株), so a folded text may be longer than its source and
    // positions in the two do not correspond.
    QTest::newRow("enclosed kabushiki") << QStringLiteral("㈱テスト") << QStringLiteral("(株)テスト");
    // Here the text shrinks: a half-width kana and its separate voicing mark become one character,
    // ten characters turning into eight.
    QTest::newRow("half-width kana") << QStringLiteral("ｶﾌﾞｼｷｶﾞｲｼｬ") << QStringLiteral("カブシキガイシャ");
    QTest::newRow("ideographic space") << QStringLiteral("請求\u3000書") << QStringLiteral("請求 書");
    QTest::newRow("kanji stay") << QStringLiteral("株式会社") << QStringLiteral("株式会社");
}

void TestFulltext::fold() {
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(FoldText(text), folded);
    // The search relies on this, since stored text and typed term are folded at different times
    // and still have to meet in the same form.
    QCOMPARE(FoldText(folded), folded); // folding twice changes nothing
}

// The block is a list of "kind:value" keys, sorted and separated by one blank. Numbers lose their
// punctuation, so "TEL 03-1234-5678" becomes tel:0312345678. An address key joins the postal code
// and the house number, as in addr:1000005/1-1.
void TestFulltext::issuerBlock_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("block");
    QTest::newRow("none") << QStringLiteral("請求書\n合計 1,000円") << QString();
    QTest::newRow("issuer lines")
        << QStringLiteral("請求書\n株式会社テスト商事\n〒100-0005 東京都千代田区丸の内1-1\nTEL 03-1234-5678　FAX "
                          "03-1234-5679\n振込先 みずほ銀行 丸の内支店 普通 1234567")
        << QStringLiteral(
               "addr:1000005/1-1 bank:みずほ銀行/丸の内支店/1234567 fax:0312345679 tel:0312345678 zip:1000005");
    QTest::newRow("full-width digits and labels")
        << QStringLiteral("ＴＥＬ：０６（１２３４）５６７８") << QStringLiteral("tel:0612345678");
    // The first address belongs to the addressee, recognised by 御中, and leaves no key. The second
    // has no house number, so it gives a zip key but no addr key.
    QTest::newRow("addressee left out")
        << QStringLiteral("〒530-0001 大阪府大阪市北区梅田1-1\n株式会社お客 御中\n\n〒100-0005 東京都千代田区\n電話 "
                          "03-1111-2222")
        << QStringLiteral("tel:0311112222 zip:1000005");
    // Bank and branch are split although nothing separates them in the text.
    QTest::newRow("bank after its label, without blanks")
        << QStringLiteral("お振込先：みずほ銀行丸の内支店　普通預金　No.1234567")
        << QStringLiteral("bank:みずほ銀行/丸の内支店/1234567");
    // The codes in brackets are dropped, so the same account gives the same key whether or not an
    // invoice prints them.
    QTest::newRow("codes of bank and branch")
        << QStringLiteral("ゆうゆう銀行(0123) 本店営業部(001) 普通 口座番号: 7654321")
        << QStringLiteral("bank:ゆうゆう銀行/本店営業部/7654321");
    // 様 also closes an addressee's name. If it counted inside 仕様, the address above would be taken
    // for the addressee's and both keys would be lost.
    QTest::newRow("仕様 of a table heading names no addressee")
        << QStringLiteral("〒150-0001\n東京都渋谷区神宮前3-15-8\n品名・仕様 数量 単価")
        << QStringLiteral("addr:1500001/3-15-8 zip:1500001");
    // Ten digits could be any kind of number, so the label decides.
    QTest::newRow("a number without its label is no telephone") << QStringLiteral("注文番号 0312345678") << QString();
}

void TestFulltext::issuerBlock() {
    QFETCH(QString, body);
    QFETCH(QString, block);
    QCOMPARE(IssuerBlock(body), block);
}

void TestFulltext::sameIssuer() {
    const QString a = QStringLiteral("tel:0312345678 zip:1000005");
    // One shared telephone number is enough, even though the other keys differ.
    QVERIFY(SameIssuer(a, QStringLiteral("fax:0399999999 tel:0312345678")));
    QVERIFY(!SameIssuer(a, QStringLiteral("tel:0399999999 zip:1000005"))); // neighbours share a postal code
    // A block without keys matches nothing.
    QVERIFY(!SameIssuer(a, QString()));
}

// Each row gives two texts, the address key expected from the first, and whether both name the
// same issuer. The telephone numbers in the rows differ on purpose, so a match has to come from
// the address.
void TestFulltext::sameAddress_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("key"); // the address key of `body`
    QTest::addColumn<bool>("same");
    const QString issuer =
        QStringLiteral("株式会社サンプル工房\n〒150-0001 東京都渋谷区神宮前3-15-8\nTEL 03-0000-0001");
    const QString key = QStringLiteral("addr:1500001/3-15-8");
    // 3丁目15番8号 in full-width digits and 3-15-8 in plain ones have to give the same key.
    QTest::newRow("one issuer, two spellings")
        << issuer << QStringLiteral("〒１５０－０００１\n東京都渋谷区神宮前３丁目１５番８号\n電話 03-0000-0002") << key
        << true;
    // The long vowel mark ー and several kinds of dash count as hyphens between digits, and blanks
    // around them are ignored.
    QTest::newRow("blanks and dashes of OCR") << QStringLiteral("〒 150 ‐ 0001 東京都渋谷区神宮前 3 ー 15 ー 8")
                                              << QStringLiteral("〒150—0001\n渋谷区神宮前3‐15−8") << key << true;
    QTest::newRow("a building and its floor after the number")
        << QStringLiteral("〒150-0001 東京都渋谷区神宮前3-15-8 サンプルビル5F")
        << QStringLiteral("〒150-0001\n東京都渋谷区神宮前3丁目15番8号 サンプルビル 5階") << key << true;
    // The fourth number is a floor and is dropped: 3-15-8-2F gives 3-15-8. Four numbers are kept
    // in the 条 row below, so the cut cannot simply be made after the third.
    QTest::newRow("a floor or room written as a number after it")
        << QStringLiteral("〒150-0001 東京都渋谷区神宮前3-15-8-2F")
        << QStringLiteral("〒150-0001 東京都渋谷区神宮前3-15-8 201号室") << key << true;
    QTest::newRow("番地の, a house without 丁目")
        << QStringLiteral("〒959-9999 新潟県サンプル市上町123番地の4")
        << QStringLiteral("〒959-9999 新潟県サンプル市上町123-4") << QStringLiteral("addr:9599999/123-4") << true;
    // The number before 条 is part of the location, so the key has four parts, 1-2-3-4.
    QTest::newRow("条 of a grid town") << QStringLiteral("〒060-9999 北海道札幌市中央区北1条西2丁目3番4号")
                                       << QStringLiteral("〒060-9999 札幌市中央区北1条西2-3-4")
                                       << QStringLiteral("addr:0609999/1-2-3-4") << true;
    // 益 stands where 番 should be. A stray character between two numbers must not end the house
    // number early, or the key would stop at 3-15.
    QTest::newRow("a mark between the numbers misread by OCR")
        << QStringLiteral("〒150-0001 東京都渋谷区神宮前3丁目15益8号") << issuer << key << true;
    // The address continues on the line after the city. The next row is its counterpart: there the
    // following line holds an amount, and 660,000 must not become a house number.
    QTest::newRow("a town on the line under its city") << QStringLiteral("〒959-9999\n新潟県サンプル市\n大字上田1234-5")
                                                       << QStringLiteral("〒959-9999 新潟県サンプル市大字上田1234番地5")
                                                       << QStringLiteral("addr:9599999/1234-5") << true;
    QTest::newRow("an amount under the city is no house number")
        << QStringLiteral("〒959-9999 新潟県サンプル市\n発注金額 ¥660,000")
        << QStringLiteral("〒959-9999 新潟県サンプル市\n発注金額 ¥660,000") << QString() << false;
    // The date stands between the postal code and the address, so taking the first digits after
    // the code would give 2024/05/01 instead of 3-15-8.
    QTest::newRow("a date beside the address is no house number")
        << QStringLiteral("〒150-0001\n発行日 2024/05/01 東京都渋谷区神宮前3-15-8") << issuer << key << true;
    // The postal code agrees and the last number differs, 8 against 9: the code alone does not
    // make two issuers the same.
    QTest::newRow("neighbours on the same postal code")
        << issuer << QStringLiteral("〒150-0001 東京都渋谷区神宮前3-15-9\nTEL 03-0000-0009") << key << false;
    QTest::newRow("neighbours in the same 丁目")
        << QStringLiteral("〒060-9999 札幌市中央区北1条西2丁目3-4")
        << QStringLiteral("〒060-9999 札幌市中央区北1条西2丁目5-4") << QStringLiteral("addr:0609999/1-2-3-4") << false;
    // The other text names the same company as its issuer. If the addressee's address were kept in
    // the first one, a customer and its supplier would be taken for one.
    QTest::newRow("the addressee's address is left out")
        << QStringLiteral("〒530-9999 大阪府大阪市北区梅田2-4-9\n株式会社お客 御中\n\n") + issuer
        << QStringLiteral("株式会社お客\n〒530-9999 大阪府大阪市北区梅田2-4-9") << key << false;
    // Many buildings share a 丁目, so it gives no key, and without a key there is no match.
    QTest::newRow("a 丁目 alone names no house")
        << QStringLiteral("〒150-0001 東京都渋谷区神宮前3丁目 サンプルビル")
        << QStringLiteral("〒150-0001 東京都渋谷区神宮前3丁目 ほかのビル") << QString() << false;
    // Even two identical texts do not match here, because only the postal code is left to compare.
    QTest::newRow("an address without its number names no issuer")
        << QStringLiteral("〒150-0001 東京都渋谷区神宮前") << QStringLiteral("〒150-0001 東京都渋谷区神宮前")
        << QString() << false;
}

void TestFulltext::sameAddress() {
    QFETCH(QString, body);
    QFETCH(QString, other);
    QFETCH(QString, key);
    QFETCH(bool, same);
    const QString block = IssuerBlock(body);
    // The texts yield zip and tel keys as well; only the address keys are compared. An empty
    // expected key stands for no address key at all.
    const QStringList addresses = IssuerKeys(block).filter(QRegularExpression(QStringLiteral("^addr:")));
    QCOMPARE(addresses, key.isEmpty() ? QStringList() : QStringList{key});
    // Asked in both directions, since the answer must not depend on which document comes first.
    QCOMPARE(SameIssuer(block, IssuerBlock(other)), same);
    QCOMPARE(SameIssuer(IssuerBlock(other), block), same);
}

void TestFulltext::newRegisterHasTheTable() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    QVERIFY(r.opened);
    // The table itself and the flag on the connection are checked separately, here and in the
    // tests below, because they could disagree.
    QVERIFY(HasTextTable(r.s));
    QVERIFY(r.s.text_table);
    // SD keeps its columns: the text lives beside it.
    QVERIFY(r.run(QStringLiteral("SELECT * FROM SD;")));
    QVERIFY(r.run(support::insertRowStatement(den_data{})));
}

// Builds the old register by hand, since the Register helper already comes with the text table.
void TestFulltext::olderRegisterGainsTheTable() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    QTemporaryDir dir;
    FakeInteraction ui;
    ZepContext ctx(&ui);
    // The location is set twice: ctx.sql serves the plain SqlOpen that prepares the register, and
    // ctx.sys serves OpenDatabase, which is under test.
    ctx.sys.db_path = dir.path() + QLatin1Char('/');
    if (engine == Engine::Postgres) {
        ctx.sys.db_server = support::sharedPgServer().freshDatabase();
        ctx.sql.server = ctx.sys.db_server;
    } else {
        ctx.sql.db_dir = ctx.sys.db_path;
        ctx.sql.db_file = kDatabaseFile;
    }
    // A register as an older version left it: SD with rows, no text table.
    QVERIFY(SqlOpen(ctx.sql));
    // Row 1 is there before the upgrade, so the write at the end shows that an old document can
    // receive text.
    ctx.sql.sql = sd::createTableStatement(DialectOf(ctx.sql)) + QStringLiteral("INSERT INTO SD(SDID) VALUES(1);");
    QVERIFY(SqlExec(ctx.sql));
    QVERIFY(!HasTextTable(ctx.sql));
    // Closed so that OpenDatabase meets the register as a program start would, from a new
    // connection.
    QVERIFY(SqlClose(ctx.sql));

    QVERIFY(OpenDatabase(ctx.sql, ctx.sys, ui));
    // The table is added without asking the user anything.
    QVERIFY(ui.confirms.isEmpty());
    QVERIFY(HasTextTable(ctx.sql));
    QVERIFY(ctx.sql.text_table);
    TextRecord record;
    record.body = QStringLiteral("請求書");
    QVERIFY(RecordDocumentText(ctx.sql, 1, record));
}

// Without the history table every write of a registration number would fail: the text table
// is made only once the audit tables are there.
void TestFulltext::tableWaitsForTheHistory() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    QTemporaryDir dir;
    sql_data s;
    if (engine == Engine::Postgres)
        s.server = support::sharedPgServer().freshDatabase();
    s.db_dir = dir.path() + QLatin1Char('/');
    s.db_file = kDatabaseFile;
    s.utf8 = true;
    QVERIFY(SqlOpen(s));
    s.sql = sd::createTableStatement(DialectOf(s));
    QVERIFY(SqlExec(s));
    // SD exists but the audit tables do not, so the call fails and must leave neither a table nor
    // a set flag behind.
    QVERIFY(!CreateTextTable(s));
    QVERIFY(!HasTextTable(s));
    QVERIFY(!s.text_table);
    // With the audit objects in place the same call succeeds on the same connection, so the
    // earlier refusal does no lasting harm.
    QVERIFY(CreateAuditObjects(s));
    QVERIFY(CreateTextTable(s));
    QVERIFY(s.text_table);
    s.sql = QStringLiteral("INSERT INTO SD(SDID) VALUES(1);");
    QVERIFY(SqlExec(s));
    // The first write gives document 1 a number, the second changes its last digit from 3 to 4.
    // The change is what has to be entered in the history, so it would fail without that table.
    QVERIFY(WriteTypedRegistration(s, 1, QStringLiteral("T1234567890123")));
    QVERIFY(WriteTypedRegistration(s, 1, QStringLiteral("T1234567890124")));
    SqlClose(s);
}

// Follows a row written with the four columns SDID, REGNO, SOURCE and BODY alone, from its
// defaults through folding to the search.
void TestFulltext::rowOfFourColumnsIsWhole() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    QVERIFY(addDocument(r, 1));
    // As another program (or the sqlite3 shell) writes it.
    QVERIFY(r.run(QStringLiteral(
        "INSERT INTO SD_TEXT(SDID,REGNO,SOURCE,BODY) VALUES(1,'T1234567890123','ocr','請求書\nＡＢＣ商事');")));
    // The columns left out get an empty ISSU, version 0 and a NULL fold. The engines print the
    // truth value differently, 1 in SQLite and true in PostgreSQL.
    QCOMPARE(cell(r, QStringLiteral("SELECT ISSU||'|'||VERS||'|'||(FOLD IS NULL) FROM SD_TEXT;")),
             engine == Engine::Sqlite ? QStringLiteral("|0|1") : QStringLiteral("|0|true"));
    // The INSERT does not name RTIM, so a value 19 characters long has to come from the table's
    // default.
    QCOMPARE(cell(r, QStringLiteral("SELECT length(RTIM) FROM SD_TEXT;")), QStringLiteral("19"));
    bool read = false;
    const TextRow row = ReadTextRow(r.s, 1, &read);
    QVERIFY(read);
    QCOMPARE(row.regno, QStringLiteral("T1234567890123"));
    QCOMPARE(row.source, QStringLiteral("ocr"));
    QCOMPARE(row.version, 0);
    // Found by its text as written before it is folded; by any form of it once folded.
    SearchConditions c = everything();
    c.useBody = true;
    c.body = QStringLiteral("請求");
    QCOMPARE(found(r, c), Ids{1});
    // Without a fold the search looks at the text as written, and "ＡＢＣ商事" does not contain
    // "abc商事".
    c.body = QStringLiteral("abc商事");
    QCOMPARE(found(r, c), Ids{});
    // The return value is the number of rows folded. The second call finds none with a missing
    // fold, so it can be repeated at no cost.
    QCOMPARE(FoldUnfoldedTexts(r.s), 1);
    QCOMPARE(FoldUnfoldedTexts(r.s), 0);
    QCOMPARE(found(r, c), Ids{1});
    // The term is folded as well, so full-width and plain spelling find the same row.
    c.body = QStringLiteral("ＡＢＣ商事");
    QCOMPARE(found(r, c), Ids{1});
    const TextRow folded = ReadTextRow(r.s, 1);
    QCOMPARE(folded.regno, QStringLiteral("T1234567890123"));
    QCOMPARE(folded.body, QStringLiteral("請求書\nＡＢＣ商事"));
    // Two line breaks are added after the folded text. With them even the last character begins a
    // run of three, 事 and both breaks, which lets short terms at the very end be found by an index
    // of three-character pieces.
    QCOMPARE(folded.fold, QStringLiteral("請求書\nabc商事\n\n"));
    QCOMPARE(folded.version, 0); // still to be read again by a reader
}

// The statements carry no WHERE because the table holds a single row, that of document 1.
void TestFulltext::refusedWrites_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("statement");
    for (Engine e : support::kEngines) {
        support::engineRow(e, "number without T") << QStringLiteral("UPDATE SD_TEXT SET REGNO='1234567890123';");
        // T and twelve digits, one fewer than the thirteen required.
        support::engineRow(e, "number too short") << QStringLiteral("UPDATE SD_TEXT SET REGNO='T123456789012';");
        support::engineRow(e, "number with letters") << QStringLiteral("UPDATE SD_TEXT SET REGNO='T12345678901AB';");
        support::engineRow(e, "unknown source") << QStringLiteral("UPDATE SD_TEXT SET SOURCE='guess';");
        support::engineRow(e, "delete") << QStringLiteral("DELETE FROM SD_TEXT;");
        // Document 1 has its row already, and a document can have no more than one.
        support::engineRow(e, "second row of a number")
            << QStringLiteral("INSERT INTO SD_TEXT(SDID,REGNO,SOURCE,BODY) VALUES(1,'','text','');");
        // Moving the row to another document would carry the registration number along, so SDID is
        // fixed once written.
        support::engineRow(e, "new number") << QStringLiteral("UPDATE SD_TEXT SET SDID=2;");
    }
    // This form exists in SQLite only. It would remove the old row and put in a new one, losing
    // the old number without an UPDATE.
    support::engineRow(Engine::Sqlite, "replace")
        << QStringLiteral("INSERT OR REPLACE INTO SD_TEXT(SDID,REGNO,SOURCE,BODY) VALUES(1,'','text','');");
    // TRUNCATE is PostgreSQL's own and does not run row triggers, so a guard against DELETE alone
    // would not stop it.
    support::engineRow(Engine::Postgres, "truncate") << QStringLiteral("TRUNCATE SD_TEXT;");
}

// What would change a registration number without a trace, or store what is none, is refused.
void TestFulltext::refusedWrites() {
    QFETCH(Engine, engine);
    QFETCH(QString, statement);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    QVERIFY(addDocument(r, 1));
    QVERIFY(addText(r, 1, QStringLiteral("本文"), QStringLiteral("T1234567890123")));
    // The statement has to fail as a whole, and the checks after it show that nothing of it
    // remained.
    QVERIFY(!r.run(statement));
    QCOMPARE(cell(r, QStringLiteral("SELECT SDID||REGNO||SOURCE||BODY FROM SD_TEXT;")),
             QStringLiteral("1T1234567890123text本文"));
    // cell reads the first row only, so a second row would go unnoticed without this count.
    QCOMPARE(cell(r, QStringLiteral("SELECT COUNT(*) FROM SD_TEXT;")), QStringLiteral("1"));
}

// The changes go in by three routes: a new reading, a typed number and plain SQL.
void TestFulltext::changedRegistrationNumberIsRecorded() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    QVERIFY(addDocument(r, 1));
    QVERIFY(addText(r, 1, QStringLiteral("本文"), QStringLiteral("T1234567890123")));
    // Limited to REGNO, so that history rows of other columns do not disturb the count.
    const QString history = QStringLiteral("SELECT COUNT(*) FROM SD_HISTORY WHERE COLN='REGNO';");
    QCOMPARE(cell(r, history), QStringLiteral("0"));
    // A new reading with the same number leaves no history row; a changed number does.
    QVERIFY(addText(r, 1, QStringLiteral("本文 改"), QStringLiteral("T1234567890123")));
    QCOMPARE(cell(r, history), QStringLiteral("0"));
    QVERIFY(WriteTypedRegistration(r.s, 1, QStringLiteral("T9876543210987")));
    // The row holds the action, the value before and the value after.
    QCOMPARE(cell(r, QStringLiteral("SELECT ACTN||'|'||BVAL||'|'||AVAL FROM SD_HISTORY WHERE COLN='REGNO';")),
             QStringLiteral("更新|T1234567890123|T9876543210987"));
    // Also when another program writes the table directly.
    QVERIFY(r.run(QStringLiteral("UPDATE SD_TEXT SET REGNO='' WHERE SDID=1;")));
    // Clearing the number counts as a change too. The statement did not pass through the program's
    // own functions, so the database itself has to make the entry.
    QCOMPARE(cell(r, history), QStringLiteral("2"));
}

// Sets the order of precedence: a typed number stands above one found by a reading, and among
// readings the latest wins.
void TestFulltext::typedNumberOutlivesARereading() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    QVERIFY(addDocument(r, 1));
    QVERIFY(addDocument(r, 2));
    // A number typed for a document without text yet.
    QVERIFY(WriteTypedRegistration(r.s, 1, QStringLiteral("T1111111111111")));
    QVERIFY(addText(r, 1, QStringLiteral("新しい本文"), QStringLiteral("T2222222222222")));
    bool read = false;
    TextRow row = ReadTextRow(r.s, 1, &read);
    QVERIFY(read);
    // The reading brought T2222222222222, yet number and source stay as typed. The body is new, so
    // the row is updated in part and not refused.
    QCOMPARE(row.regno, QStringLiteral("T1111111111111"));
    QCOMPARE(row.source, QStringLiteral("typed"));
    QCOMPARE(row.body, QStringLiteral("新しい本文"));
    // The version is now that of the current reader, unlike the 0 of a row with a typed number or
    // foreign text still to be read.
    QCOMPARE(row.version, kTextReaderVersion);
    // A reading's own number replaces an earlier reading's.
    QVERIFY(addText(r, 2, QStringLiteral("本文"), QStringLiteral("T1111111111111")));
    // Both numbers come from readings, so the second replaces the first.
    QVERIFY(addText(r, 2, QStringLiteral("本文"), QStringLiteral("T3333333333333")));
    QCOMPARE(ReadTextRow(r.s, 2).regno, QStringLiteral("T3333333333333"));
}

void TestFulltext::untickedStatementIsUnchanged_data() {
    QTest::addColumn<SearchConditions>("conditions");
    SearchConditions c;
    c.start = QStringLiteral("2022/01/05");
    c.end = QStringLiteral("2023/01/05");
    QTest::newRow("defaults") << c;
    // The same variable is extended after the first row has taken its copy, so "defaults" keeps
    // its unticked boxes.
    c.useAite = true;
    c.aite = QStringLiteral("テスト");
    c.invo = true;
    c.sortKey = 3;
    c.sortType = 1;
    QTest::newRow("other conditions") << c;
}

// A term typed with its box unticked, or a ticked box with nothing but blanks, leaves the
// statement exactly as it is without it.
void TestFulltext::untickedStatementIsUnchanged() {
    QFETCH(SearchConditions, conditions);
    // The statement is compared within one dialect, since the two may differ in wording.
    for (const SqlDialect *dialect : {&SqlDialect::sqlite(), &SqlDialect::postgres()}) {
        const QString before = BuildSearchStatement(conditions, *dialect);
        SearchConditions c = conditions;
        c.body = QStringLiteral("請求書");
        QCOMPARE(BuildSearchStatement(c, *dialect), before);
        c.useBody = true;
        // Blanks here are both the plain one and the ideographic one; without trimming the
        // condition would demand a blank in the text.
        c.body = QStringLiteral(" \u3000 ");
        QCOMPARE(BuildSearchStatement(c, *dialect), before);
    }
    SearchConditions c = conditions;
    // The comparisons above would also pass if both statements were wrong in the same way, so the
    // default one is checked against its full wording.
    if (!c.useAite)
        QCOMPARE(BuildSearchStatement(c), QStringLiteral("SELECT * FROM SD WHERE DATE BETWEEN '2022/01/05' AND "
                                                         "'2023/01/05' AND FDEL=0 ORDER BY DATE DESC,SDID DESC;"));
}

// Pins the text condition behind all others and before ORDER BY, in the wording of both engines.
void TestFulltext::bodyConditionComesLast() {
    SearchConditions c;
    c.start = QStringLiteral("2022/01/05");
    c.end = QStringLiteral("2023/01/05");
    c.invo = true;
    c.useBody = true;
    // Folding turns the term into abc', and the quote is then doubled for SQL, which gives
    // '*abc''*' between the stars of GLOB.
    c.body = QStringLiteral("ＡＢＣ'");
    QCOMPARE(BuildSearchStatement(c),
             QStringLiteral("SELECT * FROM SD WHERE DATE BETWEEN '2022/01/05' AND '2023/01/05' AND FDEL=0 AND INVO=1"
                            " AND SDID IN (SELECT rowid FROM SD_TEXT_INDEX WHERE FOLD GLOB '*abc''*')"
                            " ORDER BY DATE DESC,SDID DESC;"));
    // PostgreSQL compares with strpos, which knows no wildcards. COALESCE falls back to BODY for
    // rows whose FOLD is still NULL, which is how unfolded text is found.
    c.body = QStringLiteral("ab");
    QCOMPARE(BuildSearchStatement(c, SqlDialect::postgres()),
             QStringLiteral("SELECT * FROM SD WHERE DATE BETWEEN '2022/01/05' AND '2023/01/05' AND FDEL=0 AND INVO=1"
                            " AND SDID IN (SELECT SDID FROM SD_TEXT WHERE strpos(COALESCE(FOLD,BODY),'ab')>0)"
                            " ORDER BY DATE DESC,SDID DESC;"));
}

// The expected numbers refer to the five documents that search() registers, in ascending order.
void TestFulltext::search_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("aite"); // with 相手先 ticked when not empty
    QTest::addColumn<Ids>("ids");
    for (Engine e : support::kEngines) {
        // Document 4 contains the word as well but is deleted, so 1 and 2 remain.
        support::engineRow(e, "three characters") << QStringLiteral("請求書") << QString() << Ids{1, 2};
        support::engineRow(e, "longer term") << QStringLiteral("テスト商事") << QString() << Ids{1};
        // Shorter than three characters, found inside 株式会社テスト商事 and ㈱見積商事.
        support::engineRow(e, "two characters") << QStringLiteral("商事") << QString() << Ids{1, 3};
        support::engineRow(e, "one character") << QStringLiteral("見") << QString() << Ids{3};
        // The term folds to cd, and the text of document 2 ends in BCD with nothing after it.
        support::engineRow(e, "two characters ending a text") << QStringLiteral("ＣＤ") << QString() << Ids{2};
        // The full-width ２ folds to 2, the last character of document 1, after the page break.
        support::engineRow(e, "one character ending a text") << QStringLiteral("２") << QString() << Ids{1};
        support::engineRow(e, "two characters nowhere") << QStringLiteral("無い") << QString() << Ids{};
        support::engineRow(e, "quote among two characters") << QStringLiteral("k'") << QString() << Ids{2};
        // abc occurs in "ABC Design" and bcd in "BCD", but abcd nowhere. Finding both pieces is
        // not enough; they have to overlap in one place.
        support::engineRow(e, "trigrams present but apart") << QStringLiteral("ＡＢＣＤ") << QString() << Ids{};
        support::engineRow(e, "full-width term, half-width text") << QStringLiteral("ＡＢＣ") << QString() << Ids{2};
        support::engineRow(e, "upper case term") << QStringLiteral("DESIGN") << QString() << Ids{2};
        // The term folds to (株)見積, and the stored ㈱見積商事 was folded in the same way.
        support::engineRow(e, "enclosed kabushiki") << QStringLiteral("㈱見積") << QString() << Ids{3};
        support::engineRow(e, "half-width kana text") << QStringLiteral("カブシキ") << QString() << Ids{3};
        // Line breaks stay in the folded text, so a term containing one matches where the lines
        // meet.
        support::engineRow(e, "across the line break") << QStringLiteral("事\n請") << QString() << Ids{1};
        support::engineRow(e, "blanks around the term") << QStringLiteral("  請求書 ") << QString() << Ids{1, 2};
        support::engineRow(e, "percent is no wildcard") << QStringLiteral("10%引") << QString() << Ids{2};
        // Document 2 contains aXb, which an underscore read as a wildcard would match.
        support::engineRow(e, "underscore is no wildcard") << QStringLiteral("a_b") << QString() << Ids{};
        support::engineRow(e, "star is no wildcard") << QStringLiteral("**注") << QString() << Ids{3};
        support::engineRow(e, "brackets as written") << QStringLiteral("[注]") << QString() << Ids{3};
        support::engineRow(e, "quote") << QStringLiteral("Rock'n") << QString() << Ids{2};
        // Document 1 has the word too but belongs to another counterparty, so both conditions
        // apply together.
        support::engineRow(e, "with a counterparty") << QStringLiteral("請求書") << QStringLiteral("乙") << Ids{2};
        // The text is stored and would match; the document's FDEL of 1 keeps it out.
        support::engineRow(e, "deleted document not listed") << QStringLiteral("削除済") << QString() << Ids{};
        support::engineRow(e, "nothing") << QStringLiteral("存在しない語") << QString() << Ids{};
    }
}

// The 本文 condition finds documents by their text, folded, and narrows every other condition.
void TestFulltext::search() {
    QFETCH(Engine, engine);
    QFETCH(QString, term);
    QFETCH(QString, aite);
    QFETCH(Ids, ids);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    QVERIFY(addDocument(r, 1, QStringLiteral("甲")));
    QVERIFY(addDocument(r, 2, QStringLiteral("乙")));
    QVERIFY(addDocument(r, 3, QStringLiteral("丙")));
    QVERIFY(addDocument(r, 4, QStringLiteral("丁"), QStringLiteral("2024/03/01"), 1));
    // A document without text must neither appear nor make the search fail.
    QVERIFY(addDocument(r, 5, QStringLiteral("戊"))); // registered without text
    QVERIFY(addText(r, 1, QStringLiteral("株式会社テスト商事\n請求書御中\fページ2")));
    QVERIFY(addText(r, 2, QStringLiteral("請求書\nABC Design Rock'n 10%引 aXb BCD")));
    QVERIFY(addText(r, 3, QStringLiteral("㈱見積商事 ｶﾌﾞｼｷｶﾞｲｼｬ **注 [注]")));
    QVERIFY(addText(r, 4, QStringLiteral("削除済の請求書")));
    SearchConditions c = everything();
    c.useBody = true;
    c.body = term;
    // An empty counterparty leaves the box unticked, so most rows test the text condition alone.
    c.useAite = !aite.isEmpty();
    c.aite = aite;
    QCOMPARE(found(r, c), ids);
}

// The index follows the table: a new reading replaces what the old one found.
void TestFulltext::searchAfterTextChanges() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    QVERIFY(addDocument(r, 1));
    QVERIFY(addText(r, 1, QStringLiteral("古い見積書")));
    SearchConditions c = everything();
    c.useBody = true;
    c.body = QStringLiteral("見積書");
    QCOMPARE(found(r, c), Ids{1});
    // The row is rewritten in place. If the old pieces stayed in the index, 見積書 would still lead
    // to document 1.
    QVERIFY(addText(r, 1, QStringLiteral("新しい請求書")));
    QCOMPARE(found(r, c), Ids{});
    c.body = QStringLiteral("請求書");
    QCOMPARE(found(r, c), Ids{1});
    // A typed number leaves the text where it was.
    QVERIFY(WriteTypedRegistration(r.s, 1, QStringLiteral("T1234567890123")));
    QCOMPARE(found(r, c), Ids{1});
    // The index table and its check belong to SQLite's FTS5. With rank 1 the command compares the
    // index with the table it is built on, so a left-over or missing entry makes it fail.
    if (engine == Engine::Sqlite) {
        // The index agrees with its table.
        QVERIFY(r.run(QStringLiteral("INSERT INTO SD_TEXT_INDEX(SD_TEXT_INDEX,rank) VALUES('integrity-check',1);")));
    }
}

void TestFulltext::typedRegistrationNumber_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("regno");
    QTest::newRow("as stored") << "T1234567890123" << true << "T1234567890123";
    // Empty input is accepted and yields an empty number, so a field can be cleared. Blanks alone
    // count the same.
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("blanks only") << "  " << true << "";
    QTest::newRow("hyphens and blanks") << "T1-2345-6789-0123 " << true << "T1234567890123";
    // The input is brought to one form before it is checked: ｔ becomes T and the digits become
    // plain ones.
    QTest::newRow("full width, lower case") << "ｔ１２３４５６７８９０１２３" << true << "T1234567890123";
    QTest::newRow("without T") << "1234567890123" << false << "";
    QTest::newRow("twelve digits") << "T123456789012" << false << "";
    QTest::newRow("fourteen digits") << "T12345678901234" << false << "";
    // The length is right, but the twelfth place after T holds the letter O and not a zero; it is
    // refused instead of corrected.
    QTest::newRow("a letter among the digits") << "T12345678901O3" << false << "";
}

void TestFulltext::typedRegistrationNumber() {
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, regno);
    // Starts with a value no row expects, so the last check shows that refused input leaves the
    // caller's variable alone.
    QString read = QStringLiteral("unchanged");
    QCOMPARE(ReadRegistrationNumber(typed, read), ok);
    QCOMPARE(read, ok ? regno : QStringLiteral("unchanged"));
}

// The page has six words: 0 株式会社, 1 ＡＢＣ, 2 商事, 3 請求書, 4 No.1 and 5 no.2. The first line ends after
// word 2, the second after word 3.
void TestFulltext::hitsOnThePage_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<QList<int>>("words"); // the words marked, numbered over the page from 0
    QTest::newRow("one word") << QStringLiteral("請求書") << QList<int>{3};
    // The term covers half the word, and the whole word is marked.
    QTest::newRow("part of a word") << QStringLiteral("会社") << QList<int>{0};
    // Words are joined without a blank for the comparison, so abc商 runs from word 1 into word 2
    // and marks both.
    QTest::newRow("across words, folded") << QStringLiteral("abc商") << QList<int>{1, 2};
    // The blank in the term is dropped in the same way, which lets it match the joined words.
    QTest::newRow("blank in the term") << QStringLiteral("ABC 商事") << QList<int>{1, 2};
    QTest::newRow("twice on a line") << QStringLiteral("No") << QList<int>{4, 5};
    // 商事 ends one line and 請求書 begins the next. Unlike the database search, marking stops at the
    // end of a line.
    QTest::newRow("not across lines") << QStringLiteral("商事請求") << QList<int>{};
    QTest::newRow("blank term") << QStringLiteral(" ") << QList<int>{};
}

// The words of a page that a found term covers, for the preview to mark.
void TestFulltext::hitsOnThePage() {
    QFETCH(QString, term);
    QFETCH(QList<int>, words);
    DocText text;
    DocPage page;
    // The page is the first in the list but bears number 2, so a hit that reported the list
    // position would be noticed.
    page.number = 2;
    QStringList all;
    // Puts word n at x = 10n. The count runs on across lines because it is taken from all, which
    // grows by one with every word.
    auto line = [&](const QStringList &texts) {
        DocLine l;
        for (const QString &word : texts) {
            l.words.append({word, QRectF(10 * all.size(), 0, 9, 9)});
            all << word;
        }
        page.lines.append(l);
    };
    line({QStringLiteral("株式会社"), QStringLiteral("ＡＢＣ"), QStringLiteral("商事")});
    line({QStringLiteral("請求書")});
    line({QStringLiteral("No.1"), QStringLiteral("no.2")});
    text.pages.append(page);
    QList<int> marked;
    for (const DocMark &hit : TermHits(text, term)) {
        QCOMPARE(hit.page, 2);
        // Turns the box back into the word's number: x = 40 gives 4. The lists are compared in
        // order, so hits have to come in reading order and no word may be marked twice.
        marked << int(hit.box.x() / 10);
    }
    QCOMPARE(marked, words);
}

QTEST_GUILESS_MAIN(TestFulltext)
#include "tst_fulltext.moc"
