#pragma once
#include <QString>
#include <QTemporaryDir>

namespace audit {

// A folder made whole before it takes its name (export's and restore's): built beside `target`
// (an absolute path that RefusedTarget allows) under a hidden temporary name, which goes away
// with the object, and renamed to `target` by place() once everything is written. A failure at
// any point leaves nothing behind.
class FolderBeside {
public:
    explicit FolderBeside(const QString &target);

    // Empty while the temporary folder is there, else why it could not be made.
    QString error() const;
    QString path() const { return work_.path(); }
    // Forces everything in it to disk and gives it the target's name (an empty folder there is
    // replaced in the same step). Empty, or why not.
    QString place();

private:
    QString target_;
    QString parent_;
    QTemporaryDir work_;
};

} // namespace audit
