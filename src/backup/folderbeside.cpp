/*
 * Builds a folder beside its final place and gives it its name by a rename, so a half-written
 * target never shows. The constructor makes the temporary folder, locks it, marks it and then
 * sweeps what dead runs left; the caller looks at error(), fills path() and ends with place().
 * Until place() succeeds, the temporary folder goes away with the object.
 */
#include "backup/folderbeside.h"
#include "platform/fileops.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backup {

namespace {

QByteArray markPath(const QString &folder) { return QFile::encodeName(folder + QLatin1Char('/') + kUnfinishedMark); }

// The hidden name pattern of the temporary folders beside `target` (QTemporaryDir's XXXXXX).
QString besideName(const QString &target) {
    // For a target /srv/out this gives ".out.partial-"; the constructor adds six X and
    // removeLeftovers six question marks, and the two lengths must agree.
    return QStringLiteral(".") + QFileInfo(target).fileName() + QStringLiteral(".partial-");
}

} // namespace

QString refusedTarget(const QString &target) {
    const QFileInfo info(target);
    if (info.exists() && !info.isDir())
        return QStringLiteral("書き出し先はフォルダではありません: ") + target;
    if (info.isDir() && !QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return QStringLiteral("空でないフォルダには書き出しません: ") + target;
    if (!QFileInfo(info.absolutePath()).isDir())
        return QStringLiteral("書き出し先の親フォルダがありません: ") + info.absolutePath();
    return QString();
}

bool markUnfinished(const QString &folder) {
    // A mark already there is accepted, as O_EXCL is not given, while O_NOFOLLOW makes a link of
    // that name an error.
    const int fd = ::open(markPath(folder).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd >= 0 && ::close(fd) == 0;
}

bool unmarkUnfinished(const QString &folder) { return ::unlink(markPath(folder).constData()) == 0 || errno == ENOENT; }

bool isMarkedUnfinished(const QString &folder) {
    struct stat st;
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::lstat(markPath(folder).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

FolderBeside::FolderBeside(const QString &target)
    : target_(target), parent_(QFileInfo(target).absolutePath()),
      work_(parent_ + QLatin1Char('/') + besideName(target) + QStringLiteral("XXXXXX")) {
    if (!work_.isValid())
        return;
    // Held before it is marked, so a marked folder that no run holds is one whose run died.
    held_ = std::make_unique<platform::FolderLock>(work_.path());
    if (!held_->held() || !markUnfinished(work_.path()))
        return;
    ready_ = true;
    removeLeftovers();
}

void FolderBeside::removeLeftovers() const {
    const QString prefix = besideName(target_);
    const QStringList names = QDir(parent_).entryList(
        {prefix + QStringLiteral("??????")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString path = parent_ + QLatin1Char('/') + name;
        // This run's own folder is marked by now too, so it is left out by its path.
        if (path == work_.path() || !isMarkedUnfinished(path))
            continue;
        // Lives until the end of the loop pass, so the folder stays locked while it is removed.
        const platform::FolderLock dead(path);
        if (dead.held())
            QDir(path).removeRecursively();
    }
}

QString FolderBeside::error() const {
    return ready_ ? QString() : QStringLiteral("作業フォルダを作れません: ") + parent_;
}

QString FolderBeside::place() {
    if (const int err = platform::syncFileSystem(work_.path()))
        return QStringLiteral("ディスクに書き切れません: ") + platform::fileErrorText(err);
    // The mark goes before the rename, or the finished target would carry it; if the rename fails,
    // the temporary folder is still removed with the object.
    if (!unmarkUnfinished(work_.path()) || !platform::renameFolder(work_.path(), target_))
        return QStringLiteral("書き出し先に名前を変えられません: ") + target_;
    work_.setAutoRemove(false);
    platform::syncFolder(parent_);
    return QString();
}

} // namespace backup
