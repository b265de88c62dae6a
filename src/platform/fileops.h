#pragma once
#include <QByteArrayView>
#include <QString>
#include <functional>

// File moves and copies with the exact replace rules the register relies on.
// All paths are OS paths. Every function returns true only when the target holds the data;
// `error`, when given, receives why it failed (an errno value or one of the reasons below, 0 on
// success), which fileErrorText puts into words.
// The source must be a regular file (a folder fails). Copies, and moves across file systems,
// keep the source's last-write time, as Windows does; the register compares file times.
namespace platform {

// Name prefix of a copy in progress. Copies (and moves across file systems) write under such
// a name in the target folder and rename it into place when complete; folder scans skip
// these names, and the program removes leftovers of a crash at start-up.
inline const QString kPartialCopyPrefix = QStringLiteral(".zep-part-");
bool isPartialCopyName(const QString &name);

// Reasons of a failed file operation that are no errno value (those are all positive).
inline constexpr int kSourceMissing = -1;  // the file to move or copy is not there
inline constexpr int kNotRegularFile = -2; // a folder, a symbolic link, a pipe where a file was expected
inline constexpr int kNameRefused = -3;    // no usable path: a name from data that is not one plain file name
// Removes the partial copies a crash left in `folder`; returns how many.
int removePartialCopies(const QString &folder);

// Moves a file; fails when the target exists. Works across file systems (copy to a partial
// name, fsync, rename without replacing, remove the source). Never replaces and never loses
// the source on failure; a crash may leave the source and a complete copy, never a partial
// file under the target's name. A symbolic link is no regular file here and is not moved.
bool moveNoReplace(const QString &from, const QString &to, int *error = nullptr);
// The same, except that a rename within one file system is not yet made durable: the caller
// syncs the target's folder once after a group of moves (syncFolderHolding).
bool moveNoReplaceUnsynced(const QString &from, const QString &to, int *error = nullptr);
// Makes the renames and new names in the folder that holds the file `path` durable. Best effort.
void syncFolderHolding(const QString &path);

// Sees every block of a copy as it is written, in order (to hash the data in the same pass).
using BlockSink = std::function<void(QByteArrayView)>;

// Copies a file; fails when the target exists. The copy is written under a temporary name in the
// target's folder and takes its own name only when complete, so the target name never shows a
// half-written file, and a failed copy leaves nothing behind. `sink`, when given, sees the data
// as it is written; after a failed copy it has seen part of the data only.
bool copyNoReplace(const QString &from, const QString &to, const BlockSink &sink = {}, int *error = nullptr);

// Copies a file, replacing an existing target. The copy is completed beside the target and
// renamed over it, so a failed copy leaves the old target untouched.
bool copyReplace(const QString &from, const QString &to, int *error = nullptr);

// Replaces the file at `path` with `data`: written beside it, every write checked and forced
// to disk, then renamed over it. On any failure (a full disk) the old file stays as it was.
// Refuses when `path` exists and is no regular file (a FIFO, a folder).
bool writeFileReplace(const QString &path, const QByteArray &data);

// True when `path` names a regular file (a link to one counts) or nothing.
bool isRegularOrMissing(const QString &path);
// True when `path` names a regular file itself; a symbolic link is not followed.
bool isRegularFile(const QString &path);

// Opens the regular file `path` for reading (close-on-exec): the descriptor, or -1 with the reason
// in `error` (kSourceMissing, kNotRegularFile for a folder, a FIFO or a device, else the errno).
// Never blocks on a FIFO; what was checked is what the descriptor reads, so read through it and
// never open the path again. With `followLink` false a symbolic link is refused as no regular
// file (a file that must not lead out of its folder).
int openRegularFile(const QString &path, bool followLink, int *error = nullptr);

// Opens `relPath` below the folder open as `folder` for reading (close-on-exec, never blocking on
// a FIFO) without following a symbolic link on any part of the path and without leaving the
// folder: a link, ".." or an absolute path fails (ELOOP, EXDEV). -1 with errno set on failure.
// The caller checks with fstat what it opened.
int openBeneath(int folder, const char *relPath);

// Reads a whole regular file; false (and `data` empty) when it is missing, unreadable or no
// regular file. Never blocks on a FIFO.
bool readRegularFile(const QString &path, QByteArray &data);

// Creates the folder with every missing folder above it; true when it exists afterwards.
bool makePath(const QString &folder);

// Copies of many files into a folder that is itself new and incomplete until renamed (a
// backup's generation): each file goes straight to its own name, and nothing is forced to disk
// file by file; the caller syncs them all at once (syncFileSystem) before the folder is named.
// Folders are descriptors of open folders (OpenFolder in platform/folders.h); names are one
// path component each, spelled as the file system keeps them.
struct CopyOutcome {
    int error = 0;             // errno of the failure, kNotRegularFile for such a source; 0 when whole
    bool sourceFailed = false; // the failure was in opening or reading the source
    qint64 size = 0;           // bytes copied
};
// Copies the regular file `name` of the folder `from` to a new file of that name in the folder
// `to`, never replacing one, with its permission bits and its access and last-write times. A
// symbolic link is never followed: it fails, as a pipe or a socket does, with kNotRegularFile.
// `sink` sees the data as it is written; without one the kernel copies the data
// (copy_file_range), block by block where it cannot. A failed copy leaves no file behind.
CopyOutcome copyFileAt(int from, const char *name, int to, const BlockSink &sink = {});
// Makes `name` in the folder `to` a hard link to `name` in the folder `from`; 0 or the errno.
int linkFileAt(int from, const char *name, int to);
// True for an errno of a hard link that means this file system (or this file) takes no more
// links, where a copy will do instead.
bool linkRefused(int err);
// What a failed read of a file's errno says, for the user ("ファイルがありません", "読む権限がありません").
QString readErrorText(int err);

// A new file written whole. The data goes to a temporary file of its own in the target folder
// (a partial-copy name, created O_EXCL); commit() forces it to disk and gives
// it its name without replacing an existing file. Until then, and when anything fails, the
// temporary file is removed again, so a reader of the folder sees the whole file or nothing.
class NewFile {
public:
    // Creates the temporary file in `folder` (OS path) with `mode` less the umask.
    explicit NewFile(const QString &folder, int mode = 0666);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int handle() const { return fd_; }
    // Writes every byte or fails.
    bool write(const char *data, qsizetype size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Forces the data to disk, closes the file and names it `path`, which must lie in the same
    // folder. Fails without replacing when `path` exists: error() is then EEXIST and the
    // complete file waits for a commit under another name. Any other failure discards it.
    bool commit(const QString &path);
    // Closes and removes the temporary file.
    void discard();
    // The errno of the first failure; 0 while all went well.
    int error() const { return error_; }

private:
    bool fail(int err);

    QByteArray temp_;
    int fd_ = -1;
    int error_ = 0;
};

// Why a file operation failed, in a few words for the user ("同じ名前のファイルがあります"), from
// an errno value or one of the reasons above; the one place that puts these into Japanese.
// Empty for 0.
QString fileErrorText(int err);

} // namespace platform
