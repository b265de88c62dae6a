#include "core/context.h"
#include "core/listprint.h"
#include "fakeinteraction.h"
#include "mainwin/mainform.h"
#include "print/fmprint.h"
#include "print/pagepainter.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QtTest>

namespace {

den_data document(int sdid, bool marked = true) {
    den_data rec;
    rec.SDID = sdid;
    rec.STAT = sdid % 10;
    rec.DATE = QStringLiteral("2024/03/05");
    rec.AITE = QStringLiteral("テスト商事%1").arg(sdid);
    rec.PRIC = 1234567;
    rec.SFNA = QStringLiteral("20240305_1234567_テスト商事_%1_請求書.pdf").arg(sdid);
    rec.mark = marked;
    return rec;
}

// Pages of a PDF written by Qt: one "/Type /Page" object each (the page tree is "/Pages").
int pdfPageCount(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    if (!data.startsWith("%PDF-"))
        return -1;
    return int(data.count("/Type /Page") - data.count("/Type /Pages"));
}

// Columns of the image that hold ink (a pixel darker than mid-grey), as runs of neighbouring
// columns: one run per character of a row of digits, commas and signs.
QList<QPair<int, int>> inkRuns(const QImage &image) {
    QList<QPair<int, int>> runs;
    bool inRun = false;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 128;
        if (ink && !inRun)
            runs.append({x, x});
        if (ink)
            runs.last().second = x;
        inRun = ink;
    }
    return runs;
}

// A white image at 1200 dpi, so that a page unit is 4.7 pixels.
QImage sheet(int widthUnits, int heightUnits) {
    const int dotsPerMeter = qRound(1200 / 0.0254);
    const double scale = 1200 / 254.0;
    QImage image(qCeil(widthUnits * scale), qCeil(heightUnits * scale), QImage::Format_RGB32);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    return image;
}

} // namespace

// 印刷 as the user runs it: the warning with nothing marked, the preview and its pages, and
// real pages written to a PDF file.
class PrintPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nothingMarked_data();
    void nothingMarked();
    void previewPrintsToPdf();
    void headerFromSearchPanel();
    void pdfPages_data();
    void pdfPages();
    void amountDrawnWhole_data();
    void amountDrawnWhole();

private:
    QTemporaryDir *dir_ = nullptr;
    QString oldCwd_;
    FakeInteraction ui_;
    TMainForm *form_ = nullptr;
    TfmPrint *fmPrint_ = nullptr;
};

void PrintPreviewTest::init() {
    dir_ = new QTemporaryDir;
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_->path());
    ui_ = FakeInteraction();
    form_ = new TMainForm(ui_, {dir_->path(), {}});
    fmPrint_ = new TfmPrint(form_->context());
    form_->setWindows({nullptr, nullptr, nullptr, nullptr, nullptr, fmPrint_});
    form_->show();
    QTRY_VERIFY(form_->initialised());
    ui_.messages.clear();
    ui_.confirms.clear();
}

void PrintPreviewTest::cleanup() {
    form_->pbtCloseClick();
    delete fmPrint_;
    delete form_;
    QDir::setCurrent(oldCwd_);
    delete dir_;
}

void PrintPreviewTest::nothingMarked_data() {
    QTest::addColumn<int>("rows");
    QTest::newRow("empty list") << 0;
    QTest::newRow("all marks cleared") << 3;
}

void PrintPreviewTest::nothingMarked() {
    QFETCH(int, rows);
    for (int i = 1; i <= rows; ++i)
        form_->context().result_list << document(i, false);
    form_->pbtPrintClick();
    QCOMPARE(ui_.previews, 0);
    QCOMPARE(ui_.messages.size(), 1);
    QCOMPARE(ui_.messages[0].text, QStringLiteral("印刷できるデータがありません"));
    QCOMPARE(ui_.messages[0].caption, QStringLiteral("印刷"));
    QCOMPARE(ui_.messages[0].icon, Interaction::Icon::Warning);
}

void PrintPreviewTest::previewPrintsToPdf() {
    ZepContext &ctx = form_->context();
    for (int i = 1; i <= 40; ++i)
        ctx.result_list << document(i, i != 2); // 39 marked: two sheets
    const QString pdf = dir_->filePath(QStringLiteral("list.pdf"));
    bool seen = false;
    ui_.previewHook = [&](QDialog &dialog) {
        seen = true;
        auto *preview = qobject_cast<QPrintPreviewDialog *>(&dialog);
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QStringLiteral("電子データ一覧印刷"));
        QCOMPARE(preview->size(), QSize(800, 700));
        QPrinter *printer = preview->printer();
        QCOMPARE(printer->docName(), QStringLiteral("電子データ一覧印刷"));
        QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(printer->pageLayout().pageSize().id(), QPageSize::A4);

        preview->show(); // non-modal: the pages are drawn as it appears
        auto *widget = preview->findChild<QPrintPreviewWidget *>();
        QVERIFY(widget);
        QCOMPARE(widget->pageCount(), 2);
        QCOMPARE(widget->zoomMode(), QPrintPreviewWidget::FitInView);
        QCOMPARE(ctx.sys.print_count, 39);

        // What the print button does once a PDF file is chosen.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        widget->print();
        preview->hide();
    };
    form_->pbtPrintClick();
    QVERIFY(seen);
    QCOMPARE(ui_.previews, 1);
    QVERIFY(ui_.messages.isEmpty());
    QVERIFY(QFileInfo(pdf).size() > 0);
    QCOMPARE(pdfPageCount(pdf), 2);
    // The job is over: nothing waits to print, and the preview is gone.
    QVERIFY(!fmPrint_->preview());
    QCOMPARE(ctx.sys.print_count, 0);
    for (qsizetype i = 0; i < ctx.result_list.size(); ++i)
        QVERIFY(!ctx.result_list.toPrint(i));
}

void PrintPreviewTest::headerFromSearchPanel() {
    form_->cmbDate->setCurrentIndex(1);
    form_->edStdt->setText(QStringLiteral("2023/03/15"));
    form_->edEndt->setText(QStringLiteral("2024/03/15"));
    form_->chbAite->setChecked(true);
    form_->edAite->setText(QStringLiteral("テスト商事"));
    form_->chbInvo->setChecked(true);
    form_->chbIncDel->setChecked(true);
    const ListHeader header = form_->listHeader();
    QCOMPARE(header.period, QStringLiteral("登録日 : 2023/03/15～2024/03/15"));
    QCOMPARE(header.summary, QStringLiteral("検索項目：*テスト商事* 適格のみ "));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d{1,2}:\\d\\d:\\d\\d$"))
                 .match(header.stamp)
                 .hasMatch(),
             qPrintable(header.stamp));
}

void PrintPreviewTest::pdfPages_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("ofsx");
    QTest::addColumn<int>("ofsy");
    QTest::addColumn<int>("pages");
    QTest::newRow("1 row") << 1 << 100 << 100 << 1;
    QTest::newRow("33 rows") << 33 << 20 << -10 << 2;
    QTest::newRow("64 rows") << 64 << 0 << 0 << 2;
    QTest::newRow("offsets off the sheet") << 1 << -1000 << 5000 << 1;
}

void PrintPreviewTest::pdfPages() {
    QFETCH(int, rows);
    QFETCH(int, ofsx);
    QFETCH(int, ofsy);
    QFETCH(int, pages);
    ZepContext &ctx = form_->context();
    ctx.sys.ofsx = ofsx;
    ctx.sys.ofsy = ofsy;
    ctx.sys.corp = QString(200, QChar(0x793E));
    for (int i = 1; i <= rows; ++i)
        ctx.result_list << document(i);
    const QString pdf = dir_->filePath(QStringLiteral("pages.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    SetUpListPrinter(printer);
    QCOMPARE(PaintList(printer, ctx, ListHeader{}), pages);
    QVERIFY(QFileInfo(pdf).size() > 0);
    QCOMPARE(pdfPageCount(pdf), pages);
}

// An amount wider than the 金額 column is squeezed into it, every character shown, instead of
// losing its leading digits and its minus sign at the column's left edge.
void PrintPreviewTest::amountDrawnWhole_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("fits");
    QTest::newRow("fits") << "1,234,567 " << true;
    QTest::newRow("beyond 32 bits") << "-2,147,483,649 " << false;
    QTest::newRow("smallest amount") << "-9,223,372,036,854,775,808 " << false;
}

void PrintPreviewTest::amountDrawnWhole() {
    QFETCH(QString, amount);
    QFETCH(bool, fits);
    const double scale = 1200 / 254.0;
    auto draw = [&amount](QImage &image, int right, bool whole) {
        QPainter painter(&image);
        PagePainter canvas(painter);
        canvas.FontName(QStringLiteral("ＭＳ ゴシック"));
        canvas.FontHeight(30);
        // The 金額 cell is 200 units wide, like the column's box from 810 to 1010.
        if (whole)
            canvas.TextRectFitRC(10, 10, right, 60, amount);
        else
            canvas.TextRectRC(10, 10, right, 60, amount);
    };
    QImage roomy = sheet(720, 70);
    draw(roomy, 710, false);
    QImage cell = sheet(220, 70);
    draw(cell, 210, true);

    const QList<QPair<int, int>> natural = inkRuns(roomy);
    const QList<QPair<int, int>> drawn = inkRuns(cell);
    QCOMPARE(natural.size(), int(QString(amount).remove(QLatin1Char(' ')).size()));
    QCOMPARE(drawn.size(), natural.size());
    QVERIFY(drawn.first().first >= qFloor(10 * scale));
    QVERIFY(drawn.last().second <= qCeil(210 * scale));
    const int naturalWidth = natural.last().second - natural.first().first;
    QCOMPARE(naturalWidth <= 200 * scale, fits);
    if (fits) // the same glyphs where they fit (a pixel apart where they fall between pixels)
        QVERIFY(qAbs(drawn.last().second - drawn.first().first - naturalWidth) <= 1);
}

QTEST_MAIN(PrintPreviewTest)
#include "tst_printpreview.moc"
