#include "document/textquality.h"

namespace {

// Fewer characters than this on a page: a scan with at most a stamped header line.
constexpr int kMinCharacters = 20;
// Most garbage characters per hundred that a usable layer may hold.
constexpr int kMaxGarbagePercent = 5;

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

bool IsUsableText(const DocPage &page) {
    int characters = 0, garbage = 0;
    bool japanese = false, digits = false;
    for (const DocLine &line : page.lines) {
        for (const char32_t c : line.text.toUcs4()) {
            if (QChar::isSpace(c))
                continue;
            ++characters;
            if (isGarbage(c))
                ++garbage;
            japanese = japanese || isJapanese(c);
            digits = digits || QChar::isDigit(c);
        }
    }
    return characters >= kMinCharacters && garbage * 100 <= characters * kMaxGarbagePercent && japanese && digits;
}
