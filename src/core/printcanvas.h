#pragma once
#include <QString>

// A drawing surface in page units: tenths of a millimetre from the top-left corner of the
// sheet, x to the right, y downwards. The list printing draws through it, so the same pages
// go to the print preview, to a printer or PDF file, or to a recorder in the tests.
// Lines and text are black; text has a transparent background.
class PrintCanvas {
public:
    virtual ~PrintCanvas() = default;

    // Font of the texts that follow: its family, and the height of its character cell.
    virtual void FontName(const QString &family) = 0;
    virtual void FontHeight(int height) = 0;
    // Colour of the next fills, 0xRRGGBB.
    virtual void BrushColor(unsigned rgb) = 0;

    // Fills the rectangle with the brush colour, without outline; (x1, y1) top-left.
    virtual void FillRect(int x1, int y1, int x2, int y2) = 0;
    // Outline of the rectangle, not filled.
    virtual void RectLine(int x1, int y1, int x2, int y2) = 0;
    // A line from the current position to (x, y), which becomes the current position.
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;

    // One line of text whose left edge, horizontal centre or right edge is at x and whose
    // vertical centre is at y.
    virtual void TextOutLC(int x, int y, const QString &text) = 0;
    virtual void TextOutCC(int x, int y, const QString &text) = 0;
    virtual void TextOutRC(int x, int y, const QString &text) = 0;
    // One line of text inside the box, aligned left, centred or right, centred vertically and
    // cut at the box's edges.
    virtual void TextRectLC(int left, int top, int right, int bottom, const QString &text) = 0;
    virtual void TextRectCC(int left, int top, int right, int bottom, const QString &text) = 0;
    virtual void TextRectRC(int left, int top, int right, int bottom, const QString &text) = 0;
    // Like TextRectRC, but never cut: a text wider than the box is drawn whole in a narrower
    // font (the same height, squeezed across to the box's width).
    virtual void TextRectFitRC(int left, int top, int right, int bottom, const QString &text) = 0;

    // Ends the current page and starts the next one.
    virtual void NewPage() = 0;
};
