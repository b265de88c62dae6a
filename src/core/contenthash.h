#pragma once
#include "core/filestamp.h"
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

struct sql_data;

// Size and SHA-256 of a stored file's content, read once, in blocks. It holds no text of its
// own, so that a check of many files keeps little per file.
struct FileDigest {
    enum class Status { Ok, Missing, NotAFile, Unreadable };
    Status status = Status::Missing;
    bool hashed = false; // status is Ok and the content was read: `hash` holds its SHA-256
    qint64 size = -1;
    std::array<char, 32> hash{};
    FileStamp stamp;    // stamp of the last-write time (StampText), from the same open file
    qint64 written = 0; // that last-write time, whole seconds since 1970 (UTC)
    int utcOffset = 0;  // seconds east of UTC of the local time the stamp is written in

    bool ok() const { return status == Status::Ok; }
    // The SHA-256 in lower-case hex; empty unless the content was read.
    QByteArray sha256() const;
};

// Opens the file once; with `readContent` reads it in blocks for its SHA-256, else only
// looks at it (status, size and time).
FileDigest DigestFile(const QString &osPath, bool readContent = true);
// The same for the file `osName` (spelled as the file system keeps it) in the folder open as
// the descriptor `folder`; with AT_FDCWD, `osName` is a path from the current folder. A check
// of many files in one folder so spares the walk along the folder's path for each. With
// `followLinks` false the file is looked at only where it lies below `folder` with no symbolic
// link on its way (a copy in a backup's generation): anything else is no regular file.
FileDigest DigestFileAt(int folder, const char *osName, bool readContent = true, bool followLinks = true);

// What went wrong with a file, for messages; empty for Ok.
QString DigestProblem(FileDigest::Status status);

// Records the size and SHA-256 of a digest read with its content as document `sdid`'s file
// (see RecordStoredFileHash), with the UTC offset its stamp was made in; false, with nothing
// written, for a digest without a hash.
bool RecordFileDigest(sql_data &s, qint64 sdid, const FileDigest &digest, bool later = false);

// Records size and SHA-256 of document `sdid`'s file `name` in the folder setting `folder`
// (the saved folder, or the deleted folder for a deleted document) in SD_FILE. `later` marks a
// record made after the fact. False, with nothing written, when the name is not one plain
// file name or the file cannot be read; false when the statement fails.
bool RecordStoredFileHash(sql_data &s, qint64 sdid, const QString &folder, const QString &name, bool later = false);
