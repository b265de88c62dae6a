#include "core/storedfile.h"
#include "platform/paths.h"

QString StoredFilePath(const QString &folder, const QString &name) {
    if (!platform::isPlainName(name))
        return QString();
    return platform::osPath(folder, name);
}
