#pragma once
#include "core/filestamp.h"
#include "platform/filedigest.h"
#include <QString>
#include <QtGlobal>

struct sql_data;

// Size and SHA-256 of a stored file's content (platform::FileDigest), with the stamp of its
// last-write time as the register records it.
struct FileDigest : platform::FileDigest {
    FileStamp stamp; // stamp of the last-write time (StampText), from the same open file
};

// platform::digestFile and platform::digestFileAt, with the stamp.
FileDigest DigestFile(const QString &osPath, bool readContent = true);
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
