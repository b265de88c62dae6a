/*
 * Reads a folder with opendir and readdir and hands on each decoded name while the folder is still
 * open, so the callback runs mid-listing.
 */
#include "platform/folderentries.h"
#include <QFile>
#include <dirent.h>

namespace platform {

bool forEachFolderEntry(const QString &folder, const std::function<void(const QString &name)> &each) {
    const QByteArray path = QFile::encodeName(folder);
    if (path.isEmpty())
        return false;
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir))
        each(QFile::decodeName(entry->d_name));
    ::closedir(dir);
    return true;
}

} // namespace platform
