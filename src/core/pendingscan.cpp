#include "core/pendingscan.h"
#include "core/datetext.h"
#include "platform/fileops.h"
#include "platform/folderentries.h"
#include "platform/paths.h"

den_data PendingRecord(const QString &name, const QString &today) {
    den_data rec;
    rec.FDTE = today;
    rec.SFNA = name;
    return rec;
}

void ScanUnprocessed(QList<den_data> &list, const QString &nonPathSetting, const std::function<void()> &each) {
    list.clear();
    const QString today = datetext::today().left(10);
    const QString dot = QStringLiteral(".");
    const QString dotDot = QStringLiteral("..");
    const QString thumbs = QStringLiteral("Thumbs.db");
    platform::forEachFolderEntry(platform::osPath(nonPathSetting), [&](const QString &name) {
        // A file still being copied in (drop intake, moves across file systems) is not waiting yet.
        if (name == dot || name == dotDot || name == thumbs || platform::isPartialCopyName(name))
            return;
        list.append(PendingRecord(name, today));
        if (each)
            each();
    });
}
