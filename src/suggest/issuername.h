#pragma once
#include "suggest/suggestion.h"

namespace issuers {
class Registry;
}

namespace suggest {

// The counterparty the issuer registry gives a document with the registration number `number`
// (issuers::IssuerCounterparty: the register's own spelling among `past`, else the published
// name); empty when the registry does not publish the number or cannot be read.
QString RegisteredCounterparty(issuers::Registry &registry, const QString &number, const QStringList &past);

// Takes that counterparty into `s` when the document carries a published number, marked where the
// number was read unless the name was read on the page too.
void TakeRegisteredCounterparty(DocSuggestion &s, issuers::Registry &registry, const QStringList &past);

} // namespace suggest
