#pragma once
#include <QString>
#include <QStringList>

// The issuer block of a document: what identifies who issued it besides its name, as one line of
// keys separated by blanks, sorted, each once:
//   zip:<7 digits>                 a postal code (〒100-0005)
//   addr:<7 digits>/<house number> a postal code with the house number of the address written
//                                  after or under it (〒100-0005 …丸の内1丁目2番3号 gives
//                                  addr:1000005/1-2-3), so one issuer's spellings give one key
//   tel:<digits>, fax:<digits>     a telephone or fax number written with its label (TEL, 電話, FAX …)
//   bank:<bank>/<branch>/<digits>  a bank account (…銀行 …支店 普通 1234567)
// Taken from the text as read (lines kept); the addressee's lines (the line naming it with 御中,
// 様 or 殿, and the postal-code or address lines just above it) are left out. Empty when the text
// holds none. Two documents whose blocks share an addr, tel, fax or bank key come from the same
// issuer.
QString IssuerBlock(const QString &body);

// The keys of a block made by IssuerBlock.
QStringList IssuerKeys(const QString &block);

// True when two blocks share a key that names one issuer (addr, tel, fax or bank; a postal code
// alone is shared by neighbours).
bool SameIssuer(const QString &block, const QString &other);
