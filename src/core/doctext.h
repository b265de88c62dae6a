#pragma once
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

// The text of a document as read from its text layer or by OCR. Positions are in points
// (1/72 inch) from the page's top-left corner, so a box maps onto the page at any zoom.

// One word as the text layer or OCR gives it.
struct DocWord {
    QString text; // the word's characters, full-width and half-width as the document has them
    QRectF box;   // where it stands on the page
};

// The words of one visual line, left to right.
struct DocLine {
    QString text;           // the words joined, with a space where a visible gap separates two
    QRectF box;             // united boxes of the words
    QVector<DocWord> words; // left to right
};

// One page's lines, top to bottom (reading order).
struct DocPage {
    int number = 0;         // page number from 1
    QSizeF size;            // page size in points, of the page as read (upright)
    QVector<DocLine> lines; // top to bottom
    // How far the page as its file draws it is turned clockwise from upright (0, 90, 180, 270): a
    // scan read sideways. Sizes and boxes are of the upright page; ShownBox maps one back.
    int turn = 0;
};

// The box `upright` of `page` on the page as its file draws it (turned by page.turn).
inline QRectF ShownBox(const DocPage &page, const QRectF &upright) {
    const double w = page.size.width(), h = page.size.height();
    const auto turned = [&](QPointF p) {
        switch (page.turn) {
        case 90:
            return QPointF(h - p.y(), p.x());
        case 180:
            return QPointF(w - p.x(), h - p.y());
        case 270:
            return QPointF(p.y(), w - p.x());
        default:
            return p;
        }
    };
    return QRectF(turned(upright.topLeft()), turned(upright.bottomRight())).normalized();
}

// Where on a document something was read: page from 1 and the box in points on it; page 0 is
// nowhere.
struct DocMark {
    int page = 0;
    QRectF box;
};

// Where a document's text came from.
enum class DocSource {
    None, // no text: not readable, or a scan while OCR is not available
    Text, // the document's own text layer
    Ocr,  // recognised from the rendered page
};

// What was read of a document: its first pages' text and a short note for the user.
struct DocText {
    DocSource source = DocSource::None;
    QVector<DocPage> pages; // the pages read, in order (a bounded number of the first pages)
    QString note;           // empty, or why the text is missing or partial (Japanese, for the pane)
};

Q_DECLARE_METATYPE(DocText)
