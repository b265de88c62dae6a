#include "platform/shellopen.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace platform {

bool openWithAssociatedProgram(const QString &path) {
    if (path.isEmpty())
        return false;
    // An absolute path, so a file name that starts with "-" or looks like "scheme:..." is never
    // taken by xdg-open as an option or a URL.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(path).absoluteFilePath()});
}

} // namespace platform
