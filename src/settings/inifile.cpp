#include "settings/inifile.h"
#include "platform/cp932.h"
#include "platform/fileops.h"
#include <QStringDecoder>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

using platform::isCp932LeadByte;

// The file as CP932 bytes. A file that a text editor saved in UTF-8 (with or without a byte
// order mark) and that is no valid CP932 is converted, so its values read as written and a
// trailing backslash is not swallowed by a two-byte character; it is written back as CP932.
QByteArray asCp932(const QByteArray &data) {
    const QByteArray bom("\xEF\xBB\xBF");
    const bool marked = data.startsWith(bom);
    const QByteArray body = marked ? data.mid(bom.size()) : data;
    if (!marked && platform::isValidCp932(body))
        return data;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        return data;
    return platform::toCp932(text);
}

// One line as the profile functions see it.
struct ParsedLine {
    enum Kind { Other, Section, Key };
    Kind kind = Other;
    QByteArray name;    // section or key name, blanks around it removed
    int equals = -1;    // position of "=" in a key line
    int valueStart = 0; // value in the raw line, blanks around it excluded
    int valueEnd = 0;
};

int contentEnd(const QByteArray &raw) {
    int end = raw.size();
    if (end > 0 && raw[end - 1] == '\n')
        --end;
    if (end > 0 && raw[end - 1] == '\r')
        --end;
    return end;
}

QByteArray lineEndOf(const QByteArray &raw) { return raw.mid(contentEnd(raw)); }

ParsedLine parseLine(const QByteArray &raw) {
    ParsedLine line;
    const int end = contentEnd(raw);
    int start = 0;
    while (start < end && isBlank(raw[start]))
        ++start;
    if (start < end && raw[start] == '[') {
        // The name runs to the last "]" that is a character of its own, not a second byte.
        int close = -1;
        for (int i = start + 1; i < end; i += (isCp932LeadByte(raw[i]) && i + 1 < end) ? 2 : 1) {
            if (raw[i] == ']')
                close = i;
        }
        if (close >= 0) {
            line.kind = ParsedLine::Section;
            line.name = raw.mid(start + 1, close - start - 1).trimmed();
            return line;
        }
        // A "[" line without "]" is read like any other line.
    }
    const int equals = raw.indexOf('=', start); // "=" (0x3D) is never a second byte
    if (equals < 0 || equals >= end)
        return line;
    line.kind = ParsedLine::Key;
    line.name = raw.mid(start, equals - start).trimmed();
    line.equals = equals;
    line.valueStart = equals + 1;
    while (line.valueStart < end && isBlank(raw[line.valueStart]))
        ++line.valueStart;
    line.valueEnd = end;
    while (line.valueEnd > line.valueStart && isBlank(raw[line.valueEnd - 1]))
        --line.valueEnd;
    return line;
}

char foldAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Names compare without letter case; the second byte of a two-byte character compares exactly.
bool sameName(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (isCp932LeadByte(a[i]) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (foldAscii(a[i]) != foldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

QByteArray nameBytes(const QString &name) { return platform::toCp932(name).trimmed(); }

// The profile functions drop one pair of matching quotes around a value.
QByteArray unquoted(const QByteArray &value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

IniFile::IniFile(const QString &path) : path_(path), usable_(platform::isRegularOrMissing(path)) {
    QByteArray raw;
    if (!usable_ || !platform::readRegularFile(path, raw))
        return;
    const QByteArray data = asCp932(raw);
    int from = 0;
    while (from < data.size()) {
        const int nl = data.indexOf('\n', from);
        const int to = nl < 0 ? data.size() : nl + 1;
        lines_.append(data.mid(from, to - from));
        from = to;
    }
    const int firstNl = data.indexOf('\n');
    if (firstNl >= 0)
        eol_ = (firstNl > 0 && data[firstNl - 1] == '\r') ? QByteArray("\r\n") : QByteArray("\n");
}

int IniFile::findSection(const QString &section) const {
    const QByteArray want = nameBytes(section);
    for (int i = 0; i < lines_.size(); ++i) {
        const ParsedLine line = parseLine(lines_[i]);
        if (line.kind == ParsedLine::Section && sameName(line.name, want))
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const {
    for (int i = sectionLine + 1; i < lines_.size(); ++i) {
        if (parseLine(lines_[i]).kind == ParsedLine::Section)
            return i;
    }
    return lines_.size();
}

int IniFile::findKey(int sectionLine, const QString &key) const {
    const QByteArray want = nameBytes(key);
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        const ParsedLine line = parseLine(lines_[i]);
        if (line.kind == ParsedLine::Key && sameName(line.name, want))
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const {
    const int sectionLine = findSection(section);
    if (sectionLine < 0)
        return def;
    const int keyLine = findKey(sectionLine, key);
    if (keyLine < 0)
        return def;
    const ParsedLine line = parseLine(lines_[keyLine]);
    return platform::fromCp932(unquoted(lines_[keyLine].mid(line.valueStart, line.valueEnd - line.valueStart)));
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const {
    return readNumber(section, key).value_or(def);
}

std::optional<int> IniFile::readNumber(const QString &section, const QString &key) const {
    // The whole value must be a decimal integer in range; "12abc" is no number either.
    const QByteArray value = platform::toCp932(readString(section, key, QString())).trimmed();
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    QByteArray bytes = platform::toCp932(value);
    // A line break inside a value would start new lines (keys or sections) in the file.
    bytes.replace('\r', ' ').replace('\n', ' ');
    const QByteArray keyLine = nameBytes(key) + '=' + bytes;

    const int sectionLine = findSection(section);
    if (sectionLine < 0) {
        if (!lines_.isEmpty() && !lines_.last().endsWith('\n'))
            lines_.last() += eol_;
        lines_.append('[' + nameBytes(section) + ']' + eol_);
        lines_.append(keyLine + eol_);
        dirty_ = true;
        return;
    }

    const int found = findKey(sectionLine, key);
    if (found >= 0) {
        // Replace the value only; the name as spelled in the file and the line end stay.
        const QByteArray &raw = lines_[found];
        const ParsedLine line = parseLine(raw);
        const int keep = line.valueStart < line.valueEnd ? line.valueStart : line.equals + 1;
        const QByteArray replaced = raw.left(keep) + bytes + lineEndOf(raw);
        if (replaced != raw) {
            lines_[found] = replaced;
            dirty_ = true;
        }
        return;
    }

    // A new key goes after the last key line of the section (or right after its header).
    int at = sectionLine + 1;
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        if (parseLine(lines_[i]).kind == ParsedLine::Key)
            at = i + 1;
    }
    if (!lines_[at - 1].endsWith('\n'))
        lines_[at - 1] += eol_;
    lines_.insert(at, keyLine + eol_);
    dirty_ = true;
}

void IniFile::writeInteger(const QString &section, const QString &key, int value) {
    writeString(section, key, QString::number(value));
}

bool IniFile::save() {
    if (!dirty_)
        return true;
    if (!usable_)
        return false; // never replace a FIFO or a folder of that name
    if (!platform::writeFileReplace(path_, lines_.join()))
        return false;
    dirty_ = false;
    return true;
}
