#pragma once
#include "suggest/pagetext.h"
#include "suggest/suggestion.h"

namespace suggest {

// True when thirteen digits end a valid number of the corporate numbering: the first digit
// is the check digit of the other twelve.
bool registrationCheckDigitOk(const QString &digits);

// The qualified-invoice registration number: "T" and thirteen digits (blanks or hyphens
// between them allowed), labelled as such (登録番号, 適格請求書発行事業者, TRN …) or with a
// valid check digit. "T" + 13 digits; empty when the page holds none.
Suggested<QString> findRegistration(const Layout &layout);

} // namespace suggest
