#pragma once
#include <QDateTime>
#include <QString>

namespace platform {

// Last-write time (local time) and size of a regular file, read from the open file with one
// stat call. `written` is invalid when the file cannot be opened or is no regular file (a
// folder, say); `size` is then -1.
struct FileState {
    QDateTime written;
    qint64 size = -1;
};
FileState fileState(const QString &path);

// The last-write time alone, as fileState reads it.
QDateTime lastWriteTime(const QString &path);

} // namespace platform
