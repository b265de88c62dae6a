#include "core/datetext.h"

namespace datetext {

QString shortDate(const QDate &date) { return date.toString(QStringLiteral("yyyy/MM/dd")); }

QString longTime(const QTime &time) { return time.toString(QStringLiteral("H:mm:ss")); }

QString dateTime(const QDateTime &value) {
    return shortDate(value.date()) + QLatin1Char(' ') + longTime(value.time());
}

QString today() { return shortDate(QDate::currentDate()); }

QDate yearBefore(const QDate &date) {
    // addYears keeps the day where it exists and falls back to the month's last day.
    return date.addYears(-1);
}

} // namespace datetext
