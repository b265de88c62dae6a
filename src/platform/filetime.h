#pragma once
#include <QDateTime>
#include <QString>

namespace platform {

// Last-write time of a regular file as local time, read from the open file.
// Invalid when the file cannot be opened or is no regular file (a folder, say).
QDateTime lastWriteTime(const QString &path);

} // namespace platform
