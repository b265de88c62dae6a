/*
 * Walks the result list once, resolving each marked record's file name against both folders;
 * failed copies show only as a smaller count.
 */
#include "core/submission.h"
#include "core/storedfile.h"
#include "platform/fileops.h"

int SubmitFiles(const ResultList &list, const QString &dataPath, const QString &destination) {
    int copied = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.marked(i))
            continue;
        const QString name = list.text(i, &den_data::SFNA);
        const QString from = StoredFilePath(dataPath, name);
        const QString to = StoredFilePath(destination, name);
        // StoredFilePath gives an empty path for a name it rejects, which must not reach the copy.
        if (!from.isEmpty() && !to.isEmpty() && platform::copyNoReplace(from, to))
            ++copied;
    }
    return copied;
}

QString ChosenFolderSetting(const QString &chosen) { return chosen + QLatin1Char('\\'); }
