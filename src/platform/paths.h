#pragma once
#include <QString>

namespace platform {

// Forms the OS path of `name` inside a folder setting kept in its Windows form
// (".\Data\保存\"): backslashes become "/". The setting is used as a plain prefix, as
// on Windows, so a folder without its trailing separator names a file beside it.
QString osPath(const QString &folderSetting, const QString &name = QString());

// True when `name` is one plain path component: not empty, no "/" or "\", not "." or "..".
// Names taken from data (stored file names) must pass this before a file is touched.
bool isPlainName(const QString &name);

// The file-name part of a path in either form.
QString fileNamePart(const QString &path);

} // namespace platform
