#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The one home of the date and time layouts: short date "yyyy/MM/dd" and long time
// "H:mm:ss", the Japanese Windows defaults, so stamps recorded by a register moved from
// Windows still compare equal. The clock, stamps, print header and date defaults use these.
namespace datetext {

// The first ten characters of the date in the short form, as every date field and stamp
// keeps it (a year beyond 9999 does not lengthen it).
QString shortDate(const QDate &date);     // 2024/03/05
QString longTime(const QTime &time);      // 9:05:07
QString dateTime(const QDateTime &value); // 2024/03/05 9:05:07: the file stamp layout

// The same two layouts written as Latin-1 characters into `out`, for code that makes one text
// per file of a large folder and should not build a QString for each. The parts must form a
// valid date (QDate::isValid) or time (QTime::isValid). They return the number of characters
// written, at most kShortDateChars and kLongTimeChars.
inline constexpr int kShortDateChars = 10;
inline constexpr int kLongTimeChars = 8;
int writeShortDate(char *out, int year, int month, int day);
int writeLongTime(char *out, int hour, int minute, int second);

// The current local date and time; a test may fix them (tests/support).
QDateTime now();
QDate currentDate();
// Today's date shortDate()-formatted.
QString today();

// The default search range: the same day twelve months back to today, shortDate()-formatted.
QString defaultStart();
QString defaultEnd();

// Fixes now() (and so today) at `at` until releaseNow(); for tests, so that no test depends
// on the hour it runs at or fails when a run crosses midnight.
void fixNow(const QDateTime &at);
void releaseNow();

// The same day twelve months earlier; the month's last day when that day does not exist
// (29 February gives 28 February of the year before).
QDate yearBefore(const QDate &date);

} // namespace datetext

// True when a date text of the entry fields (yyyy/mm/dd, ten characters, blanks for empty
// positions) names a real calendar date: characters 1-4, 6-7 and 9-10 read as whole numbers
// (leading blanks skipped; anything else, trailing blanks included, counts as 0) form a date of
// the Gregorian calendar with year 1 to 9999. Positions 5 and 8 are not looked at. An empty
// text fails.
bool CheckDateText(const QString &text);

// The date of a date field's text (ten characters) that passes CheckDateText, in the stored
// form yyyy/mm/dd with zeros ("2024/ 3/ 5" gives "2024/03/05"), so that dates compare as
// texts; empty for any other text. Every date a user typed is stored and searched in this form.
QString CheckedDateText(const QString &text);
