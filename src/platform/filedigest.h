#pragma once
#include "platform/sha256.h"
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace platform {

// Size, SHA-256 and last-write time of a file, from one open of it; the content is read in
// blocks. It holds no text of its own, so that a check of many files keeps little per file.
struct FileDigest {
    enum class Status { Ok, Missing, NotAFile, Unreadable };
    Status status = Status::Missing;
    bool hashed = false;      // status is Ok and the content was read: `hash` holds its SHA-256
    bool offsetKnown = false; // the file was looked at and `utcOffset` found for its time
    qint64 size = -1;
    Sha256::Digest hash{};
    qint64 written = 0; // the last-write time, whole seconds since 1970 (UTC)
    int utcOffset = 0;  // seconds east of UTC of the local clock at `written`

    bool ok() const { return status == Status::Ok; }
    // The SHA-256 in lower-case hex; empty unless the content was read.
    QByteArray sha256() const;
};

// Opens the file once; with `readContent` reads it in blocks for its SHA-256, else only
// looks at it (status, size and time). A FIFO or a device is never read: it is no regular file.
FileDigest digestFile(const QString &osPath, bool readContent = true);
// The same for the file `osName` (spelled as the file system keeps it) in the folder open as
// the descriptor `folder`; with AT_FDCWD, `osName` is a path from the current folder. A check
// of many files in one folder so spares the walk along the folder's path for each. With
// `followLinks` false the file is looked at only where it lies below `folder` with no symbolic
// link on its way (a copy in a backup's generation): anything else is no regular file.
FileDigest digestFileAt(int folder, const char *osName, bool readContent = true, bool followLinks = true);

} // namespace platform
