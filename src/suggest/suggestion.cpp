#include "suggest/suggestion.h"
#include "suggest/amounts.h"
#include "suggest/dates.h"
#include "suggest/doctype.h"
#include "suggest/pagetext.h"
#include "suggest/parties.h"
#include "suggest/regnumber.h"

DocSuggestion SuggestFields(const DocText &text, const SuggestContext &context) {
    const suggest::Layout layout = suggest::makeLayout(text);
    DocSuggestion s;
    s.date = suggest::findDocumentDate(layout);
    s.amount = suggest::findAmount(layout);
    s.registration = suggest::findRegistration(layout);
    suggest::PartyNotes parties;
    s.counterparty = suggest::findCounterparty(layout, context.ownCompany, context.pastCounterparties, &parties);
    s.addressees = parties.addressees;
    s.issuedBy = parties.issuedBy;
    s.type = suggest::findDocumentType(layout, context.typeNames);
    return s;
}
