#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// A Windows INI file in CP932 with the profile functions' rules: section and key names
// compared without letter case; a missing file, section or key gives the default; an
// integer that is no number gives the default. Writing changes only the key it writes
// (a new key goes to the end of its section, a new section to the end of the file) and
// keeps every other line byte for byte, unreadable ones included. save() replaces the
// file atomically.
class IniFile {
public:
    // Reads the file at the OS path; a missing or unreadable file reads as empty.
    explicit IniFile(const QString &path);

    QString readString(const QString &section, const QString &key, const QString &def) const;
    int readInteger(const QString &section, const QString &key, int def) const;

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
    bool dirty_ = false;
};
