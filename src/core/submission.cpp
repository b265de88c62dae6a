#include "core/submission.h"
#include "core/storedfile.h"
#include "platform/fileops.h"

int SubmitFiles(const QList<den_data> &list, const QString &dataPath, const QString &destination) {
    int copied = 0;
    for (const den_data &doc : list) {
        if (!doc.mark)
            continue;
        const QString from = StoredFilePath(dataPath, doc.SFNA);
        const QString to = StoredFilePath(destination, doc.SFNA);
        if (!from.isEmpty() && !to.isEmpty() && platform::copyNoReplace(from, to))
            ++copied;
    }
    return copied;
}

QString ChosenFolderSetting(const QString &chosen) { return chosen + QLatin1Char('\\'); }
