#include "core/dropintake.h"
#include "platform/fileops.h"
#include "platform/paths.h"

int TakeDroppedFiles(const QStringList &paths, const QString &nonPath) {
    int copied = 0;
    for (const QString &path : paths) {
        const QString name = platform::fileNamePart(path);
        if (!platform::isPlainName(name) || platform::isPartialCopyName(name))
            continue;
        // copyNoReplace takes regular files only: a folder fails and is not counted.
        if (platform::copyNoReplace(path, platform::osPath(nonPath, name)))
            ++copied;
    }
    return copied;
}
