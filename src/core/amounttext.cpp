#include "core/amounttext.h"
#include <limits>

namespace {

constexpr char16_t kYen = 0x00A5;
constexpr char16_t kYenWord = 0x5186; // 円

// Full-width digits, commas, signs and blanks as their half-width forms; the full-width yen
// sign and the backslash as "¥"; the minus sign U+2212 as "-".
QChar halfWidth(QChar c) {
    char16_t u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E) // the full-width forms of ASCII
        u = char16_t(u - 0xFEE0);
    else if (u == 0x3000)
        u = u' ';
    else if (u == 0x2212)
        u = u'-';
    if (u == u'\\' || u == 0xFFE5)
        u = kYen;
    return QChar(u);
}

// Digits, plain or in comma-separated groups of three, as a magnitude of at most `limit`.
bool readDigits(QStringView text, qint64 limit, qint64 &magnitude) {
    qint64 number = 0;
    int run = 0; // digits since the start or the last comma
    bool grouped = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            number = number * 10 + (c.unicode() - u'0');
            if (number > limit)
                return false;
            ++run;
        } else if (c == u',' && run > 0 && run <= 3 && (!grouped || run == 3)) {
            grouped = true;
            run = 0;
        } else {
            return false;
        }
    }
    if (run == 0 || (grouped && run != 3))
        return false;
    magnitude = number;
    return true;
}

} // namespace

bool ReadAmount(const QString &text, int &value) {
    QString half;
    half.reserve(text.size());
    for (const QChar c : text)
        half += halfWidth(c);
    QStringView rest = QStringView(half).trimmed();
    if (rest.isEmpty()) {
        value = 0;
        return true;
    }
    if (rest.endsWith(QChar(kYenWord)))
        rest = rest.chopped(1).trimmed();
    bool negative = false;
    bool signSeen = false;
    bool yenSeen = false;
    while (!rest.isEmpty()) {
        const QChar c = rest.front();
        if (!signSeen && (c == u'-' || c == u'+')) {
            signSeen = true;
            negative = c == u'-';
        } else if (!yenSeen && c == QChar(kYen)) {
            yenSeen = true;
        } else {
            break;
        }
        rest = rest.mid(1).trimmed();
    }
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    qint64 magnitude = 0;
    if (!readDigits(rest, limit, magnitude))
        return false;
    value = int(negative ? -magnitude : magnitude);
    return true;
}

int AmountValue(const QString &text) {
    int value = 0;
    return ReadAmount(text, value) ? value : 0;
}
