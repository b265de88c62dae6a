#pragma once
#include <QString>

// The words that label values on Japanese business documents, in the normalised form of
// pagetext.h (ASCII digits and letters, no blanks between Japanese characters).
namespace suggest {

// How strongly a label names the document's own date: 2 its issue (発行日, 作成日, Date of
// issue), 1 another date of the transaction (請求日, 納品日, 日付 …), 0 no date label, -1 a
// deadline or another event (支払期限, 有効期限, 納期, Due …).
int dateLabelWeight(const QString &label);

// How strongly a label names the amount to be paid: 2 the headline (ご請求金額, 合計金額,
// 領収金額 …), 1 a total (合計, 総計, Total), 0 none, -1 a part or another number (小計, 消費税,
// 税抜, 単価, 前回ご請求額, a bank account …).
int amountLabelWeight(const QString &label);

// True when a label introduces the recipient's block (請求先, 宛名, Bill to …) or the issuer's
// (発行者, 請求元 …).
bool recipientLabel(const QString &label);
bool issuerLabel(const QString &label);

// True when `text` holds a word of the label vocabulary (dates' and amounts' labels, block
// labels, 件名, 御中, 様, 担当, 品名, 数量 …): such a text is never a name, whatever it stands next to.
bool labelWord(const QString &text);

} // namespace suggest
