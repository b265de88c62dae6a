#pragma once
#include <QString>

// The one form in which text is indexed and searched: Unicode NFKC (full-width letters and
// digits become ASCII, half-width kana full-width, "㈱" becomes "(株)", the ideographic space a
// space), then case-folded ("ＡＢＣ", "ABC" and "abc" all become "abc"). The register's text
// index holds the folded text and a searched term is folded the same way.
QString FoldText(const QString &text);

// The folded text as the register's index keeps it (SD_TEXT.FOLD): FoldText of the text and
// two line ends after it, so that every character of the text begins a trigram of the index and a
// term of one or two characters is found through the trigrams it begins.
QString FoldedForIndex(const QString &text);

// The length of `text` in characters (code points), as the trigram index counts them.
int CharacterCount(const QString &text);
