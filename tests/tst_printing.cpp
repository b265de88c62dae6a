/*
 * Checks the printed list without a printer: ListPrinter draws on a canvas that records or counts
 * its calls, and the tests compare them with page positions and texts written out by hand. Before
 * each test or data row, init() builds a new context, the test fills its result_list, and
 * PrintList() runs over it. fixedPart() gives the part that every sheet shares, so row cells are
 * found by their offset behind it. The cell texts, the CP932 cut and the header texts are also
 * tested directly, and the last test prints rows that came back from a real search.
 */
#include "core/context.h"
#include "core/listprint.h"
#include "core/printcanvas.h"
#include "core/searchquery.h"
#include "fakeinteraction.h"
#include "platform/cp932.h"
#include "support/engines.h"
#include "support/sdtable.h"
#include <QTest>
#include <climits>
#include <limits>

namespace {

// One drawing call with its coordinates in (x, y) pairs, the font height in force and, for
// texts, the text.
struct Op {
    // For fills the colour is part of the kind, as in "fill#c0c0c0", so a wrong brush shows up in
    // a plain text comparison.
    QString kind;
    // Two numbers for a point, four for a line or box. Even indexes are x and odd ones y, which
    // offsetsShiftEverything() relies on.
    QList<int> xy;
    int height = 0;
    QString text;

    // Gives one comparable line per call, such as "box 0,150,2700,1800" or "rectCC 10,200,150,250
    // h30 種別1".
    QString toString() const {
        QStringList numbers;
        for (int v : xy)
            numbers << QString::number(v);
        QString s = kind + QLatin1Char(' ') + numbers.join(QLatin1Char(','));
        // Fills, boxes and lines carry a null text and so show no height. The "rect..." kinds pass
        // only through their non-null text, which is why RecordingCanvas::text() turns null into
        // an empty string.
        if (!text.isNull() || kind.startsWith(QLatin1String("text")))
            s += QStringLiteral(" h%1 %2").arg(height).arg(text);
        return s;
    }
};

// Records every page as a list of calls; MoveTo and LineTo become one "line".
class RecordingCanvas : public PrintCanvas {
public:
    // Starts with one empty page, because drawing begins without a NewPage() call and add() needs
    // a last page to append to.
    QList<QList<Op>> pages{{}};
    QString family;
    int height = 0;
    unsigned brush = 0;
    // The pen position. LineTo() starts from here and moves it on, so chained LineTo() calls
    // record joined segments.
    int px = 0, py = 0;

    QStringList page(int n) const {
        QStringList out;
        // value() gives an empty list for a page that was not drawn, so a comparison fails instead
        // of reading out of range.
        for (const Op &op : pages.value(n))
            out << op.toString();
        return out;
    }

    void FontName(const QString &name) override { family = name; }
    void FontHeight(int h) override { height = h; }
    void BrushColor(unsigned rgb) override { brush = rgb; }
    void FillRect(int x1, int y1, int x2, int y2) override {
        add({QStringLiteral("fill#") + QString::number(brush, 16), {x1, y1, x2, y2}, 0, QString()});
    }
    void RectLine(int x1, int y1, int x2, int y2) override {
        add({QStringLiteral("box"), {x1, y1, x2, y2}, 0, QString()});
    }
    void MoveTo(int x, int y) override { px = x, py = y; }
    void LineTo(int x, int y) override {
        add({QStringLiteral("line"), {px, py, x, y}, 0, QString()});
        px = x, py = y;
    }
    void TextOutLC(int x, int y, const QString &t) override { text(QStringLiteral("textLC"), {x, y}, t); }
    void TextOutCC(int x, int y, const QString &t) override { text(QStringLiteral("textCC"), {x, y}, t); }
    void TextOutRC(int x, int y, const QString &t) override { text(QStringLiteral("textRC"), {x, y}, t); }
    void TextRectLC(int l, int t, int r, int b, const QString &s) override {
        text(QStringLiteral("rectLC"), {l, t, r, b}, s);
    }
    void TextRectCC(int l, int t, int r, int b, const QString &s) override {
        text(QStringLiteral("rectCC"), {l, t, r, b}, s);
    }
    void TextRectRC(int l, int t, int r, int b, const QString &s) override {
        text(QStringLiteral("rectRC"), {l, t, r, b}, s);
    }
    void TextRectFitRC(int l, int t, int r, int b, const QString &s) override {
        text(QStringLiteral("rectFitRC"), {l, t, r, b}, s);
    }
    // Only the list of calls starts afresh; font, brush and pen position carry over to the new
    // page.
    void NewPage() override { pages.append(QList<Op>()); }

private:
    void add(Op op) {
        // Replaces the 0 that the callers pass, so each call records the height in force when it
        // was made.
        op.height = height;
        pages.last().append(op);
    }
    void text(const QString &kind, const QList<int> &xy, const QString &t) {
        // On a wrong font the macro marks the test as failed and returns from this helper only:
        // the call goes unrecorded while the printing carries on.
        QVERIFY2(family == QStringLiteral("ＭＳ ゴシック"), qPrintable(family));
        add({kind, xy, 0, t.isNull() ? QStringLiteral("") : t});
    }
};

// Counts pages and rows without keeping them: for lists of many thousands.
class CountingCanvas : public PrintCanvas {
public:
    // Starts at 1 for the same reason as the first page of RecordingCanvas: NewPage() comes only
    // between sheets.
    int pages = 1;
    // Counts each text drawn into a box, which takes in the search summary in the page header as
    // well as the row cells.
    qint64 rowTexts = 0;
    void FontName(const QString &) override {}
    void FontHeight(int) override {}
    void BrushColor(unsigned) override {}
    void FillRect(int, int, int, int) override {}
    void RectLine(int, int, int, int) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void TextOutLC(int, int, const QString &) override {}
    void TextOutCC(int, int, const QString &) override {}
    void TextOutRC(int, int, const QString &) override {}
    void TextRectLC(int, int, int, int, const QString &) override { ++rowTexts; }
    void TextRectCC(int, int, int, int, const QString &) override { ++rowTexts; }
    void TextRectRC(int, int, int, int, const QString &) override { ++rowTexts; }
    void TextRectFitRC(int, int, int, int, const QString &) override { ++rowTexts; }
    void NewPage() override { ++pages; }
};

// The stamp, period and summary in that order; fixedPart() repeats the same three texts, so the
// two must be changed together.
const ListHeader kHeader{QStringLiteral("2024/03/15 14:30:05"), QStringLiteral("伝票日 : 2023/03/15～2024/03/15"),
                         QStringLiteral("検索項目：")};

// Derives the fields from sdid so that a printed row can be traced to its record: 3 gives type 3,
// 取引先3 and the amount 3000.
den_data document(int sdid, bool marked = true) {
    den_data rec;
    rec.SDID = sdid;
    rec.STAT = sdid % 10;
    rec.DATE = QStringLiteral("2024/03/05");
    rec.AITE = QStringLiteral("取引先%1").arg(sdid);
    rec.PRIC = 1000 * sdid;
    rec.SFNA = QStringLiteral("20240305_%1_取引先_%2_invoice.pdf").arg(1000 * sdid).arg(sdid);
    rec.mark = marked;
    return rec;
}

// The fixed parts of sheet `page` (one-based number), as laid out, before any offset.
QStringList fixedPart(int number, const QString &corp) {
    // The order is that of the drawing calls and matters to the comparisons;
    // longCompanyNameDrawnWhole() also picks the company name by its index, 3.
    QStringList ops = {
        QStringLiteral("fill#c0c0c0 0,0,2700,60"),
        QStringLiteral("fill#c0c0c0 0,150,2700,200"),
        QStringLiteral("textCC 1350,30 h60 電子データ一覧"),
        QStringLiteral("textRC 2650,30 h40 ") + corp,
        QStringLiteral("textLC 50,30 h40 2024/03/15 14:30:05"),
        QStringLiteral("textLC 0,105 h40 伝票日 : 2023/03/15～2024/03/15"),
        QStringLiteral("textRC 2650,1825 h40  <Page-%1>").arg(number),
        QStringLiteral("rectRC 650,85,2700,125 h30 検索項目："),
        QStringLiteral("box 0,150,2700,1800"),
    };
    // The top edges of the 32 rows, from 200 to 1750. The bottom edge of the last row, 1800,
    // belongs to the box above.
    for (int i = 0; i < 32; ++i)
        ops << QStringLiteral("line 0,%1,2700,%1").arg(200 + 50 * i);
    for (int x : {160, 340, 800, 1020})
        ops << QStringLiteral("line %1,150,%1,1800").arg(x);
    // The first four headings are centred between their column lines: 250 is halfway from 160 to
    // 340. With these five the list comes to 50 calls: 9 + 32 + 4 + 5.
    ops << QStringLiteral("textCC 80,175 h40 種別") << QStringLiteral("textCC 250,175 h40 伝票日")
        << QStringLiteral("textCC 570,175 h40 相手先") << QStringLiteral("textCC 910,175 h40 金額")
        << QStringLiteral("textCC 1750,175 h40 ファイル名");
    return ops;
}

} // namespace

// Qt Test calls init() before each data row too, so rows, offsets and settings left in the context
// by one case can't reach the next.
class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void init();
    void pageLayout();
    void pageCounts_data();
    void pageCounts();
    void unmarkedRowsLeaveNoGaps();
    void offsetsShiftEverything_data();
    void offsetsShiftEverything();
    void rowTexts_data();
    void rowTexts();
    void cp932Cut_data();
    void cp932Cut();
    void searchSummary_data();
    void searchSummary();
    void periodText();
    void longCompanyNameDrawnWhole();
    void manyRows();
    void listOfASearch_data() { support::addEngineColumn(); }
    void listOfASearch();

private:
    // Declared before the context, which is given its address, so that it is destroyed after it.
    FakeInteraction ui_;
    std::unique_ptr<ZepContext> ctx_;
};

void TestPrinting::init() {
    ctx_ = std::make_unique<ZepContext>(&ui_);
    // Types 0 to 9 get a name; rowTexts() expects an empty cell for numbers outside that range.
    for (int i = 0; i < 10; ++i)
        ctx_->sys.stat_name[size_t(i)] = QStringLiteral("種別%1").arg(i);
    ctx_->sys.corp = QStringLiteral("ミルテア商事株式会社");
}

void TestPrinting::pageLayout() {
    den_data rec = document(3);
    // Set apart from the record number, so that the type cell can't pass by showing the SDID
    // digit.
    rec.STAT = 1;
    rec.PRIC = 1234567;
    ctx_->result_list = {rec};
    RecordingCanvas canvas;
    QCOMPARE(ListPrinter(canvas, *ctx_, kHeader).PrintList(), 1);

    QCOMPARE(canvas.pages.size(), 1);
    QStringList expected = fixedPart(1, ctx_->sys.corp);
    // Cells are inset by 10 from the column lines: the date column from 160 to 340 gives a box
    // from 170 to 330. The first row fills 200 to 250, right below the heading band.
    expected << QStringLiteral("rectCC 10,200,150,250 h30 種別1")
             << QStringLiteral("rectCC 170,200,330,250 h30 24/03/05")
             << QStringLiteral("rectLC 350,200,790,250 h30 取引先3")
             << QStringLiteral("rectFitRC 810,200,1010,250 h30 1,234,567 ")
             << QStringLiteral("rectLC 1030,200,2690,250 h30 ") + rec.SFNA;
    QCOMPARE(canvas.page(0), expected);
}

void TestPrinting::pageCounts_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("rowsPerPage");
    QTest::newRow("1 row") << 1 << QList<int>{1};
    // A full sheet must not open an empty one behind it, so the exact multiples 32 and 64 are
    // tested next to 33 and 65.
    QTest::newRow("32 rows, no second page") << 32 << QList<int>{32};
    QTest::newRow("33 rows") << 33 << QList<int>{32, 1};
    QTest::newRow("64 rows, no third page") << 64 << QList<int>{32, 32};
    QTest::newRow("65 rows") << 65 << QList<int>{32, 32, 1};
}

void TestPrinting::pageCounts() {
    QFETCH(int, rows);
    QFETCH(QList<int>, rowsPerPage);
    for (int i = 1; i <= rows; ++i)
        ctx_->result_list << document(i);
    RecordingCanvas canvas;
    QCOMPARE(ListPrinter(canvas, *ctx_, kHeader).PrintList(), int(rowsPerPage.size()));
    // After a run print_count holds the number of rows printed, not of sheets.
    QCOMPARE(ctx_->sys.print_count, rows);

    QCOMPARE(canvas.pages.size(), rowsPerPage.size());
    // The page number and company name change only the texts, so the number of fixed calls is the
    // same for every sheet.
    const int fixed = int(fixedPart(1, QString()).size());
    // Runs on across the sheets, so a row lost or repeated at a page break shifts every name after
    // it.
    int sdid = 1;
    for (int p = 0; p < canvas.pages.size(); ++p) {
        const QStringList ops = canvas.page(p);
        QCOMPARE(ops.mid(0, fixed), fixedPart(p + 1, ctx_->sys.corp));
        QCOMPARE(ops.size() - fixed, 5 * rowsPerPage[p]);
        // Rows run in list order from the top of every sheet.
        for (int r = 0; r < rowsPerPage[p]; ++r, ++sdid) {
            // Each row makes five calls and the counterparty is the third, hence + 2. For the
            // second row, r = 1, the box runs from 250 to 300.
            QCOMPARE(ops[fixed + 5 * r + 2],
                     QStringLiteral("rectLC 350,%1,790,%2 h30 取引先%3").arg(200 + 50 * r).arg(250 + 50 * r).arg(sdid));
        }
    }
    // Printing must leave no row flagged as waiting to print, or the flag would linger into later
    // work on the list.
    for (qsizetype i = 0; i < ctx_->result_list.size(); ++i)
        QVERIFY(!ctx_->result_list.toPrint(i));
}

void TestPrinting::unmarkedRowsLeaveNoGaps() {
    for (int i = 1; i <= 70; ++i)
        ctx_->result_list << document(i, i % 2 == 0); // 35 marked
    // Index 0 is record 1, which is unmarked. If the old flag counted, 取引先1 would come first and
    // 36 rows would be printed.
    ctx_->result_list.setToPrint(0, true);            // a stale flag on an unmarked record
    RecordingCanvas canvas;
    QCOMPARE(ListPrinter(canvas, *ctx_, kHeader).PrintList(), 2);
    // Collects the top edge and text of each counterparty cell. The x test is needed because the
    // file name is a "rectLC" too, at 1030.
    QStringList aite;
    for (const auto &page : canvas.pages)
        for (const Op &op : page)
            if (op.kind == QLatin1String("rectLC") && op.xy[0] == 350)
                aite << QString::number(op.xy[1]) + QLatin1Char(' ') + op.text;
    QCOMPARE(aite.size(), 35);
    QCOMPARE(aite[0], QStringLiteral("200 取引先2"));
    QCOMPARE(aite[1], QStringLiteral("250 取引先4"));
    // The 32nd marked row is record 64, at 200 + 31 * 50 = 1750, the last place on the first
    // sheet. Record 66 then starts the second sheet at 200.
    QCOMPARE(aite[31], QStringLiteral("1750 取引先64"));
    QCOMPARE(aite[32], QStringLiteral("200 取引先66"));
    QCOMPARE(aite[34], QStringLiteral("300 取引先70"));
}

void TestPrinting::offsetsShiftEverything_data() {
    QTest::addColumn<int>("ofsx");
    QTest::addColumn<int>("ofsy");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    // Offsets count tenths of a millimetre, and a negative y moves the print up.
    QTest::newRow("2 mm right, 1 mm up") << 20 << -10 << 20 << -10;
    QTest::newRow("default 100") << 100 << 100 << 100 << 100;
    QTest::newRow("-1000 and 5000") << -1000 << 5000 << -1000 << 5000;
    // Offsets are limited to a million either way. Added unchanged, INT_MAX plus a coordinate such
    // as 2700 would overflow an int.
    QTest::newRow("beyond any sheet") << INT_MAX << INT_MIN << 1000000 << -1000000;
}

void TestPrinting::offsetsShiftEverything() {
    QFETCH(int, ofsx);
    QFETCH(int, ofsy);
    QFETCH(int, dx);
    QFETCH(int, dy);
    for (int i = 1; i <= 33; ++i)
        ctx_->result_list << document(i);
    RecordingCanvas plain;
    // The reference run uses the offsets of a new context, which have to be 0 for dx and dy to be
    // the whole difference.
    ListPrinter(plain, *ctx_, kHeader).PrintList();
    // The same list can be printed again because a run leaves the marks in place. With 33 rows the
    // comparison also covers a second sheet.
    ctx_->sys.ofsx = ofsx;
    ctx_->sys.ofsy = ofsy;
    RecordingCanvas moved;
    ListPrinter(moved, *ctx_, kHeader).PrintList();

    QCOMPARE(moved.pages.size(), plain.pages.size());
    for (int p = 0; p < plain.pages.size(); ++p) {
        QCOMPARE(moved.pages[p].size(), plain.pages[p].size());
        for (int i = 0; i < plain.pages[p].size(); ++i) {
            Op expected = plain.pages[p][i];
            // Shifts even indexes by dx and odd ones by dy, for points and boxes alike.
            for (int k = 0; k < expected.xy.size(); ++k)
                expected.xy[k] += k % 2 == 0 ? dx : dy;
            QCOMPARE(moved.pages[p][i].toString(), expected.toString());
        }
    }
}

void TestPrinting::rowTexts_data() {
    QTest::addColumn<int>("stat");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("aite");
    QTest::addColumn<qint64>("pric");
    QTest::addColumn<QStringList>("cells");
    const QString fw20 = QString(20, QChar(0x3042)); // 20 × あ
    QTest::newRow("usual") << 0 << "2024/03/05"
                           << "テスト商事" << qint64(1234567)
                           << QStringList{"種別0", "24/03/05", "テスト商事", "1,234,567 "};
    QTest::newRow("last type, zero amount") << 9 << "1999/12/31"
                                            << "" << qint64(0) << QStringList{"種別9", "99/12/31", "", "0 "};
    // Numbers outside 0 to 9 have no entry in stat_name and must give an empty cell rather than
    // index past the array.
    QTest::newRow("type below 0") << -1 << "2024/03/05"
                                  << "a" << qint64(-5) << QStringList{"", "24/03/05", "a", "-5 "};
    QTest::newRow("type above 9") << 10 << "2024/03/05"
                                  << "a" << qint64(1000) << QStringList{"", "24/03/05", "a", "1,000 "};
    // The counterparty is cut to 24 CP932 bytes, which is 12 full-width characters of two bytes
    // each.
    QTest::newRow("20 full-width: first 12")
        << 1 << "2024/03/05" << fw20 << qint64(1) << QStringList{"種別1", "24/03/05", QString(12, QChar(0x3042)), "1 "};
    // "A" and 11 full-width characters take 23 bytes. The next would end at 25, so it is dropped
    // whole and one byte stays unused.
    QTest::newRow("cut inside a double-byte character")
        << 1 << "2024/03/05"
        << "A" + fw20 << qint64(1) << QStringList{"種別1", "24/03/05", "A" + QString(11, QChar(0x3042)), "1 "};
    QTest::newRow("half-width katakana are single bytes")
        << 1 << "2024/03/05" << QString(30, QChar(0xFF71)) << qint64(1)
        << QStringList{"種別1", "24/03/05", QString(24, QChar(0xFF71)), "1 "};
    // The date cell drops the first two characters whatever they are, which turns "2024/03/05"
    // into "24/03/05" but "24/3/5" into "/3/5".
    QTest::newRow("short date text") << 1 << "24/3/5"
                                     << "x" << qint64(1) << QStringList{"種別1", "/3/5", "x", "1 "};
    // One below the smallest 32-bit value, so an amount narrowed to int on the way would change.
    QTest::newRow("beyond 32 bits") << 1 << "2024/03/05"
                                    << "x" << qint64(-2147483649)
                                    << QStringList{"種別1", "24/03/05", "x", "-2,147,483,649 "};
    // This value has no positive counterpart in 64 bits, so grouping the digits must not depend on
    // negating it.
    QTest::newRow("smallest amount") << 1 << "2024/03/05"
                                     << "x" << std::numeric_limits<qint64>::min()
                                     << QStringList{"種別1", "24/03/05", "x", "-9,223,372,036,854,775,808 "};
}

void TestPrinting::rowTexts() {
    QFETCH(int, stat);
    QFETCH(QString, date);
    QFETCH(QString, aite);
    QFETCH(qint64, pric);
    QFETCH(QStringList, cells);
    den_data rec = document(1);
    rec.STAT = stat;
    rec.DATE = date;
    rec.AITE = aite;
    // The cast follows the field's own type, which may be spelled differently from qint64.
    rec.PRIC = decltype(rec.PRIC)(pric);
    const ListRowTexts t = ListRowTextsOf(rec, ctx_->sys.stat_name);
    QCOMPARE((QStringList{t.stat, t.date, t.aite, t.pric}), cells);
    // The file name is passed on whole, unlike the counterparty.
    QCOMPARE(t.sfna, rec.SFNA);
}

void TestPrinting::cp932Cut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("kept");
    QTest::newRow("fits") << "abc" << 24 << "abc";
    QTest::newRow("ascii cut") << "abcdef" << 4 << "abcd";
    // The bytes add up as 1 + 2 + 2, so a limit of 4 leaves room for 3 bytes and the last
    // character goes.
    QTest::newRow("double-byte straddles") << "aあい" << 4 << "aあ";
    QTest::newRow("double-byte fits exactly") << "aあい" << 5 << "aあい";
    // An emoji has no CP932 form; its "?" takes one byte, and the character itself is kept.
    QTest::newRow("emoji counts one byte") << QString::fromUtf8("😀あい") << 3 << QString::fromUtf8("😀あ");
    QTest::newRow("nothing") << "abc" << 0 << "";
    // Each wave dash counts two bytes: two take 4 of the 5 allowed, and a third would need 6.
    QTest::newRow("wave dash") << "〜〜〜" << 5 << "〜〜";
}

void TestPrinting::cp932Cut() {
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, kept);
    QCOMPARE(platform::cp932Left(text, bytes), kept);
    // Measures the result with the library's own length function, so cutting and counting must
    // agree on characters without a CP932 form.
    QVERIFY(platform::cp932Length(kept) <= bytes);
}

void TestPrinting::searchSummary_data() {
    QTest::addColumn<QList<int>>("ticked"); // stat, aite, sfna, titl, pric, jita, invo
    QTest::addColumn<QString>("pricSt");
    QTest::addColumn<QString>("summary");
    // The label is printed even when no condition is ticked.
    QTest::newRow("nothing ticked") << QList<int>{0, 0, 0, 0, 0, 0, 0} << "1000"
                                    << "検索項目：";
    QTest::newRow("type, counterparty and amount") << QList<int>{1, 1, 0, 0, 1, 0, 0} << "1000"
                                                   << "検索項目：請求書 *テスト商事* 1000～5000円 ";
    QTest::newRow("everything, in the given order")
        << QList<int>{1, 1, 1, 1, 1, 1, 1} << "1000"
        << "検索項目：請求書 *テスト商事* *inv* *備考* 1000～5000円 自社 適格のみ ";
    // "12.5" is not read as a whole number, so the lower bound shows as 0 instead of 12.
    QTest::newRow("an amount that is no number reads 0") << QList<int>{0, 0, 0, 0, 1, 0, 0} << "12.5"
                                                         << "検索項目：0～5000円 ";
}

void TestPrinting::searchSummary() {
    QFETCH(QList<int>, ticked);
    QFETCH(QString, pricSt);
    QFETCH(QString, summary);
    // All texts are filled in whatever is ticked, so a condition that is switched off must stay
    // out of the summary even though it has a value.
    SearchConditions c;
    c.useStat = ticked[0];
    c.useAite = ticked[1];
    c.useSfna = ticked[2];
    c.useTitl = ticked[3];
    c.usePric = ticked[4];
    c.useJita = ticked[5];
    c.invo = ticked[6];
    c.incDel = true; // never reported
    c.aite = QStringLiteral("テスト商事");
    c.sfna = QStringLiteral("inv");
    c.titl = QStringLiteral("備考");
    c.pricSt = pricSt;
    c.pricEn = QStringLiteral("5000");
    // The type and 自社 texts come in as arguments; the conditions hold only whether they are used.
    QCOMPARE(SearchSummaryText(c, QStringLiteral("請求書"), QStringLiteral("自社")), summary);
}

void TestPrinting::periodText() {
    QCOMPARE(SearchPeriodText(QStringLiteral("登録日"), QStringLiteral("2023/03/15"), QStringLiteral("2024/03/15")),
             QStringLiteral("登録日 : 2023/03/15～2024/03/15"));
}

void TestPrinting::longCompanyNameDrawnWhole() {
    // The header text is handed over whole; the sheet's edge cuts what does not fit.
    ctx_->sys.corp = QString(200, QChar(0x793E));
    ctx_->result_list = {document(1)};
    RecordingCanvas canvas;
    ListPrinter(canvas, *ctx_, kHeader).PrintList();
    QCOMPARE(canvas.page(0)[3], QStringLiteral("textRC 2650,30 h40 ") + ctx_->sys.corp);
}

void TestPrinting::manyRows() {
    // 100,000 marked rows among 100,000 unmarked ones: every row once, 3,125 sheets, and the
    // walk through the list stays linear (a rescan from the top for every row would not end).
    for (int i = 1; i <= 200000; ++i)
        ctx_->result_list << document(i, i % 2 == 1);
    // RecordingCanvas would keep every call of 3,125 sheets in memory.
    CountingCanvas canvas;
    QList<int> progress;
    // The callback reports sheets, not rows. Only the first and last reports are kept, which shows
    // that the total is already known at the first sheet.
    const int pages = ListPrinter(canvas, *ctx_, kHeader).PrintList([&](int done, int total) {
        if (done == 1 || done == total)
            progress << done << total;
    });
    QCOMPARE(pages, 3125);
    QCOMPARE(canvas.pages, 3125);
    QCOMPARE(canvas.rowTexts, qint64(100000) * 5 + 3125); // five cells a row, one summary a page
    QCOMPARE(progress, (QList<int>{1, 3125, 3125, 3125}));
}

// The printed list of a search draws what the register holds on either engine: the same
// sheets as the records the rows came from, unmarked rows left out.
void TestPrinting::listOfASearch() {
    QFETCH(support::Engine, engine);
    ZEP_NEED_ENGINE(engine);
    support::EngineRegister r(engine);
    QVERIFY(r.opened);
    // Both contexts need the same type names, company and offsets, or the sheets would differ for
    // reasons other than the rows.
    r.ctx.sys = ctx_->sys;
    QList<den_data> docs;
    for (int sdid = 1; sdid <= 40; ++sdid) {
        den_data rec = document(sdid);
        // Keeps the day between 01 and 28, valid in any month: record 1 gets 02, record 28 gets 01
        // and record 40 gets 13.
        rec.DATE = QStringLiteral("2024/03/%1").arg(sdid % 28 + 1, 2, 10, QLatin1Char('0'));
        // Names grow from 3 to 42 full-width characters, so both uncut and cut cells are compared.
        rec.AITE = QString(sdid, QChar(0x3042)) + QStringLiteral("商事");
        // Every third amount is negative and beyond 32 bits, so the value has to survive the
        // database and sort correctly by sign and size.
        rec.PRIC = sdid % 3 == 0 ? -Q_INT64_C(9999999999) * sdid : rec.PRIC;
        QVERIFY(r.run(support::insertRowStatement(rec)));
        docs << rec;
    }
    SearchConditions c;
    c.start = QStringLiteral("2024/01/01");
    c.end = QStringLiteral("2024/12/31");
    c.sortKey = 3; // by amount
    QVERIFY(RunSearch(r.s, c, r.ctx.result_list));
    QCOMPARE(r.ctx.result_list.size(), 40);
    // Unmarks 10 of the 40 rows by their place in the sorted list, not by record number; the loop
    // below repeats the pattern with i % 4.
    for (int i = 0; i < 40; i += 4)
        r.ctx.result_list.setMarked(i, false);

    // The same list made from the records themselves.
    ctx_->result_list.clear();
    // Takes the order from the search result but the contents from the inserted records. SDIDs
    // start at 1 and docs at 0, hence the - 1.
    for (int i = 0; i < 40; ++i) {
        den_data rec = docs[int(r.ctx.result_list.sdid(i)) - 1];
        rec.mark = i % 4 != 0;
        ctx_->result_list << rec;
    }
    RecordingCanvas searched;
    RecordingCanvas expected;
    QCOMPARE(ListPrinter(searched, r.ctx, kHeader).PrintList(), 1);
    QCOMPARE(ListPrinter(expected, *ctx_, kHeader).PrintList(), 1);
    QCOMPARE(searched.page(0), expected.page(0));
    // The 30 marked rows fit on one sheet of 32. Checking the count as well keeps two equally
    // incomplete sheets from passing.
    QCOMPARE(searched.page(0).size(), fixedPart(1, ctx_->sys.corp).size() + 30 * 5);
}

// Runs without a GUI application, which is enough because the canvases here only record or count
// calls.
QTEST_GUILESS_MAIN(TestPrinting)
#include "tst_printing.moc"
