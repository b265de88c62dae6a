#pragma once
#include "core/doctext.h"

// True when a page's text layer can be read as it is: it has some text, almost none of it
// control, private-use or replacement characters (what a font without a Unicode map gives),
// and it has both Japanese and digits. False for an image-only page and for such garbage:
// that page goes to OCR.
bool IsUsableText(const DocPage &page);
