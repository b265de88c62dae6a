/*
 * Joins a file's digest with the stamp of its last write and stores size and SHA-256 as a
 * document's file record. RecordStoredFileHash resolves the path, has DigestFile read the content
 * and passes the result to RecordFileDigest, which makes the register entry.
 */
#include "core/contenthash.h"
#include "core/storedfile.h"
#include "db/audit_records.h"

namespace {

// The local clock at the last-write time is UTC shifted by the offset that held then.
FileDigest withStamp(const platform::FileDigest &read) {
    // Without a known offset the stamp stays empty-constructed, as local time cannot be derived.
    return {read, read.offsetKnown ? FileStamp::atOffset(read.written, read.utcOffset) : FileStamp()};
}

} // namespace

FileDigest DigestFile(const QString &osPath, bool readContent) {
    return withStamp(platform::digestFile(osPath, readContent));
}

FileDigest DigestFileAt(int folder, const char *osName, bool readContent, bool followLinks) {
    return withStamp(platform::digestFileAt(folder, osName, readContent, followLinks));
}

QString DigestProblem(FileDigest::Status status) {
    switch (status) {
    case FileDigest::Status::Ok:
        return QString();
    case FileDigest::Status::Missing:
        return QStringLiteral("ファイルがありません");
    case FileDigest::Status::NotAFile:
        return QStringLiteral("通常のファイルではありません");
    case FileDigest::Status::Unreadable:
        return QStringLiteral("ファイルを読めません");
    }
    return QString();
}

bool RecordFileDigest(sql_data &s, qint64 sdid, const FileDigest &digest, bool later) {
    if (!digest.hashed)
        return false;
    return StoreFileRecord(s, sdid, digest.size, QString::fromLatin1(digest.sha256()), later, digest.utcOffset);
}

bool RecordStoredFileHash(sql_data &s, qint64 sdid, const QString &folder, const QString &name, bool later) {
    const QString path = StoredFilePath(folder, name);
    if (path.isEmpty())
        return false;
    // DigestFile reads the content by default, which is needed here: RecordFileDigest refuses a
    // digest without a hash.
    return RecordFileDigest(s, sdid, DigestFile(path), later);
}
