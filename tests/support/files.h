#pragma once
// Temporary folders, files and registers for the tests, and fault injection on file writes.
#include "core/context.h"
#include "db/document_table.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

namespace support {

// Writes `bytes` to `path` (replacing it); false when that fails.
inline bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The whole file; empty when it cannot be read.
inline QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rewrites a file and gives it back its old last-write time (to the millisecond), as a quiet
// forger would.
inline bool rewriteKeepingTime(const QString &path, const QByteArray &bytes) {
    const QDateTime old = QFileInfo(path).lastModified();
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
           file.setFileTime(old, QFileDevice::FileModificationTime);
}

// Writes `content` to `path` (replacing it), flushed, and when `written` is valid gives the file
// that last-write time; false when any of it fails.
inline bool makeFile(const QString &path, const QByteArray &content = "%PDF-1.4\n", const QDateTime &written = {}) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
        return false;
    return !written.isValid() || file.setFileTime(written, QFileDevice::FileModificationTime);
}

// The names in `folder`, hidden ones included, in name order.
inline QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes `path` the current folder for the life of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString &path) : previous_(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(previous_); }
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
    QString previous_;
};

// A temporary folder that is the current folder while the object lives (the program's
// working folder: Data/未処理 and the rest are made under it).
class WorkFolder {
public:
    WorkFolder() : current_(dir_.path()) {}
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }
    bool isValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
    CurrentFolder current_;
};

// A register of the test's own in a temporary folder, created as the program creates it,
// with a fresh context around it.
struct TempRegister {
    QTemporaryDir dir;
    FakeInteraction ui;
    ZepContext ctx{&ui};
    sql_data &s = ctx.sql;

    TempRegister() {
        ctx.sys.db_path = dir.path() + QLatin1Char('/');
        opened = OpenDatabase(s, ctx.sys, ui);
    }
    ~TempRegister() { SqlClose(s); }
    TempRegister(const TempRegister &) = delete;
    TempRegister &operator=(const TempRegister &) = delete;

    bool run(const QString &statement) {
        s.sql = statement;
        return SqlExec(s);
    }
    int rowCount() { return run(QStringLiteral("SELECT COUNT(*) FROM SD;")) ? SqlInt(s, 0, 0) : -1; }

    bool opened = false;
};

// Lets no file of this process grow beyond `bytes` while the object lives, as a full disk
// would: a write past the limit fails with EFBIG (the signal it raises is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit limited = old_;
        limited.rlim_cur = bytes;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool active() const { return active_; }

private:
    struct rlimit old_ {};
    void (*oldHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

} // namespace support
