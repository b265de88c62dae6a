#pragma once
#include "core/datetext.h"
#include "db/den_data.h"
#include "db/result_list.h"
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

struct ZepContext;
struct sql_data;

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

// The change check: makes the stamp of every record's file in the saved folder and sets
// `changed` when it differs from the recorded FTSP, or when the file's size (from the same
// stat call) differs from the size recorded for its SDID in `recordedSizes` (documents
// without a recorded size are judged by the stamp alone). `progress` (may be empty) is called
// after every record with its number from 1 and the count; the caller decides how often
// it shows it.
void CheckTimeStamps(ResultList &list, const QString &dataPathSetting, const QHash<qint64, qint64> &recordedSizes,
                     const std::function<void(int i, int n)> &progress);
void CheckTimeStamps(ResultList &list, const QString &dataPathSetting,
                     const std::function<void(int i, int n)> &progress);

// The recorded file sizes of the listed documents, read with one query (empty when the
// register keeps none).
QHash<qint64, qint64> RecordedSizesOf(sql_data &s, const ResultList &list);

// "ﾁｪｯｸ中 ( i / n )" for the status bar.
QString CheckProgressText(int i, int n);

// Releases the change of result row `index`: asks, then records the file's current stamp
// and today as the change date and writes the record; the file's size and SHA-256 as it now
// is are recorded too. Nothing happens while the deleted
// list is ticked or for an index outside the list; a row not found changed gets a message.
// True when the caller must refill the grid.
bool ReleaseChange(ZepContext &ctx, int index, bool deletedListTicked);
