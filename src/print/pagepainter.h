#pragma once
#include "core/printcanvas.h"
#include <QFont>
#include <QPointF>

class QPainter;
class QPrinter;
struct ListHeader;
struct ZepContext;

// Paints page units onto a QPainter that works on a printer (a real one, a PDF file or the
// pages of the print preview). The printer must be set to full-page mode, so that the
// painter's origin is the top-left corner of the sheet; page units are scaled to the
// resolution of the painter's device. Without a printer (an image) NewPage does nothing.
//
// Font heights are taken as the em height: the Windows font of the list, whose character
// cell is exactly its em, so the glyphs keep their size under the substituted font.
class PagePainter : public PrintCanvas {
public:
    explicit PagePainter(QPainter &painter, QPrinter *printer = nullptr);

    void FontName(const QString &family) override;
    void FontHeight(int height) override;
    void BrushColor(unsigned rgb) override;
    void FillRect(int x1, int y1, int x2, int y2) override;
    void RectLine(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void TextOutLC(int x, int y, const QString &text) override;
    void TextOutCC(int x, int y, const QString &text) override;
    void TextOutRC(int x, int y, const QString &text) override;
    void TextRectLC(int left, int top, int right, int bottom, const QString &text) override;
    void TextRectCC(int left, int top, int right, int bottom, const QString &text) override;
    void TextRectRC(int left, int top, int right, int bottom, const QString &text) override;
    void TextRectFitRC(int left, int top, int right, int bottom, const QString &text) override;
    void NewPage() override;

private:
    QPointF device(int x, int y) const { return {x * scaleX_, y * scaleY_}; }
    // alignment: -1 left edge at x, 0 centre, 1 right edge.
    void textOut(int x, int y, const QString &text, int alignment);
    void textRect(int left, int top, int right, int bottom, const QString &text, int alignment);

    QPainter &painter_;
    QPrinter *printer_;
    double scaleX_;
    double scaleY_;
    QFont font_;
    unsigned brush_ = 0xFFFFFF;
    QPointF pos_;
};

// Draws the print job of the marked rows of ctx.result_list onto `printer` (set up by
// SetUpListPrinter): one whole job, with a progress window when it takes longer than a second.
// Returns the number of pages drawn.
int PaintList(QPrinter &printer, ZepContext &ctx, const ListHeader &header);

// Sets up a printer for the list: landscape A4, full page, job name "電子データ一覧印刷".
void SetUpListPrinter(QPrinter &printer);
