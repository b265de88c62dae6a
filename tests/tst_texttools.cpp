/*
 * Runs the program's text helpers against fixed input and expected output: splitting delimited
 * text, forming version, date and time texts, checking typed dates, and building the cells of a
 * result list. Most checks are tables, where a slot ending in _data adds rows and the slot with
 * the matching name fetches one row and compares a single call. The slots share no state, so each
 * can run alone or in another order.
 */
#include "core/datetext.h"
#include "core/resultcells.h"
#include "core/texttools.h"
#include "settings/system_data.h"
#include <QtTest>

// Qt Test finds the private slots through the moc data. It runs fieldOf_data() before fieldOf()
// and then calls fieldOf() once for each row, so the names must stay paired.
class TextToolsTest : public QObject {
    Q_OBJECT
private slots:
    void fieldOf_data();
    void fieldOf();
    void tokenOf_data();
    void tokenOf();
    void tokenOfLongText();
    void versionText_data();
    void versionText();
    void formatText();
    void yearBefore_data();
    void yearBefore();
    void stampLayout();
    void checkDateText_data();
    void checkDateText();
    void cellTexts_data();
    void cellTexts();
};

// Fields count from 0. A separator at the end opens one more, empty field, so "a|b|c|" has an
// empty field 3. An index past the end gives the last field: 7 in "a|b|c" gives "c".
void TextToolsTest::fieldOf_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("field");
    QTest::newRow("middle") << "a|b|c|" << 1 << "b";
    QTest::newRow("after last separator") << "a|b|c|" << 3 << "";
    QTest::newRow("beyond the fields") << "a|b|c" << 7 << "c";
    QTest::newRow("empty text") << "" << 0 << "";
    QTest::newRow("first") << "5||abc|" << 0 << "5";
    QTest::newRow("null value") << "5||abc|" << 1 << "";
    // Only the ASCII bar separates: the full-width bar U+FF5C is text.
    QTest::newRow("full-width bar is text") << "ポ｜x|y|" << 1 << "y";
    // In Shift-JIS the second byte of ポ is 0x7C, the same as the ASCII bar, so a split by bytes
    // would cut inside this character.
    QTest::newRow("full-width bar in field 0") << "ポ｜x|y|" << 0 << "ポ｜x";
}

void TextToolsTest::fieldOf() {
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, field);
    QCOMPARE(FieldOf(text, n), field);
}

// Unlike FieldOf, an index past the last token gives an empty text here: token 1 of "abc" is
// empty, not "abc".
void TextToolsTest::tokenOf_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("token");
    QTest::newRow("version token 3") << "1.0.0.14." << 3 << "14";
    QTest::newRow("version token 0") << "1.0.0.14." << 0 << "1";
    QTest::newRow("no delimiter, token 1") << "abc" << 1 << "";
    QTest::newRow("no delimiter, token 0") << "abc" << 0 << "abc";
    QTest::newRow("full-width full stop is text") << "ソ．表.x" << 1 << "x";
    QTest::newRow("last token") << "a.b" << 1 << "b";
}

void TextToolsTest::tokenOf() {
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, token);
    QCOMPARE(TokenOf(text, QLatin1Char('.'), n), token);
}

void TextToolsTest::tokenOfLongText() {
    // 8192 bytes or more give an empty token; a kanji counts two bytes.
    QCOMPARE(TokenOf(QString(8191, QLatin1Char('a')), QLatin1Char('.'), 0), QString(8191, QLatin1Char('a')));
    // One byte more than the longest accepted text. The comparison treats null and empty strings
    // as equal, so it doesn't fix which of the two comes back.
    QCOMPARE(TokenOf(QString(8192, QLatin1Char('a')), QLatin1Char('.'), 0), QString());
    // 4096 characters at two bytes each make 8192 bytes, so the limit applies well below 8192
    // characters.
    QCOMPARE(TokenOf(QString(4096, QChar(0x8868)), QLatin1Char('.'), 0), QString());
}

// The first two numbers keep their dot, the third follows directly, and the fourth becomes a
// letter counted from A: 14 gives O and 0 gives A. A missing or non-numeric fourth part also ends
// in A.
void TextToolsTest::versionText_data() {
    QTest::addColumn<QString>("fileVersion");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.0.0.14") << "1.0.0.14"
                              << "1.00O";
    QTest::newRow("2.1.3.0") << "2.1.3.0"
                             << "2.13A";
    QTest::newRow("none") << ""
                          << ".A";
    QTest::newRow("not a number") << "1.2.3.x"
                                  << "1.23A";
}

void TextToolsTest::versionText() {
    QFETCH(QString, fileVersion);
    QFETCH(QString, text);
    QCOMPARE(VersionText(fileVersion), text);
}

// The format is a narrow literal with Japanese text around the numbers. The blank at its end must
// survive.
void TextToolsTest::formatText() { QCOMPARE(FormatText("%d～%d円 ", 1000, 5000), QStringLiteral("1000～5000円 ")); }

void TextToolsTest::yearBefore_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("start");
    // 2023 has no 29 February, so the day falls back to the 28th instead of moving on to 1 March.
    QTest::newRow("leap day") << QDate(2024, 2, 29) << "2023/02/28";
    QTest::newRow("ordinary") << QDate(2023, 1, 5) << "2022/01/05";
    QTest::newRow("new year") << QDate(2026, 1, 1) << "2025/01/01";
}

void TextToolsTest::yearBefore() {
    QFETCH(QDate, today);
    QFETCH(QString, start);
    QCOMPARE(datetext::shortDate(datetext::yearBefore(today)), start);
}

void TextToolsTest::checkDateText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << "2024/03/05" << true;
    QTest::newRow("leap day") << "2024/02/29" << true;
    QTest::newRow("no leap day") << "2023/02/29" << false;
    QTest::newRow("century not leap") << "1900/02/29" << false;
    QTest::newRow("400 years leap") << "2000/02/29" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("mask blanks") << "    /  /  " << false;
    QTest::newRow("year 0") << "0000/01/01" << false;
    QTest::newRow("year 1") << "0001/01/01" << true;
    QTest::newRow("year 9999") << "9999/12/31" << true;
    QTest::newRow("month 13") << "2024/13/01" << false;
    QTest::newRow("day 0") << "2024/01/00" << false;
    QTest::newRow("day 31 of April") << "2024/04/31" << false;
    // The characters between the numbers may be anything, since only the digits at their fixed
    // places count.
    QTest::newRow("separators ignored") << "2024-03x05" << true;
    QTest::newRow("leading blank in day") << "2024/03/ 5" << true;
    // A blank is accepted before a one-digit day but not after it.
    QTest::newRow("trailing blank in day") << "2024/03/5 " << false;
    QTest::newRow("day missing") << "2024/03/" << false;
    QTest::newRow("full-width digits") << "２０２４/03/05" << false;
    QTest::newRow("sign") << "2024/+3/05" << false;
}

void TextToolsTest::checkDateText() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(CheckDateText(text), ok);
}

void TextToolsTest::stampLayout() {
    // The hour has no leading zero, while month, day, minutes and seconds take two digits.
    QCOMPARE(datetext::dateTime(QDateTime(QDate(2024, 4, 30), QTime(9, 5, 2))), QStringLiteral("2024/04/30 9:05:02"));
    QCOMPARE(datetext::longTime(QTime(0, 0, 0)), QStringLiteral("0:00:00"));
    // An invalid date or time gives an empty text, so callers need no check of their own.
    QCOMPARE(datetext::shortDate(QDate()), QString());
    QCOMPARE(datetext::longTime(QTime()), QString());
}

void TextToolsTest::cellTexts_data() {
    QTest::addColumn<bool>("jita");
    QTest::addColumn<int>("delList");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("own mark") << true << 0 << 0 << "(自)12";
    QTest::newRow("no mark") << false << 0 << 0 << "12";
    QTest::newRow("type name") << false << 0 << 1 << "請求書";
    QTest::newRow("amount") << false << 0 << 5 << "1,234,567 ";
    QTest::newRow("remark") << false << 0 << 4 << "備考欄";
    // With del_list set, column 4 shows CHMM in place of TITL.
    QTest::newRow("deletion reason") << false << 1 << 4 << "二重登録";
}

// The record is the same for each row; only the settings and the column change. JITA is 1
// throughout, so the mark in column 0 depends on sys.jita alone.
void TextToolsTest::cellTexts() {
    QFETCH(bool, jita);
    QFETCH(int, delList);
    QFETCH(int, column);
    QFETCH(QString, text);
    system_data sys;
    sys.jita = jita;
    sys.del_list = delList;
    sys.stat_name[2] = QStringLiteral("請求書");
    den_data rec;
    rec.SDID = 12;
    rec.JITA = 1;
    rec.STAT = 2;
    rec.PRIC = 1234567;
    rec.TITL = QStringLiteral("備考欄");
    rec.CHMM = QStringLiteral("二重登録");
    QCOMPARE(ResultCellText(rec, column, sys), text);

    // Odd stored values list without harm.
    rec.STAT = 42;
    // The sign stays in front of the grouped digits, and the blank after the amount is kept.
    rec.PRIC = -1500;
    QCOMPARE(ResultCellText(rec, 1, sys), QString());
    QCOMPARE(ResultCellText(rec, 5, sys), QStringLiteral("-1,500 "));
    QCOMPARE(ResultCountText(1234), QStringLiteral("1,234件"));
}

// The guiless main starts no GUI application, so the helpers tested here must work without widgets
// or fonts.
QTEST_GUILESS_MAIN(TextToolsTest)
#include "tst_texttools.moc"
