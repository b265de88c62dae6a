/*
 * Replaces a document's counterparty with the name the issuer registry gives for its registration
 * number. Without a number, an open registry or a name, the suggestion stays untouched.
 */
#include "suggest/issuername.h"
#include "core/issuers.h"

namespace suggest {

QString RegisteredCounterparty(issuers::Registry &registry, const QString &number, const QStringList &past) {
    issuers::Issuer issuer;
    if (!registry.isOpen() || !registry.lookup(number, issuer))
        return QString();
    return issuers::IssuerCounterparty(issuer, past);
}

void TakeRegisteredCounterparty(DocSuggestion &s, issuers::Registry &registry, const QStringList &past) {
    if (!s.registration.found())
        return;
    const QString name = RegisteredCounterparty(registry, s.registration.value, past);
    if (name.isEmpty())
        return;
    // Compared before the value is overwritten below: equal names keep the place read on the page.
    if (!s.counterparty.found() || s.counterparty.value != name) {
        s.counterparty.page = s.registration.page;
        s.counterparty.box = s.registration.box;
    }
    s.counterparty.value = name;
}

} // namespace suggest
