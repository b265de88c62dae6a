#pragma once
#include "platform/folders.h"
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace backup {

// The mark of a folder this program is still writing (or removing): a file of this name inside
// it. A run that dies leaves it, and the next run removes what is marked so, and only that.
inline const QString kUnfinishedMark = QStringLiteral(".zep-unfinished");
// Puts the mark into the folder; false when it cannot.
bool markUnfinished(const QString &folder);
// Takes the mark out again, before the folder gets its name; false when it cannot.
bool unmarkUnfinished(const QString &folder);
// Whether the folder (no link) holds the mark.
bool isMarkedUnfinished(const QString &folder);

// Why a folder may not be written to `target` (an absolute path) as a new whole: it exists and
// is no folder or a folder that is not empty, or its parent is missing. Empty when it may.
QString refusedTarget(const QString &target);

// A folder made whole before it takes its name (export's and restore's): built beside `target`
// (an absolute path that refusedTarget allows) under a hidden temporary name, which goes away
// with the object, and renamed to `target` by place() once everything is written. A failure at
// any point leaves nothing behind; what a run that was killed left beside the same target (a
// marked folder that no living run holds) is removed by the next.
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
    void removeLeftovers() const;

    QString target_;
    QString parent_;
    QTemporaryDir work_;
    std::unique_ptr<platform::FolderLock> held_; // the temporary folder, while this run writes it
    bool ready_ = false;                         // made, held and marked
};

} // namespace backup
