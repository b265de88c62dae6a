/*
 * Checks that the suggestion rules read the right date, counterparty, amount, registration number
 * and type from a document, each at its place on the page. Small helpers turn short cell strings
 * into laid-out pages and build throwaway registers. Table-driven tests then feed these to the
 * rules directly, to the register learning, or to the low-level date, money and layout functions.
 * Other tests draw PDFs and go the whole way through text reading, OCR or the command-line tool.
 * Expected values are written in the data tables, where an empty string, 0 or a type of -1 means
 * that nothing may be suggested.
 */
#include "core/issuerblock.h"
#include "core/issuerimport.h"
#include "core/textrecord.h"
#include "db/session.h"
#include "document/documentfile.h"
#include "document/documenttext.h"
#include "document/ocrreader.h"
#include "platform/cp932.h"
#include "settings/system_data.h"
#include "suggest/amounts.h"
#include "suggest/dates.h"
#include "suggest/learning.h"
#include "suggest/pagetext.h"
#include "suggest/pastcounterparties.h"
#include "suggest/regnumber.h"
#include "suggest/suggestion.h"
#include "support/docdraw.h"
#include "support/files.h"
#include "support/hostiledocs.h"
#include "support/issuerrows.h"
#include "support/sdtable.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// The suggestion rules on documents laid out here: each page is written as lines of cells
// "x:text" (x in points; cells of a line separated by "|"), one line every 16 points, every
// character 10 points wide (5 for Latin and half-width ones) and 10 high; a cell starting with
// "#" is a title twice that size. Names and numbers are made up.
namespace {

// The first line's y and the step between lines. Expected boxes are computed from these two, so
// line n (from 0) has its top at 40 + 16n.
constexpr double kTop = 40;
constexpr double kLineStep = 16;

// Sums half the height for narrow characters and the full height for wide ones, the same measure
// the expected boxes rely on. At height 10, "登録番号 " is 4 x 10 + 5 = 45 points. The half-width ¥
// counts 5, while the full-width ￥ lies above U+FFDC and counts 10.
double widthOf(const QString &text, double height) {
    double w = 0;
    for (const QChar c : text)
        w += (c.unicode() < 0x1100 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFFDC) ? 0.5 : 1.0) * height;
    return w;
}

// Builds both views of a line: one word with its own box per cell, and the line's text with its
// cells joined by a blank. A cell's text cannot contain "|", since that ends the cell.
DocLine lineOf(const QString &spec, double y) {
    DocLine line;
    for (const QString &cell : spec.split(QLatin1Char('|'))) {
        // Only the first colon separates x from the text, so later ones stay in it:
        // "300:about:blank" is the text "about:blank" at x 300.
        const int colon = int(cell.indexOf(QLatin1Char(':')));
        const double x = cell.left(colon).toDouble();
        QString text = cell.mid(colon + 1);
        double height = 10;
        // The mark is taken off before the width is measured: "250:#請求書" becomes three characters
        // of 20 points, a box 60 wide and 20 high.
        if (text.startsWith(QLatin1Char('#'))) {
            text.remove(0, 1);
            height = 20;
        }
        const QRectF box(x, y, widthOf(text, height), height);
        line.words.append({text, box});
        // Uniting with a null rectangle gives the other one, so the first cell sets the line's box
        // without stretching it to the origin.
        line.box = line.box.united(box);
        line.text += (line.text.isEmpty() ? QString() : QStringLiteral(" ")) + text;
    }
    return line;
}

// Lays the strings out from top to bottom on a page of A4 size in points. An empty string adds no
// line but leaves its gap, which is how the tables separate blocks.
DocPage pageOf(const QStringList &lines, int number = 1) {
    DocPage page;
    page.number = number;
    page.size = QSizeF(595, 842);
    double y = kTop;
    for (const QString &spec : lines) {
        if (!spec.isEmpty())
            page.lines.append(lineOf(spec, y));
        // The step is the same after a title, whose 20 points reach 4 points into the line below
        // it.
        y += kLineStep;
    }
    return page;
}

// A one-page document as if its text had been read from the file, so the rules run without
// drawing, PDF reading or OCR.
DocText textOf(const QStringList &lines) {
    DocText text;
    text.source = DocSource::Text;
    text.pages.append(pageOf(lines));
    return text;
}

// The context the rules get: own company, known counterparties and the names of the types. A
// type's index here is the number the tables expect.
SuggestContext contextWith(const QString &own, const QStringList &past) {
    SuggestContext context;
    context.ownCompany = own;
    context.pastCounterparties = past;
    // The order is part of the expected values: 請求書 is 0, 領収書 1, 見積書 2, 納品書 3, 注文書 4, 契約書 5 and
    // 注文請書 6. Moving a name changes the meaning of the type columns below.
    const char *types[] = {"請求書", "領収書", "見積書", "納品書", "注文書", "契約書", "注文請書"};
    // The bound is the length of the array above; a name added there needs it raised too.
    for (int i = 0; i < 7; ++i)
        context.typeNames[i] = QString::fromUtf8(types[i]);
    return context;
}

using support::DrawnPage;

// Drawn documents: an invoice in 和暦 with the addressee above the issuer and its parts before
// the total; an order in 西暦 with full-width digits, a due date first and no registration
// number; and an invoice's body for the scan (OCR drops a title standing alone).
DrawnPage reiwaInvoice() { return support::reiwaInvoicePage(QStringLiteral("御 請 求 書"), 240); }

// The due date stands at the same height as the issue date but further left, so taking the first
// date read would give 2024/12/31 instead of 2024/11/28.
DrawnPage westernOrder() {
    return {{QStringLiteral("注文書"), {250, 40}, 22},
            {QStringLiteral("お支払期限 ２０２４年１２月３１日"), {50, 90}, 10},
            {QStringLiteral("発行日 ２０２４年１１月２８日"), {400, 90}, 10},
            {QStringLiteral("合同会社ハルカ 御中"), {50, 120}, 12},
            {QStringLiteral("株式会社ミライ精機"), {360, 150}, 11},
            {QStringLiteral("〒150-0001 東京都渋谷区神宮前1-1"), {360, 166}, 9},
            {QStringLiteral("発注金額 ￥５５，０００"), {50, 220}, 12}};
}

// No title is drawn, so the row using this page expects no type although the amount's label
// contains 請求.
DrawnPage scannedInvoice() {
    return {{QStringLiteral("株式会社テスト商事 様"), {80, 140}, 16},
            {QStringLiteral("ご請求金額 ¥12,345"), {80, 200}, 18},
            {QStringLiteral("発行日 2024年11月5日"), {80, 260}, 16},
            {QStringLiteral("株式会社ミライ精機"), {320, 340}, 16},
            {QStringLiteral("〒100-0001 東京都千代田区千代田1-1"), {320, 370}, 12}};
}

// A person's invoice: the name beside the registration number and bank lines, no legal form;
// the labels stand in cells of their own beside the block.
DrawnPage personsInvoice() {
    // The label 請求日 and its date are separate texts at one height, 70 points apart, so the date
    // has to be joined to its label by position. The account holder's kana in the bank line is a
    // second name that must not be taken.
    return {{QStringLiteral("請求書"), {250, 40}, 22},
            {QStringLiteral("株式会社テスト商事 御中"), {50, 100}, 12},
            {QStringLiteral("請求日"), {360, 100}, 10},
            {QStringLiteral("2024年11月5日"), {430, 100}, 10},
            {QStringLiteral("山田 花子"), {360, 130}, 11},
            {QStringLiteral("〒100-0001 東京都千代田区千代田1-1"), {360, 146}, 9},
            {QStringLiteral("登録番号 T7123456789012"), {360, 160}, 9},
            {QStringLiteral("ご請求金額 33,000 円"), {50, 200}, 12},
            {QStringLiteral("お振込先 テスト銀行 本店 普通 1234567 ヤマダ ハナコ"), {50, 240}, 9}};
}

// A receipt: the addressee, a closed yen value beside 但し, a breakdown with another yen value.
DrawnPage receipt() {
    // The tax, 1,122, is a proper yen value too; the expected amount is the 12,345 beside 金額. The
    // page has no date, so none is expected.
    return {{QStringLiteral("領 収 書"), {240, 40}, 22},
            {QStringLiteral("株式会社テスト商事 様"), {80, 110}, 16},
            {QStringLiteral("金額 ¥12,345-"), {80, 160}, 20},
            {QStringLiteral("但し 書籍代として"), {80, 200}, 14},
            {QStringLiteral("内消費税 ¥1,122"), {80, 224}, 12},
            {QStringLiteral("合同会社ハルカ"), {340, 300}, 14},
            {QStringLiteral("〒100-0001 東京都千代田区千代田1-1"), {340, 322}, 10}};
}

// An issuer's block at the right: name, address, telephone and registration number.
QStringList issuerBlock(const QString &name, const QString &registration = QString()) {
    // The name comes first, then what marks it as an issuer's block. The lines are appended to a
    // page's list, so the block's height depends on how many strings stand before it; tests that
    // check boxes count on the name being its first line.
    QStringList block = {QStringLiteral("360:") + name, QStringLiteral("360:〒100-0001 東京都千代田区千代田1-1"),
                         QStringLiteral("360:TEL 03-0000-0000")};
    // Without a number the line is left out altogether, so no label 登録番号 stands on the page with
    // nothing after it.
    if (!registration.isEmpty())
        block.append(QStringLiteral("360:登録番号 ") + registration);
    return block;
}

// A register at `path` with the counterparties `names` (SDID 1, 2, … in order); the last row
// deleted.
bool makeRegister(const QString &path, const QStringList &names) {
    // Returns false when the register cannot be opened or filled. The path is split because the
    // connection takes directory and file name apart, the directory with its closing slash.
    sql_data s;
    s.db_dir = QFileInfo(path).absolutePath() + QLatin1Char('/');
    s.db_file = QFileInfo(path).fileName();
    if (!SqlOpen(s))
        return false;
    // The table and its rows go into one string and run in a single call.
    s.sql = support::kCreateSd;
    // SDIDs count from 1 in the order of `names`, and the last name gets FDEL 1. With three names,
    // No.1 and No.2 are live and No.3 is deleted, so a test that needs its name in a live row has
    // to put another name after it.
    for (int i = 0; i < names.size(); ++i)
        s.sql += QStringLiteral("INSERT INTO SD (SDID, AITE, FDEL) VALUES (%1, %2, %3);")
                     .arg(i + 1)
                     .arg(SqlQuote(names[i]))
                     .arg(i + 1 == names.size() ? 1 : 0);
    // The result is kept so that the register is closed on failure as well, before the tool or
    // another connection opens it.
    const bool ok = SqlExec(s);
    SqlClose(s);
    return ok;
}

// Text rows for the register at `path`: SDID and the registration number read; a row without a
// number has the issuer block `block`.
bool addTextRows(const QString &path, const QVector<QPair<int, QString>> &rows, const QString &block = QString()) {
    // Adds to a register that makeRegister has already filled; the SDIDs in `rows` refer to its
    // documents. An SDID given twice breaks the primary key and makes the call return false.
    sql_data s;
    s.db_dir = QFileInfo(path).absolutePath() + QLatin1Char('/');
    s.db_file = QFileInfo(path).fileName();
    if (!SqlOpen(s))
        return false;
    s.sql = QStringLiteral("CREATE TABLE IF NOT EXISTS SD_TEXT (SDID INTEGER PRIMARY KEY, REGNO TEXT NOT NULL DEFAULT "
                           "'', SOURCE TEXT NOT NULL DEFAULT 'text', BODY TEXT NOT NULL DEFAULT '', ISSU TEXT NOT NULL "
                           "DEFAULT '');");
    // A row gets either a number or the block, never both, so a test can tell which of the two a
    // match came from.
    for (const auto &[sdid, regno] : rows)
        s.sql +=
            QStringLiteral("INSERT INTO SD_TEXT (SDID, REGNO, SOURCE, BODY, ISSU) VALUES (%1, %2, 'text', '', %3);")
                .arg(sdid)
                .arg(SqlQuote(regno), SqlQuote(regno.isEmpty() ? block : QString()));
    // Closed on either outcome, as in makeRegister.
    const bool ok = SqlExec(s);
    SqlClose(s);
    return ok;
}

} // namespace

// Lets QTest keep such a vector in a data column, which stores its values by meta type.
Q_DECLARE_METATYPE(QVector<PastDocument>)

class TestSuggest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Qt Test runs a slot once for each row its `_data` partner adds, and once when it has no
    // partner. Most file names go into the one temporary directory that lives for the whole run,
    // so tests must not reuse each other's names there.
    void drawnDocuments_data();
    void drawnDocuments();
    void documents_data();
    void documents();
    void placeOfValues();
    void ownIssue_data();
    void ownIssue();
    void learning_data();
    void learning();
    void marksAsShown_data();
    void marksAsShown();
    void dates_data();
    void dates();
    void money_data();
    void money();
    void normalizedLines();
    void pastCounterparties();
    void settingsGiveContext();
    void commandLine();
    void registeredCounterparty_data();
    void registeredCounterparty();
    void unreadableFiles_data();
    void unreadableFiles();
};

// The whole road on PDFs drawn here: the document library reads the text (by OCR for the
// scan) and the rules suggest the fields.
void TestSuggest::drawnDocuments_data() {
    // The page and how it is drawn are the input; the other columns are the fields expected after
    // reading it back.
    QTest::addColumn<DrawnPage>("page");
    QTest::addColumn<bool>("scan");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("registration");
    QTest::addColumn<int>("type");
    // The era year has to be converted: 令和6 is 2018 + 6 = 2024.
    QTest::newRow("和暦 invoice") << reiwaInvoice() << false << "2024/11/05"
                                  << "有限会社サンプル工房" << qint64(110000) << "T7123456789012" << 0;
    // The full-width amount ￥５５，０００ comes out as 55000. 注文書 is type 4, and the page has no
    // registration number to find.
    QTest::newRow("西暦 order") << westernOrder() << false << "2024/11/28"
                                << "株式会社ミライ精機" << qint64(55000) << QString() << 4;
    // The type is -1 since the page has no title; the other fields must survive OCR exactly.
    QTest::newRow("scanned invoice") << scannedInvoice() << true << "2024/11/05"
                                     << "株式会社ミライ精機" << qint64(12345) << QString() << -1;
    // The name is drawn with a blank between its parts and expected without it.
    QTest::newRow("person's invoice") << personsInvoice() << false << "2024/11/05"
                                      << "山田花子" << qint64(33000) << "T7123456789012" << 0;
    // The title is on the page but OCR does not return it, hence type -1. The amount's closing
    // dash must not be read as part of the number.
    QTest::newRow("scanned receipt") << receipt() << true << QString() << "合同会社ハルカ" << qint64(12345) << QString()
                                     << -1;
}

void TestSuggest::drawnDocuments() {
    QFETCH(DrawnPage, page);
    QFETCH(bool, scan);
    // The row's tag becomes the file name, so tags in this table have to be unique and free of
    // slashes.
    const QString path = dir_.filePath(QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".pdf"));
    // A scan is first painted to an image and the image put into the PDF, which leaves no text in
    // the file and forces the OCR path.
    QVERIFY(scan ? support::drawImagePdf(path, {support::drawPageImage(page)}) : support::drawPdf(path, {page}));
    OcrReader ocr;
    // Only the scan rows are skipped without OCR data; the rows with real text still run.
    if (scan && !ocr.available())
        QSKIP("Tesseract's Japanese data is not installed");
    DocumentFile file(path);
    const DocText text = ReadDocumentText(file, &ocr);
    // Guards the test itself: a text PDF that went through OCR, or a scan that did not, would
    // otherwise pass or fail for the wrong reason.
    QCOMPARE(text.source, scan ? DocSource::Ocr : DocSource::Text);
    // Neither an own company nor past names are given, so every value compared comes from the page
    // alone.
    const DocSuggestion s = SuggestFields(text, contextWith(QString(), {}));
    QTEST(s.date.value, "date");
    QTEST(s.counterparty.value, "counterparty");
    QTEST(s.amount.value, "amount");
    QTEST(s.registration.value, "registration");
    // The type's value counts only when it was found; -1 stands for none, because 0 is a type of
    // its own (請求書).
    QTEST(s.type.found() ? s.type.value : -1, "type");
}

void TestSuggest::documents_data() {
    // Each row gives the page's lines, the own company and the past counterparties, then the five
    // expected fields.
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QStringList>("past");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("registration");
    QTest::addColumn<int>("type");

    // A number with a correct check digit. For 123456789012, the digits weighted 1, 2, 1, 2 … from
    // the right sum to 74; 74 mod 9 is 2, and 9 - 2 gives the leading 7.
    const QString reg = QStringLiteral("T7123456789012");
    // The headline amount and 合計 agree on 110,000, while 小計 and 消費税 are smaller candidates in the
    // same column. The blanks inside the title must not hide its type.
    QTest::newRow("和暦, headline amount, issuer by its block")
        << (QStringList{"250:#御 請 求 書", "400:請求日 令和6年11月5日", "", "40:株式会社テスト商事 御中"} +
            issuerBlock("有限会社サンプル工房", reg) +
            QStringList{"", "40:ご請求金額 ¥110,000-", "", "40:小計|300:100,000", "40:消費税(10%)|300:10,000",
                        "40:合計|300:110,000"})
        << QString() << QStringList() << "2024/11/05"
        << "有限会社サンプル工房" << qint64(110000) << reg << 0;
    // Both dates are complete and the wrong one is read first, so only the label in front of each
    // can decide.
    QTest::newRow("西暦, a due date before the issue date")
        << (QStringList{"250:#請求書", "40:お支払期限 2024/12/31", "400:請求日 2024/11/30",
                        "40:株式会社テスト商事 御中"} +
            issuerBlock("株式会社ミライ精機") + QStringList{"40:合計金額|200:55,000円"})
        << QString() << QStringList() << "2024/11/30"
        << "株式会社ミライ精機" << qint64(55000) << QString() << 0;
    // The discount makes the unit price the largest number on the page: 120,000 - 20,000 + 10,000
    // = 110,000. Picking the largest value would give 120,000.
    QTest::newRow("小計, 消費税 and a larger 単価: the total")
        << (QStringList{"250:#納品書", "400:2024年10月31日", "40:株式会社テスト商事 御中"} +
            issuerBlock("合同会社ハルカ") +
            QStringList{"40:品名|250:数量|330:単価|420:金額", "40:部品A|250:1|330:120,000|420:120,000",
                        "40:値引|420:-20,000", "330:小計|420:100,000", "330:消費税|420:10,000", "330:合計|420:110,000"})
        << QString() << QStringList() << "2024/10/31"
        << "合同会社ハルカ" << qint64(110000) << QString() << 3;
    // Address and telephone stand under both companies, so they do not prove an issuer by
    // themselves; 御中 rules the first one out.
    QTest::newRow("the recipient with its own address block above the issuer")
        << (QStringList{"250:#見積書", "400:見積日 2024年9月2日", "40:株式会社ミルテア 御中",
                        "40:〒150-0001 東京都渋谷区神宮前1-1", "40:TEL 03-1111-1111"} +
            issuerBlock("株式会社ミライ精機", reg) + QStringList{"40:御見積金額 ¥1,650,000"})
        << QString() << QStringList() << "2024/09/02"
        << "株式会社ミライ精機" << qint64(1650000) << reg << 2;
    // Label, colon, digits, yen sign and closing dash are all full width. The values still come
    // out in plain form, with the registration number equal to the half-width `reg`.
    QTest::newRow("full-width digits and letters")
        << (QStringList{"250:#領収書", "400:発行日：２０２４年１１月５日", "40:株式会社テスト商事 様"} +
            issuerBlock("株式会社ミライ精機", QStringLiteral("Ｔ７１２３４５６７８９０１２")) +
            QStringList{"40:領収金額　￥１２，３４５－"})
        << QString() << QStringList() << "2024/11/05"
        << "株式会社ミライ精機" << qint64(12345) << reg << 1;
    // The code has the form of a number, T and thirteen digits, but its check fails: 234567890123
    // gives a weighted sum of 72, which asks for a leading 9, not 1.
    QTest::newRow("no registration number: a product code with a bad check digit is none")
        << (QStringList{"250:#請求書", "400:請求日 2024/11/30", "40:株式会社テスト商事 御中"} +
            issuerBlock("合同会社ハルカ") + QStringList{"40:品番 T1234567890123|300:1式", "40:合計|300:¥8,800"})
        << QString() << QStringList() << "2024/11/30"
        << "合同会社ハルカ" << qint64(8800) << QString() << 0;
    // The own company is set without its legal form and printed with a form and a blank, and is
    // still recognised as the addressee.
    QTest::newRow("own company addressed: the issuer")
        << (QStringList{"250:#請求書", "400:請求日 2024/11/30", "40:株式会社 ミルテア 御中"} +
            issuerBlock("合同会社ハルカ", reg) + QStringList{"40:ご請求金額 ¥8,800"})
        << "ミルテア" << QStringList() << "2024/11/30"
        << "合同会社ハルカ" << qint64(8800) << reg << 0;
    // The counterparty switches to the addressee, but the registration number read is still the
    // one on the page, here the own company's.
    QTest::newRow("own company issued it: the addressee")
        << (QStringList{"250:#請求書", "400:請求日 2024/11/30", "40:株式会社テスト商事 御中"} +
            issuerBlock("株式会社ミルテア", reg) + QStringList{"40:ご請求金額 ¥8,800"})
        << "株式会社ミルテア" << QStringList() << "2024/11/30"
        << "株式会社テスト商事" << qint64(8800) << reg << 0;
    // 注文請書 is type 6 and must not be taken for 注文書, type 4. With no number to offer, the amount
    // stays 0 rather than a guess.
    QTest::newRow("a page with no amount")
        << (QStringList{"40:#注文請書", "400:2024年7月1日", "40:株式会社テスト商事 御中"} +
            issuerBlock("株式会社ミライ精機") + QStringList{"40:下記ご注文を御請け致しました。", "40:品目 保守作業"})
        << QString() << QStringList() << "2024/07/01"
        << "株式会社ミライ精機" << qint64(0) << QString() << 6;
    // The header's print date is the first date on the page, and the period adds two more; the
    // unlabelled date under the title is the one expected.
    QTest::newRow("a browser's print header and a period")
        << (QStringList{"20:2024/12/02 10:15|300:about:blank", "250:#注文書", "400:2024年11月28日",
                        "40:株式会社テスト商事 御中"} +
            issuerBlock("株式会社ミライ精機") +
            QStringList{"40:作業期間 2024年12月1日 〜 2024年12月31日", "40:発注金額 ¥300,000"})
        << QString() << QStringList() << "2024/11/28"
        << "株式会社ミライ精機" << qint64(300000) << QString() << 4;
    // Each date is disqualified in its own way: by 有効期限 before it, by being an end of a period, or
    // by から after it.
    QTest::newRow("only deadlines and periods: no date")
        << QStringList{"40:有効期限 2024/12/31", "40:期間 2024/10/01 - 2024/10/31", "40:2024年9月1日から"} << QString()
        << QStringList() << QString() << QString() << qint64(0) << QString() << -1;
    // The delivery date 納期 comes first and is passed over; R6.11.5 is 2024/11/05. The H date lies
    // behind an older estimate's label and does not win either.
    QTest::newRow("R and H abbreviations, the first labelled issue date")
        << QStringList{"40:納期 R6.12.20", "40:作成日 R6.11.5", "40:旧見積日 H31.4.30"} << QString() << QStringList()
        << "2024/11/05" << QString() << qint64(0) << QString() << -1;
    // The rate carries a yen sign and even 円, but /月 makes it a price per month. The account
    // numbers are plain digits of a plausible size.
    QTest::newRow("a bank account and a monthly rate are no amount")
        << QStringList{"40:月額 ￥300,000円/月", "40:お振込先 テスト銀行 本店 普通 1234567", "40:口座番号 7654321"}
        << QString() << QStringList() << QString() << QString() << qint64(0) << QString() << -1;
    // Two yen values would be ambiguous if they differed; both being 3,300, there is one answer.
    QTest::newRow("a receipt's one yen value, written twice")
        << (QStringList{"250:#領 収 書", "40:株式会社テスト商事 様", "40:#¥3,300-", "40:但 お品代として ¥3,300"} +
            issuerBlock("合同会社ハルカ"))
        << QString() << QStringList() << QString() << "合同会社ハルカ" << qint64(3300) << QString() << 1;
    // Both names on the page have a past spelling. The addressee's stays out because of 御中, and
    // the issuer's is returned as the register writes it, without the legal form.
    QTest::newRow("a past counterparty's spelling")
        << (QStringList{"40:株式会社テスト商事 御中"} + issuerBlock("有限会社 サンプル工房")) << QString()
        << QStringList{"テスト商事", "サンプル工房"} << QString() << "サンプル工房" << qint64(0) << QString() << -1;
    // 電桟 for 電機 is one wrong character out of eight; the past name is close enough to replace what
    // was read.
    QTest::newRow("a past counterparty read with one letter wrong")
        << (QStringList{"40:株式会社テスト商事 御中"} + issuerBlock("株式会社ハルカ電桟")) << QString()
        << QStringList{"株式会社ハルカ電機"} << QString() << "株式会社ハルカ電機" << qint64(0) << QString() << -1;
    // No legal form and no registration number here; the name is recognised by the address and
    // telephone below it. The blanks around the date's numbers do not stop it from being read.
    QTest::newRow("a person signing above an address") << QStringList{"250:#請 求 書",
                                                                      "40:令和 6 年 4 月 1 日",
                                                                      "40:株式会社テスト商事 御中",
                                                                      "360:山田 太郎",
                                                                      "360:東京都千代田区千代田1-1",
                                                                      "360:090-0000-0000",
                                                                      "40:ご請求金額|200:33,000 円"}
                                                       << QString() << QStringList() << "2024/04/01"
                                                       << "山田太郎" << qint64(33000) << QString() << 0;
    // Neither company has an honorific, so the bracketed labels decide. The (控) after the title
    // does not cost the type.
    QTest::newRow("the recipient under its label, the issuer under its own")
        << QStringList{"250:#請求書(控)",
                       "40:【御請求先】",
                       "40:株式会社テスト商事",
                       "40:〒150-0001 東京都渋谷区神宮前1-1",
                       "40:【発行者】",
                       "40:ミライ精機株式会社",
                       "40:〒100-0001 東京都千代田区千代田1-1"}
        << QString() << QStringList() << QString() << "ミライ精機株式会社" << qint64(0) << QString() << 0;
    // The issuer shares its line with "Bill to", so names have to be judged by cell and not by
    // line. Dollars give no amount, and "Invoice" is not among the type names, so neither is
    // suggested.
    QTest::newRow("an English invoice in dollars") << QStringList{"40:#Invoice",
                                                                  "40:Date of issue|150:May 13, 2026",
                                                                  "40:Date due|150:June 12, 2026",
                                                                  "40:Example Widgets, Inc.|300:Bill to",
                                                                  "40:1 Market Street|300:TEST USER",
                                                                  "40:JP TRN T3987654321098",
                                                                  "300:Total|400:$12.00"}
                                                   << QString() << QStringList() << "2026/05/13"
                                                   << "Example Widgets, Inc." << qint64(0) << "T3987654321098" << -1;
    // The type's name need only end the title: 利用料 in front of 領収書 still gives type 1.
    QTest::newRow("a qualifier before the title's type")
        << QStringList{"200:#利用料領収書"} << QString() << QStringList() << QString() << QString() << qint64(0)
        << QString() << 1;
    // Readings that must hold on documents of any layout, not only the kinds above.
    QTest::newRow("a person's invoice: the name beside the registration number, no label")
        << QStringList{"250:#請求書",
                       "40:株式会社テスト商事 御中",
                       "360:請求日|420:2024年11月5日",
                       "360:山田 花子",
                       "360:登録番号 T7123456789012",
                       "360:〒100-0001 東京都千代田区千代田1-1",
                       "40:ご請求金額|200:33,000 円",
                       "40:お振込先 テスト銀行 本店 普通 1234567"}
        << QString() << QStringList() << "2024/11/05"
        << "山田花子" << qint64(33000) << reg << 0;
    // Both names stand in a cell beside a label and above an address, so position alone cannot
    // tell them apart; 担当 excludes the first and 氏名 confirms the second.
    QTest::newRow("a person's name after 氏名, a member of staff after 担当")
        << QStringList{"250:#請求書",
                       "40:株式会社テスト商事 御中",
                       "360:担当|400:鈴木 一郎",
                       "360:〒150-0001 東京都渋谷区神宮前1-1",
                       "360:氏名|400:山田 花子",
                       "360:〒100-0001 東京都千代田区千代田1-1",
                       "360:登録番号 T7123456789012"}
        << QString() << QStringList() << QString() << "山田花子" << qint64(0) << reg << 0;
    // 代表取締役 stands right above an address, where a name would be, and is not taken. 税理士 is cut off
    // in front of the name.
    QTest::newRow("a title alone is no name, and before a name no part of it")
        << QStringList{"250:#領収書",          "40:株式会社テスト商事 様",
                       "360:代表取締役",       "360:〒150-0001 東京都渋谷区神宮前1-1",
                       "360:税理士 山田 花子", "360:〒100-0001 東京都千代田区千代田1-1"}
        << QString() << QStringList() << QString() << "山田花子" << qint64(0) << QString() << 1;
    // Short runs of kanji or kana above an address look like a person's name; a place name and an
    // account holder must not pass for one. The counterparty stays empty.
    QTest::newRow("an address alone in its cell, an account holder's kana: no person")
        << QStringList{"250:#請求書",
                       "40:株式会社テスト商事 御中",
                       "360:東京都千代田区千代田",
                       "360:〒100-0001|440:東京都千代田区千代田1-1",
                       "40:口座名義|120:テストショウジ",
                       "40:〒100-0001 東京都千代田区千代田1-1"}
        << QString() << QStringList() << QString() << QString() << qint64(0) << QString() << 0;
    // Without 御中, only the match with the own company tells that the upper block is the recipient.
    QTest::newRow("a person's invoice to the own company, its block without an honorific")
        << QStringList{"250:#請求書",
                       "40:株式会社ミルテア",
                       "40:〒150-0001 東京都渋谷区神宮前1-1",
                       "360:山田 花子",
                       "360:〒100-0001 東京都千代田区千代田1-1",
                       "360:登録番号 T7123456789012"}
        << "株式会社ミルテア" << QStringList() << QString() << "山田花子" << qint64(0) << reg << 0;
    // Both blocks are equally good candidates, and an empty suggestion is expected instead of the
    // first or the last one.
    QTest::newRow("two blocks alike, neither labelled nor addressed: none")
        << QStringList{"250:#請求書",         "40:株式会社テスト商事", "40:〒150-0001 東京都渋谷区神宮前1-1",
                       "40:TEL 03-1111-1111", "40:株式会社ミライ精機", "40:〒100-0001 東京都千代田区千代田1-1",
                       "40:TEL 03-0000-0000"}
        << QString() << QStringList() << QString() << QString() << qint64(0) << QString() << 0;
    // 発行日, 件名 and 合計 each stand where a block's name would. The number and the type are still
    // found, so a page without a counterparty does not lose its other fields.
    QTest::newRow("labels, dates and amounts beside an address are no party")
        << QStringList{"250:#見積書", "40:株式会社テスト商事 御中",
                       "360:発行日",  "360:〒100-0001 東京都千代田区千代田1-1",
                       "360:件名",    "360:TEL 03-0000-0000",
                       "360:合計",    "360:登録番号 T7123456789012"}
        << QString() << QStringList() << QString() << QString() << qint64(0) << reg << 2;
    // No address follows, so the seal's cell 印 beside the name is what marks the signer; 印 itself
    // does not become part of the name.
    QTest::newRow("a person's seal beside the name")
        << QStringList{"250:#領収書", "40:株式会社テスト商事 様", "40:金額|120:¥4,321-", "40:但し 書籍代として",
                       "360:佐藤 一郎|440:印"}
        << QString() << QStringList() << QString() << "佐藤一郎" << qint64(4321) << QString() << 1;
    // The names stand below their addresses, so a block has to be read in both directions. The
    // labels 請求先 and 請求元 differ only in their last character.
    QTest::newRow("the addressee's block above the issuer's, each under its label")
        << QStringList{"250:#請求書",
                       "400:請求日 2024/11/30",
                       "40:請求先",
                       "40:〒150-0001 東京都渋谷区神宮前1-1",
                       "40:株式会社テスト商事",
                       "40:TEL 03-1111-1111",
                       "",
                       "40:請求元",
                       "40:〒100-0001 東京都千代田区千代田1-1",
                       "40:株式会社ミライ精機",
                       "40:TEL 03-0000-0000",
                       "40:登録番号 T7123456789012",
                       "40:ご請求金額|200:¥8,800"}
        << QString() << QStringList() << "2024/11/30"
        << "株式会社ミライ精機" << qint64(8800) << reg << 0;
    // A label here applies to the cell at its right and to the lines that continue under that
    // cell, not to what stands below the label.
    QTest::newRow("block labels at the left of their blocks") << QStringList{"250:#請求書",
                                                                             "400:請求日 2024/11/30",
                                                                             "40:ご請求先|120:株式会社テスト商事",
                                                                             "120:〒150-0001 東京都渋谷区神宮前1-1",
                                                                             "40:発行元|120:株式会社ミライ精機",
                                                                             "120:〒100-0001 東京都千代田区千代田1-1",
                                                                             "120:TEL 03-0000-0000",
                                                                             "40:ご請求金額|200:¥8,800"}
                                                              << QString() << QStringList() << "2024/11/30"
                                                              << "株式会社ミライ精機" << qint64(8800) << QString() << 0;
    // The staff member after 担当 and the account holder are the only names besides the addressee;
    // neither may fill the gap the logo leaves.
    QTest::newRow("the issuer's name only in a logo: none")
        << QStringList{"250:#請求書",
                       "400:請求日 2024/11/30",
                       "40:株式会社テスト商事 御中",
                       "360:〒100-0001 東京都千代田区千代田1-1",
                       "360:TEL 03-0000-0000",
                       "360:担当 鈴木",
                       "360:登録番号 T7123456789012",
                       "40:ご請求金額|200:¥8,800",
                       "40:お振込先 テスト銀行 本店 普通 1234567 口座名義 カ)テストショウジ"}
        << QString() << QStringList() << "2024/11/30" << QString() << qint64(8800) << reg << 0;
    // The own company is named as the supplier, so the party that issued the order is the
    // counterparty, not the other way round as on an invoice.
    QTest::newRow("an order issued by the customer, the supplier under its label")
        << QStringList{"250:#注文書",
                       "400:発行日 2024/11/28",
                       "40:発注先|120:株式会社ミルテア",
                       "360:株式会社テスト商事|480:印",
                       "360:〒150-0001 東京都渋谷区神宮前1-1",
                       "40:発注金額 ¥300,000"}
        << "株式会社ミルテア" << QStringList() << "2024/11/28"
        << "株式会社テスト商事" << qint64(300000) << QString() << 4;
    // The blank between the legal form and the name goes, while those between Latin words stay,
    // since removing them would run the words together.
    QTest::newRow("a Latin company name after its legal form keeps its blanks")
        << (QStringList{"250:#請求書", "400:請求日 2024/11/30", "40:株式会社テスト商事 御中"} +
            issuerBlock("株式会社 Blue Harbor Works") + QStringList{"40:ご請求金額|200:¥8,800"})
        << QString() << QStringList() << "2024/11/30"
        << "株式会社Blue Harbor Works" << qint64(8800) << QString() << 0;
    // The same with the legal form behind the name.
    QTest::newRow("a Latin company name keeps its blanks")
        << (QStringList{"250:#請求書", "400:請求日 2024/11/30", "40:株式会社テスト商事 御中"} +
            issuerBlock("Blue Harbor Works株式会社") + QStringList{"40:ご請求金額|200:¥8,800"})
        << QString() << QStringList() << "2024/11/30"
        << "Blue Harbor Works株式会社" << qint64(8800) << QString() << 0;
    // Without a closing dash or a label, the value's place above 但し separates 4,321 from the tax
    // of 392.
    QTest::newRow("a receipt's yen value above 但し, not closed, another in its breakdown")
        << (QStringList{"250:#領 収 書", "40:株式会社テスト商事 様", "40:#¥4,321", "40:但し 書籍代として",
                        "40:内消費税等|120:¥392"} +
            issuerBlock("合同会社ハルカ"))
        << QString() << QStringList() << QString() << "合同会社ハルカ" << qint64(4321) << QString() << 1;
    // The label 金額 is in a cell of its own, and the breakdown's 109,090 must not win over the
    // value beside it.
    QTest::newRow("a receipt's amount beside 但し, another yen value in its breakdown")
        << (QStringList{"250:#領 収 書", "40:株式会社テスト商事 様", "40:金額|120:¥1,200,000-",
                        "40:但し 工事代金として", "40:内消費税等|120:¥109,090"} +
            issuerBlock("合同会社ハルカ"))
        << QString() << QStringList() << QString() << "合同会社ハルカ" << qint64(1200000) << QString() << 1;
    // The venue's company follows an address and so resembles an issuer, but it stands among the
    // items; only the amount from 合計 is suggested.
    QTest::newRow("a company named in an item's description is no party")
        << QStringList{"250:#請求書",
                       "40:株式会社テスト商事 御中",
                       "40:品名|300:数量|360:単価|440:金額",
                       "40:会場費|300:1|360:50,000|440:50,000",
                       "40:東京都千代田区千代田1-1 ミライ会館株式会社",
                       "360:合計|440:50,000"}
        << QString() << QStringList() << QString() << QString() << qint64(50000) << QString() << 0;
    // The known name stands at the left where an addressee does, with no 御中 after it. Being known
    // is not enough to make it the issuer, so none is suggested.
    QTest::newRow("a past counterparty where the addressee stands, its honorific unread")
        << QStringList{"250:#注文書", "40:株式会社ミライ精機", "40:以下の通り注文いたします。",
                       "360:〒100-0001 東京都千代田区千代田1-1", "40:発注金額 ¥300,000"}
        << QString() << QStringList{"ミライ精機"} << QString() << QString() << qint64(300000) << QString() << 4;
    // A page without lines goes through all rules and yields nothing.
    QTest::newRow("an empty page") << QStringList() << QString() << QStringList() << QString() << QString() << qint64(0)
                                   << QString() << -1;
}

void TestSuggest::documents() {
    QFETCH(QStringList, page);
    QFETCH(QString, own);
    QFETCH(QStringList, past);
    // The page goes to the rules straight from its strings, so a failing row points to the rules
    // and not to PDF reading.
    const DocSuggestion s = SuggestFields(textOf(page), contextWith(own, past));
    QTEST(s.date.value, "date");
    QTEST(s.counterparty.value, "counterparty");
    QTEST(s.amount.value, "amount");
    QTEST(s.registration.value, "registration");
    QTEST(s.type.found() ? s.type.value : -1, "type");
    // A field is found exactly when it has a value, and then it has a place.
    QCOMPARE(s.date.found(), !s.date.value.isEmpty());
    QCOMPARE(s.counterparty.found(), !s.counterparty.value.isEmpty());
    QCOMPARE(s.amount.found(), s.amount.value > 0);
    // A page counts as an invoice exactly when a registration number was read, whatever its type
    // is.
    QCOMPARE(s.invoice(), !s.registration.value.isEmpty());
    // A field that was not found has a null box; the others must have a positive width and height,
    // or there would be nothing to outline.
    for (const QRectF &box : {s.date.box, s.counterparty.box, s.amount.box, s.registration.box})
        QVERIFY(box.isNull() || box.isValid());
}

// Each value's page and box are those of the characters it was read from.
void TestSuggest::placeOfValues() {
    DocText text;
    text.source = DocSource::Text;
    // The title is alone on page 1 and all other values are on page 2, so a page number mixed up
    // between fields shows.
    text.pages.append(pageOf({"250:#請求書"}));
    text.pages.append(pageOf({"40:株式会社テスト商事 御中", "400:請求日 2024/11/30", "360:有限会社サンプル工房",
                              "360:登録番号 T7123456789012", "40:ご請求金額|200:¥8,800"},
                             2));
    const DocSuggestion s = SuggestFields(text, contextWith(QString(), {}));
    QCOMPARE(s.date.page, 2);
    // "請求日 " is three wide characters and a blank: the date starts 35 points into its cell.
    QCOMPARE(s.date.box, QRectF(435, kTop + kLineStep, 50, 10));
    QCOMPARE(s.counterparty.page, 2);
    // Ten wide characters of 10 points make the 100, on the third line at y 40 + 2 x 16 = 72.
    QCOMPARE(s.counterparty.box, QRectF(360, kTop + 2 * kLineStep, 100, 10));
    // The label and its blank take 45 points, so the number starts at 360 + 45 = 405; its 14
    // narrow characters are 70 wide. The label is not part of the box.
    QCOMPARE(s.registration.box, QRectF(405, kTop + 3 * kLineStep, 70, 10));
    // The amount has its own cell, so its box starts at that cell's x of 200; "¥8,800" is six
    // characters of 5 points.
    QCOMPARE(s.amount.box, QRectF(200, kTop + 4 * kLineStep, 30, 10));
    QCOMPARE(s.type.page, 1);
}

// 発行 read on the page: the own company's, at its name, when it issued the page.
void TestSuggest::ownIssue_data() {
    // `issuer` is the name printed in the block, `own` the company in the settings.
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<bool>("ownIssue");
    // The legal form stands in front in the settings and behind on the page; the two still count
    // as one company.
    QTest::newRow("the own company issued it") << "株式会社ミルテア"
                                               << "ミルテア株式会社" << true;
    QTest::newRow("another company issued it") << "株式会社ミルテア"
                                               << "合同会社ハルカ" << false;
    // With nothing to compare to, the issuer is just another company and becomes the counterparty.
    QTest::newRow("no own company set") << QString() << "ミルテア株式会社" << false;
}

void TestSuggest::ownIssue() {
    QFETCH(QString, own);
    QFETCH(QString, issuer);
    const DocSuggestion s = SuggestFields(
        textOf(QStringList{"250:#請求書", "40:株式会社テスト商事 御中"} + issuerBlock(issuer)), contextWith(own, {}));
    QTEST(s.issuedBy.found(), "ownIssue");
    // 1 means issued by the own company; a value of 0 goes with not found.
    QCOMPARE(s.issuedBy.value, s.issuedBy.found() ? 1 : 0);
    // The title and the addressee take the first two lines, so the name is on the third; its eight
    // wide characters give the width of 80.
    QCOMPARE(s.issuedBy.box, s.issuedBy.found() ? QRectF(360, kTop + 2 * kLineStep, 80, 10) : QRectF());
    // Issuing and counterparty depend on each other: once the own company is seen as the issuer,
    // the addressee takes its place as counterparty.
    QCOMPARE(s.counterparty.value, s.issuedBy.found() ? QStringLiteral("株式会社テスト商事") : issuer);
}

// The register's documents teach the counterparty, type and 発行 of a new one: the newest with
// the same registration number first, else the newest with a shared telephone, fax or bank key.
void TestSuggest::learning_data() {
    // The past documents, the page's own reading and the addressee are the input. The remaining
    // columns are the suggestion after learning, with its origin and the SDID it was learned from.
    QTest::addColumn<QVector<PastDocument>>("past");
    QTest::addColumn<QString>("registration"); // read on the page
    QTest::addColumn<QString>("block");        // the page's issuer block
    QTest::addColumn<int>("pageType");         // read on the page, -1 none
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("issuedBy");
    QTest::addColumn<int>("origin"); // SuggestOrigin::Kind
    QTest::addColumn<qint64>("sdid");
    QTest::addColumn<QString>("addressee"); // a name the page addresses

    const QString reg = QStringLiteral("T7123456789012");
    const QString other = QStringLiteral("T3987654321098");
    // Keys are written as kind:value and separated by blanks. The page shares single keys with the
    // documents below, so each row can show which kind is enough to identify an issuer.
    const QString block = QStringLiteral("bank:テスト銀行/本店/1234567 tel:0300000000 zip:1000001");
    // The two documents with the same number differ in name and type, so a result tells which of
    // them was used.
    const PastDocument older{3, "2024/10/01", reg, QString(), "サンプル工房", 2, 0};
    const PastDocument newer{7, "2024/11/01", reg, QString(), "有限会社サンプル工房", 3, 0};
    const PastDocument sameBank{5, "2024/09/01", QString(), "bank:テスト銀行/本店/1234567", "ミライ精機", 1, 0};
    const PastDocument samePostcode{6, "2024/09/02", QString(), "zip:1000001", "近所の商店", 1, 0};
    const PastDocument sameAddress{4, "2024/08/01", QString(), "addr:1000001/2-3-4 zip:1000001", "サンプル建設", 2, 0};
    // A document the own company issued: its number and telephone are the own company's, while its
    // counterparty is a customer.
    const PastDocument ownIssue{9, "2024/11/02", other, "tel:0311111111", "テスト商事", 0, 1};
    // Newer than the others and matching by number and by block, but without a counterparty.
    const PastDocument unnamed{8, "2024/11/03", reg, block, QString(), 4, 0};
    // The column holds plain ints, so the enumerators are named here as ints.
    const int page = SuggestOrigin::Page, byNumber = SuggestOrigin::SameRegistration,
              byBlock = SuggestOrigin::SameIssuer;

    // The document sharing the bank key matches too, but the number goes first; of the two with
    // that number, No.7 gives name and type.
    QTest::newRow("the newest with the same number, as registered")
        << QVector<PastDocument>{newer, older, sameBank} << reg << block << -1 << "有限会社サンプル工房" << 3 << 0
        << byNumber << qint64(7) << QString();
    QTest::newRow("the number before the block") << QVector<PastDocument>{sameBank, older} << reg << block << -1
                                                 << "サンプル工房" << 2 << 0 << byNumber << qint64(3) << QString();
    // No past document has this number, so the bank key leads to No.5.
    QTest::newRow("no such number: the block") << QVector<PastDocument>{older, sameBank} << other << block << -1
                                               << "ミライ精機" << 1 << 0 << byBlock << qint64(5) << QString();
    // Only the type is kept from the page; the counterparty is still learned from No.3.
    QTest::newRow("the page's type wins over the register's")
        << QVector<PastDocument>{older} << reg << QString() << 4 << "サンプル工房" << 4 << 0 << byNumber << qint64(3)
        << QString();
    // No.6 is the newer one but shares only the postal code; the full address key leads to No.4.
    QTest::newRow("the same address: the block") << QVector<PastDocument>{samePostcode, sameAddress} << QString()
                                                 << QStringLiteral("addr:1000001/2-3-4 tel:0322222222 zip:1000001")
                                                 << -1 << "サンプル建設" << 2 << 0 << byBlock << qint64(4) << QString();
    // Two companies in one building would be confused, so an address that leads to different
    // counterparties teaches nothing, and the origin stays the page.
    QTest::newRow("an address two counterparties share names neither")
        << QVector<PastDocument>{sameAddress,
                                 {10, "2024/12/01", QString(), "addr:1000001/2-3-4 tel:0333333333", "別の建設", 1, 0}}
        << QString() << QStringLiteral("addr:1000001/2-3-4 zip:1000001") << -1 << "ページの読み" << -1 << 0 << page
        << qint64(0) << QString();
    // The counterparties differ here as well, yet both documents were issued by the own company,
    // so 発行 and the type are learned. No.11 is second in the list but newer, so the choice does
    // not follow the list's order.
    QTest::newRow("the own company's block on documents to two customers: 発行")
        << QVector<PastDocument>{ownIssue, {11, "2024/12/02", QString(), "tel:0311111111", "別の客", 0, 1}} << QString()
        << QStringLiteral("tel:0311111111") << -1 << "ページの読み" << 0 << 1 << byBlock << qint64(11) << QString();
    // The telephone differs, and a postal code covers many companies.
    QTest::newRow("a postal code alone is no issuer")
        << QVector<PastDocument>{samePostcode} << QString() << QStringLiteral("zip:1000001 tel:0322222222") << -1
        << "ページの読み" << -1 << 0 << page << qint64(0) << QString();
    // The past counterparty was that document's customer and says nothing about this one, so the
    // name read on the page stays.
    QTest::newRow("the own company's number: 発行 only, the page's counterparty")
        << QVector<PastDocument>{ownIssue} << other << QString() << -1 << "ページの読み" << 0 << 1 << byNumber
        << qint64(9) << QString();
    // It is skipped as a whole: its type 4 is not learned either.
    QTest::newRow("a document without a counterparty teaches nothing")
        << QVector<PastDocument>{unnamed} << reg << block << -1 << "ページの読み" << -1 << 0 << page << qint64(0)
        << QString();
    // The number belongs to the company addressed, not to the issuer; learning from it would name
    // the recipient. The match holds although the page adds 株式会社.
    QTest::newRow("the number of the company the page addresses: the page's reading")
        << QVector<PastDocument>{older} << reg << QString() << -1 << "ページの読み" << -1 << 0 << page << qint64(0)
        << "株式会社サンプル工房";
    QTest::newRow("an empty register") << QVector<PastDocument>{} << reg << block << 2 << "ページの読み" << 2 << 0
                                       << page << qint64(0) << QString();
}

void TestSuggest::learning() {
    QFETCH(QVector<PastDocument>, past);
    QFETCH(QString, registration);
    QFETCH(QString, block);
    QFETCH(int, pageType);
    QFETCH(QString, addressee);
    DocSuggestion s;
    // The addressees are filled in by hand, as are the fields below, so that learning is tested
    // apart from the reading rules.
    if (!addressee.isEmpty())
        s.addressees = QStringList{addressee};
    // A page's reading is always present, with a page and a box; a learned name has to replace all
    // three parts, not only the text.
    s.counterparty = {{1, QRectF(300, 100, 60, 10)}, QStringLiteral("ページの読み"), {}};
    if (!registration.isEmpty())
        s.registration = {{1, QRectF(300, 140, 70, 10)}, registration, {}};
    // With -1 the type is left unset, which is the case in which the register may supply one.
    if (pageType >= 0)
        s.type = {{1, QRectF(250, 40, 60, 20)}, pageType, {}};
    // Changes the suggestion in place; the checks below compare it with what was put in.
    LearnFromRegister(s, block, past);
    QTEST(s.counterparty.value, "counterparty");
    QTEST(s.type.found() ? s.type.value : -1, "type");
    QTEST(s.issuedBy.value, "issuedBy");
    // For the own company's documents the counterparty stays the page's, and only 発行 carries the
    // origin, so that one is looked at instead.
    QTEST(int(s.counterparty.origin.kind == SuggestOrigin::Page ? s.issuedBy.origin.kind : s.counterparty.origin.kind),
          "origin");
    // Read from 発行, which is expected to carry the SDID whenever a document taught something, even
    // when its value is 0.
    QTEST(s.issuedBy.origin.sdid, "sdid");
    // A value from the register has no place on the page, and says where it came from.
    if (s.counterparty.origin.sdid > 0) {
        // Page 0 means no place, which keeps the value from being outlined at the spot of the
        // reading it replaced.
        QCOMPARE(s.counterparty.page, 0);
        QVERIFY(s.counterparty.found());
        // Only the beginning is compared; what follows depends on whether the number or the issuer
        // matched.
        QVERIFY(OriginText(s.counterparty.origin)
                    .startsWith(QStringLiteral("台帳 No.%1 と同じ").arg(s.counterparty.origin.sdid)));
    }
}

void TestSuggest::marksAsShown_data() {
    QTest::addColumn<int>("turn"); // of page 2 as its file draws it
    QTest::addColumn<int>("page"); // the mark's
    // Where the mark is expected as the file draws the page. For a quarter turn, x is 842 - 200 -
    // 10 = 632 and y the old x of 100, with width and height swapped.
    QTest::addColumn<QRectF>("shown");
    // The mark read at (100, 200) 50 x 10 on the upright page of 595 x 842 points.
    QTest::newRow("page 2 a quarter turn") << 90 << 2 << QRectF(632, 100, 10, 50);
    // Both axes are mirrored and the size stays: 595 - 100 - 50 = 445 and 842 - 200 - 10 = 632.
    QTest::newRow("page 2 upside down") << 180 << 2 << QRectF(445, 632, 50, 10);
    // x is the old y of 200, y is 595 - 100 - 50 = 445, and the sides are swapped.
    QTest::newRow("page 2 three quarters") << 270 << 2 << QRectF(200, 445, 10, 50);
    QTest::newRow("page 2 upright") << 0 << 2 << QRectF(100, 200, 50, 10);
    // The turn belongs to page 2 alone, so a mark on page 1 keeps its box.
    QTest::newRow("page 1 beside a turned page 2") << 90 << 1 << QRectF(100, 200, 50, 10);
    // The text has two pages, so there is no turn to look up for page 3 and the box is passed
    // through.
    QTest::newRow("a page not read") << 90 << 3 << QRectF(100, 200, 50, 10);
    // Page 0 is what a value learned from the register has; it must not be taken for an index.
    QTest::newRow("nowhere") << 90 << 0 << QRectF(100, 200, 50, 10);
}

// A value read on a page scanned sideways is outlined where the file draws it, on its own page.
void TestSuggest::marksAsShown() {
    QFETCH(int, turn);
    QFETCH(int, page);
    QFETCH(QRectF, shown);
    DocText text;
    // Two pages with one line each are enough: the conversion needs their size and turn, not their
    // text.
    text.pages = {pageOf({"40:一"}, 1), pageOf({"40:二"}, 2)};
    text.pages[1].turn = turn;
    // A second mark, on the upright page and first in the list, shows that order and number of
    // marks are kept.
    DocMark other;
    other.page = 1;
    other.box = QRectF(10, 20, 30, 10);
    DocMark mark;
    mark.page = page;
    mark.box = QRectF(100, 200, 50, 10);
    const QVector<DocMark> marks = ShownMarks(text, {other, mark});
    QCOMPARE(marks.size(), 2);
    QCOMPARE(marks[0].box, other.box);
    QCOMPARE(marks[1].page, page);
    QCOMPARE(marks[1].box, shown);
}

void TestSuggest::dates_data() {
    // The input is one string and the output the first date found, or empty when it holds none.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("date");
    QTest::newRow("年月日") << "2024年11月5日"
                            << "2024/11/05";
    QTest::newRow("slashes") << "2024/11/05"
                             << "2024/11/05";
    QTest::newRow("hyphens") << "2024-11-05"
                             << "2024/11/05";
    QTest::newRow("dots") << "2024.11.05"
                          << "2024/11/05";
    QTest::newRow("blanks between") << "2024 年 11 月 5 日"
                                    << "2024/11/05";
    QTest::newRow("令和") << "令和6年11月5日"
                          << "2024/11/05";
    // 元年 stands for year 1: 2018 + 1 = 2019.
    QTest::newRow("令和元年") << "令和元年5月1日"
                              << "2019/05/01";
    // 令和 began on 1 May 2019, so the day before exists in the calendar but not in this era.
    QTest::newRow("令和 before its first day") << "令和元年4月30日"
                                               << "";
    QTest::newRow("平成") << "平成31年4月30日"
                          << "2019/04/30";
    // The other side of the same change: 平成 ended on 30 April 2019.
    QTest::newRow("平成 after its last day") << "平成31年5月1日"
                                             << "";
    QTest::newRow("R with dots") << "R6.11.5"
                                 << "2024/11/05";
    QTest::newRow("R with 年") << "R6年11月5日"
                               << "2024/11/05";
    // 平成 years add 1988: 30 gives 2018.
    QTest::newRow("H with dots") << "H30.1.31"
                                 << "2018/01/31";
    // Without this rule, codes and part numbers that contain R or H before dotted digits would
    // turn into dates.
    QTest::newRow("a letter before R is a code") << "TR6.11.5"
                                                 << "";
    QTest::newRow("full width") << "２０２４年１１月５日"
                                << "2024/11/05";
    QTest::newRow("English month first") << "Nov 5, 2024"
                                         << "2024/11/05";
    QTest::newRow("English day first") << "5 November 2024"
                                       << "2024/11/05";
    // 2024 is a leap year, but its February ends on the 29th.
    QTest::newRow("no such day") << "2024/02/30"
                                 << "";
    QTest::newRow("month only") << "2024年11月分"
                                << "";
    // Eight digits in a row may as well be a document number, so a separator is required.
    QTest::newRow("digits run on") << "20241105"
                                   << "";
    // A digit right before the year means that the match starts inside a longer number.
    QTest::newRow("part of a longer number") << "12024/11/05"
                                             << "";
    QTest::newRow("a version number") << "1.2.3.4"
                                      << "";
    // OCR may get the last character wrong; year, month and day are complete by then.
    QTest::newRow("OCR: 日 misread") << "2024年11月5晶"
                                     << "2024/11/05";
    // Here the wrong character stands between year and month, and the 月 and 日 after it still show
    // that this is a date.
    QTest::newRow("OCR: 年 misread") << "2024征11月5日"
                                     << "2024/11/05";
}

void TestSuggest::dates() {
    QFETCH(QString, text);
    // The finder works on normalised text, which is why full-width digits need no case of their
    // own in it. Normalising first is part of what these rows test.
    const QVector<suggest::DateMatch> found = suggest::findDates(suggest::normalize(text));
    QTEST(found.isEmpty() ? QString() : found.first().date.toString(QStringLiteral("yyyy/MM/dd")), "date");
}

void TestSuggest::money_data() {
    // The expected value is 0 when the text holds no amount.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("yen sign and commas") << "¥1,234,567" << qint64(1234567);
    QTest::newRow("full-width yen") << "￥１，２３４" << qint64(1234);
    // Japanese fonts and encodings show the backslash as a yen sign, so it is accepted as one.
    QTest::newRow("backslash as yen") << "\\5,000" << qint64(5000);
    QTest::newRow("円 after") << "1,234円" << qint64(1234);
    QTest::newRow("receipt's dash") << "¥3,300-" << qint64(3300);
    QTest::newRow("JPY after") << "7000 JPY" << qint64(7000);
    QTest::newRow("zero cents") << "1,000.00" << qint64(1000);
    // With the yen sign in front, a dot before three digits is a misread comma. The same digits
    // without the sign, two rows down, are no amount.
    QTest::newRow("OCR dot for comma after the yen") << "¥14.520" << qint64(14520);
    QTest::newRow("a decimal") << "152.50" << qint64(0);
    QTest::newRow("dots without the yen") << "14.520" << qint64(0);
    QTest::newRow("OCR: a blank after the comma") << "¥12, 345-" << qint64(12345);
    QTest::newRow("OCR: a blank after the dot") << "¥12. 345-" << qint64(12345);
    // A blank followed by exactly three digits stands for the lost comma, which gives 12345 and
    // not 12.
    QTest::newRow("OCR: the comma read as a blank") << "¥12 345-" << qint64(12345);
    // The limit to joining over a blank: the count must not be added to the value.
    QTest::newRow("a yen value and a count after it") << "¥1,200 3件" << qint64(1200);
    // Three digits follow the blank here too, but the value already has its comma and is complete;
    // joining would give 1,200,300.
    QTest::newRow("a yen value and another number after it") << "¥1,200 300" << qint64(1200);
    QTest::newRow("a sentence's full stop after the value") << "Total ¥1,000." << qint64(1000);
    // 12 would be a wrong amount that looks right, so a number cut off behind its comma is
    // dropped.
    QTest::newRow("OCR: a cut after the comma is no amount") << "¥12," << qint64(0);
    QTest::newRow("dollars") << "$11.00" << qint64(0);
    QTest::newRow("USD after") << "11 USD" << qint64(0);
    QTest::newRow("a percentage") << "10%" << qint64(0);
    QTest::newRow("person-days") << "20人日" << qint64(0);
    QTest::newRow("a count") << "2件" << qint64(0);
    QTest::newRow("a rate per month") << "￥800円/月" << qint64(0);
    // A slash and a unit make it a price per hour, in spite of the yen sign.
    QTest::newRow("a rate per hour") << "¥4,000/h" << qint64(0);
    // 以上 makes the number a lower limit, not a sum to pay.
    QTest::newRow("a bound") << "1,000円以上" << qint64(0);
    QTest::newRow("a telephone number") << "03-1234-5678" << qint64(0);
    QTest::newRow("a date") << "2024/11/05" << qint64(0);
    QTest::newRow("a time") << "10:15" << qint64(0);
    QTest::newRow("after a label's colon") << "合計:¥55,000" << qint64(55000);
    // A rejected number does not end the search; it goes on behind it and finds 5240.
    QTest::newRow("the unit skipped, the next value taken") << "2件 5,240円" << qint64(5240);
    // The result is the same as for no amount, in line with amounts being found only when above 0.
    QTest::newRow("zero") << "0円" << qint64(0);
    QTest::newRow("thirteen digits") << "1234567890123" << qint64(0);
}

void TestSuggest::money() {
    QFETCH(QString, text);
    // Normalised first, as for dates; the range passed next covers the whole of the normalised
    // line, whose length can differ from the input's.
    const QString line = suggest::normalize(text);
    QTEST(suggest::findMoney(line, 0, int(line.size())).value, "value");
}

// Lines become one text per line in the matching form, cells apart, each character placed.
void TestSuggest::normalizedLines() {
    // Two cells with a blank inside each: the one between Japanese words is dropped, the one after
    // the Latin TEL is kept, and the cells are parted by a tab.
    DocText text = textOf({"40:株式会社 テスト|300:ＴＥＬ ０３"});
    // A line with no words, only a text and a box. Its run of two blanks is then taken as the gap
    // between cells.
    DocLine bare;
    bare.text = QStringLiteral("合計  １２３円");
    bare.box = QRectF(40, 100, 100, 10);
    text.pages[0].lines.append(bare);
    const suggest::Layout layout = suggest::makeLayout(text);
    QCOMPARE(layout.lines.size(), 2);
    QCOMPARE(layout.lines[0].text, QStringLiteral("株式会社テスト\tTEL 03"));
    // One box per character, tabs included, is what lets a match's position in the text be turned
    // into a place on the page.
    QCOMPARE(layout.lines[0].boxes.size(), layout.lines[0].text.size());
    QCOMPARE(layout.lines[1].text, QStringLiteral("合計\t123円"));
    // Sizes are looked up by the page's index from 0, not by its number.
    QCOMPARE(layout.pageSizes.value(0), QSizeF(595, 842));
}

// The register's counterparties: each once, the latest registered first, deleted rows too, no
// empty name; none from a register that cannot be read.
void TestSuggest::pastCounterparties() {
    const QString path = dir_.filePath(QStringLiteral("past.SDB"));
    // SDIDs 1 to 5: the repeated name has 1 and 4, the empty one 2, and the last is deleted. By
    // the latest use of each, the order is 5, 4, 3.
    QVERIFY(makeRegister(path, {"サンプル工房", "", "テスト商事", "サンプル工房", "旧名商店"}));
    sql_data s;
    s.db_dir = dir_.path() + QLatin1Char('/');
    s.db_file = QStringLiteral("past.SDB");
    // Read-only also matters for the second half of the test, where opening a file that does not
    // exist has to fail instead of creating it.
    s.open_mode = sql_data::OpenMode::ReadOnly;
    QVERIFY(SqlOpen(s));
    QCOMPARE(PastCounterparties(s), (QStringList{"旧名商店", "サンプル工房", "テスト商事"}));
    // The same connection object is pointed at another file next, so the first one has to be
    // closed before.
    SqlClose(s);
    s.db_file = QStringLiteral("missing.SDB");
    QVERIFY(!SqlOpen(s));
    // Called on a connection that failed to open, it gives an empty list, so callers can go on
    // without past names.
    QCOMPARE(PastCounterparties(s), QStringList());
}

void TestSuggest::settingsGiveContext() {
    system_data sys;
    sys.corp = QStringLiteral("株式会社ミルテア");
    // A name at index 3 alone shows that type names keep their positions from the settings.
    sys.stat_name[3] = QStringLiteral("納品書");
    const SuggestContext context = MakeSuggestContext(sys, {"テスト商事"});
    QCOMPARE(context.ownCompany, sys.corp);
    QCOMPARE(context.typeNames, sys.stat_name);
    QCOMPARE(context.pastCounterparties, QStringList{"テスト商事"});
}

// zep-suggest: one tab-separated line per file, with the settings' type names and own company
// and the register's spellings; a file it cannot read gives an empty line and status 1.
void TestSuggest::commandLine() {
    const QString pdf = dir_.filePath(QStringLiteral("tool-invoice.pdf"));
    QVERIFY(support::drawPdf(pdf, {reiwaInvoice()}));
    const QString other = dir_.filePath(QStringLiteral("notes.txt"));
    // A file of a kind the tool does not read, given after the good one to show that one failure
    // does not cost the other's line.
    QVERIFY(support::writeFile(other, "not a document"));
    const QString settings = dir_.filePath(QStringLiteral("ZEP_SET.ini"));
    // The settings file is written in CP932 with CRLF line ends, and has to be decoded for the
    // company and the type name to match the page's text.
    QVERIFY(support::writeFile(
        settings, platform::toCp932(QStringLiteral("[SYS]\r\nCORP=株式会社ミルテア\r\n[STAT]\r\n0=請求書\r\n"))));
    const QString db = dir_.filePath(QStringLiteral("tool.SDB"));
    // The second name is there to take the deleted last row, so the one under test is live.
    QVERIFY(makeRegister(db, {"サンプル工房", "ほか"}));

    QProcess tool;
    tool.start(QStringLiteral(ZEP_SUGGEST_TOOL), {"--settings", settings, "--register", db, pdf, other});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    // The first file was read without trouble, but one unreadable file is enough for status 1.
    QCOMPARE(tool.exitCode(), 1);
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3); // two lines and the end
    const QStringList first = lines[0].split(QLatin1Char('\t'));
    // Nine columns: file, date, counterparty, amount, number, type name, text source, a number
    // checked below, and the origin of a learned value.
    QCOMPARE(first.size(), 9);
    // The counterparty is the register's spelling; the page itself has 有限会社 in front of it.
    QCOMPARE(first.mid(0, 7), (QStringList{"tool-invoice.pdf", "2024/11/05", "サンプル工房", "110000", "T7123456789012",
                                           "請求書", "text"}));
    bool number = false;
    // The flag is set by the conversion on the left of &&, which runs first; without it, text that
    // is no number would give 0 and pass.
    QVERIFY(first[7].toInt(&number) >= 0 && number);
    QCOMPARE(first[8], QString()); // read on the page
    QCOMPARE(lines[1].split(QLatin1Char('\t')).mid(0, 7), (QStringList{"notes.txt", "", "", "", "", "", "none"}));

    // A register whose document No.2 has the page's registration number: its spelling wins; else
    // the one whose issuer block is the page's.
    DocumentFile drawn(pdf);
    // Taken from the same PDF the tool will read, so the stored block matches by construction. No
    // OCR reader is needed because the drawn page has real text.
    const QString block = IssuerBlock(BodyOf(ReadDocumentText(drawn, nullptr)));
    QVERIFY(!block.isEmpty());
    // Each case gives the rows for the three documents; No.3 is deleted by makeRegister. It
    // matches as well as No.2 and is newer, so the expected No.2 shows that deleted documents
    // teach nothing.
    const struct {
        const char *file;
        QVector<QPair<int, QString>> rows;
        const char *origin;
    } registers[] = {
        {"by-number.SDB", {{1, ""}, {2, "T7123456789012"}, {3, "T7123456789012"}}, "台帳 No.2 と同じ登録番号"},
        {"by-block.SDB", {{1, "T3987654321098"}, {2, ""}, {3, ""}}, "台帳 No.2 と同じ発行元"},
    };
    for (const auto &r : registers) {
        const QString learned = dir_.filePath(QString::fromUtf8(r.file));
        // The register has to exist with its documents before the text rows are added to it.
        QVERIFY(makeRegister(learned, {"ほか", "サンプル工房（本店）", "消した行"}));
        QVERIFY(addTextRows(learned, r.rows, block));
        QProcess learning;
        // No settings are passed; learning depends on the register alone.
        learning.start(QStringLiteral(ZEP_SUGGEST_TOOL), {"--register", learned, pdf});
        QVERIFY(learning.waitForFinished(60000));
        QCOMPARE(learning.exitCode(), 0);
        // Trimming removes the line end, which would otherwise stick to the last column, the one
        // compared here.
        const QStringList row = QString::fromUtf8(learning.readAllStandardOutput()).trimmed().split(QLatin1Char('\t'));
        // value() gives an empty string when a column is absent, so a short line fails the
        // comparison instead of reading past the end.
        QCOMPARE(row.value(2), QStringLiteral("サンプル工房（本店）"));
        QCOMPARE(row.value(8), QString::fromUtf8(r.origin));
    }

    QProcess missing;
    // A register that cannot be opened stops the run before any file: status 2 and no output, as
    // against 1 for a document that could not be read.
    missing.start(QStringLiteral(ZEP_SUGGEST_TOOL), {"--register", dir_.filePath(QStringLiteral("no.SDB")), pdf});
    QVERIFY(missing.waitForFinished(60000));
    QCOMPARE(missing.exitCode(), 2);
    QVERIFY(missing.readAllStandardOutput().isEmpty());
}

// zep-suggest with an issuer registry: a document with a published number gets the published
// name as its counterparty, unless the register spells that name its own way.
void TestSuggest::registeredCounterparty_data() {
    // The page always carries T7123456789012; the rows vary what the registry and the register
    // know about it.
    QTest::addColumn<QString>("published"); // empty: the number is not published
    QTest::addColumn<QString>("tradeName"); // a person's, when not empty
    QTest::addColumn<QStringList>("past");  // the register's counterparties; empty: no --register
    QTest::addColumn<bool>("fromSettings"); // the registry found through the settings' NTAPATH
    QTest::addColumn<QString>("counterparty");
    QTest::newRow("published name over the page") << "株式会社サンプル本社"
                                                  << "" << QStringList() << false << "株式会社サンプル本社";
    // The half-width spelling without 株式会社 is recognised as the published company, and the
    // register's form is the one given.
    QTest::newRow("the register's own spelling wins") << "株式会社サンプル本社"
                                                      << "" << QStringList{"ｻﾝﾌﾟﾙ本社", "ほか"} << false << "ｻﾝﾌﾟﾙ本社";
    // The past name resembles the one printed on the page, but the published name replaces that
    // reading, so it no longer matches.
    QTest::newRow("another past name does not count")
        << "株式会社サンプル本社"
        << "" << QStringList{"サンプル工房", "ほか"} << false << "株式会社サンプル本社";
    // For a person, the trade name is preferred to the published personal name.
    QTest::newRow("a person's trade name") << "見本 花子"
                                           << "サンプル屋" << QStringList() << false << "サンプル屋";
    QTest::newRow("not published: the page's") << ""
                                               << "" << QStringList() << false << "有限会社サンプル工房";
    QTest::newRow("registry named by the settings") << "株式会社サンプル本社"
                                                    << "" << QStringList() << true << "株式会社サンプル本社";
}

void TestSuggest::registeredCounterparty() {
    QFETCH(QString, published);
    QFETCH(QString, tradeName);
    QFETCH(QStringList, past);
    QFETCH(bool, fromSettings);
    // A directory of its own for each row, since every row writes the same file names.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    QVERIFY(support::drawPdf(pdf, {reiwaInvoice()}));
    support::IssuerRow row;
    // For the unpublished case the registry still gets one entry, but under another number and
    // name, so the tool finds a working registry without the page's number.
    row.number = published.isEmpty() ? support::issuerNumber(5) : QStringLiteral("T7123456789012");
    row.name = published.isEmpty() ? QStringLiteral("株式会社ベツ") : published;
    // The rows with a trade name are written as kind 1, the others as kind 2.
    row.kind = tradeName.isEmpty() ? QStringLiteral("2") : QStringLiteral("1");
    row.tradeName = tradeName;
    const QString csv = dir.filePath(QStringLiteral("zenken.csv"));
    QVERIFY(support::writeFile(csv, support::csvLine(row)));
    // The folder has to be there before the registry is created in it.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("nta"))));
    const QString registry = dir.filePath(QStringLiteral("nta/ZEP_NTA.SDB"));
    // The registry is built by the real import from a one-line CSV, so the tool reads what the
    // import writes.
    QVERIFY(issuers::ImportIssuers(registry, {csv}).ok);
    const QString settings = dir.filePath(QStringLiteral("ZEP_SET.ini"));
    // The settings name only the folder, with its closing slash; the tool has to find ZEP_NTA.SDB
    // in it.
    QVERIFY(support::writeFile(settings, "[SYS]\r\nNTAPATH=" + QFile::encodeName(dir.path()) + "/nta/\r\n"));

    QStringList args;
    if (fromSettings)
        args << "--settings" << settings;
    else
        args << "--issuers" << registry;
    // An empty list means that no register is passed at all, not that an empty one is.
    if (!past.isEmpty()) {
        const QString db = dir.filePath(QStringLiteral("past.SDB"));
        QVERIFY(makeRegister(db, past));
        args << "--register" << db;
    }
    QProcess tool;
    tool.start(QStringLiteral(ZEP_SUGGEST_TOOL), args << pdf);
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    const QStringList line = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\t'));
    // Confirms that the page's number was read, without which the registry could not have been
    // asked.
    QCOMPARE(line.value(4), QString("T7123456789012"));
    QTEST(line.value(2), "counterparty");

    QProcess unreadable;
    // The CSV exists but is no registry; this is a wrong setup and not an unreadable document,
    // hence status 2.
    unreadable.start(QStringLiteral(ZEP_SUGGEST_TOOL), {"--issuers", csv, pdf});
    QVERIFY(unreadable.waitForFinished(60000));
    QCOMPARE(unreadable.exitCode(), 2);
}

// zep-suggest on files it cannot read: it ends, gives the file's line with nothing found and
// status 1.
void TestSuggest::unreadableFiles_data() {
    QTest::addColumn<QString>("name");
    // The content doubles as the switch between a regular file and a FIFO.
    QTest::addColumn<QByteArray>("content"); // empty: a FIFO nobody writes to
    // Opening a FIFO for reading normally waits for a writer, so a tool that opens its input
    // without checking would hang.
    QTest::newRow("a FIFO named .pdf") << QStringLiteral("fifo.pdf") << QByteArray();
    // 8000 x 8000 pixels at 8 bytes each are 512,000,000 bytes once decoded, however small the
    // file is.
    QTest::newRow("8000 x 8000 16-bit PNG, 512 MB decoded")
        << QStringLiteral("deep.png") << support::deepPng(8000, 8000);
}

void TestSuggest::unreadableFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString file = dir_.filePath(name);
    // The mode lets the owner read and write, so access rights are not what makes the file
    // unreadable.
    if (content.isEmpty())
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else
        QVERIFY(support::writeFile(file, content));
    QProcess tool;
    tool.start(QStringLiteral(ZEP_SUGGEST_TOOL), {file});
    // The minute is the limit that turns a hang into a failure.
    QVERIFY(tool.waitForFinished(60000));
    // Checked apart from the status, as a crash must not pass for an orderly refusal.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    const QStringList line = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\t'));
    // The file keeps its line with empty fields and the source "none", so the output still has one
    // line per input.
    QCOMPARE(line.mid(0, 7), (QStringList{name, "", "", "", "", "", "none"}));
}

// Supplies main() and runs the slots. The moc output is included after it because the class with
// Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TestSuggest)
#include "tst_suggest.moc"
