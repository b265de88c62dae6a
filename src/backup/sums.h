#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// SHA256SUMS, the list of SHA-256 sums that `sha256sum -c` checks: one line per file, its sum
// in lower-case hex, two blanks and its path relative to the list's folder.
namespace backup {

// The line of the file `name` (a relative path, spelled as the file system keeps it) whose
// SHA-256 is `hex`. A name with a backslash or a line break is written as sha256sum writes it:
// the line starts with "\" and those characters are escaped.
QByteArray sumsLine(const QByteArray &hex, const QByteArray &name);

// Whether the name of a line stays inside the list's folder: a relative path with no empty,
// "." or ".." part. A list is checked only for such names; a line naming /etc/passwd or
// ../x leads out of the folder.
bool staysInside(const QByteArray &name);

// A SHA256SUMS file as read back.
class SumsList {
public:
    struct Entry {
        QByteArray name; // as the file system spells it, escapes undone
        QByteArray hex;  // lower-case
        QByteArray line; // the line as the file holds it, with its line end
    };

    // Reads the list; false when the file cannot be read. Lines that are no sum line (in text
    // or binary mode) are counted, not kept.
    bool read(const QString &path);
    const QList<Entry> &entries() const { return entries_; }
    // The entry of `name`; null when the list has none.
    const Entry *find(const QByteArray &name) const;
    int unreadableLines() const { return unreadable_; }

private:
    QList<Entry> entries_;
    QHash<QByteArray, qsizetype> index_;
    int unreadable_ = 0;
};

} // namespace backup
