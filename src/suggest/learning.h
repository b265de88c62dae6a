#pragma once
#include "suggest/suggestion.h"
#include <QString>
#include <QVector>

// What the register already knows of a document, as the suggestions for a new one learn from it.
struct PastDocument {
    qint64 sdid = 0;
    QString date;         // 伝票日 as registered, "yyyy/mm/dd"
    QString registration; // the registration number read from it, "T" + 13 digits, or empty
    QString issuerBlock;  // its issuer block (core/issuerblock.h), or empty
    QString counterparty; // 相手先 as the register spells it
    int type = 0;         // 種別
    int issuedBy = 0;     // 発行: 0 another company, 1 the own company
};

// Takes the counterparty, type and 発行 of `s` from the register, in this order:
//   1. the newest document (highest SDID) with the registration number the page gives;
//   2. else the newest whose issuer block names the same issuer as `issuerBlock` (SameIssuer: an
//      address, telephone, fax or bank key in common), leaving out the keys the register
//      knows under two counterparties;
//   3. else the page's own reading stays as it is.
// A past document whose counterparty is empty teaches nothing, nor one whose counterparty the
// page addresses (s.addressees). The values taken have no place on the page: their origin
// names the document they came from.
void LearnFromRegister(DocSuggestion &s, const QString &issuerBlock, const QVector<PastDocument> &past);

// What the edit dialog says of a value's origin: 「台帳 No.123 と同じ登録番号」, 「台帳 No.123 と同じ
// 発行元」; empty for a value read on the page.
QString OriginText(const SuggestOrigin &origin);
