/*
 * Joins, checks and splits paths that may use either kind of slash.
 */
#include "platform/paths.h"

namespace platform {

QString osPath(const QString &folderSetting, const QString &name) {
    QString path = folderSetting + name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool isPlainName(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString fileNamePart(const QString &path) {
    // A missing separator gives -1, so a bare name is returned whole. In "a\b/c.pdf" the later
    // separator is at 3 and "c.pdf" remains.
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace platform
