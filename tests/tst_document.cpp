// Reading document files: opening by content, drawing pages, the text layer in lines, OCR of
// scans, hostile files, and the worker that does it all off the UI thread.
#include "document/docnotes.h"
#include "document/documentfile.h"
#include "document/documentjob.h"
#include "document/documenttext.h"
#include "document/ocrreader.h"
#include "document/textlines.h"
#include "document/textquality.h"
#include "support/docdraw.h"
#include "support/files.h"
#include "support/hostiledocs.h"
#include <QElapsedTimer>
#include <QImageWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>
#include <sys/stat.h>

using support::DrawnPage;
using support::PlacedText;

namespace {

// An invoice's top: a title, a label with its value a little lower on the same visual line,
// full-width digits, and an amount below.
DrawnPage invoicePage() {
    // Positions are in points from the top left of the page, and textLayerInLines finds them again
    // as box edges: 60 for the labels, 300 for the values. The date starts 2 points below its
    // label (122 against 120), which is what makes the line grouping work for it.
    return {
        {QStringLiteral("請求書"), {250, 40}, 24},          {QStringLiteral("請求日"), {60, 120}, 10},
        {QStringLiteral("2024年11月5日"), {300, 122}, 10},  {QStringLiteral("ご請求金額"), {60, 160}, 12},
        {QStringLiteral("１２，３４５円"), {300, 160}, 12}, {QStringLiteral("登録番号 T1234567890123"), {60, 200}, 10}};
}

// A page whose scan OCR reads reliably: a few lines of body text.
DrawnPage scanPage() {
    // scanGoesToOcr depends on these places: it expects the 発行日 line to start near x 80 and its
    // ink to lie between 240 and 280, where the next line begins.
    return {{QStringLiteral("請求書"), {220, 60}, 20},
            {QStringLiteral("合計金額 12,345円"), {80, 200}, 14},
            {QStringLiteral("発行日 2024年11月5日"), {80, 240}, 14},
            {QStringLiteral("株式会社ミルテア商事 御中"), {80, 280}, 14}};
}

// With the default height of 10, a difference between two tops shows directly how far the words
// overlap: tops at 100 and 103 share 7 of the 10 units.
DocWord word(const QString &text, double x, double y, double w, double h = 10) { return {text, QRectF(x, y, w, h)}; }

// Keeps the order of the lines and drops boxes and words, so a test can compare a whole page with
// a plain list of strings.
QStringList lineTexts(const QVector<DocLine> &lines) {
    QStringList texts;
    for (const DocLine &line : lines)
        texts << line.text;
    return texts;
}

// Pages follow one another with no mark between them, so a search in the result can't tell which
// page a line came from.
QString allText(const DocText &text) {
    QStringList lines;
    for (const DocPage &page : text.pages)
        lines << lineTexts(page.lines);
    return lines.join(QLatin1Char('\n'));
}

// Creates a reader only to ask whether its data can be used. Tests that need real recognition skip
// when this is false, instead of failing on a machine without the Japanese data.
bool ocrDataPresent() {
    OcrReader reader;
    return reader.available();
}

// A time limit short enough for tests, and how soon after it a stopped page must have returned:
// far less than the hostile pages take to the end (a minute and more on a busy machine).
constexpr qint64 kShortLimitMs = 1000;
constexpr qint64 kPromptMs = 8000;

// Both ends of the ranges are included, because QRect's bottom() and right() are the last row and
// column inside the rectangle. The area must lie within the image. A pixel counts as dark when its
// grey value is below 128, and the comparison adds 1 or 0.
int darkPixels(const QImage &image, const QRect &area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

} // namespace

// The test functions share one temporary folder that lives as long as the test object, so files
// written by one test are still there in the next. That allows the invoice and the scan to be
// drawn once and reused, and it means that other files need names of their own, such as a number
// or format in the name.
class TestDocument : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Only builds the name inside the temporary folder; nothing is created.
    QString path(const QString &name) const { return dir_.filePath(name); }

    // The drawn invoice, made once.
    QString invoicePdf() {
        // The first caller draws the file and later ones find it there, so a test using it can run
        // alone or in any order. Tests must not write to it: they copy its bytes or pass it on as
        // input.
        const QString file = path(QStringLiteral("invoice.pdf"));
        if (!QFile::exists(file))
            support::drawPdf(file, {invoicePage()});
        return file;
    }
    // The same kind of page as a scan: an image-only PDF.
    QString scanPdf() {
        // The page is turned into an image before it goes into the PDF, so the file has no text
        // layer and its words can only be found by OCR.
        const QString file = path(QStringLiteral("scan.pdf"));
        if (!QFile::exists(file))
            support::drawImagePdf(file, {support::drawPageImage(scanPage())});
        return file;
    }

private slots:
    void groupLines_data();
    void groupLines();
    void usableText_data();
    void usableText();
    void ocrReplacesTextLayer_data();
    void ocrReplacesTextLayer();
    void textLayerInLines();
    void renderZoomsToWidth();
    void firstPagesOnly();
    void hostileFiles_data();
    void hostileFiles();
    void pagesStopAtTheirTimeLimit_data();
    void pagesStopAtTheirTimeLimit();
    void stuckPageStopsWhenAsked();
    void imagesShowAndAreRead_data();
    void imagesShowAndAreRead();
    void scanGoesToOcr();
    void turnedScanReadUpright_data();
    void turnedScanReadUpright();
    void missingOcrDataIsANote();
    void ocrStops();
    void jobDrawsAndReads();
    void jobDropsStaleResults();
    void jobCancelsOcr();
    void jobOpensRegularFilesOnly();
    void jobGivesUpAtTheTimeLimit();
};

void TestDocument::groupLines_data() {
    QTest::addColumn<QVector<DocWord>>("words");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("none") << QVector<DocWord>() << QStringList();
    // The tops are 3 apart at a height of 10, so the words overlap by 7 and count as one line.
    QTest::newRow("label and value a little lower are one line")
        << QVector<DocWord>{word("請求日", 50, 100, 30), word("2024/11/05", 300, 103, 50)}
        << QStringList{"請求日 2024/11/05"};
    // The words are given lower line first and right before left, so a grouping that kept the
    // input order would fail. The amount at 201 still joins the label at 200.
    QTest::newRow("any order comes top to bottom, left to right")
        << QVector<DocWord>{word("合計", 50, 200, 20), word("値", 200, 100, 10), word("項目", 50, 100, 20),
                            word("¥1,000", 200, 201, 30)}
        << QStringList{"項目 値", "合計 ¥1,000"};
    // The first word ends at 90 and the second starts at 90.5: a gap of 0.5 gives no space. The
    // second ends at 130.5 and the third starts at 132: a gap of 1.5 gives one.
    QTest::newRow("touching words join without a space, a gap gives one")
        << QVector<DocWord>{word("株式会社", 50, 100, 40), word("ミルテア", 90.5, 100, 40), word("御中", 132, 100, 20)}
        << QStringList{"株式会社ミルテア 御中"};
    // The tops are 6 apart at a height of 10, so the boxes overlap by only 4 and stay two lines.
    // The third word, at 106 like the second, joins that one.
    QTest::newRow("lines closer than their height stay apart")
        << QVector<DocWord>{word("上", 50, 100, 10), word("下", 50, 106, 10), word("右下", 80, 106, 20)}
        << QStringList{"上", "下 右下"};
    // The title covers 90 to 114 and the small words 97 to 107, so they lie wholly within its
    // height and join it, although their tops are 7 apart. The addressee at 130 starts 16 below
    // the title and opens a new line.
    QTest::newRow("a large title beside small text keeps the small text's line")
        << QVector<DocWord>{word("請求書", 200, 90, 72, 24), word("No.", 400, 97, 15), word("12", 420, 97, 10),
                            word("宛先", 50, 130, 20)}
        << QStringList{"請求書 No. 12", "宛先"};
}

void TestDocument::groupLines() {
    QFETCH(QVector<DocWord>, words);
    QFETCH(QStringList, lines);
    const QVector<DocLine> grouped = GroupLines(words);
    QCOMPARE(lineTexts(grouped), lines);
    // The texts alone would not show wrong geometry. These loops check two rules other code can
    // build on: words run by their left edge, and a line's box encloses the boxes of its words.
    for (const DocLine &line : grouped) {
        for (qsizetype i = 1; i < line.words.size(); ++i)
            QVERIFY(line.words[i - 1].box.left() <= line.words[i].box.left());
        for (const DocWord &w : line.words)
            QVERIFY(line.box.contains(w.box));
    }
}

// Puts the whole text into a single line without words, since the quality checks here are about
// characters, not places. An empty text gives a page with no lines at all, like a page without a
// text layer.
DocPage pageOf(const QString &text) {
    DocPage page;
    if (!text.isEmpty())
        page.lines.append({text, QRectF(0, 0, 100, 10), {}});
    return page;
}

// Clean and usable are separate answers: a text can be clean and still not usable, because it
// lacks Japanese or digits. No row here is usable without being clean.
void TestDocument::usableText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("clean");
    QTest::addColumn<bool>("usable");

    QTest::newRow("japanese and digits") << QStringLiteral("請求書 合計金額 12,345円 2024年11月5日") << true << true;
    QTest::newRow("full-width digits count")
        << QStringLiteral("請求書 合計金額 １２，３４５円 お支払いください") << true << true;
    QTest::newRow("nothing") << QString() << false << false;
    // This has both Japanese and digits and still counts as neither clean nor usable: a short
    // stamp must not pass for the text of the page.
    QTest::newRow("a stamped line only") << QStringLiteral("受信 2024/11/05") << false << false;
    QTest::newRow("no japanese") << QStringLiteral("Invoice total 12,345 due 2024-11-05") << true << false;
    QTest::newRow("no digits") << QStringLiteral("請求書 株式会社ミルテア商事 御中 下記の通りご請求申し上げます")
                               << true << false;
    // Fourteen control characters stand among real Japanese and digits, so it's their share that
    // spoils the text, not something lacking. Tab and the line breaks, 0x09 to 0x0d, are left out
    // of the run.
    QTest::newRow("control characters")
        << QStringLiteral("請求書 12345 \x01\x02\x03\x04\x05\x06\x07\x08\x0e\x0f\x10\x11\x12\x13 合計") << false
        << false;
    // Twenty private use characters against three readable ones, 請, 求 and 1. Such code points have
    // no standard meaning, so the layer can't be read even if the page looks right.
    QTest::newRow("private use characters")
        << (QStringLiteral("請求 1 ") + QString(20, QChar(0xE012))) << false << false;
}

void TestDocument::usableText() {
    QFETCH(QString, text);
    QFETCH(bool, clean);
    QFETCH(bool, usable);
    // The detailed result and the shortcut IsUsableText are both asked, so that they can't drift
    // apart.
    const TextQuality quality = QualityOf(pageOf(text));
    QCOMPARE(quality.clean(), clean);
    QCOMPARE(quality.usable(), usable);
    QCOMPARE(IsUsableText(pageOf(text)), usable);
}

void TestDocument::ocrReplacesTextLayer_data() {
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("ocr");
    QTest::addColumn<bool>("replaced");

    const QString japanese = QStringLiteral("請求書 合計金額 12,345円 2024年11月5日");
    QTest::newRow("no text layer") << QString() << japanese << true;
    // Thirty control characters: a layer that is there but holds nothing readable must lose to
    // OCR, just like a missing one.
    QTest::newRow("garbage layer") << QString(30, QChar(0x0003)) << japanese << true;
    // The layer is not usable, having no Japanese, but it is clean, and the OCR text brings no
    // Japanese either. The exact layer stays, and the misread "tota1" doesn't get in.
    QTest::newRow("clean english layer, english scan")
        << QStringLiteral("Invoice total 12,345 due 2024-11-05")
        << QStringLiteral("Invoice tota1 12,345 due 2024-11-05") << false;
    // Three stray kanji from marks on the paper are too few to show that the page is Japanese, so
    // they must not cost the page its good layer.
    QTest::newRow("clean english layer, a few marks read as kanji")
        << QStringLiteral("Invoice total 12,345 due 2024-11-05") << QStringLiteral("Invoice 12,345 印 三 二") << false;
    // Here the layer is clean by its characters but says something other than the page. OCR that
    // finds real Japanese text with digits wins over it.
    QTest::newRow("clean layer without japanese, japanese scan")
        << QStringLiteral("!\"# DEFG %& 2024-11-13 PO-0000000001 QRSTU yzX{X|") << japanese << true;
    // Both sides are equally good, and a tie keeps the layer.
    QTest::newRow("japanese layer without digits, scan without digits")
        << QStringLiteral("請求書 株式会社ミルテア商事 御中 下記の通りご請求申し上げます")
        << QStringLiteral("請求書 株式会社ミルテア商事 御中 下記の通りご請求申し上げます") << false;
    // The OCR text adds the digits the layer lacks, which makes it usable where the layer is only
    // clean.
    QTest::newRow("japanese layer without digits, scan with digits")
        << QStringLiteral("請求書 株式会社ミルテア商事 御中 下記の通りご請求申し上げます") << japanese << true;
}

void TestDocument::ocrReplacesTextLayer() {
    QFETCH(QString, layer);
    QFETCH(QString, ocr);
    QFETCH(bool, replaced);
    // The direction matters: the layer is asked whether it gives way to the OCR result, and in a
    // tie it does not.
    QCOMPARE(QualityOf(pageOf(layer)).replacedBy(QualityOf(pageOf(ocr))), replaced);
}

void TestDocument::textLayerInLines() {
    DocumentFile file(invoicePdf());
    QCOMPARE(file.kind(), DocKind::Pdf);
    QCOMPARE(file.pageCount(), 1);
    QVERIFY(file.note().isEmpty());
    const DocPage page = file.textPage(1);
    QCOMPARE(page.number, 1);
    // The size is in points, A4 being 595 x 842; toSize rounds the fractions away before the
    // comparison.
    QCOMPARE(page.size.toSize(), QSize(595, 842));
    QCOMPARE(lineTexts(page.lines),
             QStringList({"請求書", "請求日 2024年11月5日", "ご請求金額 １２，３４５円", "登録番号 T1234567890123"}));
    // Boxes stand where the texts were drawn.
    const DocLine &date = page.lines[1];
    // The label and the date were drawn as two texts and stay two words with boxes of their own,
    // although the line's text joins them with a space.
    QCOMPARE(date.words.size(), 2);
    QVERIFY2(qAbs(date.words[0].box.left() - 60) < 2, qPrintable(QString::number(date.words[0].box.left())));
    QVERIFY2(qAbs(date.words[1].box.left() - 300) < 2, qPrintable(QString::number(date.words[1].box.left())));
    // The date was drawn from 122 in a 10 point font. Its box may begin a little higher, from 120,
    // and must end by 138.
    QVERIFY(date.words[1].box.top() >= 120 && date.words[1].box.bottom() <= 122 + 16);
    // The title is set in 24 points and the date in 10, so the title's box must be more than twice
    // as high.
    QVERIFY(page.lines[0].box.height() > 2 * date.box.height());
}

void TestDocument::renderZoomsToWidth() {
    DocumentFile file(invoicePdf());
    const QImage image = file.renderPage(1, 800);
    QCOMPARE(image.width(), 800);
    // The height follows from the page's proportions: 800 * 842 / 595 is 1132.1, so 1132 pixels.
    QCOMPARE(image.height(), qRound(800 * 842 / 595.0));
    // The title is drawn where it stands on the page, the margin is white.
    const double scale = 800 / 595.0;
    // Three characters of 24 points from x 250 take 72 points. Scaled by 800 / 595, about 1.34,
    // the area starts near pixel 336, 54 and is about 97 x 40.
    QVERIFY(darkPixels(image, QRectF(250 * scale, 40 * scale, 72 * scale, 30 * scale).toRect()) > 100);
    // Forty pixels are about 30 points, and the leftmost text starts at 60, so this corner must
    // hold no ink.
    QCOMPARE(darkPixels(image, QRect(0, 0, 40, 40)), 0);
    // Pages are numbered from 1. A number past the last page, or 0, gives a null image.
    QVERIFY(file.renderPage(2, 800).isNull());
    QVERIFY(file.renderPage(0, 800).isNull());
}

void TestDocument::firstPagesOnly() {
    QVector<DrawnPage> pages;
    // invoicePage() returns a new list on each call, so adding the page's own line to it does not
    // change the other pages.
    for (int i = 1; i <= 5; ++i)
        pages << (invoicePage() << PlacedText{QStringLiteral("ページ %1").arg(i), {60, 700}, 10});
    const QString file = path(QStringLiteral("five.pdf"));
    QVERIFY(support::drawPdf(file, pages));
    DocumentFile document(file);
    QCOMPARE(document.pageCount(), 5);
    // No OCR reader is passed: the text layer of these pages is good enough, so reading works
    // without one.
    const DocText text = ReadDocumentText(document, nullptr);
    QCOMPARE(text.source, DocSource::Text);
    // Only the first three of the five pages are read for text, and leaving out the rest is no
    // reason for a note.
    QCOMPARE(text.pages.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(text.pages[i].number, i + 1);
    QVERIFY(text.note.isEmpty());
    // The limit is for reading text only; the last page can still be drawn.
    QCOMPARE(document.renderPage(5, 200).width(), 200);
}

// The value also goes into the name of the file a row writes, so the rows don't overwrite each
// other's files.
enum class Hostile {
    NotPdf,
    Empty,
    PdfHeaderOnly,
    Truncated,
    Encrypted,
    HugeImage,
    DeepImage,
    ThousandPages,
    LongStrip,
    Fifo
};
// Lets a QVariant hold the enum, which addColumn and QFETCH need to carry it from the data
// function to the test.
Q_DECLARE_METATYPE(Hostile)

void TestDocument::hostileFiles_data() {
    QTest::addColumn<Hostile>("hostile");
    QTest::addColumn<DocKind>("kind");
    QTest::addColumn<int>("pages"); // -1: whatever a repair finds
    QTest::addColumn<QString>("note");

    // The kind comes from the content, so the .pdf in the name does not help. With no page to
    // show, there must be a note to show instead.
    QTest::newRow("not a PDF, named .pdf") << Hostile::NotPdf << DocKind::Other << 0 << docnote::cannotPreview();
    QTest::newRow("zero bytes") << Hostile::Empty << DocKind::Other << 0 << docnote::cannotPreview();
    QTest::newRow("a PDF header and garbage") << Hostile::PdfHeaderOnly << DocKind::Pdf << 0 << docnote::damaged();
    // How much can be rebuilt from a cut file isn't fixed, so -1 leaves both the page count and
    // the exact note open. The rule that a note stands only in place of pages is still checked.
    QTest::newRow("truncated") << Hostile::Truncated << DocKind::Pdf << -1 << QString();
    QTest::newRow("encrypted") << Hostile::Encrypted << DocKind::Pdf << 0 << docnote::encrypted();
    QTest::newRow("20000 x 20000 image") << Hostile::HugeImage << DocKind::Image << 0 << docnote::tooLarge();
    // 64 million pixels are far fewer than in the row above, but at 8 bytes each they need 512 MB.
    // A limit on the pixel count alone could let this one through.
    QTest::newRow("8000 x 8000 16-bit image, 512 MB decoded")
        << Hostile::DeepImage << DocKind::Image << 0 << docnote::tooLarge();
    QTest::newRow("1000 pages") << Hostile::ThousandPages << DocKind::Pdf << 1000 << QString();
    // 56000 points at 72 to the inch are about 19.8 m. The page is valid and must be shown, only
    // smaller than asked for.
    QTest::newRow("a page 20 m long") << Hostile::LongStrip << DocKind::Pdf << 1 << QString();
    QTest::newRow("a FIFO named .pdf") << Hostile::Fifo << DocKind::Unreadable << 0 << docnote::cannotOpen();
}

void TestDocument::hostileFiles() {
    QFETCH(Hostile, hostile);
    QFETCH(DocKind, kind);
    QFETCH(int, pages);
    QFETCH(QString, note);

    const QString file = path(QStringLiteral("hostile-%1.pdf").arg(int(hostile)));
    switch (hostile) {
    case Hostile::NotPdf:
        QVERIFY(support::writeFile(file, "Just some text, no document at all.\n"));
        break;
    case Hostile::Empty:
        QVERIFY(support::writeFile(file, {}));
        break;
    case Hostile::PdfHeaderOnly:
        // The header is enough to make the kind Pdf, but the 4000 bytes behind it hold no objects,
        // so opening fails as damaged and not as an unknown type.
        QVERIFY(support::writeFile(file, "%PDF-1.7\n" + QByteArray(4000, '\x9c')));
        break;
    case Hostile::Truncated: {
        // A PDF keeps its cross-reference data and trailer at the end, so cutting off the last
        // third forces the reader to repair the file.
        const QByteArray whole = support::readFile(invoicePdf());
        QVERIFY(support::writeFile(file, whole.left(whole.size() * 2 / 3)));
        break;
    }
    case Hostile::Encrypted: {
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        // Skips this row only; the other hostile files need no outside program.
        if (qpdf.isEmpty())
            QSKIP("qpdf is not installed");
        // Sets a user password, which is needed to open the file at all. An owner password alone
        // would only restrict what may be done with it.
        QCOMPARE(QProcess::execute(qpdf, {"--encrypt", "user", "owner", "256", "--", invoicePdf(), file}), 0);
        break;
    }
    case Hostile::HugeImage: {
        // 400 million pixels in a small file: one bit each, all white.
        QImage image(20000, 20000, QImage::Format_Mono);
        image.fill(1);
        QVERIFY(image.save(file, "PNG"));
        break;
    }
    case Hostile::DeepImage:
        QVERIFY(support::writeFile(file, support::deepPng(8000, 8000)));
        break;
    case Hostile::ThousandPages: {
        QVector<DrawnPage> many(1000);
        for (int i = 0; i < 1000; ++i)
            many[i] = {{QStringLiteral("%1 頁").arg(i + 1), {60, 60}, 10}};
        QVERIFY(support::drawPdf(file, many));
        break;
    }
    case Hostile::LongStrip:
        // Drawn 4000 pixels wide at its proportions of 1 to 280, this page would be 1,120,000
        // pixels high, over 4 billion in all. It is the row that puts the pixel limit to work.
        QVERIFY(support::drawPdf(file, {invoicePage()}, QPageSize(QSizeF(200, 56000), QPageSize::Point)));
        break;
    case Hostile::Fifo:
        // Nobody ever writes to it: a reader that opens it plainly waits for ever.
        QFile::remove(file);
        // mkfifo fails if the name is already taken, so the file has to be removed before this.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        break;
    }

    DocumentFile document(file);
    QCOMPARE(document.kind(), kind);
    if (pages >= 0)
        QCOMPARE(document.pageCount(), pages);
    // Holds for all rows, the truncated file too: either there are pages or there is a note, never
    // both and never neither.
    QCOMPARE(document.pageCount() == 0, !document.note().isEmpty());
    if (pages >= 0)
        QCOMPARE(document.note(), note);

    // Whatever it is, each page is drawn within the pixel limit, or gives a note.
    for (const int page : {1, document.pageCount()}) {
        // For a file without pages the loop asks for page 1 and page 0, and both must be refused
        // without harm. For the long file it reaches page 1000.
        const QImage image = document.renderPage(page, 4000);
        // A null image must have a reason the user can be told, and a drawn page must leave no
        // note behind.
        QVERIFY(image.isNull() == (document.pageCount() == 0 || !document.note().isEmpty()));
        // The product is formed in 64 bits, since an image that broke the limit could overflow an
        // int and seem small.
        QVERIFY2(qint64(image.width()) * image.height() <= DocumentFile::kMaxPagePixels,
                 qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
    }
    const DocText text = ReadDocumentText(document, nullptr);
    QCOMPARE(text.pages.size(), std::min(document.pageCount(), 3));
    // When the file could not be opened, the reason given for the missing pages is also the reason
    // for the missing text.
    if (document.pageCount() == 0)
        QCOMPARE(text.note, document.note());
}

enum class Slow { FlateImage, JpegImage, ContentBomb };
Q_DECLARE_METATYPE(Slow)

// Pages whose drawing or reading takes a minute and more inside one step of the PDF's content,
// where Poppler never asks whether to stop: a 60000 x 60000 image (3.6 billion pixels; the file
// holds a few rows) and a page whose content unpacks to a gigabyte. Each is stopped at the time
// limit with its note, and the page after it is drawn as usual.
void TestDocument::pagesStopAtTheirTimeLimit_data() {
    QTest::addColumn<Slow>("slow");
    QTest::newRow("60000 x 60000 Flate image") << Slow::FlateImage;
    QTest::newRow("60000 x 60000 JPEG image") << Slow::JpegImage;
    QTest::newRow("content unpacking to 1 GiB") << Slow::ContentBomb;
}

void TestDocument::pagesStopAtTheirTimeLimit() {
    QFETCH(Slow, slow);
    QByteArray pdf;
    switch (slow) {
    case Slow::FlateImage:
        // Page 1 draws the huge image and page 2 only a small black square, so the second shows
        // whether the document still works after the first was stopped.
        pdf = support::rawPdf({support::drawsImage(), support::blackSquare()}, support::hugeFlateImage(60000, 60000));
        break;
    case Slow::JpegImage:
        pdf = support::rawPdf({support::drawsImage(), support::blackSquare()}, support::hugeJpegImage(60000, 60000));
        break;
    case Slow::ContentBomb:
        // No image is needed here: the compressed content of page 1 is itself what takes so long,
        // so reading its text is slow as well as drawing it.
        pdf = support::rawPdf({{"/Filter /FlateDecode", support::flateBomb(64)}, support::blackSquare()});
        break;
    }
    const QString file = path(QStringLiteral("slow-%1.pdf").arg(int(slow)));
    QVERIFY(support::writeFile(file, pdf));

    // The limit of 1000 ms replaces the default one, to keep the test short.
    DocumentFile document(file, {kShortLimitMs, true});
    QCOMPARE(document.pageCount(), 2);
    QElapsedTimer took;
    took.start();
    QVERIFY(document.renderPage(1, 800).isNull());
    QCOMPARE(document.note(), docnote::tooSlow());
    QVERIFY2(took.elapsed() < kPromptMs, qPrintable(QString::number(took.elapsed())));

    const QImage next = document.renderPage(2, 200);
    // The note tells about the last page drawn. A page that succeeds clears the one left by the
    // page before it.
    QVERIFY(document.note().isEmpty());
    // The area has 225 pixels, and more than 100 of them must be dark, so a blank page would not
    // pass for the square.
    QVERIFY(darkPixels(next, QRect(10, 10, 15, 15)) > 100);

    // Reading the text: a content too slow to read is not drawn for OCR either; an image too
    // large to draw in time for OCR says so.
    OcrReader ocr;
    took.restart();
    const DocText text = ReadDocumentText(document, &ocr);
    // Twice the time is allowed, because this covers both pages, their text layers and the drawing
    // for OCR.
    QVERIFY2(took.elapsed() < 2 * kPromptMs, qPrintable(QString::number(took.elapsed())));
    // The stopped page is still listed, so page numbers and list positions keep matching.
    QCOMPARE(text.pages.size(), 2);
    // The packed content already runs out of time when its text is read, with or without OCR. The
    // image pages have no slow text; they are drawn only if OCR can run, and otherwise the missing
    // data is what gets reported.
    QCOMPARE(text.note, slow == Slow::ContentBomb || ocr.available() ? docnote::tooSlow() : docnote::noOcrData());
}

// A page that would take long stops as soon as its caller asks (closing a window, moving on).
void TestDocument::stuckPageStopsWhenAsked() {
    const QString file = path(QStringLiteral("stuck.pdf"));
    QVERIFY(support::writeFile(
        file, support::rawPdf({support::drawsImage(), support::blackSquare()}, support::hugeFlateImage(60000, 60000))));
    DocumentFile document(file);
    int asked = 0;
    QElapsedTimer took;
    took.start();
    // The callback says stop from its 11th call on. It has to be asked again and again during the
    // drawing, so a check made only before the page starts would not end this one.
    QVERIFY(document.renderPage(1, 800, [&] { return ++asked > 10; }).isNull());
    QVERIFY2(took.elapsed() < kPromptMs, qPrintable(QString::number(took.elapsed())));
    // Unlike running out of time, a stop the caller asked for is no fault of the file and leaves
    // no note.
    QVERIFY(document.note().isEmpty());
    // The document survives the stop, and its next page is drawn as usual.
    QVERIFY(!document.renderPage(2, 200).isNull());
}

void TestDocument::imagesShowAndAreRead_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << QByteArray("png");
    QTest::newRow("jpeg") << QByteArray("jpeg");
    QTest::newRow("tiff") << QByteArray("tiff");
}

void TestDocument::imagesShowAndAreRead() {
    QFETCH(QByteArray, format);
    // Which formats can be written depends on the installed Qt plugins, so a missing one skips its
    // row.
    if (!QImageWriter::supportedImageFormats().contains(format))
        QSKIP("no image plugin for this format");
    // Named .pdf on purpose: the content decides.
    const QString file = path(QStringLiteral("image-%1.pdf").arg(QString::fromLatin1(format)));
    const QImage scan = support::drawPageImage(scanPage());
    // The format is passed by name, because QImage would otherwise choose it from the suffix,
    // which is .pdf here.
    QVERIFY(scan.save(file, format.constData()));

    DocumentFile document(file);
    QCOMPARE(document.kind(), DocKind::Image);
    QCOMPARE(document.pageCount(), 1);
    QCOMPARE(document.pageSize(1).toSize(), QSize(595, 842)); // 200 dpi taken for an image
    const QImage shown = document.renderPage(1, 600);
    QCOMPARE(shown.width(), 600);
    // At 600 pixels wide the page is 849 high with a scale of about 1, so the four lines, drawn
    // between 60 and 300 points, lie within the top 400 rows.
    QVERIFY(darkPixels(shown, QRect(0, 0, 600, 400)) > 100);
    // An image has a page but no text layer, so textPage gives no lines, and reading has to turn
    // to OCR.
    QVERIFY(document.textPage(1).lines.isEmpty());

    // An image's text is read by OCR at its own pixels (once is enough: it reads as the PDF scan).
    if (format != "png")
        return;
    if (!ocrDataPresent())
        QSKIP("Tesseract's Japanese data is not installed");
    OcrReader ocr;
    const DocText text = ReadDocumentText(document, &ocr);
    QCOMPARE(text.source, DocSource::Ocr);
    // Spaces are removed first, since OCR may put them between the characters of a date.
    QVERIFY2(allText(text).remove(QLatin1Char(' ')).contains(QStringLiteral("2024年11月5日")),
             qPrintable(allText(text)));
}

void TestDocument::scanGoesToOcr() {
    if (!ocrDataPresent())
        QSKIP("Tesseract's Japanese data is not installed");
    DocumentFile document(scanPdf());
    // This is the condition that sends the page to OCR. If the drawn PDF had a text layer, the
    // rest would test nothing.
    QVERIFY(document.textPage(1).lines.isEmpty());
    OcrReader ocr;
    QList<int> started;
    TextReading how;
    // The callback tells which page OCR is about to read; the list must end up with page 1 once,
    // so it shows that OCR ran and for which page.
    how.ocrStarting = [&](int page) { started << page; };
    const DocText text = ReadDocumentText(document, &ocr, how);
    QCOMPARE(started, QList<int>{1});
    QCOMPARE(text.source, DocSource::Ocr);
    QVERIFY(text.note.isEmpty());
    QCOMPARE(text.pages.size(), 1);
    const DocPage &page = text.pages.first();
    // OCR works in pixels, but the page it returns is measured in points, just like one from a
    // text layer.
    QCOMPARE(page.size.toSize(), QSize(595, 842));
    // Tesseract's words of a character or two are joined where its line has no space.
    QVERIFY2(allText(text).contains(QStringLiteral("合計金額")), qPrintable(allText(text)));
    const QString all = allText(text).remove(QLatin1Char(' '));
    QVERIFY2(all.contains(QStringLiteral("発行日2024年11月5日")), qPrintable(all));
    // Boxes are in points, where the texts were drawn (OCR boxes are the ink: between the lines
    // above and below).
    bool found = false;
    for (const DocLine &line : page.lines) {
        if (line.text.startsWith(QStringLiteral("発行日"))) {
            found = true;
            QVERIFY2(
                qAbs(line.box.left() - 80) < 4 && line.box.top() > 240 && line.box.bottom() < 280,
                qPrintable(QStringLiteral("%1,%2 %3").arg(line.box.left()).arg(line.box.top()).arg(line.box.bottom())));
        }
    }
    QVERIFY2(found, qPrintable(allText(text)));
}

void TestDocument::turnedScanReadUpright_data() {
    QTest::addColumn<int>("turn");
    for (const int turn : {90, 180, 270})
        QTest::newRow(qPrintable(QString::number(turn))) << turn;
}

// A page scanned sideways or upside down: OCR reads it upright, and a line's box, mapped back
// onto the page as the file draws it, lies on that line's ink.
void TestDocument::turnedScanReadUpright() {
    QFETCH(int, turn);
    if (!ocrDataPresent())
        QSKIP("Tesseract's Japanese data is not installed");
    const QString file = path(QStringLiteral("turned-%1.png").arg(turn));
    // Below the scan's lines an invoice's, without its title: Tesseract needs a few lines to tell
    // upside down from upright.
    const DrawnPage fuller = scanPage() + support::reiwaInvoicePage().mid(1);
    // QTransform turns clockwise for positive angles on an image, as y runs downwards. The suffix
    // .png decides the format.
    QVERIFY(support::drawPageImage(fuller).transformed(QTransform().rotate(turn)).save(file));
    DocumentFile document(file);
    OcrReader ocr;
    const DocText text = ReadDocumentText(document, &ocr);
    QCOMPARE(text.source, DocSource::Ocr);
    QCOMPARE(text.pages.size(), 1);
    const DocPage &page = text.pages.first();
    // The recorded turn is the angle by which the upright page was rotated to give the file, not
    // the angle needed to set it right.
    QCOMPARE(page.turn, turn);
    // The size is that of the upright page. At 90 and 270 the file itself is 842 wide and 595
    // high.
    QCOMPARE(page.size.toSize(), QSize(595, 842));
    const QString all = allText(text).remove(QLatin1Char(' '));
    QVERIFY2(all.contains(QStringLiteral("発行日2024年11月5日")), qPrintable(all));

    const QImage shown = document.renderPage(1, 600);
    // The scale is taken from the page as the file has it, not from the upright size: at a turn of
    // 90 that is 600 / 842, and 600 / 595 would put the box in the wrong place.
    const double scale = 600 / document.pageSize(1).width();
    for (const DocLine &line : page.lines) {
        if (!line.text.startsWith(QStringLiteral("発行日")))
            continue;
        // Line boxes belong to the upright page. ShownBox turns one back to where the line stands
        // in the drawn image, and dark pixels there prove the mapping.
        const QRectF box = ShownBox(page, line.box);
        const QRect pixels(QRectF(box.topLeft() * scale, box.size() * scale).toRect());
        QVERIFY2(darkPixels(shown, pixels) > 100,
                 qPrintable(
                     QStringLiteral("%1,%2 %3x%4").arg(box.left()).arg(box.top()).arg(box.width()).arg(box.height())));
        // One matching line is enough. Leaving the loop without one ends in the failure below,
        // which prints the text that was read.
        return;
    }
    QFAIL(qPrintable(allText(text)));
}

void TestDocument::missingOcrDataIsANote() {
    // An existing but empty folder serves as the data folder, so the result is the same whether or
    // not the machine has Tesseract's data.
    QTemporaryDir empty;
    OcrReader ocr(empty.path());
    QVERIFY(!ocr.available());
    DocumentFile document(scanPdf());
    const DocText text = ReadDocumentText(document, &ocr);
    QCOMPARE(text.source, DocSource::None);
    QCOMPARE(text.note, docnote::noOcrData());
    // The page is listed even though nothing could be read from it.
    QCOMPARE(text.pages.size(), 1);
    // A text PDF needs no OCR and reads as before.
    DocumentFile invoice(invoicePdf());
    const DocText read = ReadDocumentText(invoice, &ocr);
    QCOMPARE(read.source, DocSource::Text);
    QVERIFY(read.note.isEmpty());
}

void TestDocument::ocrStops() {
    if (!ocrDataPresent())
        QSKIP("Tesseract's Japanese data is not installed");
    OcrReader ocr;
    int asked = 0;
    // The callback says stop the first time it is asked, so the result must come back without any
    // lines.
    const OcrReader::Result result = ocr.read(support::drawPageImage(scanPage()), 200, 1, [&] { return ++asked > 0; });
    QVERIFY(asked > 0);
    QVERIFY(result.stopped);
    // A stop by the caller and a time limit that ran out are reported separately, so the two can
    // be treated differently.
    QVERIFY(!result.timedOut);
    QVERIFY(result.page.lines.isEmpty());
    // The reader still works afterwards.
    QVERIFY(!ocr.read(support::drawPageImage(scanPage()), 200, 1).page.lines.isEmpty());
}

void TestDocument::jobDrawsAndReads() {
    DocumentJob job;
    // The spies are connected before the first request, so no result can be missed. Results arrive
    // through the event loop, which wait() runs.
    QSignalSpy pages(&job, &DocumentJob::pageReady);
    QSignalSpy failures(&job, &DocumentJob::failed);
    QSignalSpy texts(&job, &DocumentJob::textReady);

    job.renderPage(invoicePdf(), 1, 640);
    QVERIFY(pages.wait());
    QCOMPARE(pages.first().at(0).toString(), invoicePdf());
    QCOMPARE(pages.first().at(1).toInt(), 1);
    QCOMPARE(pages.first().at(2).toInt(), 1);
    QCOMPARE(pages.first().at(3).value<QImage>().width(), 640);
    // The size passed along is the page's own in points, whatever width the image was drawn at.
    QCOMPARE(pages.first().at(4).toSizeF().toSize(), QSize(595, 842));

    job.readText(invoicePdf());
    QVERIFY(texts.wait());
    const DocText text = texts.first().at(1).value<DocText>();
    QCOMPARE(text.source, DocSource::Text);
    QVERIFY(allText(text).contains(QStringLiteral("請求日 2024年11月5日")));

    const QString other = path(QStringLiteral("notes.txt"));
    QVERIFY(support::writeFile(other, "plain text"));
    job.renderPage(other, 1, 640);
    QVERIFY(failures.wait());
    QCOMPARE(failures.first().at(1).toString(), docnote::cannotPreview());
    // The text file produced a failure and no page, so the count is still the one from the
    // invoice.
    QCOMPARE(pages.size(), 1);
}

void TestDocument::jobDropsStaleResults() {
    // The second file is drawn before the job exists, so that the four requests below follow each
    // other without a pause.
    const QString second = path(QStringLiteral("second.pdf"));
    QVERIFY(support::drawPdf(second, {scanPage()}));
    DocumentJob job;
    QSignalSpy pages(&job, &DocumentJob::pageReady);
    QSignalSpy texts(&job, &DocumentJob::textReady);
    // The user moves on before the first file is shown: only the second one answers.
    job.renderPage(invoicePdf(), 1, 300);
    job.readText(invoicePdf());
    job.renderPage(second, 1, 300);
    job.readText(second);
    QVERIFY(pages.wait());
    // The text may already have come in while the page was awaited. wait() counts only new
    // signals, so it is called only if nothing is there yet.
    QVERIFY(texts.size() == 1 || texts.wait());
    // Delivers whatever is still queued, so that a late answer for the first file would show up in
    // the counts below.
    QCoreApplication::processEvents();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.first().at(0).toString(), second);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.first().at(0).toString(), second);
}

void TestDocument::jobCancelsOcr() {
    if (!ocrDataPresent())
        QSKIP("Tesseract's Japanese data is not installed");
    // Held by pointer so that the test can destroy the job at a chosen moment, while OCR is
    // running.
    auto job = std::make_unique<DocumentJob>();
    QSignalSpy started(job.get(), &DocumentJob::ocrStarted);
    QSignalSpy texts(job.get(), &DocumentJob::textReady);
    job->readText(scanPdf());
    // Waits until OCR has really begun; cancelling earlier would only take back a request that was
    // still waiting.
    QVERIFY(started.wait());
    QCOMPARE(started.first().at(1).toInt(), 1);
    job->cancel();
    // The lane is free again: the next file is read, the cancelled scan never answers.
    job->readText(invoicePdf());
    // Had the cancelled scan answered too, it would come first or make the count 2, so both the
    // count and the file name are checked.
    QVERIFY(texts.wait());
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.first().at(0).toString(), invoicePdf());

    // Closing while OCR runs stops it.
    job->readText(scanPdf());
    QVERIFY(started.wait());
    // Destroying the job has to end the running OCR without sending a result. The spy keeps its
    // list after the job is gone, so the count can still be read.
    job.reset();
    QCOMPARE(texts.size(), 1);
}

// The preview's files are data from its folders: a FIFO or a symbolic link there is no document
// to show, and never holds the job up.
void TestDocument::jobOpensRegularFilesOnly() {
    const QString fifo = path(QStringLiteral("job-fifo.pdf"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = path(QStringLiteral("job-link.pdf"));
    QVERIFY(QFile::link(invoicePdf(), link));

    DocumentJob job;
    QSignalSpy failures(&job, &DocumentJob::failed);
    QSignalSpy texts(&job, &DocumentJob::textReady);
    // One job handles both files in turn, so a FIFO that blocked the worker would also make the
    // symbolic link fail.
    for (const QString &file : {fifo, link}) {
        // Without clearing, first() would still return the answer for the file before.
        failures.clear();
        texts.clear();
        job.renderPage(file, 1, 300);
        job.readText(file);
        QVERIFY(failures.size() == 1 || failures.wait());
        QCOMPARE(failures.first().at(1).toString(), docnote::cannotOpen());
        QVERIFY(texts.size() == 1 || texts.wait());
        // A file that can't be opened is reported in two ways: drawing sends failed with the note,
        // while reading still sends textReady, with the note inside the text.
        QCOMPARE(texts.first().at(1).value<DocText>().note, docnote::cannotOpen());
    }
    // Outside the job a link given by name is followed.
    QCOMPARE(DocumentFile(link).pageCount(), 1);
}

void TestDocument::jobGivesUpAtTheTimeLimit() {
    const QString file = path(QStringLiteral("job-bomb.pdf"));
    QVERIFY(support::writeFile(
        file, support::rawPdf({{"/Filter /FlateDecode", support::flateBomb(64)}, support::blackSquare()})));
    // The same short limit as in the tests without a job, here handed through the job to the
    // documents it opens.
    DocumentJob job({}, {}, nullptr, {kShortLimitMs, false});
    QSignalSpy pages(&job, &DocumentJob::pageReady);
    QSignalSpy failures(&job, &DocumentJob::failed);
    job.renderPage(file, 1, 300);
    // The wait is given 8 seconds instead of the default 5, so that a busy machine can stop the
    // page late without failing the test.
    QVERIFY(failures.wait(int(kPromptMs)));
    QCOMPARE(failures.first().at(1).toString(), docnote::tooSlow());
    // After giving up on page 1 the worker must still be able to draw page 2 of the same file.
    job.renderPage(file, 2, 300);
    QVERIFY(pages.wait());
}

// Supplies main with an application object, which the drawing of text needs. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDocument)
#include "tst_document.moc"
