#pragma once
#include "core/doctext.h"
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>

// What the register knows that helps reading a document.
struct SuggestContext {
    QString ownCompany;                  // CORP of the settings: never suggested as the counterparty
    std::array<QString, 10> typeNames{}; // the configured type names (種別), index = type number
    QStringList pastCounterparties;      // the register's counterparties (AITE), any order; may be empty
};

// One suggested value and where on the document it was read, on the page as read (upright). A
// field without a trustworthy value is marked nowhere (page 0).
template <typename T> struct Suggested : DocMark {
    T value{};
    bool found() const { return page > 0; }
};

// The fields a document suggests for the edit dialog.
struct DocSuggestion {
    Suggested<QString> date;                              // 伝票日, "yyyy/mm/dd"
    Suggested<QString> counterparty;                      // 相手先: a past counterparty's spelling when one matches
    Suggested<qint64> amount;                             // 金額 in yen, above 0
    Suggested<QString> registration;                      // the qualified-invoice registration number, "T" + 13 digits
    Suggested<int> type;                                  // 種別: index into SuggestContext::typeNames
    bool invoice() const { return registration.found(); } // インボイス 有
};

// Reads the fields from a document's text. Pure and thread-safe: it touches nothing but its
// arguments, so a worker may call it.
DocSuggestion SuggestFields(const DocText &text, const SuggestContext &context);

// Where `marks` of values read from `text` stand on the pages as the file draws them (a page
// scanned sideways is read upright): the boxes a preview outlines. A mark on a page `text` does
// not hold is left as it is.
QVector<DocMark> ShownMarks(const DocText &text, QVector<DocMark> marks);
