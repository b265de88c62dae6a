#pragma once
#include "core/doctext.h"

// What a page's text is made of, to judge whether its text layer can be read as it is.
struct TextQuality {
    int characters = 0; // characters other than spaces
    int garbage = 0;    // control, private-use, unassigned or replacement characters (what a font
                        // without a Unicode map gives)
    int japanese = 0;   // kana and ideographs
    int digits = 0;     // decimal digits, half-width or full-width

    // Enough text and almost no garbage: the layer says what the page shows, in some language.
    bool clean() const;
    // Clean, with Japanese and digits: read as it is. Otherwise the page goes to OCR (an
    // image-only page has no text at all).
    bool usable() const;
    // True when OCR's reading `ocr` of the same page should replace this text layer: this one is
    // not clean, or OCR finds Japanese or digits that it lacks (so a clean layer in English
    // stays when OCR finds no Japanese either).
    bool replacedBy(const TextQuality &ocr) const;
};

TextQuality QualityOf(const DocPage &page);
inline bool IsUsableText(const DocPage &page) { return QualityOf(page).usable(); }
