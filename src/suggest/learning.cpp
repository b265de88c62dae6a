#include "suggest/learning.h"
#include "core/issuerblock.h"
#include "suggest/parties.h"
#include <QHash>
#include <QSet>
#include <QStringList>

namespace {

// The newest past document that `matches`, with a counterparty to teach; null when none does.
template <typename Match> const PastDocument *newest(const QVector<PastDocument> &past, Match matches) {
    const PastDocument *found = nullptr;
    for (const PastDocument &doc : past)
        if (!doc.counterparty.trimmed().isEmpty() && matches(doc) && (!found || doc.sdid > found->sdid))
            found = &doc;
    return found;
}

// The keys of `block` that name one issuer in the register: a key the register knows under two
// counterparties (the own company's address printed as the addressee's, or tenants of one
// building floor) names none of them. The own company's documents, whoever they went to, are of
// one issuer.
QString keysOfOneIssuer(const QString &block, const QVector<PastDocument> &past) {
    const QStringList keys = IssuerKeys(block);
    QHash<QString, QSet<QString>> names;
    for (const PastDocument &doc : past) {
        if (doc.counterparty.trimmed().isEmpty())
            continue;
        for (const QString &key : IssuerKeys(doc.issuerBlock))
            if (keys.contains(key))
                names[key].insert(doc.issuedBy != 0 ? QStringLiteral("\n") : suggest::companyKey(doc.counterparty));
    }
    QStringList kept;
    for (const QString &key : keys)
        if (names.value(key).size() <= 1)
            kept << key;
    return kept.join(QLatin1Char(' '));
}

} // namespace

void LearnFromRegister(DocSuggestion &s, const QString &issuerBlock, const QVector<PastDocument> &past) {
    // A page that addresses the company the register knows by this number or block carries the
    // addressee's number (a payment notice or a purchase statement lists its supplier's): the
    // register tells nothing of its issuer then.
    QSet<QString> addressed;
    for (const QString &name : std::as_const(s.addressees))
        addressed.insert(suggest::companyKey(name));
    const auto teaches = [&](const PastDocument *doc) {
        return doc && !(doc->issuedBy == 0 && addressed.contains(suggest::companyKey(doc->counterparty)));
    };
    SuggestOrigin origin;
    const PastDocument *from = nullptr;
    if (!s.registration.value.isEmpty()) {
        from = newest(past, [&](const PastDocument &doc) { return doc.registration == s.registration.value; });
        origin.kind = SuggestOrigin::SameRegistration;
    }
    if (!teaches(from)) {
        from = nullptr;
        const QString block = keysOfOneIssuer(issuerBlock, past);
        if (!block.isEmpty())
            from = newest(past, [&](const PastDocument &doc) { return SameIssuer(block, doc.issuerBlock); });
        origin.kind = SuggestOrigin::SameIssuer;
    }
    if (!teaches(from))
        return;
    origin.sdid = from->sdid;
    s.issuedBy = {{}, from->issuedBy, origin};
    // A document the own company issued carries the own number and block: the counterparty is
    // whoever it was addressed to, which the page tells better than the register.
    if (from->issuedBy == 0)
        s.counterparty = {{}, from->counterparty, origin};
    // The same issuer sends quotations, delivery notes and invoices: the page's own type wins.
    if (!s.type.found())
        s.type = {{}, from->type, origin};
}

QString OriginText(const SuggestOrigin &origin) {
    switch (origin.kind) {
    case SuggestOrigin::SameRegistration:
        return QStringLiteral("台帳 No.%1 と同じ登録番号").arg(origin.sdid);
    case SuggestOrigin::SameIssuer:
        return QStringLiteral("台帳 No.%1 と同じ発行元").arg(origin.sdid);
    case SuggestOrigin::Page:
        break;
    }
    return QString();
}
