/*
 * Keeps the temporary folder in the target's own parent, so that place() can publish it by a
 * single rename once its contents are synced.
 */
#include "audit/folderbeside.h"
#include "platform/fileops.h"
#include "platform/folders.h"
#include <QFileInfo>

namespace audit {

FolderBeside::FolderBeside(const QString &target)
    : target_(target), parent_(QFileInfo(target).absolutePath()),
      work_(parent_ + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".partial-XXXXXX")) {}

QString FolderBeside::error() const {
    return work_.isValid() ? QString() : QStringLiteral("作業フォルダを作れません: ") + parent_;
}

QString FolderBeside::place() {
    if (const int err = platform::syncFileSystem(work_.path()))
        return QStringLiteral("ディスクに書き切れません: ") + platform::fileErrorText(err);
    if (!platform::renameFolder(work_.path(), target_))
        return QStringLiteral("書き出し先に名前を変えられません: ") + target_;
    // From here the object must not delete anything; every earlier return leaves auto-remove on,
    // so a failed place() still cleans up.
    work_.setAutoRemove(false);
    platform::syncFolder(parent_);
    return QString();
}

} // namespace audit
