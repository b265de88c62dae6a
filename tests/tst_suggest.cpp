#include "core/issuerimport.h"
#include "db/session.h"
#include "document/documentfile.h"
#include "document/documenttext.h"
#include "document/ocrreader.h"
#include "platform/cp932.h"
#include "settings/system_data.h"
#include "suggest/amounts.h"
#include "suggest/dates.h"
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

constexpr double kTop = 40;
constexpr double kLineStep = 16;

double widthOf(const QString &text, double height) {
    double w = 0;
    for (const QChar c : text)
        w += (c.unicode() < 0x1100 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFFDC) ? 0.5 : 1.0) * height;
    return w;
}

DocLine lineOf(const QString &spec, double y) {
    DocLine line;
    for (const QString &cell : spec.split(QLatin1Char('|'))) {
        const int colon = int(cell.indexOf(QLatin1Char(':')));
        const double x = cell.left(colon).toDouble();
        QString text = cell.mid(colon + 1);
        double height = 10;
        if (text.startsWith(QLatin1Char('#'))) {
            text.remove(0, 1);
            height = 20;
        }
        const QRectF box(x, y, widthOf(text, height), height);
        line.words.append({text, box});
        line.box = line.box.united(box);
        line.text += (line.text.isEmpty() ? QString() : QStringLiteral(" ")) + text;
    }
    return line;
}

DocPage pageOf(const QStringList &lines, int number = 1) {
    DocPage page;
    page.number = number;
    page.size = QSizeF(595, 842);
    double y = kTop;
    for (const QString &spec : lines) {
        if (!spec.isEmpty())
            page.lines.append(lineOf(spec, y));
        y += kLineStep;
    }
    return page;
}

DocText textOf(const QStringList &lines) {
    DocText text;
    text.source = DocSource::Text;
    text.pages.append(pageOf(lines));
    return text;
}

SuggestContext contextWith(const QString &own, const QStringList &past) {
    SuggestContext context;
    context.ownCompany = own;
    context.pastCounterparties = past;
    const char *types[] = {"請求書", "領収書", "見積書", "納品書", "注文書", "契約書", "注文請書"};
    for (int i = 0; i < 7; ++i)
        context.typeNames[i] = QString::fromUtf8(types[i]);
    return context;
}

using support::DrawnPage;

// Drawn documents: an invoice in 和暦 with the addressee above the issuer and its parts before
// the total; an order in 西暦 with full-width digits, a due date first and no registration
// number; and an invoice's body for the scan (OCR drops a title standing alone).
DrawnPage reiwaInvoice() { return support::reiwaInvoicePage(QStringLiteral("御 請 求 書"), 240); }

DrawnPage westernOrder() {
    return {{QStringLiteral("注文書"), {250, 40}, 22},
            {QStringLiteral("お支払期限 ２０２４年１２月３１日"), {50, 90}, 10},
            {QStringLiteral("発行日 ２０２４年１１月２８日"), {400, 90}, 10},
            {QStringLiteral("合同会社ハルカ 御中"), {50, 120}, 12},
            {QStringLiteral("株式会社ミライ精機"), {360, 150}, 11},
            {QStringLiteral("〒150-0001 東京都渋谷区神宮前1-1"), {360, 166}, 9},
            {QStringLiteral("発注金額 ￥５５，０００"), {50, 220}, 12}};
}

DrawnPage scannedInvoice() {
    return {{QStringLiteral("株式会社テスト商事 様"), {80, 140}, 16},
            {QStringLiteral("ご請求金額 ¥12,345"), {80, 200}, 18},
            {QStringLiteral("発行日 2024年11月5日"), {80, 260}, 16},
            {QStringLiteral("株式会社ミライ精機"), {320, 340}, 16},
            {QStringLiteral("〒100-0001 東京都千代田区千代田1-1"), {320, 370}, 12}};
}

// An issuer's block at the right: name, address, telephone and registration number.
QStringList issuerBlock(const QString &name, const QString &registration = QString()) {
    QStringList block = {QStringLiteral("360:") + name, QStringLiteral("360:〒100-0001 東京都千代田区千代田1-1"),
                         QStringLiteral("360:TEL 03-0000-0000")};
    if (!registration.isEmpty())
        block.append(QStringLiteral("360:登録番号 ") + registration);
    return block;
}

// A register at `path` with the counterparties `names` (SDID 1, 2, … in order); the last row
// deleted.
bool makeRegister(const QString &path, const QStringList &names) {
    sql_data s;
    s.db_dir = QFileInfo(path).absolutePath() + QLatin1Char('/');
    s.db_file = QFileInfo(path).fileName();
    if (!SqlOpen(s))
        return false;
    s.sql = support::kCreateSd;
    for (int i = 0; i < names.size(); ++i)
        s.sql += QStringLiteral("INSERT INTO SD (SDID, AITE, FDEL) VALUES (%1, %2, %3);")
                     .arg(i + 1)
                     .arg(SqlQuote(names[i]))
                     .arg(i + 1 == names.size() ? 1 : 0);
    const bool ok = SqlExec(s);
    SqlClose(s);
    return ok;
}

} // namespace

class TestSuggest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void drawnDocuments_data();
    void drawnDocuments();
    void documents_data();
    void documents();
    void placeOfValues();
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
    QTest::addColumn<DrawnPage>("page");
    QTest::addColumn<bool>("scan");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("registration");
    QTest::addColumn<int>("type");
    QTest::newRow("和暦 invoice") << reiwaInvoice() << false << "2024/11/05"
                                  << "有限会社サンプル工房" << qint64(110000) << "T7123456789012" << 0;
    QTest::newRow("西暦 order") << westernOrder() << false << "2024/11/28"
                                << "株式会社ミライ精機" << qint64(55000) << QString() << 4;
    QTest::newRow("scanned invoice") << scannedInvoice() << true << "2024/11/05"
                                     << "株式会社ミライ精機" << qint64(12345) << QString() << -1;
}

void TestSuggest::drawnDocuments() {
    QFETCH(DrawnPage, page);
    QFETCH(bool, scan);
    const QString path = dir_.filePath(QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".pdf"));
    QVERIFY(scan ? support::drawImagePdf(path, {support::drawPageImage(page)}) : support::drawPdf(path, {page}));
    OcrReader ocr;
    if (scan && !ocr.available())
        QSKIP("Tesseract's Japanese data is not installed");
    DocumentFile file(path);
    const DocText text = ReadDocumentText(file, &ocr);
    QCOMPARE(text.source, scan ? DocSource::Ocr : DocSource::Text);
    const DocSuggestion s = SuggestFields(text, contextWith(QString(), {}));
    QTEST(s.date.value, "date");
    QTEST(s.counterparty.value, "counterparty");
    QTEST(s.amount.value, "amount");
    QTEST(s.registration.value, "registration");
    QTEST(s.type.found() ? s.type.value : -1, "type");
}

void TestSuggest::documents_data() {
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QStringList>("past");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("registration");
    QTest::addColumn<int>("type");

    const QString reg = QStringLiteral("T7123456789012");
    QTest::newRow("和暦, headline amount, issuer by its block")
        << (QStringList{"250:#御 請 求 書", "400:請求日 令和6年11月5日", "", "40:株式会社テスト商事 御中"} +
            issuerBlock("有限会社サンプル工房", reg) +
            QStringList{"", "40:ご請求金額 ¥110,000-", "", "40:小計|300:100,000", "40:消費税(10%)|300:10,000",
                        "40:合計|300:110,000"})
        << QString() << QStringList() << "2024/11/05"
        << "有限会社サンプル工房" << qint64(110000) << reg << 0;
    QTest::newRow("西暦, a due date before the issue date")
        << (QStringList{"250:#請求書", "40:お支払期限 2024/12/31", "400:請求日 2024/11/30",
                        "40:株式会社テスト商事 御中"} +
            issuerBlock("株式会社ミライ精機") + QStringList{"40:合計金額|200:55,000円"})
        << QString() << QStringList() << "2024/11/30"
        << "株式会社ミライ精機" << qint64(55000) << QString() << 0;
    QTest::newRow("小計, 消費税 and a larger 単価: the total")
        << (QStringList{"250:#納品書", "400:2024年10月31日", "40:株式会社テスト商事 御中"} +
            issuerBlock("合同会社ハルカ") +
            QStringList{"40:品名|250:数量|330:単価|420:金額", "40:部品A|250:1|330:120,000|420:120,000",
                        "40:値引|420:-20,000", "330:小計|420:100,000", "330:消費税|420:10,000", "330:合計|420:110,000"})
        << QString() << QStringList() << "2024/10/31"
        << "合同会社ハルカ" << qint64(110000) << QString() << 3;
    QTest::newRow("the recipient with its own address block above the issuer")
        << (QStringList{"250:#見積書", "400:見積日 2024年9月2日", "40:株式会社ミルテア 御中",
                        "40:〒150-0001 東京都渋谷区神宮前1-1", "40:TEL 03-1111-1111"} +
            issuerBlock("株式会社ミライ精機", reg) + QStringList{"40:御見積金額 ¥1,650,000"})
        << QString() << QStringList() << "2024/09/02"
        << "株式会社ミライ精機" << qint64(1650000) << reg << 2;
    QTest::newRow("full-width digits and letters")
        << (QStringList{"250:#領収書", "400:発行日：２０２４年１１月５日", "40:株式会社テスト商事 様"} +
            issuerBlock("株式会社ミライ精機", QStringLiteral("Ｔ７１２３４５６７８９０１２")) +
            QStringList{"40:領収金額　￥１２，３４５－"})
        << QString() << QStringList() << "2024/11/05"
        << "株式会社ミライ精機" << qint64(12345) << reg << 1;
    QTest::newRow("no registration number: a product code with a bad check digit is none")
        << (QStringList{"250:#請求書", "400:請求日 2024/11/30", "40:株式会社テスト商事 御中"} +
            issuerBlock("合同会社ハルカ") + QStringList{"40:品番 T1234567890123|300:1式", "40:合計|300:¥8,800"})
        << QString() << QStringList() << "2024/11/30"
        << "合同会社ハルカ" << qint64(8800) << QString() << 0;
    QTest::newRow("own company addressed: the issuer")
        << (QStringList{"250:#請求書", "400:請求日 2024/11/30", "40:株式会社 ミルテア 御中"} +
            issuerBlock("合同会社ハルカ", reg) + QStringList{"40:ご請求金額 ¥8,800"})
        << "ミルテア" << QStringList() << "2024/11/30"
        << "合同会社ハルカ" << qint64(8800) << reg << 0;
    QTest::newRow("own company issued it: the addressee")
        << (QStringList{"250:#請求書", "400:請求日 2024/11/30", "40:株式会社テスト商事 御中"} +
            issuerBlock("株式会社ミルテア", reg) + QStringList{"40:ご請求金額 ¥8,800"})
        << "株式会社ミルテア" << QStringList() << "2024/11/30"
        << "株式会社テスト商事" << qint64(8800) << reg << 0;
    QTest::newRow("a page with no amount")
        << (QStringList{"40:#注文請書", "400:2024年7月1日", "40:株式会社テスト商事 御中"} +
            issuerBlock("株式会社ミライ精機") + QStringList{"40:下記ご注文を御請け致しました。", "40:品目 保守作業"})
        << QString() << QStringList() << "2024/07/01"
        << "株式会社ミライ精機" << qint64(0) << QString() << 6;
    QTest::newRow("a browser's print header and a period")
        << (QStringList{"20:2024/12/02 10:15|300:about:blank", "250:#注文書", "400:2024年11月28日",
                        "40:株式会社テスト商事 御中"} +
            issuerBlock("株式会社ミライ精機") +
            QStringList{"40:作業期間 2024年12月1日 〜 2024年12月31日", "40:発注金額 ¥300,000"})
        << QString() << QStringList() << "2024/11/28"
        << "株式会社ミライ精機" << qint64(300000) << QString() << 4;
    QTest::newRow("only deadlines and periods: no date")
        << QStringList{"40:有効期限 2024/12/31", "40:期間 2024/10/01 - 2024/10/31", "40:2024年9月1日から"} << QString()
        << QStringList() << QString() << QString() << qint64(0) << QString() << -1;
    QTest::newRow("R and H abbreviations, the first labelled issue date")
        << QStringList{"40:納期 R6.12.20", "40:作成日 R6.11.5", "40:旧見積日 H31.4.30"} << QString() << QStringList()
        << "2024/11/05" << QString() << qint64(0) << QString() << -1;
    QTest::newRow("a bank account and a monthly rate are no amount")
        << QStringList{"40:月額 ￥300,000円/月", "40:お振込先 テスト銀行 本店 普通 1234567", "40:口座番号 7654321"}
        << QString() << QStringList() << QString() << QString() << qint64(0) << QString() << -1;
    QTest::newRow("a receipt's one yen value, written twice")
        << (QStringList{"250:#領 収 書", "40:株式会社テスト商事 様", "40:#¥3,300-", "40:但 お品代として ¥3,300"} +
            issuerBlock("合同会社ハルカ"))
        << QString() << QStringList() << QString() << "合同会社ハルカ" << qint64(3300) << QString() << 1;
    QTest::newRow("a past counterparty's spelling")
        << (QStringList{"40:株式会社テスト商事 御中"} + issuerBlock("有限会社 サンプル工房")) << QString()
        << QStringList{"テスト商事", "サンプル工房"} << QString() << "サンプル工房" << qint64(0) << QString() << -1;
    QTest::newRow("a past counterparty read with one letter wrong")
        << (QStringList{"40:株式会社テスト商事 御中"} + issuerBlock("株式会社ハルカ電桟")) << QString()
        << QStringList{"株式会社ハルカ電機"} << QString() << "株式会社ハルカ電機" << qint64(0) << QString() << -1;
    QTest::newRow("a person signing above an address") << QStringList{"250:#請 求 書",
                                                                      "40:令和 6 年 4 月 1 日",
                                                                      "40:株式会社テスト商事 御中",
                                                                      "360:山田 太郎",
                                                                      "360:東京都千代田区千代田1-1",
                                                                      "360:090-0000-0000",
                                                                      "40:ご請求金額|200:33,000 円"}
                                                       << QString() << QStringList() << "2024/04/01"
                                                       << "山田太郎" << qint64(33000) << QString() << 0;
    QTest::newRow("the recipient under its label, the issuer under its own")
        << QStringList{"250:#請求書(控)",
                       "40:【御請求先】",
                       "40:株式会社テスト商事",
                       "40:〒150-0001 東京都渋谷区神宮前1-1",
                       "40:【発行者】",
                       "40:ミライ精機株式会社",
                       "40:〒100-0001 東京都千代田区千代田1-1"}
        << QString() << QStringList() << QString() << "ミライ精機株式会社" << qint64(0) << QString() << 0;
    QTest::newRow("an English invoice in dollars") << QStringList{"40:#Invoice",
                                                                  "40:Date of issue|150:May 13, 2026",
                                                                  "40:Date due|150:June 12, 2026",
                                                                  "40:Example Widgets, Inc.|300:Bill to",
                                                                  "40:1 Market Street|300:TEST USER",
                                                                  "40:JP TRN T3987654321098",
                                                                  "300:Total|400:$12.00"}
                                                   << QString() << QStringList() << "2026/05/13"
                                                   << "Example Widgets, Inc." << qint64(0) << "T3987654321098" << -1;
    QTest::newRow("a qualifier before the title's type")
        << QStringList{"200:#利用料領収書"} << QString() << QStringList() << QString() << QString() << qint64(0)
        << QString() << 1;
    QTest::newRow("an empty page") << QStringList() << QString() << QStringList() << QString() << QString() << qint64(0)
                                   << QString() << -1;
}

void TestSuggest::documents() {
    QFETCH(QStringList, page);
    QFETCH(QString, own);
    QFETCH(QStringList, past);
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
    QCOMPARE(s.invoice(), !s.registration.value.isEmpty());
    for (const QRectF &box : {s.date.box, s.counterparty.box, s.amount.box, s.registration.box})
        QVERIFY(box.isNull() || box.isValid());
}

// Each value's page and box are those of the characters it was read from.
void TestSuggest::placeOfValues() {
    DocText text;
    text.source = DocSource::Text;
    text.pages.append(pageOf({"250:#請求書"}));
    text.pages.append(pageOf({"40:株式会社テスト商事 御中", "400:請求日 2024/11/30", "360:有限会社サンプル工房",
                              "360:登録番号 T7123456789012", "40:ご請求金額|200:¥8,800"},
                             2));
    const DocSuggestion s = SuggestFields(text, contextWith(QString(), {}));
    QCOMPARE(s.date.page, 2);
    // "請求日 " is three wide characters and a blank: the date starts 35 points into its cell.
    QCOMPARE(s.date.box, QRectF(435, kTop + kLineStep, 50, 10));
    QCOMPARE(s.counterparty.page, 2);
    QCOMPARE(s.counterparty.box, QRectF(360, kTop + 2 * kLineStep, 100, 10));
    QCOMPARE(s.registration.box, QRectF(405, kTop + 3 * kLineStep, 70, 10));
    QCOMPARE(s.amount.box, QRectF(200, kTop + 4 * kLineStep, 30, 10));
    QCOMPARE(s.type.page, 1);
}

void TestSuggest::marksAsShown_data() {
    QTest::addColumn<int>("turn"); // of page 2 as its file draws it
    QTest::addColumn<int>("page"); // the mark's
    QTest::addColumn<QRectF>("shown");
    // The mark read at (100, 200) 50 x 10 on the upright page of 595 x 842 points.
    QTest::newRow("page 2 a quarter turn") << 90 << 2 << QRectF(632, 100, 10, 50);
    QTest::newRow("page 2 upside down") << 180 << 2 << QRectF(445, 632, 50, 10);
    QTest::newRow("page 2 three quarters") << 270 << 2 << QRectF(200, 445, 10, 50);
    QTest::newRow("page 2 upright") << 0 << 2 << QRectF(100, 200, 50, 10);
    QTest::newRow("page 1 beside a turned page 2") << 90 << 1 << QRectF(100, 200, 50, 10);
    QTest::newRow("a page not read") << 90 << 3 << QRectF(100, 200, 50, 10);
    QTest::newRow("nowhere") << 90 << 0 << QRectF(100, 200, 50, 10);
}

// A value read on a page scanned sideways is outlined where the file draws it, on its own page.
void TestSuggest::marksAsShown() {
    QFETCH(int, turn);
    QFETCH(int, page);
    QFETCH(QRectF, shown);
    DocText text;
    text.pages = {pageOf({"40:一"}, 1), pageOf({"40:二"}, 2)};
    text.pages[1].turn = turn;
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
    QTest::newRow("令和元年") << "令和元年5月1日"
                              << "2019/05/01";
    QTest::newRow("令和 before its first day") << "令和元年4月30日"
                                               << "";
    QTest::newRow("平成") << "平成31年4月30日"
                          << "2019/04/30";
    QTest::newRow("平成 after its last day") << "平成31年5月1日"
                                             << "";
    QTest::newRow("R with dots") << "R6.11.5"
                                 << "2024/11/05";
    QTest::newRow("R with 年") << "R6年11月5日"
                               << "2024/11/05";
    QTest::newRow("H with dots") << "H30.1.31"
                                 << "2018/01/31";
    QTest::newRow("a letter before R is a code") << "TR6.11.5"
                                                 << "";
    QTest::newRow("full width") << "２０２４年１１月５日"
                                << "2024/11/05";
    QTest::newRow("English month first") << "Nov 5, 2024"
                                         << "2024/11/05";
    QTest::newRow("English day first") << "5 November 2024"
                                       << "2024/11/05";
    QTest::newRow("no such day") << "2024/02/30"
                                 << "";
    QTest::newRow("month only") << "2024年11月分"
                                << "";
    QTest::newRow("digits run on") << "20241105"
                                   << "";
    QTest::newRow("part of a longer number") << "12024/11/05"
                                             << "";
    QTest::newRow("a version number") << "1.2.3.4"
                                      << "";
    QTest::newRow("OCR: 日 misread") << "2024年11月5晶"
                                     << "2024/11/05";
    QTest::newRow("OCR: 年 misread") << "2024征11月5日"
                                     << "2024/11/05";
}

void TestSuggest::dates() {
    QFETCH(QString, text);
    const QVector<suggest::DateMatch> found = suggest::findDates(suggest::normalize(text));
    QTEST(found.isEmpty() ? QString() : found.first().date.toString(QStringLiteral("yyyy/MM/dd")), "date");
}

void TestSuggest::money_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("yen sign and commas") << "¥1,234,567" << qint64(1234567);
    QTest::newRow("full-width yen") << "￥１，２３４" << qint64(1234);
    QTest::newRow("backslash as yen") << "\\5,000" << qint64(5000);
    QTest::newRow("円 after") << "1,234円" << qint64(1234);
    QTest::newRow("receipt's dash") << "¥3,300-" << qint64(3300);
    QTest::newRow("JPY after") << "7000 JPY" << qint64(7000);
    QTest::newRow("zero cents") << "1,000.00" << qint64(1000);
    QTest::newRow("OCR dot for comma after the yen") << "¥14.520" << qint64(14520);
    QTest::newRow("a decimal") << "152.50" << qint64(0);
    QTest::newRow("dots without the yen") << "14.520" << qint64(0);
    QTest::newRow("dollars") << "$11.00" << qint64(0);
    QTest::newRow("USD after") << "11 USD" << qint64(0);
    QTest::newRow("a percentage") << "10%" << qint64(0);
    QTest::newRow("person-days") << "20人日" << qint64(0);
    QTest::newRow("a count") << "2件" << qint64(0);
    QTest::newRow("a rate per month") << "￥800円/月" << qint64(0);
    QTest::newRow("a rate per hour") << "¥4,000/h" << qint64(0);
    QTest::newRow("a bound") << "1,000円以上" << qint64(0);
    QTest::newRow("a telephone number") << "03-1234-5678" << qint64(0);
    QTest::newRow("a date") << "2024/11/05" << qint64(0);
    QTest::newRow("a time") << "10:15" << qint64(0);
    QTest::newRow("after a label's colon") << "合計:¥55,000" << qint64(55000);
    QTest::newRow("the unit skipped, the next value taken") << "2件 5,240円" << qint64(5240);
    QTest::newRow("zero") << "0円" << qint64(0);
    QTest::newRow("thirteen digits") << "1234567890123" << qint64(0);
}

void TestSuggest::money() {
    QFETCH(QString, text);
    const QString line = suggest::normalize(text);
    QTEST(suggest::findMoney(line, 0, int(line.size())).value, "value");
}

// Lines become one text per line in the matching form, cells apart, each character placed.
void TestSuggest::normalizedLines() {
    DocText text = textOf({"40:株式会社 テスト|300:ＴＥＬ ０３"});
    DocLine bare;
    bare.text = QStringLiteral("合計  １２３円");
    bare.box = QRectF(40, 100, 100, 10);
    text.pages[0].lines.append(bare);
    const suggest::Layout layout = suggest::makeLayout(text);
    QCOMPARE(layout.lines.size(), 2);
    QCOMPARE(layout.lines[0].text, QStringLiteral("株式会社テスト\tTEL 03"));
    QCOMPARE(layout.lines[0].boxes.size(), layout.lines[0].text.size());
    QCOMPARE(layout.lines[1].text, QStringLiteral("合計\t123円"));
    QCOMPARE(layout.pageSizes.value(0), QSizeF(595, 842));
}

// The register's counterparties: each once, the latest registered first, deleted rows too, no
// empty name; none from a register that cannot be read.
void TestSuggest::pastCounterparties() {
    const QString path = dir_.filePath(QStringLiteral("past.SDB"));
    QVERIFY(makeRegister(path, {"サンプル工房", "", "テスト商事", "サンプル工房", "旧名商店"}));
    sql_data s;
    s.db_dir = dir_.path() + QLatin1Char('/');
    s.db_file = QStringLiteral("past.SDB");
    s.open_mode = sql_data::OpenMode::ReadOnly;
    QVERIFY(SqlOpen(s));
    QCOMPARE(PastCounterparties(s), (QStringList{"旧名商店", "サンプル工房", "テスト商事"}));
    SqlClose(s);
    s.db_file = QStringLiteral("missing.SDB");
    QVERIFY(!SqlOpen(s));
    QCOMPARE(PastCounterparties(s), QStringList());
}

void TestSuggest::settingsGiveContext() {
    system_data sys;
    sys.corp = QStringLiteral("株式会社ミルテア");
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
    QVERIFY(support::writeFile(other, "not a document"));
    const QString settings = dir_.filePath(QStringLiteral("ZEP_SET.ini"));
    QVERIFY(support::writeFile(
        settings, platform::toCp932(QStringLiteral("[SYS]\r\nCORP=株式会社ミルテア\r\n[STAT]\r\n0=請求書\r\n"))));
    const QString db = dir_.filePath(QStringLiteral("tool.SDB"));
    QVERIFY(makeRegister(db, {"サンプル工房", "ほか"}));

    QProcess tool;
    tool.start(QStringLiteral(ZEP_SUGGEST_TOOL), {"--settings", settings, "--register", db, pdf, other});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3); // two lines and the end
    const QStringList first = lines[0].split(QLatin1Char('\t'));
    QCOMPARE(first.size(), 8);
    QCOMPARE(first.mid(0, 7), (QStringList{"tool-invoice.pdf", "2024/11/05", "サンプル工房", "110000", "T7123456789012",
                                           "請求書", "text"}));
    bool number = false;
    QVERIFY(first[7].toInt(&number) >= 0 && number);
    QCOMPARE(lines[1].split(QLatin1Char('\t')).mid(0, 7), (QStringList{"notes.txt", "", "", "", "", "", "none"}));

    QProcess missing;
    missing.start(QStringLiteral(ZEP_SUGGEST_TOOL), {"--register", dir_.filePath(QStringLiteral("no.SDB")), pdf});
    QVERIFY(missing.waitForFinished(60000));
    QCOMPARE(missing.exitCode(), 2);
    QVERIFY(missing.readAllStandardOutput().isEmpty());
}

// zep-suggest with an issuer registry: a document with a published number gets the published
// name as its counterparty, unless the register spells that name its own way.
void TestSuggest::registeredCounterparty_data() {
    QTest::addColumn<QString>("published"); // empty: the number is not published
    QTest::addColumn<QString>("tradeName"); // a person's, when not empty
    QTest::addColumn<QStringList>("past");  // the register's counterparties; empty: no --register
    QTest::addColumn<bool>("fromSettings"); // the registry found through the settings' NTAPATH
    QTest::addColumn<QString>("counterparty");
    QTest::newRow("published name over the page") << "株式会社サンプル本社"
                                                  << "" << QStringList() << false << "株式会社サンプル本社";
    QTest::newRow("the register's own spelling wins") << "株式会社サンプル本社"
                                                      << "" << QStringList{"ｻﾝﾌﾟﾙ本社", "ほか"} << false << "ｻﾝﾌﾟﾙ本社";
    QTest::newRow("another past name does not count")
        << "株式会社サンプル本社"
        << "" << QStringList{"サンプル工房", "ほか"} << false << "株式会社サンプル本社";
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
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    QVERIFY(support::drawPdf(pdf, {reiwaInvoice()}));
    support::IssuerRow row;
    row.number = published.isEmpty() ? support::issuerNumber(5) : QStringLiteral("T7123456789012");
    row.name = published.isEmpty() ? QStringLiteral("株式会社ベツ") : published;
    row.kind = tradeName.isEmpty() ? QStringLiteral("2") : QStringLiteral("1");
    row.tradeName = tradeName;
    const QString csv = dir.filePath(QStringLiteral("zenken.csv"));
    QVERIFY(support::writeFile(csv, support::csvLine(row)));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("nta"))));
    const QString registry = dir.filePath(QStringLiteral("nta/ZEP_NTA.SDB"));
    QVERIFY(issuers::ImportIssuers(registry, {csv}).ok);
    const QString settings = dir.filePath(QStringLiteral("ZEP_SET.ini"));
    QVERIFY(support::writeFile(settings, "[SYS]\r\nNTAPATH=" + QFile::encodeName(dir.path()) + "/nta/\r\n"));

    QStringList args;
    if (fromSettings)
        args << "--settings" << settings;
    else
        args << "--issuers" << registry;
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
    QCOMPARE(line.value(4), QString("T7123456789012"));
    QTEST(line.value(2), "counterparty");

    QProcess unreadable;
    unreadable.start(QStringLiteral(ZEP_SUGGEST_TOOL), {"--issuers", csv, pdf});
    QVERIFY(unreadable.waitForFinished(60000));
    QCOMPARE(unreadable.exitCode(), 2);
}

// zep-suggest on files it cannot read: it ends, gives the file's line with nothing found and
// status 1.
void TestSuggest::unreadableFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: a FIFO nobody writes to
    QTest::newRow("a FIFO named .pdf") << QStringLiteral("fifo.pdf") << QByteArray();
    QTest::newRow("8000 x 8000 16-bit PNG, 512 MB decoded")
        << QStringLiteral("deep.png") << support::deepPng(8000, 8000);
}

void TestSuggest::unreadableFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString file = dir_.filePath(name);
    if (content.isEmpty())
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else
        QVERIFY(support::writeFile(file, content));
    QProcess tool;
    tool.start(QStringLiteral(ZEP_SUGGEST_TOOL), {file});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    const QStringList line = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\t'));
    QCOMPARE(line.mid(0, 7), (QStringList{name, "", "", "", "", "", "none"}));
}

QTEST_MAIN(TestSuggest)
#include "tst_suggest.moc"
