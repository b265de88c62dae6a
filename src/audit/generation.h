#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

// The layout of a backup generation, DIR/<yyyymmdd-hhmmss>/: the program's own working folder
// as the default settings lay it out, so that a generation restored (or copied) elsewhere is a
// working folder again.
//   ZEP_DB.SDB              the register
//   ZEP_SET.ini             the settings file, when there was one
//   Data/保存/, Data/削除/  the files of the saved and the deleted folder
//   SHA256SUMS              the SHA-256 of every file above
namespace audit {

inline const QString kSumsFile = QStringLiteral("SHA256SUMS");
inline const QString kSettingsFile = QStringLiteral("ZEP_SET.ini");

// A stored folder inside a generation: its path there, and the folder setting that names it
// in a working folder laid out as a generation is.
struct StoredPart {
    QByteArray path; // "Data/保存", as the file system spells it
    QString setting; // ".\Data\保存\"
    bool deleted;    // the folder of deleted documents
};
const std::array<StoredPart, 2> &StoredParts();
// The register's folder setting ([SYS] DBPATH) in a working folder laid out as a generation is.
const QString &RegisterFolderSetting();
// The part that holds a document's file, by its FDEL.
const StoredPart &StoredPartOf(bool deleted);

// Names of folders that are no generation (yet, or any more) start with this: a generation
// being written, or an old one being removed. A run that died leaves one; the next removes it.
inline const QString kUnfinishedPrefix = QStringLiteral(".partial-");

// The generation's name for the moment `at`: "yyyyMMdd-HHmmss".
QString GenerationName(const QDateTime &at);
bool IsGenerationName(const QString &name);
// The generations in `dir`, oldest first (their names sort by time).
QStringList ListGenerations(const QString &dir);
// Removes what unfinished runs left in `dir`; the caller holds the folder's lock.
void RemoveUnfinished(const QString &dir);

} // namespace audit
