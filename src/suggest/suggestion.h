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

// Where a suggested value came from: the page itself, or a document the register already holds
// (its SDID) that has the same registration number or the same issuer block.
struct SuggestOrigin {
    enum Kind { Page, SameRegistration, SameIssuer };
    Kind kind = Page;
    qint64 sdid = 0; // the register's document, for the kinds other than Page
};

// One suggested value and where it came from: read on the document, where on the page as read
// (upright), or taken from the register (page 0, origin.sdid). A field without a trustworthy
// value has neither.
template <typename T> struct Suggested : DocMark {
    T value{};
    SuggestOrigin origin;
    bool found() const { return page > 0 || origin.sdid > 0; }
};

// The fields a document suggests for the edit dialog.
struct DocSuggestion {
    Suggested<QString> date;         // 伝票日, "yyyy/mm/dd"
    Suggested<QString> counterparty; // 相手先: a past counterparty's spelling when one matches
    Suggested<qint64> amount;        // 金額 in yen, above 0
    Suggested<QString> registration; // the qualified-invoice registration number, "T" + 13 digits
    Suggested<int> type;             // 種別: index into SuggestContext::typeNames
    Suggested<int> issuedBy; // 発行 (JITA): 1 the own company (its name read as the issuer's), 0 another company
    QStringList addressees;  // the names the page addresses (御中, 様, 殿), as written
    bool invoice() const { return registration.found(); } // インボイス 有
};

// Reads the fields from a document's text. Pure and thread-safe: it touches nothing but its
// arguments, so a worker may call it.
DocSuggestion SuggestFields(const DocText &text, const SuggestContext &context);

// Where `marks` of values read from `text` stand on the pages as the file draws them (a page
// scanned sideways is read upright): the boxes a preview outlines. A mark on a page `text` does
// not hold is left as it is.
QVector<DocMark> ShownMarks(const DocText &text, QVector<DocMark> marks);
