#pragma once
#include "core/doctext.h"
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

// A document's lines prepared for the suggestion rules: the text in one normalised form and
// every character's place on the page, so a rule matches plain patterns and still knows where
// its value stands.
namespace suggest {

// Separates the cells of a line: words farther apart than about a character's height.
inline constexpr QChar kCellBreak = QLatin1Char('\t');

struct TextLine {
    int page = 0;          // from 1
    QRectF box;            // the line's words united
    QString text;          // normalised (see normalize()); cells separated by kCellBreak
    QVector<QRectF> boxes; // one per character of text; a cell break has an empty box
};

struct Layout {
    QVector<TextLine> lines;   // every page's lines in reading order
    QVector<QSizeF> pageSizes; // index page - 1
};

Layout makeLayout(const DocText &text);

// The form every rule matches: NFKC (full-width digits and letters become ASCII, "㈱" becomes
// "(株)"), one dash "-" for the dashes and minus signs, "~" for the wave dashes, "¥" for a
// backslash before a digit, and no blank next to a Japanese character ("令和 6 年" becomes
// "令和6年", "株式会社 テラ" becomes "株式会社テラ").
QString normalize(const QString &text);

// The united boxes of text[from, from + length) of a line.
QRectF boxOf(const TextLine &line, int from, int length);

// Start and end of the cell holding position `pos`.
int cellStart(const TextLine &line, int pos);
int cellEnd(const TextLine &line, int pos);

// What labels a value at text[pos] of line `index`: the text before it in its cell, from
// `from` on (the end of an earlier value in that cell), or the whole cell before it on the same
// line when that text has no letter. Trimmed; empty when there is none.
QString labelLeft(const Layout &layout, int index, int from, int pos);

// The cell straight above `box` on the nearest line above (a table's header, a label written
// over its value): empty when no line stands within about two line heights above it.
QString labelAbove(const Layout &layout, int index, const QRectF &box);

// True when `text` holds a letter (kana, kanji, Latin).
bool hasLetter(const QString &text);

} // namespace suggest
