#include "core/filestamp.h"
#include "core/storedfile.h"
#include "platform/filetime.h"
#include <ctime>

QString StampText(const QDateTime &written) {
    if (!written.isValid())
        return QString();
    return StampText(written.date(), written.time());
}

QString StampText(const QDate &date, const QTime &time) {
    if (!date.isValid() || !time.isValid())
        return QString();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    return FileStamp(year, month, day, time.hour(), time.minute(), time.second()).toString();
}

FileStamp::FileStamp(int year, int month, int day, int hour, int minute, int second) {
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return;
    size_ = datetext::writeShortDate(chars_, year, month, day);
    chars_[size_++] = ' ';
    // The DOS form keeps seconds in 2-second steps; an odd second counts as the even one below.
    size_ += datetext::writeLongTime(chars_ + size_, hour, minute, second & ~1);
}

FileStamp FileStamp::atOffset(qint64 utcSeconds, int offsetSeconds) {
    const time_t shifted = time_t(utcSeconds + offsetSeconds);
    struct tm parts;
    if (!::gmtime_r(&shifted, &parts))
        return FileStamp();
    return FileStamp(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

bool FileStamp::matches(QByteArrayView recorded) const {
    // Equal bytes are equal texts; other bytes may still decode to this text (a leading
    // byte-order mark is dropped when UTF-8 is read), so only those are decoded.
    return recorded == text() || QString::fromUtf8(recorded) == toString();
}

QString FileTimeStamp(const QString &osPath) { return StampText(platform::lastWriteTime(osPath)); }

QString StoredFileStamp(const QString &folder, const QString &name) {
    const QString path = StoredFilePath(folder, name);
    return path.isEmpty() ? QString() : FileTimeStamp(path);
}
