/*
 * Builds one layout from the document text and hands it to every finder, so all suggestions rest
 * on the same lines and boxes. ShownMarks is a later, separate step that turns the boxes found
 * into the file's own orientation.
 */
#include "suggest/suggestion.h"
#include "suggest/amounts.h"
#include "suggest/dates.h"
#include "suggest/doctype.h"
#include "suggest/pagetext.h"
#include "suggest/parties.h"
#include "suggest/regnumber.h"
#include <algorithm>

DocSuggestion SuggestFields(const DocText &text, const SuggestContext &context) {
    const suggest::Layout layout = suggest::makeLayout(text);
    DocSuggestion s;
    s.date = suggest::findDocumentDate(layout);
    s.amount = suggest::findAmount(layout);
    s.registration = suggest::findRegistration(layout);
    s.counterparty = suggest::findCounterparty(layout, context.ownCompany, context.pastCounterparties);
    s.type = suggest::findDocumentType(layout, context.typeNames);
    return s;
}

QVector<DocMark> ShownMarks(const DocText &text, QVector<DocMark> marks) {
    for (DocMark &mark : marks) {
        // Pages are matched by their number, not by their position in the list.
        const auto page = std::find_if(text.pages.cbegin(), text.pages.cend(),
                                       [&](const DocPage &p) { return p.number == mark.page; });
        if (page != text.pages.cend())
            mark.box = ShownBox(*page, mark.box);
    }
    return marks;
}
