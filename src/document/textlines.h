#pragma once
#include "core/doctext.h"

// Words of a page, in any order, grouped into visual lines: a word joins the line whose band
// (the mean top and bottom of its words) it overlaps by at least half the lower of the two
// heights, so a label and its value beside it form one line even when their boxes are not
// aligned. Lines come top to bottom, words in a line left to right; a line's text puts a space
// where the gap between two words is wider than `spaceGap` times the words' mean height.
QVector<DocLine> GroupLines(QVector<DocWord> words, double spaceGap);

// The space gaps of the two sources. A text layer's boxes are the characters' cells, and its
// words break at spaces or font changes: a tenth of the height is about a narrow space. OCR
// boxes are the ink, which leaves gaps inside a word of Japanese: half the height is a space.
constexpr double kTextLayerSpaceGap = 0.1;
constexpr double kOcrSpaceGap = 0.5;
