#pragma once
#include "core/doctext.h"
#include "db/text_table.h"
#include <QString>

struct sql_data;

// What a reading of a document gives the register's text table (SD_TEXT).
struct TextRecord {
    QString regno;                           // "T" + 13 digits, or empty
    QString source = QStringLiteral("text"); // "text", "ocr" or "typed"
    QString body;                            // lines kept (BodyOf)
};

// The version of the reading that TextRowOf records. A row of an older version (or one written
// by hand, version 0) is read again by the background reader and `zep-audit reindex`.
inline constexpr int kTextReaderVersion = 1;

// The text of a reading as the table keeps it: each line of each page on a line of its own, the
// pages separated by a form feed.
QString BodyOf(const DocText &text);
// "text" or "ocr" by where the text came from (a document without text counts as "text").
QString SourceOf(const DocText &text);

// The row to write: the body folded, its issuer block, this reader's version.
TextRow TextRowOf(const TextRecord &record);
// Writes the text row of document `sdid` (inside the caller's transaction, when it has one);
// a registration number typed by the user (source "typed") is kept when `record` comes from
// a reader. True when it was written.
bool RecordDocumentText(sql_data &s, qint64 sdid, const TextRecord &record);

// Folds the rows written without their folded text (by another program, or by hand with the four
// columns alone), and makes their issuer block; their text and number stay as written. Each row
// commits on its own. The number of rows folded; -1 when the register could not be read.
int FoldUnfoldedTexts(sql_data &s);

// A registration number as typed: folded (full-width to ASCII), blanks and hyphens dropped, a
// lower-case t taken as T. True, with `regno` set, when that is empty or "T" and 13 digits.
bool ReadRegistrationNumber(const QString &typed, QString &regno);
