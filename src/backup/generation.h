#pragma once
#include "settings/settings.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

struct sql_data;

// The layout of a backup generation, DIR/<yyyymmdd-hhmmss>/: the program's own working folder
// as the default settings lay it out, so that a generation restored (or copied) elsewhere is a
// working folder again.
//   ZEP_DB.SDB              the register
//   ZEP_SET.ini             the settings file, when there was one
//   Data/保存/, Data/削除/  the files of the saved and the deleted folder
//   SHA256SUMS              the SHA-256 of every file above
namespace backup {

inline const QString kSumsFile = QStringLiteral("SHA256SUMS");

// A stored folder inside a generation: its path there, and the folder setting that names it
// in a working folder laid out as a generation is.
struct StoredPart {
    QByteArray path; // "Data/保存", as the file system spells it
    QString setting; // ".\Data\保存\"
    bool deleted;    // the folder of deleted documents
};
const std::array<StoredPart, 2> &storedParts();
// The register's folder setting ([SYS] DBPATH) in a working folder laid out as a generation is.
const QString &registerFolderSetting();
// The part that holds a document's file, by its FDEL.
const StoredPart &storedPartOf(bool deleted);

// Names of folders that are no generation (yet, or any more) start with this: a generation
// being written, or an old one being removed. A run that died leaves one; the next removes it.
// Such a folder is this program's only while it holds the unfinished mark (folderbeside.h):
// a folder of that name without it is someone else's and stays.
inline const QString kUnfinishedPrefix = QStringLiteral(".partial-");

// The generation's name for the moment `at`: "yyyyMMdd-HHmmss"; a second generation made in
// the same second is "yyyyMMdd-HHmmss-2", and so on.
QString generationName(const QDateTime &at);
bool isGenerationName(const QString &name);
// The name for a generation made at `at` that nothing in `dir` has yet, neither as a
// generation nor as an unfinished folder; empty when every one is taken.
QString freeGenerationName(const QString &dir, const QDateTime &at);
// The generations in `dir`, oldest first (in the order of their names' times, then of their
// numbers within a second).
QStringList listGenerations(const QString &dir);
// Whether the folder is a generation this program made and that is whole: a folder (no link)
// holding SHA256SUMS, every line of which it reads, which lists the register's copy and every
// file of the generation's folders, each of which is there, and nothing else.
bool isWholeGeneration(const QString &path);
// Removes what unfinished runs of this program left in `dir` (folders with the unfinished
// mark); the caller holds the folder's lock.
void removeUnfinished(const QString &dir);

// Opens the register copy in `folder` (a generation, or a working folder restored from one)
// read-only as `copy`; false when it cannot be opened.
bool openRegisterCopy(sql_data &copy, const QString &folder);

// Checks that `folder` (a generation, or a working folder restored from one) holds the file of
// every document of the register open as `copy`, in the part its FDEL names; `problem` hears
// of each one missing. The number of documents, or -1 when the table SD cannot be read.
qint64 checkDocumentFiles(sql_data &copy, const QString &folder, const std::function<void(const QString &)> &problem);

} // namespace backup
