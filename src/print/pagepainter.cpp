/*
 * Draws a list print job by converting page units into device pixels on a QPainter. PaintList
 * begins the painter, wraps it in a PagePainter and gives that to ListPrinter as its canvas. Font,
 * fill colour and pen position stay set between calls, so each drawing call depends on the setters
 * before it. SetUpListPrinter has to run first, because coordinates count from the corner of the
 * sheet.
 */
#include "print/pagepainter.h"
#include "core/context.h"
#include "core/listprint.h"
#include "core/texttools.h"
#include "ui/wholetext.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>

namespace {

// A page unit is a tenth of a millimetre: 254 of them make an inch.
constexpr double kUnitsPerInch = 254.0;

} // namespace

// The two axes are scaled apart, since a device may differ in horizontal and vertical resolution.
// At 600 dpi a unit is 600 / 254 = 2.36 pixels; at 96 dpi it is 0.38, and the pen is then held at
// one pixel.
PagePainter::PagePainter(QPainter &painter, QPrinter *printer)
    : painter_(painter), printer_(printer), scaleX_(painter.device()->logicalDpiX() / kUnitsPerInch),
      scaleY_(painter.device()->logicalDpiY() / kUnitsPerInch) {
    // Lines a tenth of a millimetre wide, in black; text on a transparent background.
    painter_.setPen(QPen(Qt::black, qMax(1.0, scaleX_), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter_.setBrush(Qt::NoBrush);
    painter_.setBackgroundMode(Qt::TransparentMode);
    font_.setStyleStrategy(QFont::PreferAntialias);
}

void PagePainter::FontName(const QString &family) {
    font_.setFamily(family);
    painter_.setFont(font_);
}

// Text size follows the vertical scale: 40 units at 600 dpi give 94 pixels. The lower limit of 1
// is there because QFont does not accept a pixel size of zero.
void PagePainter::FontHeight(int height) {
    font_.setPixelSize(qMax(1, qRound(height * scaleY_)));
    painter_.setFont(font_);
}

void PagePainter::BrushColor(unsigned rgb) { brush_ = rgb; }

// The colour is read as 0xRRGGBB, so 0xFF0000 fills red. No outline is drawn, whatever the pen.
void PagePainter::FillRect(int x1, int y1, int x2, int y2) {
    painter_.fillRect(QRectF(device(x1, y1), device(x2, y2)), QColor::fromRgb(brush_ & 0xFFFFFF));
}

void PagePainter::RectLine(int x1, int y1, int x2, int y2) {
    painter_.drawRect(QRectF(device(x1, y1), device(x2, y2)));
}

void PagePainter::MoveTo(int x, int y) { pos_ = device(x, y); }

void PagePainter::LineTo(int x, int y) {
    const QPointF to = device(x, y);
    painter_.drawLine(pos_, to);
    // The end becomes the next start, so successive calls draw a connected line after one MoveTo.
    pos_ = to;
}

void PagePainter::textOut(int x, int y, const QString &text, int alignment) {
    if (text.isEmpty())
        return;
    // Measured for the painter's own device, so widths are in the same pixels as the position. A
    // text 100 pixels wide at x = 500 starts at 450 when centred and at 400 when right-aligned.
    const QFontMetricsF metrics(painter_.font(), painter_.device());
    const QPointF at = device(x, y);
    double left = at.x();
    if (alignment >= 0) {
        const double width = metrics.horizontalAdvance(text);
        left -= alignment == 0 ? width / 2 : width;
    }
    // The vertical centre of the character cell sits on y.
    const double baseline = at.y() - metrics.height() / 2 + metrics.ascent();
    painter_.drawText(QPointF(left, baseline), text);
}

void PagePainter::textRect(int left, int top, int right, int bottom, const QString &text, int alignment) {
    if (text.isEmpty())
        return;
    const Qt::Alignment horizontal = alignment < 0 ? Qt::AlignLeft : alignment == 0 ? Qt::AlignHCenter : Qt::AlignRight;
    // Without Qt::TextDontClip the text is cut at the box's edges.
    painter_.drawText(QRectF(device(left, top), device(right, bottom)),
                      int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, text);
}

void PagePainter::TextOutLC(int x, int y, const QString &text) { textOut(x, y, text, -1); }
void PagePainter::TextOutCC(int x, int y, const QString &text) { textOut(x, y, text, 0); }
void PagePainter::TextOutRC(int x, int y, const QString &text) { textOut(x, y, text, 1); }

void PagePainter::TextRectLC(int left, int top, int right, int bottom, const QString &text) {
    textRect(left, top, right, bottom, text, -1);
}
void PagePainter::TextRectCC(int left, int top, int right, int bottom, const QString &text) {
    textRect(left, top, right, bottom, text, 0);
}
void PagePainter::TextRectRC(int left, int top, int right, int bottom, const QString &text) {
    textRect(left, top, right, bottom, text, 1);
}

void PagePainter::TextRectFitRC(int left, int top, int right, int bottom, const QString &text) {
    DrawWholeText(painter_, QRectF(device(left, top), device(right, bottom)), int(Qt::AlignRight | Qt::AlignVCenter),
                  text);
}

void PagePainter::NewPage() {
    if (printer_)
        printer_->newPage();
}

void SetUpListPrinter(QPrinter &printer) {
    printer.setDocName(QStringLiteral("電子データ一覧印刷"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFullPage(true);
}

// The preview can request painting more than once, so the marks must outlast this call;
// TfmPrint::PrintList clears them after the preview has closed. Returns 0 if the painter cannot
// begin.
int PaintList(QPrinter &printer, ZepContext &ctx, const ListHeader &header) {
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    PagePainter canvas(painter, &printer);
    ListPrinter list(canvas, ctx, header);

    // Shown only once the job looks like lasting more than a second.
    QProgressDialog progress(QStringLiteral("印刷データを作成しています"), QString(), 0,
                             qMax(1, ListPageCount(ctx.result_list.markedCount())));
    progress.setWindowTitle(QStringLiteral("電子データ一覧印刷"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(1000);
    progress.setAutoReset(false);
    const int pages = list.PrintList([&progress](int done, int total) {
        // The label is set first because setValue on a modal progress dialog processes events,
        // which lets the new text appear with the new value.
        progress.setLabelText(QStringLiteral("印刷データを作成しています（%1 / %2 ページ）").arg(done).arg(total));
        progress.setValue(done);
    });
    painter.end();
    return pages;
}
