#pragma once
#include "core/doctext.h"
#include <QRectF>
#include <QVector>

// Where a searched term stands on a document's pages read: the box of every word a hit covers
// (page from 1, box in points on the upright page), the term and the words folded as the search
// folds them (FoldText) and blanks left out, so a hit across two words of a line is found. A hit
// is looked for within one line.
struct TextHit {
    int page = 0;
    QRectF box;
};
QVector<TextHit> TermHits(const DocText &text, const QString &term);
