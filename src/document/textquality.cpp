#include "document/textquality.h"

namespace {

// Fewer characters than this on a page: a scan with at most a stamped header line.
constexpr int kMinCharacters = 20;
// Most garbage characters per hundred that a clean layer may hold.
constexpr int kMaxGarbagePercent = 5;
// Japanese characters OCR must find, at least, to count as having found Japanese: a few come
// from marks and seals on any page.
constexpr int kMinOcrJapanese = 10;

bool isJapanese(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || // hiragana, katakana
           (c >= 0x3400 && c <= 0x4DBF) || // CJK extension A
           (c >= 0x4E00 && c <= 0x9FFF) || // CJK unified ideographs
           (c >= 0xF900 && c <= 0xFAFF) || // CJK compatibility ideographs
           (c >= 0xFF66 && c <= 0xFF9F) || // half-width katakana
           (c >= 0x20000 && c <= 0x2FA1F); // CJK extensions B and later
}

bool isGarbage(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_PrivateUse ||
           category == QChar::Other_NotAssigned || category == QChar::Other_Surrogate || c == 0xFFFD;
}

} // namespace

bool TextQuality::clean() const {
    return characters >= kMinCharacters && garbage * 100 <= characters * kMaxGarbagePercent;
}

bool TextQuality::usable() const { return clean() && japanese > 0 && digits > 0; }

bool TextQuality::replacedBy(const TextQuality &ocr) const {
    return !clean() || (japanese == 0 && ocr.japanese >= kMinOcrJapanese) || (digits == 0 && ocr.digits > 0);
}

TextQuality QualityOf(const DocPage &page) {
    TextQuality quality;
    for (const DocLine &line : page.lines) {
        for (const char32_t c : line.text.toUcs4()) {
            if (QChar::isSpace(c))
                continue;
            ++quality.characters;
            quality.garbage += isGarbage(c);
            quality.japanese += isJapanese(c);
            quality.digits += QChar::isDigit(c);
        }
    }
    return quality;
}
