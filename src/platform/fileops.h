#pragma once
#include <QString>

// File moves and copies with the exact replace rules the register relies on.
// All paths are OS paths. Every function returns true only when the target holds the data.
// The source must be a regular file (a folder fails). Copies, and moves across file systems,
// keep the source's last-write time, as Windows does; the register compares file times.
namespace platform {

// Moves a file; fails when the target exists. Works across file systems (copy, fsync,
// remove). Never replaces and never loses the source on failure. A symbolic link is no
// regular file here and is not moved.
bool moveNoReplace(const QString &from, const QString &to);

// Copies a file; fails when the target exists (the target is opened O_CREAT|O_EXCL).
bool copyNoReplace(const QString &from, const QString &to);

// Copies a file, replacing an existing target. The copy is completed beside the target and
// renamed over it, so a failed copy leaves the old target untouched.
bool copyReplace(const QString &from, const QString &to);

// Creates the folder with every missing folder above it; true when it exists afterwards.
bool makePath(const QString &folder);

} // namespace platform
