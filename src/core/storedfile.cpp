/*
 * Builds file paths for documents: FDEL picks the folder, and the name is checked before it is
 * joined, so callers test for an empty result.
 */
#include "core/storedfile.h"
#include "db/den_data.h"
#include "platform/paths.h"
#include "settings/system_data.h"

QString StoredFilePath(const QString &folder, const QString &name) {
    if (!platform::isPlainName(name))
        return QString();
    return platform::osPath(folder, name);
}

// The reference points into `sys` and lasts no longer than it.
const QString &DocumentFolder(const system_data &sys, bool deleted) { return deleted ? sys.del_path : sys.data_path; }

QString DocumentFilePath(const system_data &sys, const den_data &rec) {
    return StoredFilePath(DocumentFolder(sys, rec.FDEL), rec.SFNA);
}
