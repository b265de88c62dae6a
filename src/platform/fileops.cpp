#include "platform/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace platform {

namespace {

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a late write error shows here).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

int renameNoReplace(const char *from, const char *to) {
#ifdef SYS_renameat2
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// Opens a source file for copying; it must be a regular file. -1 with `err` set on failure.
int openSource(const QByteArray &from, bool followLink, struct stat &st, int &err) {
    // O_NONBLOCK: opening a FIFO must not hang; it is refused as no regular file right after.
    const int fd =
        ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // O_NOFOLLOW refuses a symbolic link with ELOOP: a link is no regular file here.
        err = errno == ENOENT ? kSourceMissing : errno == ELOOP && !followLink ? kNotRegularFile : errno;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = kNotRegularFile;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies what is left of `src` to `dst`, counting the bytes in `copied`; `readFailed` tells a
// failed read from a failed write. One buffer per thread, not zeroed, serves every copy, so a
// copy of many small files pays for no fresh large buffer each; a short read that ends at
// `size`, the size fstat found (-1: not known), ends the copy without the empty read.
bool copyBlocks(int src, int dst, qint64 size, const BlockSink &sink, qint64 &copied, bool &readFailed) {
    constexpr size_t kBlock = 256 * 1024;
    thread_local const std::unique_ptr<char[]> buffer(new char[kBlock]);
    for (;;) {
        const ssize_t n = ::read(src, buffer.get(), kBlock);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            readFailed = true;
            return false;
        }
        if (n == 0)
            return true;
        if (!writeAll(dst, buffer.get(), static_cast<size_t>(n)))
            return false;
        if (sink)
            sink(QByteArrayView(buffer.get(), qsizetype(n)));
        copied += n;
        if (size_t(n) < kBlock && copied == size)
            return true;
    }
}

// 0 when every block was copied, else the errno of the failed read or write.
int copyData(int src, int dst, const BlockSink &sink) {
    qint64 copied = 0;
    bool readFailed = false;
    return copyBlocks(src, dst, -1, sink, copied, readFailed) ? 0 : errno;
}

// Copies the data, gives the copy the source's access and last-write times (the register compares
// file times, and Windows copies keep them too) and forces it to disk. 0 or the errno.
int copyContents(int src, int dst, const struct stat &srcStat, const BlockSink &sink = {}) {
    const struct timespec times[2] = {srcStat.st_atim, srcStat.st_mtim};
    if (const int err = copyData(src, dst, sink))
        return err;
    return ::futimens(dst, times) == 0 && ::fsync(dst) == 0 ? 0 : errno;
}

// Makes a rename or a new name in the folder of `path` durable. Best effort.
QByteArray folderOf(const QByteArray &path) {
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

void syncFolderOf(const QByteArray &path) {
    const QByteArray folder = folderOf(path);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The folder part of an OS path ("." for a bare name).
QString folderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Renames `from` to `to` without ever replacing `to`: renameat2(RENAME_NOREPLACE), or a hard
// link and an unlink where the file system lacks it. 0 on success, else errno.
int placeNoReplace(const QByteArray &from, const QByteArray &to) {
    if (renameNoReplace(from.constData(), to.constData()) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without RENAME_NOREPLACE: a hard link never replaces either.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// Copies `from` to the new file `to`; fails when `to` exists. The copy is completed under a
// temporary name, so `to` never names a half-written file; nothing stays behind on failure.
// 0 or the reason.
int copyToNewFile(const QByteArray &from, const QByteArray &to, bool followLink, const BlockSink &sink = {}) {
    struct stat st;
    int err = 0;
    FileDescriptor src(openSource(from, followLink, st, err));
    if (src.get() < 0)
        return err;
    struct stat existing;
    if (::lstat(to.constData(), &existing) == 0)
        return EEXIST; // never replaces: fail before copying anything
    const QString target = QFile::decodeName(to);
    NewFile out(folderOf(target), static_cast<int>(st.st_mode & 0777));
    if (!out.isOpen())
        return out.error();
    if (const int copyErr = copyContents(src.get(), out.handle(), st, sink))
        return copyErr; // the temporary file goes with `out`
    return out.commit(target) ? 0 : out.error();
}

// The move across file systems: a copy that never replaces, then the source goes. When the
// source cannot be removed, the copy is taken back, so exactly one of the two files remains.
int moveByCopy(const QByteArray &from, const QByteArray &to) {
    if (const int err = copyToNewFile(from, to, false))
        return err;
    if (::unlink(from.constData()) != 0) {
        const int err = errno;
        ::unlink(to.constData());
        return err;
    }
    syncFolderOf(from);
    return 0;
}

// For file systems without RENAME_NOREPLACE: a hard link never replaces either.
int moveByLink(const QByteArray &from, const QByteArray &to) {
    if (::link(from.constData(), to.constData()) != 0) {
        switch (errno) {
        case EXDEV:
        case EPERM: // file systems without hard links (FAT and the like)
        case EOPNOTSUPP:
        case ENOSYS:
        case EMLINK:
            return moveByCopy(from, to);
        default:
            return errno;
        }
    }
    if (::unlink(from.constData()) != 0) {
        const int err = errno;
        ::unlink(to.constData());
        return err;
    }
    syncFolderOf(to);
    return 0;
}

int moveFile(const QByteArray &src, const QByteArray &dst, bool syncNow) {
    if (src.isEmpty() || dst.isEmpty())
        return kNameRefused;
    // Only a regular file is moved, not a folder and not a symbolic link.
    struct stat st;
    if (::lstat(src.constData(), &st) != 0)
        return errno == ENOENT ? kSourceMissing : errno;
    if (!S_ISREG(st.st_mode))
        return kNotRegularFile;
    if (renameNoReplace(src.constData(), dst.constData()) == 0) {
        if (syncNow)
            syncFolderOf(dst);
        return 0;
    }
    switch (errno) {
    case EXDEV:
        return moveByCopy(src, dst);
    case EINVAL: // the file system does not know RENAME_NOREPLACE
    case ENOSYS:
    case EOPNOTSUPP:
        return moveByLink(src, dst);
    default:
        return errno;
    }
}

// Hands `err` to the caller who asked for it; true when it is 0.
bool report(int err, int *error) {
    if (error)
        *error = err;
    return err == 0;
}

} // namespace

bool moveNoReplace(const QString &from, const QString &to, int *error) {
    return report(moveFile(QFile::encodeName(from), QFile::encodeName(to), true), error);
}

bool moveNoReplaceUnsynced(const QString &from, const QString &to, int *error) {
    return report(moveFile(QFile::encodeName(from), QFile::encodeName(to), false), error);
}

void syncFolderHolding(const QString &path) { syncFolderOf(QFile::encodeName(path)); }

bool copyNoReplace(const QString &from, const QString &to, const BlockSink &sink, int *error) {
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (src.isEmpty() || dst.isEmpty())
        return report(kNameRefused, error);
    return report(copyToNewFile(src, dst, true, sink), error);
}

bool copyReplace(const QString &from, const QString &to, int *error) {
    const QByteArray src = QFile::encodeName(from);
    if (src.isEmpty() || to.isEmpty())
        return report(kNameRefused, error);
    struct stat st;
    int err = 0;
    FileDescriptor in(openSource(src, true, st, err));
    if (in.get() < 0)
        return report(err, error);
    // The copy is written beside the target and renamed over it only when complete, so a failed
    // copy leaves the old target as it was.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return report(!isRegularOrMissing(to)           ? kNotRegularFile
                      : QFileInfo(folderOf(to)).isDir() ? EACCES
                                                        : ENOENT,
                      error);
    if (const int copyErr = copyContents(in.get(), out.handle(), st)) {
        out.cancelWriting();
        return report(copyErr, error);
    }
    return report(out.commit() ? 0 : EIO, error);
}

NewFile::NewFile(const QString &folder, int mode) {
    const QByteArray dir = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            QFile::encodeName(kPartialCopyPrefix) + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const QByteArray path = dir.endsWith('/') ? dir + name : dir + '/' + name;
        fd_ = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd_ >= 0) {
            temp_ = path;
            return;
        }
        if (errno != EEXIST) {
            error_ = errno;
            return;
        }
    }
    error_ = EEXIST;
}

NewFile::~NewFile() { discard(); }

bool NewFile::fail(int err) {
    if (error_ == 0)
        error_ = err;
    discard();
    return false;
}

void NewFile::discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty())
        ::unlink(temp_.constData());
    temp_.clear();
}

bool NewFile::write(const char *data, qsizetype size) {
    if (fd_ < 0)
        return false;
    if (!writeAll(fd_, data, static_cast<size_t>(size)))
        return fail(errno);
    return true;
}

bool NewFile::commit(const QString &path) {
    if (temp_.isEmpty())
        return false;
    if (fd_ >= 0) {
        if (::fsync(fd_) != 0)
            return fail(errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            return fail(errno);
    }
    const QByteArray target = QFile::encodeName(path);
    if (const int err = placeNoReplace(temp_, target)) {
        if (err != EEXIST)
            return fail(err);
        error_ = EEXIST; // the complete file stays for a commit under another name
        return false;
    }
    temp_.clear();
    error_ = 0;
    syncFolderOf(target);
    return true;
}

QString fileErrorText(int err) {
    switch (err) {
    case 0:
        return QString();
    case kSourceMissing:
        return QStringLiteral("ファイルがありません");
    case kNotRegularFile:
    case EISDIR:
        return QStringLiteral("通常のファイルではありません");
    case kNameRefused:
        return QStringLiteral("ファイル名として使えない名前です (\\ や / を含む名前、. と ..)");
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("同じ名前のファイルがあります");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("フォルダがありません");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("書き込む権限がありません");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空きが足りません");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます");
    case EINVAL:
    case EILSEQ:
        return QStringLiteral("ファイル名に使えない文字があります");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("ファイルが使用中です");
    case EIO:
        return QStringLiteral("ディスクの読み書きに失敗しました");
    case ELOOP:
        return QStringLiteral("シンボリックリンクをたどれません");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているファイルが多すぎます");
    default:
        return QStringLiteral("システムのエラー ") + QString::number(err) + QStringLiteral(" (") +
               QString::fromLocal8Bit(std::strerror(err)) + QLatin1Char(')');
    }
}

bool isPartialCopyName(const QString &name) { return name.startsWith(kPartialCopyPrefix); }

int removePartialCopies(const QString &folder) {
    int removed = 0;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({kPartialCopyPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st;
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

bool writeFileReplace(const QString &path, const QByteArray &data) {
    if (!isRegularOrMissing(path))
        return false;
    // Unbuffered, so a failed write (a full disk) shows at once; forced to disk before the
    // rename, so the old file is replaced only by a complete new one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(data) != data.size() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool isRegularOrMissing(const QString &path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

bool isRegularFile(const QString &path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

int openBeneath(int folder, const char *relPath) {
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
#ifdef SYS_openat2
    struct open_how how {};
    how.flags = flags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, folder, relPath, &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS)
        return int(fd);
#endif
    // A kernel without openat2: the last part at least is never a link.
    return ::openat(folder, relPath, flags | O_NOFOLLOW);
}

int openRegularFile(const QString &path, bool followLink, int *error) {
    struct stat st;
    int err = 0;
    const int fd = openSource(QFile::encodeName(path), followLink, st, err);
    if (error)
        *error = err;
    return fd;
}

bool readRegularFile(const QString &path, QByteArray &data) {
    data.clear();
    // O_NONBLOCK: opening a FIFO must not hang; it is refused as no regular file right after.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    FileDescriptor in(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            data.clear();
            return false;
        }
        if (n == 0)
            return true;
        data.append(buffer, n);
    }
}

bool makePath(const QString &folder) {
    if (folder.isEmpty())
        return false;
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

QString readErrorText(int err) {
    switch (err) {
    case ENOENT:
        return fileErrorText(kSourceMissing);
    case EACCES:
    case EPERM:
        return QStringLiteral("読む権限がありません");
    default:
        return fileErrorText(err);
    }
}

namespace {

// Copies the first `size` bytes of `src` to `dst` inside the kernel (copy_file_range), without
// passing them through this process, counting them in `copied`. Stops early, with true, where
// the file ends sooner or where the file systems cannot copy so (the caller copies the rest
// block by block); false on a failure, with errno set.
bool copyInKernel(int src, int dst, qint64 size, qint64 &copied) {
    while (copied < size) {
        const ssize_t n = ::copy_file_range(src, nullptr, dst, nullptr, size_t(size - copied), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP);
        }
        if (n == 0)
            return true;
        copied += n;
    }
    return true;
}

} // namespace

CopyOutcome copyFileAt(int from, const char *name, int to, const BlockSink &sink) {
    CopyOutcome outcome;
    const auto failed = [&outcome](bool atSource, int err) {
        outcome.error = err;
        outcome.sourceFailed = atSource;
        return outcome;
    };
    // O_NOFOLLOW: a symbolic link is no file of the folder (ELOOP); O_NONBLOCK: opening a FIFO
    // must not hang; it is refused as no regular file right after.
    FileDescriptor src(::openat(from, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    struct stat st;
    if (src.get() < 0 || ::fstat(src.get(), &st) != 0)
        return failed(true, errno == ENXIO || errno == ELOOP ? kNotRegularFile : errno); // a socket does not open
    if (!S_ISREG(st.st_mode))
        return failed(true, kNotRegularFile);
    FileDescriptor dst(::openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, st.st_mode & 0777));
    if (dst.get() < 0)
        return failed(false, errno);
    bool readFailed = false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Without a sink the data need not pass through this process: the kernel copies it, and
    // what it could not (another file system, a file grown since fstat) is copied block by block.
    const qint64 size = qint64(st.st_size);
    bool whole = sink || copyInKernel(src.get(), dst.get(), size, outcome.size);
    if (whole && (sink || outcome.size < size || size == 0))
        whole = copyBlocks(src.get(), dst.get(), size, sink, outcome.size, readFailed);
    if (!whole || ::futimens(dst.get(), times) != 0 || !dst.close()) {
        const int err = errno;
        ::unlinkat(to, name, 0);
        return failed(readFailed, err);
    }
    return outcome;
}

int linkFileAt(int from, const char *name, int to) { return ::linkat(from, name, to, name, 0) == 0 ? 0 : errno; }

bool linkRefused(int err) {
    return err == EXDEV || err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

} // namespace platform
