#pragma once
#include "suggest/pagetext.h"
#include "suggest/suggestion.h"

namespace suggest {

// A sum of money written at text[from] of a normalised line: "¥1,234", "1,234円", "1234-",
// "JPY 1234", and after the yen sign OCR's "¥12, 345" or "¥12 345" (not "¥12," cut short). No number with a unit (人日,
// 件, %, 時間 …), a decimal fraction, another currency, or a code or phone number ("03-1234-5678") is one. `value` is 0
// when there is none.
struct MoneyMatch {
    qint64 value = 0;
    int from = 0;
    int length = 0;
    bool yenSign = false; // written after "¥" or "JPY"
};
MoneyMatch findMoney(const QString &lineText, int from, int to);

// The amount to be paid: the value after the headline label (ご請求金額, 合計金額, 領収金額 …)
// first in reading order, else the largest value after a total's label (合計, 総計), found in
// the label's cell, the cells to its right or the cell below it. Never a value labelled 小計,
// 消費税, 税抜, 単価, nor one on a bank account's line. Without a headline label, the one value
// the page closes against tampering ("¥1,200,000-", "12,000円也") or writes with the yen sign
// just above a receipt's 但し line comes before the totals;
// without any label, the one value the page writes with the yen sign. Empty otherwise.
Suggested<qint64> findAmount(const Layout &layout);

} // namespace suggest
