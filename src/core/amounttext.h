#pragma once
#include <QString>

// Amounts as users type them into the amount fields (the edit dialog's 金額 and the main
// window's amount range), the one rule for both.
//
// An amount is: blanks, an optional sign ("-" or "+") and an optional yen sign ("¥", "￥", or
// the backslash that CP932 shows as the yen sign) in either order, decimal digits either plain
// or in groups of three separated by commas ("12,000"), an optional "円", blanks. Full-width
// digits, commas, signs and blanks count as their half-width forms. The value must fit a
// signed 32-bit integer, the column PRIC. A field that is empty or holds only blanks reads
// as 0, as an empty amount always has.
//
// True and `value` set when `text` is such an amount; false for anything else (a decimal
// point, a letter, "1,00", a number beyond the range), and `value` is left alone.
bool ReadAmount(const QString &text, int &value);

// The amount of a field by ReadAmount; 0 when it is none.
int AmountValue(const QString &text);
