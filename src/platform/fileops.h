#pragma once
#include <QByteArrayView>
#include <QString>
#include <functional>

// File moves and copies with the exact replace rules the register relies on.
// All paths are OS paths. Every function returns true only when the target holds the data.
// The source must be a regular file (a folder fails). Copies, and moves across file systems,
// keep the source's last-write time, as Windows does; the register compares file times.
namespace platform {

// Name prefix of a copy in progress. Copies (and moves across file systems) write under such
// a name in the target folder and rename it into place when complete; folder scans skip
// these names, and the program removes leftovers of a crash at start-up.
inline const QString kPartialCopyPrefix = QStringLiteral(".zep-part-");
bool isPartialCopyName(const QString &name);
// Removes the partial copies a crash left in `folder`; returns how many.
int removePartialCopies(const QString &folder);

// Moves a file; fails when the target exists. Works across file systems (copy to a partial
// name, fsync, rename without replacing, remove the source). Never replaces and never loses
// the source on failure; a crash may leave the source and a complete copy, never a partial
// file under the target's name. A symbolic link is no regular file here and is not moved.
bool moveNoReplace(const QString &from, const QString &to);

// Sees every block of a copy as it is written, in order (to hash the data in the same pass).
using BlockSink = std::function<void(QByteArrayView)>;

// Copies a file; fails when the target exists. Written under a partial name and renamed
// without replacing when complete. `sink`, when given, sees the data as it is written; after
// a failed copy it has seen part of the data only.
bool copyNoReplace(const QString &from, const QString &to, const BlockSink &sink = {});

// Copies a file, replacing an existing target. The copy is completed beside the target and
// renamed over it, so a failed copy leaves the old target untouched.
bool copyReplace(const QString &from, const QString &to);

// Replaces the file at `path` with `data`: written beside it, every write checked and forced
// to disk, then renamed over it. On any failure (a full disk) the old file stays as it was.
// Refuses when `path` exists and is no regular file (a FIFO, a folder).
bool writeFileReplace(const QString &path, const QByteArray &data);

// True when `path` names a regular file (a link to one counts) or nothing.
bool isRegularOrMissing(const QString &path);

// Reads a whole regular file; false (and `data` empty) when it is missing, unreadable or no
// regular file. Never blocks on a FIFO.
bool readRegularFile(const QString &path, QByteArray &data);

// Creates the folder with every missing folder above it; true when it exists afterwards.
bool makePath(const QString &folder);

} // namespace platform
