#pragma once
#include "suggest/pagetext.h"
#include "suggest/suggestion.h"
#include <array>

namespace suggest {

// The type whose configured name is the document's title: a cell in the upper part of the
// first page that reads as the name, perhaps with an honorific prefix (御, ご, お), a qualifier
// before it ("利用料領収書") or a bracketed note after it ("請求書(控)"). The tallest such
// cell wins. Index into `names`; empty when no title equals a configured name.
Suggested<int> findDocumentType(const Layout &layout, const std::array<QString, 10> &names);

} // namespace suggest
