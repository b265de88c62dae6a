/*
 * Looks up the size and last-write time of files, by path through an open descriptor or by name
 * relative to an open folder.
 */
#include "platform/filetime.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileState fileState(const QString &path) {
    const QByteArray osName = QFile::encodeName(path);
    if (osName.isEmpty())
        return {};
    // O_NONBLOCK: a FIFO of that name must not hang the caller; it is refused below anyway.
    const int fd = ::open(osName.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat st;
    // A folder opens read-only too, so the type test here is what turns it away. Asking the
    // descriptor rather than the path again ties type, time and size to the same file.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!ok)
        return {};
    return {QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.st_mtim.tv_sec), Qt::LocalTime),
            static_cast<qint64>(st.st_size)};
}

QDateTime lastWriteTime(const QString &path) { return fileState(path).written; }

FileFacts fileFactsAt(int folder, const char *name) {
    FileFacts facts;
    struct stat st;
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // A failed look-up leaves `regular` false, so sameAs never calls two unreadable files
        // equal.
        facts.error = errno;
        return facts;
    }
    facts.regular = S_ISREG(st.st_mode);
    facts.size = static_cast<qint64>(st.st_size);
    facts.writtenSec = static_cast<qint64>(st.st_mtim.tv_sec);
    facts.writtenNsec = static_cast<qint64>(st.st_mtim.tv_nsec);
    return facts;
}

} // namespace platform
