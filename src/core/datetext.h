#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The one home of the date and time layouts: short date "yyyy/MM/dd" and long time
// "H:mm:ss", the Japanese Windows defaults, so stamps recorded by a register moved from
// Windows still compare equal. The clock, stamps, print header and date defaults use these.
namespace datetext {

QString shortDate(const QDate &date);     // 2024/03/05
QString longTime(const QTime &time);      // 9:05:07
QString dateTime(const QDateTime &value); // 2024/03/05 9:05:07

// Today's date shortDate()-formatted.
QString today();

// The same day twelve months earlier; the month's last day when that day does not exist
// (29 February gives 28 February of the year before).
QDate yearBefore(const QDate &date);

} // namespace datetext
