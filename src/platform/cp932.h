#pragma once
#include <QByteArray>
#include <QString>

// Shift-JIS as Windows writes it (code page 932), through glibc's iconv.
// Used only where text leaves or enters the program: the settings file and the CSV file.
namespace platform {

// A character the code page cannot show becomes "?". Both WAVE DASH U+301C and
// FULLWIDTH TILDE U+FF5E become 0x8160, as Windows does.
QByteArray toCp932(const QString &text);

// Bytes that are no valid CP932 become U+FFFD; everything else maps as Windows maps it
// (0x8160 reads as U+FF5E).
QString fromCp932(const QByteArray &bytes);

// Length of the text in CP932 bytes.
int cp932Length(const QString &text);

// The longest start of the text whose CP932 form fits in `maxBytes` bytes. Characters stay
// whole: a double-byte character that would straddle the limit is left out, never halved.
// The characters themselves are kept (one the code page cannot show still counts 1 byte, as
// its "?" would).
QString cp932Left(const QString &text, int maxBytes);

} // namespace platform
