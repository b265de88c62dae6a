/*
 * Writes and parses the lines of a SHA-256 list. sumsLine makes one line; SumsList::read takes a
 * whole file apart into entries and fills an index from name to position, which find uses. Both
 * sides share one rule: a leading backslash marks a line whose name is escaped and has to go
 * through unescape. read also keeps names that lead out of the folder, so a caller asks
 * staysInside before using one as a path.
 */
#include "backup/sums.h"
#include "platform/fileops.h"

namespace backup {

namespace {

constexpr qsizetype kHexDigits = 64;

bool isHex(QByteArrayView text) {
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// The name of an escaped line with its escapes undone; false for an escape sha256sum never writes.
bool unescape(QByteArrayView escaped, QByteArray &name) {
    name.clear();
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            name += escaped[i];
            continue;
        }
        // A backslash at the very end has nothing to escape, so the name is refused.
        if (++i == escaped.size())
            return false;
        switch (escaped[i]) {
        case '\\':
            name += '\\';
            break;
        case 'n':
            name += '\n';
            break;
        case 'r':
            name += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

QByteArray sumsLine(const QByteArray &hex, const QByteArray &name) {
    if (!name.contains('\\') && !name.contains('\n') && !name.contains('\r'))
        return hex + "  " + name + '\n';
    QByteArray escaped;
    for (const char c : name) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return '\\' + hex + "  " + escaped + '\n';
}

bool staysInside(const QByteArray &name) {
    if (name.isEmpty() || name.startsWith('/'))
        return false;
    // split keeps empty parts, so "a//b" and "a/" are refused here as well as "a/../b".
    for (const QByteArray &part : name.split('/'))
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    return true;
}

bool SumsList::read(const QString &path) {
    entries_.clear();
    index_.clear();
    unreadable_ = 0;
    QByteArray text;
    if (!platform::readRegularFile(path, text))
        return false;
    const qsizetype lines = text.count('\n') + 1;
    entries_.reserve(lines);
    index_.reserve(lines);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        // end is one past the line break, so `line` keeps its break; a last line without one ends
        // with the text.
        end = end < 0 ? text.size() : end + 1;
        const QByteArrayView line(text.constData() + start, end - start);
        start = end;
        QByteArrayView rest = line.endsWith('\n') ? line.chopped(1) : line;
        const bool escaped = rest.startsWith('\\');
        if (escaped)
            rest = rest.sliced(1);
        // "<hex>  <name>" in text mode, "<hex> *<name>" in binary mode.
        Entry entry;
        // The shortest sum line has 64 digits, two separators and one character of name, 67 in
        // all. The size is tested first because first() and the indexes after it need that many
        // characters.
        if (rest.size() < kHexDigits + 3 || !isHex(rest.first(kHexDigits)) || rest[kHexDigits] != ' ' ||
            (rest[kHexDigits + 1] != ' ' && rest[kHexDigits + 1] != '*')) {
            ++unreadable_;
            continue;
        }
        const QByteArrayView name = rest.sliced(kHexDigits + 2);
        bool named = !name.isEmpty();
        if (escaped)
            named = named && unescape(name, entry.name);
        else
            entry.name = name.toByteArray();
        if (!named) {
            ++unreadable_;
            continue;
        }
        // Lower case, so that a list written in capitals compares equal to a sum in lower-case
        // digits.
        entry.hex = rest.first(kHexDigits).toByteArray().toLower();
        entry.line = line.toByteArray();
        if (!entry.line.endsWith('\n'))
            entry.line += '\n';
        // A name listed twice keeps both entries, but the index then leads to the later one.
        index_.insert(entry.name, entries_.size());
        entries_.append(entry);
    }
    return true;
}

// The pointer leads into entries_, so it must not be used after another read.
const SumsList::Entry *SumsList::find(const QByteArray &name) const {
    const auto found = index_.constFind(name);
    return found == index_.cend() ? nullptr : &entries_[*found];
}

} // namespace backup
