#include "core/datetext.h"
#include <algorithm>
#include <cstring>

namespace datetext {

namespace {

// Set only by tests, before the windows and threads that read the clock start.
QDateTime fixedNow;

// Two decimal digits of 0 to 99.
char *twoDigits(char *out, int value) {
    *out++ = char('0' + value / 10);
    *out++ = char('0' + value % 10);
    return out;
}

} // namespace

int writeShortDate(char *out, int year, int month, int day) {
    // "yyyy": at least four digits, a sign before a year before the common era (QDate has no
    // year 0); the text is then cut to ten characters.
    char text[32];
    char *p = text;
    if (year < 0)
        *p++ = '-';
    char digits[16];
    int n = 0;
    for (unsigned long long y = year < 0 ? 0ULL - static_cast<unsigned long long>(year) : year; y > 0 || n < 4; y /= 10)
        digits[n++] = char('0' + y % 10);
    while (n > 0)
        *p++ = digits[--n];
    *p++ = '/';
    p = twoDigits(p, month);
    *p++ = '/';
    p = twoDigits(p, day);
    const int size = std::min(int(p - text), kShortDateChars);
    std::memcpy(out, text, size_t(size));
    return size;
}

int writeLongTime(char *out, int hour, int minute, int second) {
    char *p = out;
    if (hour >= 10)
        *p++ = char('0' + hour / 10);
    *p++ = char('0' + hour % 10);
    *p++ = ':';
    p = twoDigits(p, minute);
    *p++ = ':';
    p = twoDigits(p, second);
    return int(p - out);
}

QString shortDate(const QDate &date) {
    if (!date.isValid())
        return QString();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    char text[kShortDateChars];
    return QString::fromLatin1(text, writeShortDate(text, year, month, day));
}

QString longTime(const QTime &time) {
    if (!time.isValid())
        return QString();
    char text[kLongTimeChars];
    return QString::fromLatin1(text, writeLongTime(text, time.hour(), time.minute(), time.second()));
}

QString dateTime(const QDateTime &value) { return shortDate(value.date()) + QLatin1Char(' ') + longTime(value.time()); }

QDateTime now() { return fixedNow.isValid() ? fixedNow : QDateTime::currentDateTime(); }

QDate currentDate() { return now().date(); }

QString today() { return shortDate(currentDate()); }

QString defaultStart() { return shortDate(yearBefore(currentDate())); }

QString defaultEnd() { return today(); }

void fixNow(const QDateTime &at) { fixedNow = at; }

void releaseNow() { fixedNow = QDateTime(); }

QDate yearBefore(const QDate &date) {
    // addYears keeps the day where it exists and falls back to the month's last day.
    return date.addYears(-1);
}

} // namespace datetext

namespace {

// A part of a date text as a whole number: leading blanks skipped, then decimal digits and
// nothing else; 0 otherwise.
int datePart(const QString &text, int from, int length) {
    const QString part = text.mid(from, length);
    int i = 0;
    while (i < part.size() && part[i] == QLatin1Char(' '))
        ++i;
    if (i == part.size())
        return 0;
    int value = 0;
    for (; i < part.size(); ++i) {
        const QChar c = part[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The date a date text names; invalid when it names none (see CheckDateText).
QDate dateOfText(const QString &text) {
    if (text.isEmpty())
        return QDate();
    const int year = datePart(text, 0, 4);
    const int month = datePart(text, 5, 2);
    const int day = datePart(text, 8, 2);
    return year >= 1 && year <= 9999 ? QDate(year, month, day) : QDate();
}

} // namespace

bool CheckDateText(const QString &text) { return dateOfText(text).isValid(); }

QString CheckedDateText(const QString &text) {
    return text.size() == datetext::kShortDateChars ? datetext::shortDate(dateOfText(text)) : QString();
}
