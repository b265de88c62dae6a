#pragma once
#include "suggest/pagetext.h"
#include "suggest/suggestion.h"

namespace suggest {

// The qualified-invoice registration number: "T" and thirteen digits (blanks or hyphens
// between them allowed), labelled as such (登録番号, 適格請求書発行事業者, TRN …) or with a
// valid check digit. "T" + 13 digits; empty when the page holds none.
Suggested<QString> findRegistration(const Layout &layout);

} // namespace suggest
