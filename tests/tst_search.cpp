/*
 * Checks the way from a set of search conditions through the SELECT statement on table SD to the
 * list of records, on SQLite and on PostgreSQL. The first tests compare statement texts and amount
 * parsing without a database. The later ones open a register that starts empty, fill it with
 * INSERTs, run the search and compare the SDIDs in result order. Data slots supply the conditions,
 * the expected hits and mostly the engine as well. One test stops the PostgreSQL server that the
 * tests share, so it has to start it again on every way out.
 */
#include "core/context.h"
#include "core/datetext.h"
#include "core/searchquery.h"
#include "db/dialect.h"
#include "db/document_table.h"
#include "db/search_indexes.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include "support/clock.h"
#include "support/engines.h"
#include "support/files.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <libpq-fe.h>
#include <limits>
#include <sqlite3.h>

// Makes the conditions usable as a test data column, which addColumn and QFETCH handle through
// Qt's meta type system. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SearchConditions)

namespace {

using Ids = QList<qint64>;

// The conditions of the usual example: everything clear, range 2022/01/05 to 2023/01/05.
SearchConditions base() {
    // A default-built SearchConditions takes its dates from the clock, so both are overwritten
    // here. Otherwise the expected statements would change from day to day.
    SearchConditions c;
    c.start = QStringLiteral("2022/01/05");
    c.end = QStringLiteral("2023/01/05");
    return c;
}

// Conditions that let every live row through the date range.
SearchConditions wide() {
    // DATE is compared as text, and zero-padded year/month/day texts sort like the dates they
    // name. Deleted rows still stay out, because incDel is left clear.
    SearchConditions c;
    c.start = QStringLiteral("2000/01/01");
    c.end = QStringLiteral("2099/12/31");
    return c;
}

// Optional conditions go between kHead and kTail. kTail already holds FDEL=0 and the default
// order, so the rows for the deleted list, for invoices and for other sort orders spell out their
// own ending.
const QString kHead = QStringLiteral("SELECT * FROM SD WHERE DATE BETWEEN '2022/01/05' AND '2023/01/05'");
const QString kTail = QStringLiteral(" AND FDEL=0 ORDER BY DATE DESC,SDID DESC;");

// Keeps the order of the list, so one comparison of ids checks both which rows were found and how
// they were sorted.
Ids idsOf(const ResultList &list) {
    Ids ids;
    for (qsizetype i = 0; i < list.size(); ++i)
        ids << list.sdid(i);
    return ids;
}

using support::Engine;
using Register = support::EngineRegister;

// A live row with the given slip date and counterparty.
bool add(Register &r, qint64 sdid, const QString &date, const QString &aite, int pric = 0, int fdel = 0) {
    // The date goes into both DATE and FDTE, and the counterparty into both AITE and TITL. add(r,
    // 3, "2024/02/01", "C", 5000) stores file name 3.pdf, title C and FDEL 0. Columns not named
    // here keep the table's defaults; the JITA filter cases rely on that default being 0. The
    // later arg calls run over the texts already put in, so a name must not contain a percent sign
    // followed by a digit.
    return r.run(
        QStringLiteral("INSERT INTO SD(SDID,DATE,FDTE,AITE,SFNA,TITL,PRIC,FDEL) VALUES(%1,%2,%2,%3,%4,%3,%5,%6);")
            .arg(sdid)
            .arg(SqlQuote(date), SqlQuote(aite), SqlQuote(QStringLiteral("%1.pdf").arg(sdid)))
            .arg(pric)
            .arg(fdel));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot named X_data
// supplies the rows for X. The tests share no members: each one builds its own register, so they
// can be run singly.
class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void statement_data();
    void statement();
    void serverStatement_data();
    void serverStatement();
    void defaultsAreTheStartUpState();
    void amounts_data();
    void amounts();
    void amountRangeRefused_data();
    void amountRangeRefused();

    void hostileTextsFindWhatTheySay_data();
    void hostileTextsFindWhatTheySay();
    // Tests that need nothing but the engine leave their data to the shared helper and fetch the
    // single column "engine".
    void rowsBecomeRecords_data() { support::addEngineColumn(); }
    void rowsBecomeRecords();
    void repeatedValuesStayWithTheirRows_data() { support::addEngineColumn(); }
    void repeatedValuesStayWithTheirRows();
    void filtersAndOrderOnARealTable_data();
    void filtersAndOrderOnARealTable();
    void failedQueryLeavesListUntouched_data() { support::addEngineColumn(); }
    void failedQueryLeavesListUntouched();
    void failedSearchSaysWhy_data();
    void failedSearchSaysWhy();
    void noHitsEmptiesTheList_data() { support::addEngineColumn(); }
    void noHitsEmptiesTheList();
    void oddStoredRowsParse_data() { support::addEngineColumn(); }
    void oddStoredRowsParse();

    // This test and indexesLeaveTableAlone have no data slot, because they use functions and a
    // catalogue table that belong to SQLite.
    void largeAndBrokenTextsParse();
    void sixtyFourBitNumbers_data() { support::addEngineColumn(); }
    void sixtyFourBitNumbers();
    void indexesServeTheSearch_data();
    void indexesServeTheSearch();
    void indexesLeaveTableAlone();
};

// Each row stores a copy of the conditions as they stand at that moment. So c can be changed step
// by step from row to row, and base() is called wherever earlier settings must not carry over.
void TestSearch::statement_data() {
    QTest::addColumn<SearchConditions>("conditions");
    QTest::addColumn<QString>("expected");

    SearchConditions c = base();
    QTest::newRow("defaults") << c << kHead + kTail;

    c = base();
    c.dateKind = 1;
    QTest::newRow("registration date")
        << c << QStringLiteral("SELECT * FROM SD WHERE FDTE BETWEEN '2022/01/05' AND '2023/01/05'") + kTail;

    // Texts that are no dates are neither refused nor corrected. They reach the statement
    // unchanged between their quotes, even month 13 and day 99.
    c = base();
    c.start = QStringLiteral("    /  /05");
    c.end = QStringLiteral("2023/13/99");
    QTest::newRow("no dates: texts as they stand")
        << c << QStringLiteral("SELECT * FROM SD WHERE DATE BETWEEN '    /  /05' AND '2023/13/99'") + kTail;

    // A blank sorts before the digit 0, so "2022/ 1/ 5" would compare wrongly with the stored
    // texts. The statement must therefore carry 2022/01/05.
    c = base();
    c.start = QStringLiteral("2022/ 1/ 5");
    c.end = QStringLiteral("2023/ 1/05");
    QTest::newRow("dates with blanks in their stored form") << c << kHead + kTail;

    c = base();
    c.useStat = true;
    c.stat = 3;
    QTest::newRow("type") << c << kHead + QStringLiteral(" AND STAT=3") + kTail;

    // The choice is one above the stored value: 1 asks for JITA=0, 2 asks for JITA=1, and 0 adds
    // no condition at all. Without useJita the choice is not looked at, even when it is 2.
    c = base();
    c.useJita = true;
    c.jita = 0;
    QTest::newRow("issuer all") << c << kHead + kTail;
    c.jita = 1;
    QTest::newRow("issuer other company") << c << kHead + QStringLiteral(" AND JITA=0") + kTail;
    c.jita = 2;
    QTest::newRow("issuer own company") << c << kHead + QStringLiteral(" AND JITA=1") + kTail;
    c.useJita = false;
    QTest::newRow("issuer not ticked") << c << kHead + kTail;

    // A ticked but empty text still adds its condition. The text is wrapped in two percent signs
    // on each side, which leaves four, and LIKE then accepts any text, though not NULL.
    c = base();
    c.useAite = true;
    QTest::newRow("empty text is four percent signs") << c << kHead + QStringLiteral(" AND AITE LIKE '%%%%'") + kTail;

    // The conditions come out in the fixed order SFNA, AITE, TITL, each with its own text.
    c = base();
    c.useSfna = true;
    c.sfna = QStringLiteral("invoice");
    c.useAite = true;
    c.aite = QStringLiteral("テスト商事");
    c.useTitl = true;
    c.titl = QStringLiteral("5月分");
    QTest::newRow("text conditions in order")
        << c
        << kHead +
               QStringLiteral(" AND SFNA LIKE '%%invoice%%' AND AITE LIKE '%%テスト商事%%' AND TITL LIKE '%%5月分%%'") +
               kTail;
    // The three texts stay filled in, so this row shows that the use flags alone decide.
    c.useSfna = c.useAite = c.useTitl = false;
    QTest::newRow("unticked texts are ignored") << c << kHead + kTail;

    c = base();
    c.useAite = true;
    c.aite = QStringLiteral("Rock'n商会");
    QTest::newRow("quote doubled") << c << kHead + QStringLiteral(" AND AITE LIKE '%%Rock''n商会%%'") + kTail;

    // useAite is still set from the row before. With its quote doubled, the whole text stays
    // inside one literal and is searched for as plain characters.
    c.aite = QStringLiteral("x'); DROP TABLE SD; --");
    QTest::newRow("statement in a text") << c
                                         << kHead + QStringLiteral(" AND AITE LIKE '%%x''); DROP TABLE SD; --%%'") +
                                                kTail;

    // A date field that holds no date goes through the same quote doubling as the search texts, so
    // the three quotes typed here become six.
    c = base();
    c.start = QStringLiteral("2022/01/05' OR '1'='1");
    QTest::newRow("quote in a date field")
        << c
        << QStringLiteral("SELECT * FROM SD WHERE DATE BETWEEN '2022/01/05'' OR ''1''=''1' AND '2023/01/05'") + kTail;

    // Amounts enter the statement as bare numbers after parsing, so "1,000" must arrive as 1000.
    // An empty field counts as 0.
    c = base();
    c.usePric = true;
    c.pricSt = QStringLiteral("1,000");
    c.pricEn = QStringLiteral("5000");
    QTest::newRow("amounts 1,000 and 5000") << c << kHead + QStringLiteral(" AND PRIC BETWEEN 1000 AND 5000") + kTail;
    c.pricSt = QStringLiteral("");
    c.pricEn = QStringLiteral("￥１２，０００円");
    QTest::newRow("empty and full-width amounts")
        << c << kHead + QStringLiteral(" AND PRIC BETWEEN 0 AND 12000") + kTail;
    // A lower bound above the upper one is kept as typed. BETWEEN 9000 AND -5 is valid SQL and
    // matches no row.
    c.pricSt = QStringLiteral("9000");
    c.pricEn = QStringLiteral("-5");
    QTest::newRow("amounts not swapped") << c << kHead + QStringLiteral(" AND PRIC BETWEEN 9000 AND -5") + kTail;
    c.usePric = false;
    QTest::newRow("amounts not ticked") << c << kHead + kTail;

    // incDel swaps FDEL=0 for FDEL=1 instead of dropping the condition, so the list shows deleted
    // rows alone and not live and deleted ones mixed.
    c = base();
    c.incDel = true;
    QTest::newRow("deleted list") << c << kHead + QStringLiteral(" AND FDEL=1 ORDER BY DATE DESC,SDID DESC;");

    // INVO=1 follows the FDEL condition, which is why kTail cannot be appended here.
    c = base();
    c.invo = true;
    QTest::newRow("invoice") << c << kHead + QStringLiteral(" AND FDEL=0 AND INVO=1 ORDER BY DATE DESC,SDID DESC;");

    // The position in this array is the sortKey that selects the column, so the order must match
    // the one the statement builder uses. SDID follows in the same direction, which gives rows
    // with equal keys a definite order and makes ascending the exact reverse of descending.
    const char *const keys[] = {"DATE", "FDTE", "AITE", "PRIC", "TITL", "STAT"};
    for (int key = 0; key < 6; ++key) {
        for (int type = 0; type < 2; ++type) {
            c = base();
            c.sortKey = key;
            c.sortType = type;
            const QString dir = type ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
            // The printf-style form builds a separate name for each of the twelve combinations,
            // such as "sort PRIC ASC" for key 3 and type 1.
            QTest::addRow("sort %s%s", keys[key], type ? " ASC" : " DESC")
                << c
                << kHead + QStringLiteral(" AND FDEL=0 ORDER BY ") + QLatin1String(keys[key]) + dir +
                       QStringLiteral(",SDID") + dir + QLatin1Char(';');
        }
    }

    // dateKind 5 falls back to DATE, jita 7 to "all" and so to no condition, sortKey -1 to DATE,
    // and sortType 9 to descending. The result is the default statement.
    c = base();
    c.dateKind = 5;
    c.useJita = true;
    c.jita = 7;
    c.sortKey = -1;
    c.sortType = 9;
    QTest::newRow("indexes outside the lists count as the first item") << c << kHead + kTail;
    // useJita and jita 7 are still set from the row before. sortKey 6 is the first value past the
    // six columns, so it checks the upper edge of that list.
    c.dateKind = -1;
    c.sortKey = 6;
    c.sortType = -1;
    QTest::newRow("negative indexes too") << c << kHead + kTail;

    // Fixes the order of all conditions together: date range, STAT, JITA, the three texts, PRIC,
    // FDEL, INVO, then the sort. jita 2 becomes JITA=1 and sortKey 3 becomes PRIC.
    c = base();
    c.dateKind = 1;
    c.useStat = true;
    c.stat = 9;
    c.useJita = true;
    c.jita = 2;
    c.useSfna = true;
    c.sfna = QStringLiteral("a");
    c.useAite = true;
    c.aite = QStringLiteral("b");
    c.useTitl = true;
    c.titl = QStringLiteral("c");
    c.usePric = true;
    c.pricSt = QStringLiteral("100");
    c.pricEn = QStringLiteral("200");
    c.incDel = true;
    c.invo = true;
    c.sortKey = 3;
    c.sortType = 1;
    QTest::newRow("everything at once")
        << c
        << QStringLiteral("SELECT * FROM SD WHERE FDTE BETWEEN '2022/01/05' AND '2023/01/05' AND STAT=9 AND JITA=1"
                          " AND SFNA LIKE '%%a%%' AND AITE LIKE '%%b%%' AND TITL LIKE '%%c%%'"
                          " AND PRIC BETWEEN 100 AND 200 AND FDEL=1 AND INVO=1 ORDER BY PRIC ASC,SDID ASC;");
}

void TestSearch::statement() {
    QFETCH(SearchConditions, conditions);
    QFETCH(QString, expected);
    // Called without a dialect, the builder writes the SQLite form. The whole text is compared, so
    // blanks and the order of conditions count too.
    QCOMPARE(BuildSearchStatement(conditions), expected);
}

// On the server only the text conditions are written differently: SQLite's LIKE, which folds
// ASCII letters alone and knows no escape character, spelt out.
void TestSearch::serverStatement_data() {
    QTest::addColumn<SearchConditions>("conditions");
    QTest::addColumn<QString>("expected");
    // The column name goes into %1. translate maps just the 26 ASCII capitals, whereas the
    // server's lower() follows the locale and could fold other letters, so the two engines might
    // find different rows.
    const QString fold =
        QStringLiteral("translate(%1,'ABCDEFGHIJKLMNOPQRSTUVWXYZ','abcdefghijklmnopqrstuvwxyz') LIKE ");

    SearchConditions c = base();
    QTest::newRow("defaults as on SQLite") << c << kHead + kTail;
    c.incDel = true;
    c.sortKey = 2;
    c.sortType = 1;
    QTest::newRow("deleted list by counterparty")
        << c << kHead + QStringLiteral(" AND FDEL=1 ORDER BY AITE ASC,SDID ASC;");

    // The pattern is folded before it enters the statement, so "Rock" appears as "rock" while the
    // full-width ＡＢＣ stays as typed. ESCAPE '' switches off the backslash, which is the escape
    // character of LIKE on PostgreSQL by default. The ticked empty title gets the same treatment.
    c = base();
    c.useAite = true;
    c.aite = QStringLiteral("Rock'n ＡＢＣ商会\\_");
    c.useTitl = true;
    QTest::newRow("texts: ASCII folded, full-width kept, no escape")
        << c
        << kHead + QStringLiteral(" AND ") + fold.arg(QLatin1String("AITE")) +
               QStringLiteral("'%%rock''n ＡＢＣ商会\\_%%' ESCAPE '' AND ") + fold.arg(QLatin1String("TITL")) +
               QStringLiteral("'%%%%' ESCAPE ''") + kTail;
}

void TestSearch::serverStatement() {
    QFETCH(SearchConditions, conditions);
    QFETCH(QString, expected);
    QCOMPARE(BuildSearchStatement(conditions, SqlDialect::postgres()), expected);
}

void TestSearch::defaultsAreTheStartUpState() {
    // A leap day at its last second: one year earlier has no 29 February, and addYears then gives
    // 2023/02/28.
    const QDate today(2024, 2, 29);
    // The clock must be fixed before the conditions are built, because their default dates are
    // read from it on construction.
    support::FixedNow now(QDateTime(today, QTime(23, 59, 59)));
    const SearchConditions c;
    QCOMPARE(c.start, datetext::shortDate(today.addYears(-1)));
    QCOMPARE(c.end, datetext::shortDate(today));
    QCOMPARE(BuildSearchStatement(c),
             QStringLiteral("SELECT * FROM SD WHERE DATE BETWEEN '%1' AND '%2'").arg(c.start, c.end) + kTail);
    // The amount fields start as the text "0" and not empty. usePric starts clear, as the
    // statement above has no PRIC condition.
    QCOMPARE(c.pricSt, QStringLiteral("0"));
    QCOMPARE(c.pricEn, QStringLiteral("0"));
}

// A refused text is paired with value 0, since that is what AmountValue must return for it. The
// column ok tells such a row apart from a real amount of 0.
void TestSearch::amounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "5000" << true << 5000;
    QTest::newRow("negative") << "-5" << true << -5;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // The literal needs LL because 2147483648 does not fit an int before the minus sign is
    // applied. The cast then brings the result back to the smallest int.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("largest grouped") << "2,147,483,647" << true << 2147483647;
    // Numbers outside the 32-bit range are refused, not cut down to the nearest limit. Digit
    // grouping changes nothing about that, as the next row shows.
    QTest::newRow("one above the largest") << "2147483648" << false << 0;
    QTest::newRow("one below the smallest") << "-2,147,483,649" << false << 0;
    QTest::newRow("far too large") << "99999999999999999999999" << false << 0;
    // As the grid shows amounts and as users type them.
    QTest::newRow("thousands separator") << "1,000" << true << 1000;
    QTest::newRow("as the grid shows it") << "12,000" << true << 12000;
    QTest::newRow("millions") << "1,234,567" << true << 1234567;
    QTest::newRow("full-width digits and comma") << "１２，０００" << true << 12000;
    QTest::newRow("yen sign") << "¥12,000" << true << 12000;
    QTest::newRow("full-width yen sign") << "￥500" << true << 500;
    QTest::newRow("backslash that CP932 shows as yen") << "\\500" << true << 500;
    QTest::newRow("trailing 円") << "12000円" << true << 12000;
    QTest::newRow("yen sign and 円") << "¥12,000円" << true << 12000;
    // The minus may stand on either side of the yen sign, with the same result. "500-" and "+-5"
    // further down are refused: one sign at most, and in front of the digits.
    QTest::newRow("minus before the yen sign") << "-¥500" << true << -500;
    QTest::newRow("minus after the yen sign") << "¥-500" << true << -500;
    QTest::newRow("full-width minus") << "－１，５００" << true << -1500;
    QTest::newRow("minus sign U+2212") << "\u2212500" << true << -500;
    QTest::newRow("blanks around") << " 12 " << true << 12;
    QTest::newRow("ideographic blanks") << "\u300012\u3000" << true << 12;
    // Blanks are allowed after the sign, before 円 and around the whole text. Between digits they
    // are refused, see "12 000" below.
    QTest::newRow("blank after the sign") << "- 12" << true << -12;
    QTest::newRow("blank before 円") << "500 円" << true << 500;
    // An empty field is an amount of 0, as it always was.
    QTest::newRow("empty") << "" << true << 0;
    QTest::newRow("blanks only") << "   " << true << 0;
    // Anything else is no amount.
    QTest::newRow("comma at the start") << ",000" << false << 0;
    // Commas count only as proper grouping: one to three digits first, then exactly three after
    // each comma. So "1,234,567" is read, while "1,00", "1,0000" and "1000,000" are not.
    QTest::newRow("comma at the end") << "12," << false << 0;
    QTest::newRow("group of two") << "1,00" << false << 0;
    QTest::newRow("group of four") << "1,0000" << false << 0;
    QTest::newRow("first group of four") << "1000,000" << false << 0;
    QTest::newRow("two commas") << "1,,000" << false << 0;
    // Forms that a general number parser might accept, such as 1e3, 12.0 or 0x10, are no amounts
    // here, even where their value would be a whole number.
    QTest::newRow("exponent") << "1e3" << false << 0;
    QTest::newRow("decimals") << "12.5" << false << 0;
    QTest::newRow("decimal zero") << "12.0" << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("sign alone") << "-" << false << 0;
    QTest::newRow("yen sign alone") << "¥" << false << 0;
    QTest::newRow("円 alone") << "円" << false << 0;
    QTest::newRow("two signs") << "+-5" << false << 0;
    QTest::newRow("two yen signs") << "¥¥5" << false << 0;
    QTest::newRow("trailing minus") << "500-" << false << 0;
    QTest::newRow("yen sign at the end") << "500¥" << false << 0;
    QTest::newRow("text after 円") << "500円也" << false << 0;
    QTest::newRow("blank between digits") << "12 000" << false << 0;
    QTest::newRow("kanji numerals") << "一万" << false << 0;
    // Characters that stand for numbers are not enough: the full-width digits １２ are read, but ①
    // and 一万 are refused.
    QTest::newRow("circled digit") << "①" << false << 0;
    QTest::newRow("full-width letter") << "１Ａ" << false << 0;
}

void TestSearch::amounts() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // 12345 is not the value of any row, so finding it afterwards proves that ReadAmount left its
    // argument alone.
    int read = 12345;
    QCOMPARE(ReadAmount(text, read), ok);
    QCOMPARE(read, ok ? value : 12345); // a refused text leaves the value alone
    // AmountValue gives no sign of a refusal: "1e3" and "0" both yield 0. Code that has to tell
    // them apart needs ReadAmount.
    QCOMPARE(AmountValue(text), value);
}

// An empty message means that nothing may be shown to the user. The refused bound travels as an
// int so that a failed comparison prints a number.
void TestSearch::amountRangeRefused_data() {
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<int>("refused");
    QTest::addColumn<QString>("message");
    const int none = int(AmountBound::None);
    QTest::newRow("amounts as typed") << true << "¥1,000"
                                      << "5000円" << none << "";
    QTest::newRow("empty fields count as 0") << true << ""
                                             << "" << none << "";
    QTest::newRow("lower bound") << true << "12.5"
                                 << "100" << int(AmountBound::Lower) << "金額の下限が有効ではありません";
    QTest::newRow("upper bound") << true << "0"
                                 << "1,00" << int(AmountBound::Upper) << "金額の上限が有効ではありません";
    // Both bounds are wrong, yet a single message appears, for the lower one. The check ends at
    // the first refusal.
    QTest::newRow("both: the lower first") << true << "x"
                                           << "y" << int(AmountBound::Lower) << "金額の下限が有効ではありません";
    // The number is well formed but one above the largest int, so it counts as invalid just like a
    // misspelt one.
    QTest::newRow("beyond the range") << true << "0"
                                      << "2147483648" << int(AmountBound::Upper) << "金額の上限が有効ではありません";
    QTest::newRow("not ticked: not looked at") << false << "x"
                                               << "y" << none << "";
}

void TestSearch::amountRangeRefused() {
    QFETCH(bool, ticked);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(int, refused);
    QFETCH(QString, message);
    SearchConditions c = base();
    c.usePric = ticked;
    c.pricSt = lower;
    c.pricEn = upper;
    FakeInteraction ui;
    // The check both returns the refused bound and reports it through the interaction object. Both
    // are compared, so neither a silent refusal nor a message without one gets through.
    QCOMPARE(int(CheckAmountRange(c, ui)), refused);
    QCOMPARE(ui.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(ui.messages[0].text, message);
        QCOMPARE(ui.messages[0].caption, QStringLiteral("検索"));
    }
}

// The hits are written in result order. The test gives later rows later dates and the default
// order is newest first, so the SDIDs run downwards.
void TestSearch::hostileTextsFindWhatTheySay_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Ids>("hits");
    for (Engine engine : support::kEngines) {
        // Counterparties of the table below, by SDID.
        support::engineRow(engine, "quote") << "aite"
                                            << "'" << Ids{6, 1};
        support::engineRow(engine, "name with quote") << "aite"
                                                      << "Rock'n" << Ids{1};
        support::engineRow(engine, "ASCII ignores case") << "aite"
                                                         << "ROCK" << Ids{1};
        support::engineRow(engine, "percent is a wildcard") << "aite"
                                                            << "%" << Ids{9, 8, 7, 6, 5, 4, 3, 2, 1};
        // The percent sign acts as a wildcard inside the text as well. Row 2 is the sole hit
        // because no other name contains "100".
        support::engineRow(engine, "percent inside") << "aite"
                                                     << "100%商" << Ids{2};
        // The underscore stands for any one character, so "A_B" finds both A_B in row 3 and AxB in
        // row 4.
        support::engineRow(engine, "underscore is a wildcard") << "aite"
                                                               << "A_B" << Ids{4, 3};
        // Row 5 is C:\path. The text ends in a backslash, which on the server would act on the
        // following percent sign if the pattern had an escape character.
        support::engineRow(engine, "backslash is plain") << "aite"
                                                         << "C:\\" << Ids{5};
        support::engineRow(engine, "Japanese") << "aite"
                                               << "テスト" << Ids{7};
        support::engineRow(engine, "statement text") << "aite"
                                                     << "x'); DROP TABLE SD; --" << Ids{6};
        // The text is looked for as one piece and no name contains it. If the quote ended the
        // literal, the OR would let every row through.
        support::engineRow(engine, "closing the literal") << "aite"
                                                          << "' OR '1'='1" << Ids{};
        support::engineRow(engine, "comment") << "aite"
                                              << "--" << Ids{6};
        support::engineRow(engine, "double quote") << "aite"
                                                   << "\"q\"" << Ids{8};
        support::engineRow(engine, "empty text passes every row") << "aite"
                                                                  << "" << Ids{9, 8, 7, 6, 5, 4, 3, 2, 1};
        // The helper names files after the SDID, so "3." matches 3.pdf and nothing else.
        support::engineRow(engine, "file name") << "sfna"
                                                << "3." << Ids{3};
        support::engineRow(engine, "remark") << "titl"
                                             << "Rock'n" << Ids{1};
        // Taken as one text, this lower bound starts with x and sorts after every date, so the
        // range is empty.
        support::engineRow(engine, "start date closing the literal") << "start"
                                                                     << "x' OR '1'='1" << Ids{};
        // Taken as one text, this upper bound starts with 2000/01/01 and sorts before the rows,
        // which are all from 2024.
        support::engineRow(engine, "end date closing the literal") << "end"
                                                                   << "2000/01/01' OR ''='" << Ids{};
    }
}

void TestSearch::hostileTextsFindWhatTheySay() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(Ids, hits);

    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    // The position decides number and date: the name at index i gets SDID i+1 and day 10+i, so
    // "A_B" at index 2 is row 3 of 2024/01/12. The hits in the data slot depend on this order, so
    // new names belong at the end.
    const QStringList names = {
        QStringLiteral("Rock'n商会"), QStringLiteral("100%商事"), QStringLiteral("A_B"),
        QStringLiteral("AxB"),        QStringLiteral("C:\\path"), QStringLiteral("x'); DROP TABLE SD; --"),
        QStringLiteral("テスト商事"), QStringLiteral("\"q\""),    QStringLiteral("丸一")};
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(add(r, i + 1, QStringLiteral("2024/01/%1").arg(10 + i), names.at(i)));

    SearchConditions c = wide();
    if (field == QLatin1String("aite")) {
        c.useAite = true;
        c.aite = text;
    } else if (field == QLatin1String("sfna")) {
        c.useSfna = true;
        c.sfna = text;
    } else if (field == QLatin1String("titl")) {
        c.useTitl = true;
        c.titl = text;
    } else if (field == QLatin1String("start")) {
        c.start = text;
    } else {
        // The remaining field name is "end". A misspelt name in the data slot would also land
        // here.
        c.end = text;
    }

    ResultList list;
    QVERIFY(RunSearch(r.s, c, list));
    QCOMPARE(idsOf(list), hits);
    // Every row is still there, so no text was carried out as a statement of its own.
    QCOMPARE(r.rowCount(), int(names.size()));
}

void TestSearch::rowsBecomeRecords() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    // The INSERT names no columns, so its values follow the column order of the table: SDID, STAT,
    // FDTE, SFNA, DATE, AITE, TITL, USER, PRIC, JITA, CDTE, FTSP, INVO, CHMM, FDEL. FDTE and DATE
    // get different days, so reading one for the other would show.
    Register r(engine);
    QVERIFY(r.run(QStringLiteral(
        "INSERT INTO SD VALUES(7,2,'2024/05/01','20240430_5500_テスト商事_7_a.pdf','2024/04/30','テスト商事',"
        "'a|b','経理',5500,1,'2024/06/01','2024/04/30 10:15:02',1,'誤登録',1);")));

    SearchConditions c = wide();
    // The row is stored with FDEL 1, so the live list would not contain it.
    c.incDel = true;
    ResultList list;
    QVERIFY(RunSearch(r.s, c, list));
    QCOMPARE(list.size(), 1);
    const den_data &rec = list.at(0);
    QCOMPARE(rec.SDID, 7);
    QCOMPARE(rec.STAT, 2);
    QCOMPARE(rec.FDTE, QStringLiteral("2024/05/01"));
    QCOMPARE(rec.SFNA, QStringLiteral("20240430_5500_テスト商事_7_a.pdf"));
    QCOMPARE(rec.DATE, QStringLiteral("2024/04/30"));
    QCOMPARE(rec.AITE, QStringLiteral("テスト商事"));
    QCOMPARE(rec.TITL, QStringLiteral("a|b"));
    QCOMPARE(rec.USER, QStringLiteral("経理"));
    QCOMPARE(rec.PRIC, 5500);
    QCOMPARE(rec.JITA, 1);
    QCOMPARE(rec.CDTE, QStringLiteral("2024/06/01"));
    QCOMPARE(rec.FTSP, QStringLiteral("2024/04/30 10:15:02"));
    QCOMPARE(rec.INVO, 1);
    QCOMPARE(rec.CHMM, QStringLiteral("誤登録"));
    QVERIFY(rec.FDEL);
    // A loaded record starts with mark set and with changed and to_print clear. None of the three
    // has a column in the row.
    QVERIFY(rec.mark);
    QVERIFY(!rec.changed);
    QVERIFY(!rec.to_print);

    // The rows' texts are not kept once the records stand.
    QVERIFY(r.s.rows.isEmpty());
    // The count outlives the row texts, so row_count can still be read after a search although
    // rows is empty.
    QCOMPARE(r.s.row_count, 1);
}

void TestSearch::repeatedValuesStayWithTheirRows() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    // Neighbouring rows that repeat some texts, also across columns and around empty ones.
    QVERIFY(r.run(QStringLiteral(
        "INSERT INTO SD VALUES(1,0,'2024/01/10','a.pdf','2024/01/10','A社','x','経理',1,0,'','s1',0,'',0);"
        "INSERT INTO SD VALUES(2,0,'2024/01/10','b.pdf','2024/01/10','A社','','経理',2,0,'','s2',0,'',0);"
        "INSERT INTO SD VALUES(3,0,'2024/01/11','c.pdf','2024/01/10','x','x','総務',3,0,'','s2',0,'',0);")));
    SearchConditions c = wide();
    // All three rows have the same DATE, so the ascending order comes from SDID alone.
    c.sortType = 1;
    ResultList list;
    QVERIFY(RunSearch(r.s, c, list));
    QCOMPARE(idsOf(list), (Ids{1, 2, 3}));

    const QStringList sfna{list.at(0).SFNA, list.at(1).SFNA, list.at(2).SFNA};
    QCOMPARE(sfna, (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    const QStringList aite{list.at(0).AITE, list.at(1).AITE, list.at(2).AITE};
    QCOMPARE(aite, (QStringList{"A社", "A社", "x"}));
    // Row 2 has an empty title between two equal ones, and row 3 holds "x" as counterparty and
    // title at once. A value shared with the row before must therefore not leak past an empty one
    // or into another column.
    const QStringList titl{list.at(0).TITL, list.at(1).TITL, list.at(2).TITL};
    QCOMPARE(titl, (QStringList{"x", "", "x"}));
    const QStringList user{list.at(0).USER, list.at(1).USER, list.at(2).USER};
    QCOMPARE(user, (QStringList{"経理", "経理", "総務"}));
    const QStringList fdte{list.at(0).FDTE, list.at(1).FDTE, list.at(2).FDTE};
    QCOMPARE(fdte, (QStringList{"2024/01/10", "2024/01/10", "2024/01/11"}));
    // Here the repetition begins at the second row, while the user texts above repeat in the first
    // two. Both starting points are covered.
    const QStringList ftsp{list.at(0).FTSP, list.at(1).FTSP, list.at(2).FTSP};
    QCOMPARE(ftsp, (QStringList{"s1", "s2", "s2"}));
    QCOMPARE(list.at(2).PRIC, 3);

    // Each record's texts are its own: editing one leaves its neighbours as they were.
    list.at(0).AITE += QStringLiteral("（変更）");
    // All three records were loaded with the same DATE, so clearing the middle one checks the
    // neighbours on both sides.
    list.at(1).DATE.clear();
    QCOMPARE(list.at(1).AITE, QStringLiteral("A社"));
    QCOMPARE(list.at(0).DATE, QStringLiteral("2024/01/10"));
    QCOMPARE(list.at(2).DATE, QStringLiteral("2024/01/10"));
}

void TestSearch::filtersAndOrderOnARealTable_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<SearchConditions>("conditions");
    QTest::addColumn<Ids>("hits");
    for (Engine engine : support::kEngines) {
        // Rows: 1 2024/01/10 100; 2 2024/01/10 3000; 3 2024/02/01 5000; 4 2023/12/31 7000;
        // 5 2024/01/20 deleted; 6 2024/03/01 invoice, own company, type 4.
        SearchConditions c;
        // The default dates come from the clock, so both ends are set before the first row is
        // stored.
        c.start = QStringLiteral("2024/01/01");
        c.end = QStringLiteral("2024/12/31");
        // Row 4 lies one day before the range and row 5 is deleted. Rows 1 and 2 share a date, so
        // the higher number comes first when sorting downwards.
        support::engineRow(engine, "range, newest first, ties by number") << c << Ids{6, 3, 2, 1};
        c.sortType = 1;
        support::engineRow(engine, "ascending") << c << Ids{1, 2, 3, 6};
        c.start = QStringLiteral("2024/01/10");
        c.end = QStringLiteral("2024/02/01");
        support::engineRow(engine, "both bounds included") << c << Ids{1, 2, 3};
        c.start = QStringLiteral("2024/ 1/10");
        c.end = QStringLiteral("2024/ 2/ 1");
        support::engineRow(engine, "bounds typed with blanks") << c << Ids{1, 2, 3};

        c = wide();
        c.usePric = true;
        c.pricSt = QStringLiteral("1,000");
        c.pricEn = QStringLiteral("5000");
        // Row 1 has amount 100. Were "1,000" read as 1, it would be among the hits; read as 1000,
        // the range leaves 3000 and 5000, with the upper end included.
        support::engineRow(engine, "amount 1,000 is a thousand") << c << Ids{3, 2};
        c.pricSt = QStringLiteral("5000");
        c.pricEn = QStringLiteral("1000");
        support::engineRow(engine, "inverted amounts find nothing") << c << Ids{};

        c = wide();
        c.incDel = true;
        support::engineRow(engine, "deleted list") << c << Ids{5};

        c = wide();
        c.invo = true;
        support::engineRow(engine, "invoices") << c << Ids{6};
        c = wide();
        c.useJita = true;
        c.jita = 2;
        support::engineRow(engine, "own company") << c << Ids{6};
        c.jita = 1;
        // Rows 1 to 4 were added without JITA and match through the table's default of 0. Row 5
        // has it too but is deleted.
        support::engineRow(engine, "other companies") << c << Ids{3, 2, 1, 4};
        c = wide();
        c.useStat = true;
        c.stat = 4;
        support::engineRow(engine, "type") << c << Ids{6};

        c = wide();
        c.sortKey = 3;
        c.sortType = 1;
        // The amounts run 100, 3000, 5000, 6000, 7000, so row 4 comes last although it has the
        // oldest date.
        support::engineRow(engine, "amount ascending") << c << Ids{1, 2, 3, 6, 4};
    }
}

void TestSearch::filtersAndOrderOnARealTable() {
    QFETCH(SearchConditions, conditions);
    QFETCH(Ids, hits);

    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    QVERIFY(add(r, 1, QStringLiteral("2024/01/10"), QStringLiteral("A"), 100));
    QVERIFY(add(r, 2, QStringLiteral("2024/01/10"), QStringLiteral("B"), 3000));
    QVERIFY(add(r, 3, QStringLiteral("2024/02/01"), QStringLiteral("C"), 5000));
    QVERIFY(add(r, 4, QStringLiteral("2023/12/31"), QStringLiteral("D"), 7000));
    QVERIFY(add(r, 5, QStringLiteral("2024/01/20"), QStringLiteral("E"), 200, 1));
    QVERIFY(add(r, 6, QStringLiteral("2024/03/01"), QStringLiteral("F"), 6000));
    // The helper has no parameters for these three columns, so row 6 gets them afterwards.
    QVERIFY(r.run(QStringLiteral("UPDATE SD SET INVO=1,JITA=1,STAT=4 WHERE SDID=6;")));
    QVERIFY(EnsureSearchIndexes(r.s)); // the results stay the same with the program's indexes

    ResultList list;
    QVERIFY(RunSearch(r.s, conditions, list));
    QCOMPARE(idsOf(list), hits);
}

void TestSearch::failedQueryLeavesListUntouched() {
    // The flag changed is set because loading a row leaves it clear. If the old list were rebuilt
    // instead of kept, the flag would be lost.
    den_data kept;
    kept.SDID = 42;
    kept.AITE = QStringLiteral("前回の結果");
    kept.changed = true;

    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    QVERIFY(add(r, 1, QStringLiteral("2024/01/10"), QStringLiteral("A")));
    // Renaming takes SD away while the session stays open, so the SELECT itself fails and not the
    // connection.
    QVERIFY(r.run(QStringLiteral("ALTER TABLE SD RENAME TO SD_OLD;")));
    ResultList list{kept};
    QVERIFY(!RunSearch(r.s, wide(), list));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).SDID, 42);
    QCOMPARE(list.at(0).AITE, kept.AITE);
    QVERIFY(list.at(0).changed);

    // A session that never opened fails the same way.
    FakeInteraction ui;
    ZepContext closed(&ui);
    QVERIFY(!RunSearch(closed.sql, wide(), list));
    QCOMPARE(list.size(), 1);
}

// Each cause can be produced on one engine alone, so the rows name their engine instead of looping
// over both. Where the server gave up waiting for a lock, the first line must also name the 3
// seconds waited.
void TestSearch::failedSearchSaysWhy_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("said");   // the message's first line
    QTest::addColumn<QString>("reason"); // a piece of the engine's own words on the next line
    const QString locked = QStringLiteral("台帳が他のプログラムにロックされているため、検索できませんでした");
    const QString failed = QStringLiteral("検索できませんでした");
    support::engineRow(Engine::Sqlite, "register held by another program")
        << QStringLiteral("locked") << locked << QStringLiteral("database is locked");
    support::engineRow(Engine::Sqlite, "register file overwritten")
        << QStringLiteral("unreadable") << failed << QStringLiteral("not a database");
    support::engineRow(Engine::Postgres, "table held by another connection")
        << QStringLiteral("locked") << locked + QStringLiteral("(3秒待ちました)") << QStringLiteral("lock timeout");
    support::engineRow(Engine::Postgres, "server stopped")
        << QStringLiteral("stopped") << failed << QStringLiteral("connection");
}

// A search that fails says why, keeps the earlier list, and once the cause is gone the very next
// search works (on a server that came back, too).
void TestSearch::failedSearchSaysWhy() {
    QFETCH(Engine, engine);
    QFETCH(QString, cause);
    QFETCH(QString, said);
    QFETCH(QString, reason);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    QVERIFY(r.opened);
    QVERIFY(add(r, 1, QStringLiteral("2024/01/10"), QStringLiteral("A")));
    ResultList list;
    // The first search sees row 1 alone, and row 2 is added after it. The kept list {1} then
    // differs from what a successful search would return, so the two outcomes cannot be mistaken
    // for each other.
    QVERIFY(RunSearch(r.s, wide(), list));
    QVERIFY(add(r, 2, QStringLiteral("2024/01/11"), QStringLiteral("B")));

    const QString file = r.dir.filePath(kDatabaseFile);
    sqlite3 *other = nullptr;
    PGconn *holder = nullptr;
    QByteArray saved;
    // Whatever happens, the other connections go and the shared server runs again.
    const auto restore = qScopeGuard([&] {
        // QVERIFY and QCOMPARE return from the test when they fail, so the cleanup has to sit in a
        // scope guard. Both close functions accept a null pointer, which covers causes that opened
        // no second connection.
        sqlite3_close(other);
        PQfinish(holder);
        if (engine == Engine::Postgres)
            support::sharedPgServer().start();
    });
    if (cause == QLatin1String("locked") && engine == Engine::Sqlite) {
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
        // The transaction is left open on purpose. It keeps the register locked until this second
        // connection is closed.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    } else if (cause == QLatin1String("locked")) {
        // A connection of its own is needed, since a session does not block itself. The table lock
        // lasts as long as the open transaction, which ends with PQfinish.
        holder = PQconnectdb(r.ctx.sys.db_server.toUtf8().constData());
        PGresult *result = PQexec(holder, "BEGIN; LOCK TABLE sd IN ACCESS EXCLUSIVE MODE;");
        QCOMPARE(PQresultStatus(result), PGRES_COMMAND_OK);
        PQclear(result);
    } else if (cause == QLatin1String("unreadable")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // SQLite keeps its file header in the first 100 bytes. They are saved, then overwritten
        // from position 0; the seek is needed because reading moved the position. The file is
        // closed at the end of the branch, so the bytes are written before the search runs.
        saved = f.read(100);
        QVERIFY(f.seek(0));
        f.write(QByteArray(100, 'x'));
    } else {
        QVERIFY(support::sharedPgServer().stop());
    }

    QVERIFY(!RunSearch(r.s, wide(), list));
    const QStringList lines = SearchFailureText(r.s).split(QLatin1Char('\n'));
    // value() yields an empty string for a missing line, so a message that is too short fails the
    // comparison instead of stopping the program.
    QCOMPARE(lines.value(0), said);
    QVERIFY2(lines.value(1).contains(reason), qPrintable(lines.join(QLatin1Char('|'))));
    QCOMPARE(idsOf(list), Ids{1});

    // The lock must be gone before the search is repeated. Setting the pointers to null keeps the
    // scope guard from closing the same connection twice.
    sqlite3_close(other);
    other = nullptr;
    PQfinish(holder);
    holder = nullptr;
    // saved is filled in the "unreadable" case alone, so the header is written back just where it
    // was overwritten.
    if (!saved.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(saved);
    }
    // This also runs when the server was merely locked and is still up, so start() has to report
    // success for a running server.
    if (engine == Engine::Postgres)
        QVERIFY(support::sharedPgServer().start());
    // The same session is used as before the failure, without opening it again here. After a
    // server restart it therefore has to find its way back by itself.
    QVERIFY2(RunSearch(r.s, wide(), list), qPrintable(r.s.error_text));
    QCOMPARE(idsOf(list), (Ids{2, 1}));
}

void TestSearch::noHitsEmptiesTheList() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    QVERIFY(add(r, 1, QStringLiteral("2024/01/10"), QStringLiteral("A")));
    // The list starts with three records. A search without hits is a success and must empty it,
    // unlike a failed search, which keeps the old content.
    ResultList list{den_data(), den_data(), den_data()};
    SearchConditions c = wide();
    c.useAite = true;
    c.aite = QStringLiteral("存在しない");
    QVERIFY(RunSearch(r.s, c, list));
    QVERIFY(list.isEmpty());
}

void TestSearch::oddStoredRowsParse() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    // Rows another program might leave: a type outside the list, a negative amount, an empty
    // stamp, NULLs, a number too large for 32 bits; and where the column types allow it (only
    // on SQLite), text and decimals in number columns.
    QVERIFY(r.run(QStringLiteral(
        "INSERT INTO SD VALUES(1,42,'2024/01/01','a.pdf','2024/01/01','A','','',-500,0,'','',0,'',0);"
        "INSERT INTO SD VALUES(2,NULL,NULL,NULL,'2024/01/02',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,0);"
        "INSERT INTO SD VALUES(4,99999999999,'','','2024/01/04','','','',99999999999,0,'','',0,'',0);")));
    // SQLite stores a text in a number column if it cannot convert it, while the server refuses
    // such an INSERT. Row 3 therefore exists on SQLite alone, and the expectations below depend on
    // this flag.
    const bool sqlite = engine == Engine::Sqlite;
    if (sqlite)
        QVERIFY(r.run(QStringLiteral(
            "INSERT INTO SD VALUES(3,'abc','x','b.pdf','2024/01/03','B','','',12.5,'自社',NULL,'',7,'',0);")));

    SearchConditions c = wide();
    c.sortType = 1;
    ResultList list;
    QVERIFY(RunSearch(r.s, c, list));
    QCOMPARE(idsOf(list), sqlite ? (Ids{1, 2, 3, 4}) : (Ids{1, 2, 4}));

    QCOMPARE(list.at(0).STAT, 42);
    QCOMPARE(list.at(0).PRIC, -500);
    QVERIFY(list.at(0).FTSP.isEmpty());

    // Row 2 holds NULL in every column but SDID, DATE and FDEL. NULL reads as 0 or as an empty
    // text and does not make the search fail.
    const den_data nulls = list.at(1);
    QCOMPARE(nulls.STAT, 0);
    QVERIFY(nulls.FDTE.isEmpty());
    QVERIFY(nulls.SFNA.isEmpty());
    QVERIFY(nulls.AITE.isEmpty());
    QCOMPARE(nulls.PRIC, 0);
    QVERIFY(nulls.FTSP.isEmpty());
    QVERIFY(nulls.CHMM.isEmpty());
    QVERIFY(!nulls.FDEL);
    QVERIFY(nulls.mark);

    // The row with the large numbers is last on both engines, but at index 3 on SQLite and index 2
    // on the server.
    const den_data large = list.at(list.size() - 1);
    // STAT is a 32-bit value: 99999999999 does not fit and reads as 0, not as its cut-off low
    // bits. The same number in PRIC is kept in full.
    QCOMPARE(large.STAT, 0);
    QCOMPARE(large.PRIC, Q_INT64_C(99999999999)); // amounts are 64-bit
    if (sqlite) {
        QCOMPARE(list.at(2).STAT, 0);
        // The stored 12.5 reads as 0 and not as 12, because a decimal does not count as a whole
        // number.
        QCOMPARE(list.at(2).PRIC, 0);
        QCOMPARE(list.at(2).JITA, 0);
        // INVO keeps the number as stored and is not reduced to 0 or 1.
        QCOMPARE(list.at(2).INVO, 7);
    }
}

void TestSearch::largeAndBrokenTextsParse() {
    Register r(Engine::Sqlite);
    // A remark of 100,000 characters, bytes that are no UTF-8 around a kanji, a NUL byte in a
    // name, and numbers stored as text.
    QVERIFY(r.run(QStringLiteral(
        "INSERT INTO SD VALUES(1,'3','2024/01/01',CAST(X'612E706466' AS TEXT),'2024/01/05',"
        "CAST(X'FFE6A0AA41C3' AS TEXT),replace(hex(zeroblob(50000)),'0','x'),'u',' 1500','1','','',1,'',0);"
        "INSERT INTO SD VALUES(2,0,'','a'||char(0)||'b.pdf','2024/01/06','','','',0,0,'','',0,'',0);")));
    ResultList list;
    SearchConditions c = wide();
    c.sortType = 1;
    QVERIFY(RunSearch(r.s, c, list));
    QCOMPARE(idsOf(list), (Ids{1, 2}));
    const den_data odd = list.at(0);
    QCOMPARE(odd.TITL, QString(100000, QLatin1Char('x')));
    // Reading a single field through text() must give the same value as building the whole record,
    // also for a very long text.
    QCOMPARE(list.text(0, &den_data::TITL), odd.TITL);
    // Each broken byte becomes one replacement character, and the readable characters between them
    // survive.
    QCOMPARE(odd.AITE, QStringLiteral("\uFFFD株A\uFFFD"));
    QCOMPARE(odd.SFNA, QStringLiteral("a.pdf"));
    QCOMPARE(odd.STAT, 3);
    // The amount was given as text with a leading blank and still reads as 1500.
    QCOMPARE(odd.PRIC, 1500);
    QCOMPARE(odd.JITA, 1);
    QCOMPARE(odd.USER, QStringLiteral("u"));
    QCOMPARE(list.at(1).SFNA, QStringLiteral("a")); // a value ends at a NUL byte, as it always did
    QCOMPARE(list.at(1).DATE, QStringLiteral("2024/01/06"));
}

void TestSearch::sixtyFourBitNumbers() {
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    QVERIFY(r.run(QStringLiteral(
        "INSERT INTO SD(SDID,DATE,PRIC) VALUES(2147483648,'2024/01/01',9999999999);"
        "INSERT INTO SD(SDID,DATE,PRIC) VALUES(9223372036854775807,'2024/01/02',-9223372036854775808);")));
    // 2147483648 is one more than a 32-bit number can hold, and the second row uses the largest
    // SDID and the smallest amount of 64 bits. Any step through a narrower type would change them.
    ResultList list;
    SearchConditions c = wide();
    c.sortType = 1;
    QVERIFY(RunSearch(r.s, c, list));
    QCOMPARE(idsOf(list), (Ids{Q_INT64_C(2147483648), std::numeric_limits<qint64>::max()}));
    QCOMPARE(list.at(0).PRIC, Q_INT64_C(9999999999));
    QCOMPARE(list.at(1).PRIC, std::numeric_limits<qint64>::min());

    // A number column that holds no number: an SDID never reads as another row's number.
    r.s.sql = QStringLiteral("SELECT 'x',1,'','','','','','','9999999999999999999999',0,'','',0,'',0;");
    ResultList oddRows;
    QVERIFY(SqlSelect(r.s, [&oddRows](const SqlRow &row) { oddRows.appendRow(row); }));
    const den_data odd = oddRows.at(0);
    // An unreadable SDID becomes the special value kNoSdid. The writes below must refuse such a
    // record; otherwise they could hit a row that has nothing to do with it.
    QCOMPARE(odd.SDID, kNoSdid);
    // The text is too long for 64 bits and reads as 0, not as the largest possible number.
    QCOMPARE(odd.PRIC, 0);
    QVERIFY(!UpdateDocument(r.s, odd));
    QVERIFY(UpdateChangeStamp(r.s, odd, QString(), QString()) == RowWrite::Failed);

    // The next number after the largest possible one does not exist: nothing is inserted.
    den_data next;
    QVERIFY(!InsertDocument(r.s, next));
    // Still the two rows inserted at the start, so none of the refused writes added or removed
    // one.
    QCOMPARE(r.rowCount(), 2);
}

void TestSearch::indexesServeTheSearch_data() {
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<SearchConditions>("conditions");
    for (Engine engine : support::kEngines) {
        SearchConditions c = wide();
        support::engineRow(engine, "live list") << c;
        // sortKey stays 0, so this row filters by FDTE but sorts by DATE. The row "deleted list by
        // registration date" uses FDTE for both.
        c.dateKind = 1;
        support::engineRow(engine, "live list by registration date") << c;
        c = wide();
        c.incDel = true;
        support::engineRow(engine, "deleted list") << c;
        c.sortType = 1;
        support::engineRow(engine, "deleted list ascending") << c;
        c.dateKind = 1;
        c.sortKey = 1;
        support::engineRow(engine, "deleted list by registration date") << c;
        c = wide();
        c.incDel = true;
        // Sorting by PRIC inside a range of three days makes filter and order use different
        // columns.
        c.sortKey = 3;
        c.start = QStringLiteral("2024/01/11");
        c.end = QStringLiteral("2024/01/13");
        support::engineRow(engine, "deleted list in another order") << c;
    }
}

// The indexes are made once and change no result: the same rows in the same order with and
// without them (how SQLite uses them is its own business).
void TestSearch::indexesServeTheSearch() {
    QFETCH(SearchConditions, conditions);
    QFETCH(Engine, engine);
    ZEP_NEED_ENGINE(engine);
    Register r(engine);
    // Forty rows fall on seven days, so many dates are equal and SDID has to settle the order.
    // Every third row is deleted, 14 in all. For i=3 this gives SDID 4, 2024/01/13, counterparty
    // A3, amount 111 % 11 = 1, deleted.
    for (int i = 0; i < 40; ++i)
        QVERIFY(add(r, i + 1, QStringLiteral("2024/01/%1").arg(10 + i % 7), QStringLiteral("A%1").arg(i % 5),
                    (i * 37) % 11, i % 3 == 0 ? 1 : 0));
    ResultList without;
    QVERIFY(RunSearch(r.s, conditions, without));
    // Two empty lists would also be equal, so the comparison at the end proves something only if
    // there are hits.
    QVERIFY(!without.isEmpty());

    QVERIFY(EnsureSearchIndexes(r.s));
    QVERIFY(EnsureSearchIndexes(r.s)); // a second start finds them in place
    if (engine == Engine::Sqlite) {
        // An underscore is a wildcard in LIKE, so it is escaped to find just names that really
        // begin with SD_. This leaves out indexes that SQLite makes by itself, whose names begin
        // with sqlite_.
        QVERIFY(r.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='SD' "
                                     "AND name LIKE 'SD\\_%' ESCAPE '\\' ORDER BY name;")));
        QCOMPARE(r.s.row_count, 3);
        // One column and three rows were selected, so the second argument is the column and the
        // third the row.
        QCOMPARE(SqlText(r.s, 0, 0), QStringLiteral("SD_DELETED_DATE"));
        QCOMPARE(SqlText(r.s, 0, 1), QStringLiteral("SD_DELETED_FDTE"));
        QCOMPARE(SqlText(r.s, 0, 2), QStringLiteral("SD_LIVE_DATE"));
    } else { // the server folds unquoted names to lower case; the live list has its index there
        // The backslash is the default escape character on the server, so no ESCAPE clause is
        // needed. sd_pkey belongs to the primary key and would otherwise be counted as a fourth
        // index.
        QVERIFY(r.run(QStringLiteral("SELECT indexname FROM pg_indexes WHERE tablename='sd' "
                                     "AND indexname LIKE 'sd\\_%' AND indexname<>'sd_pkey' ORDER BY indexname;")));
        QCOMPARE(r.s.row_count, 3);
        QCOMPARE(SqlText(r.s, 0, 0), QStringLiteral("sd_deleted_date"));
        QCOMPARE(SqlText(r.s, 0, 1), QStringLiteral("sd_deleted_fdte"));
        QCOMPARE(SqlText(r.s, 0, 2), QStringLiteral("sd_live_date"));
    }

    ResultList with;
    QVERIFY(RunSearch(r.s, conditions, with));
    // The order is compared too, as an index must not change how equal dates are arranged.
    QCOMPARE(idsOf(with), idsOf(without));
}

void TestSearch::indexesLeaveTableAlone() {
    Register r(Engine::Sqlite);
    // SQLite keeps the text of the CREATE TABLE statement in sqlite_master. Comparing it before
    // and after shows whether adding the indexes touched the table's definition.
    QVERIFY(r.run(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='SD';")));
    const QString table = SqlText(r.s, 0, 0);
    QVERIFY(table.startsWith(QStringLiteral("CREATE TABLE [SD]")));
    QVERIFY(add(r, 1, QStringLiteral("2024/01/10"), QStringLiteral("A")));

    QVERIFY(EnsureSearchIndexes(r.s));
    QVERIFY(r.run(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='SD';")));
    QCOMPARE(SqlText(r.s, 0, 0), table);
    QCOMPARE(r.rowCount(), 1);

    FakeInteraction ui;
    // This context is never opened, so creating the indexes has to report failure.
    ZepContext closed(&ui);
    QVERIFY(!EnsureSearchIndexes(closed.sql));
}

// Creates an application object without a window system, so the tests run without a display. The
// moc file has to be included afterwards because the class with Q_OBJECT is declared in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
