#pragma once
#include "db/den_data.h"
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

// The files waiting in the unprocessed folder, one record each.

// The record of a waiting entry named `name`, as the scan makes it: every number 0, every
// text empty and nothing selected, except FDTE (registration date `today`) and SFNA.
den_data PendingRecord(const QString &name, const QString &today);

// Rebuilds `list` from the unprocessed folder `nonPathSetting` (a folder setting): one record
// per entry in the order the file system lists them, without "." , ".." and "Thumbs.db" (that
// exact spelling only). Entries are not looked at, so a sub-folder is listed too. A folder that
// cannot be read leaves the list empty. `each` (may be empty) is called after every record
// appended, so a window can stay painted during a long scan; it decides how often to paint.
void ScanUnprocessed(QList<den_data> &list, const QString &nonPathSetting, const std::function<void()> &each = {});

// What the user entered for waiting files (data from the edit dialog, selection marks), kept
// across the scans of the registration window for as long as each file stays the same: same
// name, size and last-write time as when the entry was made. Only the files noted are looked
// at, so a scan of a large folder stays a listing of names.
class TypedPending {
public:
    // Notes that the user has just changed the record of the waiting file `rec.SFNA`: the file
    // as it is now is the one the record speaks of.
    void note(const den_data &rec, const QString &nonPathSetting);
    void forgetAll() { files_.clear(); }

    // ScanUnprocessed, after which every noted file that is still the same gets its record
    // back as it was in `list` before, all but the registration date, which is the scan's.
    // Notes of files gone or changed are dropped.
    void rescan(QList<den_data> &list, const QString &nonPathSetting, const std::function<void()> &each = {});

private:
    struct FileSeen {
        QDateTime written;
        qint64 size = -1;
        bool operator==(const FileSeen &other) const { return written == other.written && size == other.size; }
    };
    static FileSeen seen(const QString &nonPathSetting, const QString &name);

    QHash<QString, FileSeen> files_;
};
