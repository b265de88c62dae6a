#include "platform/filedigest.h"
#include "platform/fileops.h"
#include <QFile>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Files are read in blocks of this size.
constexpr size_t kBlockSize = 256 * 1024;

} // namespace

FileDigest digestFile(const QString &osPath, bool readContent) {
    const QByteArray osName = QFile::encodeName(osPath);
    if (osName.isEmpty())
        return FileDigest();
    return digestFileAt(AT_FDCWD, osName.constData(), readContent);
}

FileDigest digestFileAt(int folder, const char *osName, bool readContent, bool followLinks) {
    FileDigest digest;
    // O_NONBLOCK: a FIFO must not hang the caller; it is refused as no regular file below.
    const int fd = followLinks ? ::openat(folder, osName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)
                               : openBeneath(folder, osName);
    if (fd < 0) {
        digest.status = errno == ENOENT || errno == ENOTDIR ? FileDigest::Status::Missing
                        : errno == ELOOP || errno == EXDEV  ? FileDigest::Status::NotAFile
                                                            : FileDigest::Status::Unreadable;
        return digest;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        digest.status = FileDigest::Status::NotAFile;
        return digest;
    }
    // localtime_r, not a local QDateTime: the latter asks for the time zone again on every
    // file, and a check of many files would spend its time there. Its offset places the local
    // clock exactly (FileStamp::atOffset makes the stamp from it).
    struct tm local;
    digest.written = static_cast<qint64>(st.st_mtim.tv_sec);
    if (::localtime_r(&st.st_mtim.tv_sec, &local)) {
        digest.offsetKnown = true;
        digest.utcOffset = int(local.tm_gmtoff);
    }
    if (!readContent) {
        ::close(fd);
        digest.status = FileDigest::Status::Ok;
        digest.size = static_cast<qint64>(st.st_size);
        return digest;
    }
    // Read-ahead matters only for a file that takes more than one read.
    if (st.st_size > off_t(kBlockSize))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    Sha256 hash;
    // One buffer per thread for every file: most files are small, and a fresh large buffer per
    // file would cost more than reading it. Not zeroed, so only the pages a read fills are ever
    // touched.
    thread_local const std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    qint64 size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), kBlockSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            digest.status = FileDigest::Status::Unreadable;
            return digest;
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.get(), qsizetype(n)));
        size += n;
        // A regular file reads short only at its end: a short read that ends at the size just
        // found is the whole file, and the read that would return nothing is spared.
        if (size_t(n) < kBlockSize && size == qint64(st.st_size))
            break;
    }
    ::close(fd);
    digest.status = FileDigest::Status::Ok;
    digest.size = size;
    digest.hashed = true;
    digest.hash = hash.result();
    return digest;
}

QByteArray FileDigest::sha256() const {
    return hashed ? QByteArray::fromRawData(hash.data(), qsizetype(hash.size())).toHex() : QByteArray();
}

} // namespace platform
