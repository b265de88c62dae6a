/*
 * Text helpers that pick pieces between delimiters, format within a size limit, and build version
 * and grouped-number texts. Both pickers count from 0 but differ past the end: FieldOf stays on
 * the last field, TokenOf returns empty text.
 */
#include "core/texttools.h"
#include "platform/cp932.h"
#include "platform/fileversion.h"

// "a|b" gives "b" for n = 1 and also for n = 5.
QString FieldOf(const QString &text, int n) {
    QStringView rest(text);
    for (int i = 0; i < n; ++i) {
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        if (bar < 0)
            break;
        rest = rest.mid(bar + 1);
    }
    const qsizetype bar = rest.indexOf(QLatin1Char('|'));
    return (bar < 0 ? rest : rest.left(bar)).toString();
}

QString TokenOf(const QString &text, QChar delimiter, int n) {
    // The limit is measured in CP932 bytes, not characters, and applies to the whole text
    // whichever token is wanted.
    if (platform::cp932Length(text) >= 8192)
        return QString();
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype at = text.indexOf(delimiter, start);
        if (at < 0)
            return QString();
        start = at + 1;
    }
    const qsizetype end = text.indexOf(delimiter, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

QString FormatText(const char *format, int a, int b) {
    // `format` may use at most two int conversions, filled from a and then b.
    QString out = QString::asprintf(format, a, b);
    // Keep the result within the 16384-byte buffer the printout was laid out for.
    while (platform::cp932Length(out) >= 16384)
        out.chop(1);
    return out;
}

QString VersionText(const QString &fileVersion) {
    const QString text = fileVersion + QLatin1Char('.');
    const QChar dot = QLatin1Char('.');
    bool ok = false;
    int d = TokenOf(text, dot, 3).toInt(&ok);
    if (!ok)
        d = 0;
    // The second modulo brings a negative remainder back into 0 to 255.
    const int code = ((65 + d) % 256 + 256) % 256;
    return TokenOf(text, dot, 0) + dot + TokenOf(text, dot, 1) + TokenOf(text, dot, 2) +
           QChar(static_cast<char16_t>(code));
}

QString VersionText() { return VersionText(platform::fileVersion()); }

QString GroupedNumber(qint64 value) {
    // The magnitude as unsigned: the smallest value has no positive counterpart.
    QString digits = QString::number(value < 0 ? 0 - quint64(value) : quint64(value));
    // Working from the right keeps the remaining positions valid: "1234567" takes commas at 4,
    // then 1. Three digits or fewer take none.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}
