#pragma once
#include "core/doctext.h"
#include <QVector>

// Where a searched term stands on a document's pages read: the box of every word a hit covers
// (on the upright page), the term and the words folded as the search folds them (FoldText) and
// blanks left out, so a hit across two words of a line is found. A hit is looked for within one
// line.
QVector<DocMark> TermHits(const DocText &text, const QString &term);
