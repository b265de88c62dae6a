#include "core/datetext.h"

namespace datetext {

namespace {

// Set only by tests, before the windows and threads that read the clock start.
QDateTime fixedNow;

} // namespace

QString shortDate(const QDate &date) { return date.toString(QStringLiteral("yyyy/MM/dd")).left(10); }

QString longTime(const QTime &time) { return time.toString(QStringLiteral("H:mm:ss")); }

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

} // namespace

bool CheckDateText(const QString &text) {
    if (text.isEmpty())
        return false;
    const int year = datePart(text, 0, 4);
    const int month = datePart(text, 5, 2);
    const int day = datePart(text, 8, 2);
    return year >= 1 && year <= 9999 && QDate::isValid(year, month, day);
}
