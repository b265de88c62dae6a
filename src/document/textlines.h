#pragma once
#include "core/doctext.h"

// Words of a page, in any order, grouped into visual lines: a word joins the line whose band
// (the mean top and bottom of its words) it overlaps by at least half the lower of the two
// heights, so a label and its value beside it form one line even when their boxes are not
// aligned. Lines come top to bottom, words in a line left to right. A word is a run of
// characters without a space (as a text layer and OCR give them), so a line's text puts a space
// between two words unless they touch (a gap under a tenth of their height: a change of font).
QVector<DocLine> GroupLines(QVector<DocWord> words);
