#pragma once
#include <QString>

// Field n of a text whose fields are separated by "|": what stands between the n-th and the
// next separator. Beyond the last separator it gives what follows it (empty when the text ends
// with one). Text in memory is Unicode, so no byte of a Japanese character can pose as "|".
QString FieldOf(const QString &text, int n);

// Token n of a text split at `delimiter`: token 0 stands before the first delimiter, token n
// after the n-th. Empty when there are fewer delimiters, or when the text is 8192 CP932 bytes
// or longer.
QString TokenOf(const QString &text, QChar delimiter, int n);

// printf-style formatting of integers ("%d～%d円 "), kept below 16384 bytes.
QString FormatText(const char *format, int a, int b);

// The status bar's version text from a file version of four numbers: "1.0.0.14" gives "1.00O".
// An empty version gives ".A".
QString VersionText(const QString &fileVersion);
// The same for this build's file version.
QString VersionText();

// Amounts and counts with thousands separators ("#,##0"): 1234567 gives "1,234,567".
QString GroupedNumber(qint64 value);
