#pragma once
#include "suggest/pagetext.h"
#include "suggest/suggestion.h"
#include <QStringList>

namespace suggest {

// The name a company is matched by: normalised, without its legal form (株式会社, (株),
// 有限会社, Inc. …), blanks and dots, Latin letters in lower case. "株式会社 テラ", "(株)テラ"
// and "テラ株式会社" all give "テラ".
QString companyKey(const QString &name);

// The counterparty: the issuer, that is the name that stands in the block of the registration
// number, the address, the telephone number or the seal, or in a block headed by an issuer's
// label (発行者, 請求元); never a name followed by 御中, 様 or 殿 or in a recipient's block
// (請求先, 宛名), never a word of the label vocabulary or a name in an item table, and never
// the own company. A person's name (no legal form) counts beside a registration number, an
// address or a seal. When the own company issued the document, the name it is addressed to. A
// past counterparty found on the page ranks higher but needs the page's evidence all the same,
// and a name that matches one is given in the register's spelling. Empty when no name has such
// evidence, or when two companies have about the same and nothing tells which issued the page.
// What the page tells of its parties besides the counterparty.
struct PartyNotes {
    QStringList addressees;  // the names the page addresses (御中, 様, 殿 …), as written
    Suggested<int> issuedBy; // 1, at the own company's name, when the own company issued the page
};
Suggested<QString> findCounterparty(const Layout &layout, const QString &ownCompany, const QStringList &past,
                                    PartyNotes *notes = nullptr);

} // namespace suggest
