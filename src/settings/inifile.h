#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A Windows INI file in CP932 with the profile functions' rules: section and key names
// compared without letter case; a missing file, section or key gives the default; an
// integer that is no number gives the default. Writing changes only the key it writes
// (a new key goes to the end of its section, a new section to the end of the file) and
// keeps every other line byte for byte, unreadable ones included. save() replaces the
// file atomically and keeps the old one when anything fails. A file saved in UTF-8 by a text
// editor is read as UTF-8 and written back as CP932. A path that names no regular file (a
// FIFO, a folder) reads as empty and is never written.
class IniFile {
public:
    // Reads the file at the OS path; a missing or unreadable file reads as empty.
    explicit IniFile(const QString &path);

    // False when the path names something other than a regular file: nothing was read and
    // save() fails.
    bool usable() const { return usable_; }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    // The value as a decimal integer in the range of int; none when missing or no such number.
    std::optional<int> readNumber(const QString &section, const QString &key) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);

    // Writes the lines back when something was written; true on success (or nothing to do).
    bool save();

    const QString &path() const { return path_; }

private:
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const;

    QString path_;
    QList<QByteArray> lines_; // raw CP932 lines, each with its own line end (the last may have none)
    QByteArray eol_ = "\r\n"; // line end of new lines: the file's own style, CRLF for a new file
    bool usable_ = true;
    bool dirty_ = false;
};
