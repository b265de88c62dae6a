#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

// Folders as the audit tool walks and writes them. Paths are OS paths.
namespace platform {

// A folder held open, so that each file inside it is opened from it (openat) without walking
// the folder's path again. handle() is -1 when the folder cannot be opened.
class OpenFolder {
public:
    explicit OpenFolder(const QString &path);
    ~OpenFolder();
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int handle() const { return fd_; }

private:
    int fd_ = -1;
};

// Calls `each` with every name in the folder that is no folder, spelled as the file system
// keeps it: files, links to files, broken links and other special files, hidden names too
// (what QDir lists with Files | Hidden | System), without making a QFileInfo of every name.
// With `links` Links::Listed a symbolic link is listed whatever it points to (a folder too), as a
// walk that never follows a link out of the folder needs it.
// False when the folder cannot be listed; nothing is called then.
enum class Links { Followed, Listed };
bool forEachFileName(const QString &folder, const std::function<void(QByteArrayView name)> &each,
                     Links links = Links::Followed);

// Forces the folder's entries to disk, so that a name just made or changed in it survives a
// crash. Best effort.
void syncFolder(const QString &folder);

// Forces everything written to the file system that holds `path` to disk (syncfs): one call
// for a tree of many new files and folders instead of one fsync each. 0 or the errno.
int syncFileSystem(const QString &path);

// An exclusive lock on a folder (flock), so that two runs never write into it at once. It is
// released when the object goes, or when the process ends, however it ends.
class FolderLock {
public:
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool held() const { return fd_ >= 0; }
    // Not held because another holds it.
    bool heldElsewhere() const;
    // Why it is not held: the errno of opening or locking the folder.
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// Renames the folder `from` to `to` in one step: an empty folder at `to` is replaced, one that
// is not empty is refused.
bool renameFolder(const QString &from, const QString &to);

} // namespace platform
