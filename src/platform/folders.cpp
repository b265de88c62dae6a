/*
 * Wraps the system calls that open, list, sync, lock and rename folders. The two classes own their
 * descriptor and close it when they go, which for FolderLock also gives up the lock. Failures come
 * back as a handle of -1, false or an errno, except in syncFolder, which drops them.
 */
#include "platform/folders.h"
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

OpenFolder::OpenFolder(const QString &path) {
    const QByteArray osPath = QFile::encodeName(path);
    // O_PATH gives a descriptor that serves as a starting point for calls such as openat but
    // cannot itself be read or listed.
    if (!osPath.isEmpty())
        fd_ = ::open(osPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool forEachFileName(const QString &folder, const std::function<void(QByteArrayView name)> &each, Links links) {
    const QByteArray osFolder = QFile::encodeName(folder);
    DIR *dir = osFolder.isEmpty() ? nullptr : ::opendir(osFolder.constData());
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        const bool follow = links == Links::Followed;
        // The entry type usually comes with the listing; a stat is made only for an unknown type
        // or a link to follow. A broken link fails that stat, counts as no folder and is still
        // listed.
        if ((follow && entry->d_type == DT_LNK) || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder = ::fstatat(::dirfd(dir), name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (!isFolder)
            each(QByteArrayView(name));
    }
    ::closedir(dir);
    return true;
}

void syncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int syncFileSystem(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is read before close, which may change it.
    const int result = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

FolderLock::FolderLock(const QString &folder) {
    fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, which heldElsewhere looks
    // for, instead of waiting.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        error_ = errno;
        ::close(fd_);
        fd_ = -1;
    }
}

bool FolderLock::heldElsewhere() const { return error_ == EWOULDBLOCK; }

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool renameFolder(const QString &from, const QString &to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace platform
