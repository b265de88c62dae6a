#include "platform/instancelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The user's private runtime folder when there is a usable one; else the shared temp folder,
// where the uid in the file name keeps users apart.
QString lockPathFor(const QString &name) {
    QString safeName = name;
    safeName.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat st;
        if (::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            ::access(runtime.constData(), W_OK | X_OK) == 0)
            return QFile::decodeName(runtime) + QLatin1Char('/') + safeName + QLatin1String(".lock");
    }
    return QDir::tempPath() + QLatin1Char('/') + safeName + QLatin1Char('-') + QString::number(::getuid()) +
           QLatin1String(".lock");
}

} // namespace

InstanceLock::InstanceLock(const QString &name) : path_(lockPathFor(name)) {}

InstanceLock::~InstanceLock() {
    // Closing the descriptor releases the lock. The file stays: removing it could let a third
    // process lock a new file while a second one still waits on the old one.
    if (fd_ >= 0)
        ::close(fd_);
}

InstanceLock::Result InstanceLock::lock() {
    if (fd_ >= 0)
        return Result::Locked;
    const QByteArray osPath = QFile::encodeName(path_);
    const int fd = ::open(osPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        qWarning("InstanceLock: cannot open %s: %s", osPath.constData(), strerror(errno));
        return Result::Unusable;
    }
    // In a shared temp folder the file could have been planted by someone else.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        qWarning("InstanceLock: %s is not a lock file of this user", osPath.constData());
        ::close(fd);
        return Result::Unusable;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::Held;
        qWarning("InstanceLock: cannot lock %s: %s", osPath.constData(), strerror(error));
        return Result::Unusable;
    }
    fd_ = fd;
    return Result::Locked;
}

} // namespace platform
