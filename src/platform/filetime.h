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

// What a backup's quick check compares of a file: its size and its last-write time to the
// nanosecond. `error` is the errno when the file could not be looked at.
struct FileFacts {
    int error = 0;
    bool regular = false;
    qint64 size = -1;
    qint64 writtenSec = 0;
    qint64 writtenNsec = 0;

    // Both regular files of the same size and last-write time.
    bool sameAs(const FileFacts &other) const {
        return regular && other.regular && size == other.size && writtenSec == other.writtenSec &&
               writtenNsec == other.writtenNsec;
    }
};
// The facts of `name` in the folder open as the descriptor `folder`; a symbolic link is not
// followed (and so is no regular file).
FileFacts fileFactsAt(int folder, const char *name);

} // namespace platform
