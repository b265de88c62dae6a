#pragma once
#include "core/datetext.h"
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

// The stamp of a stored file's last-write time, as the register records it in FTSP at
// registration and at a change release, and as the change check makes it again.

// Stamp of a file's last-write time: local time at the 2-second steps of the DOS date and
// time form (odd seconds drop to the even second below), "yyyy/MM/dd H:mm:ss". Empty when
// the file cannot be opened or is no regular file.
QString FileTimeStamp(const QString &osPath);
// The same stamp of a last-write time already read; empty for an invalid time.
QString StampText(const QDateTime &written);
// The same stamp of a local date and time.
QString StampText(const QDate &date, const QTime &time);

// The same stamp held in a small buffer, made from the parts of a local time without a QString:
// for checking a large folder's files against their recorded stamps. StampText is made from it.
class FileStamp {
public:
    FileStamp() = default; // no stamp: an empty text
    // The stamp of a local date and time given by its parts (the month and day from 1); no stamp
    // when they form no valid date and time.
    FileStamp(int year, int month, int day, int hour, int minute, int second);

    // The stamp of the time `utcSeconds` (seconds since 1970, UTC) as the clock of a place
    // `offsetSeconds` east of UTC shows it, whatever the time zone of this process is.
    static FileStamp atOffset(qint64 utcSeconds, int offsetSeconds);

    QByteArrayView text() const { return QByteArrayView(chars_, size_); }
    QString toString() const { return QString::fromLatin1(chars_, size_); }
    // True when a stamp as the register keeps it (UTF-8) reads as this one, as the QStrings
    // of both would compare.
    bool matches(QByteArrayView recorded) const;

private:
    char chars_[datetext::kShortDateChars + 1 + datetext::kLongTimeChars] = {};
    qsizetype size_ = 0;
};

// Stamp of the stored file `name` in the folder setting `folder`; empty when the name is not
// one plain file name, so a name from data never reaches outside the folder.
QString StoredFileStamp(const QString &folder, const QString &name);
