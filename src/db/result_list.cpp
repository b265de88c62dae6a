/*
 * Packs each record into one piece of arena storage: a head of numbers and flags, then the lengths
 * of its texts, then their UTF-8 bytes. Both ways in, from a den_data and from a result row read
 * in place, measure the texts first, take a piece of that size and write the block behind the
 * head. The readers walk the lengths from the front to find a text, so they and the writer must
 * keep to the same column order. Changes of values draw a new version number, changes of flags do
 * not.
 */
#include "db/result_list.h"
#include "db/sd_columns.h"
#include "db/session.h"
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int kTexts = int(sd::kTextColumns.size());

// The field of den_data of text number i, in the order of table SD's text columns.
constexpr DocumentText textField(int i) { return sd::kColumns[size_t(sd::kTextColumns[size_t(i)])].text; }

using Texts = std::array<QByteArrayView, kTexts>;

// Lengths are written 7 bits a byte, low bits first, the top bit set on all but the last:
// one byte for a text under 128 bytes, three for one of 100 KB.
int lengthSize(qsizetype length) {
    // Must count the very bytes writeLength puts out: 127 leaves nothing after the shift and gives
    // 1, 128 leaves 1 and gives 2.
    int size = 1;
    for (quint64 rest = quint64(length) >> 7; rest; rest >>= 7)
        ++size;
    return size;
}

// Returns the place after the last byte written, where the next length goes. 300 has the low seven
// bits 0x2C, written as 0xAC, and leaves 2 as the last byte.
char *writeLength(char *out, qsizetype length) {
    quint64 rest = quint64(length);
    while (rest >= 0x80) {
        *out++ = char(quint8(rest) | 0x80);
        rest >>= 7;
    }
    *out++ = char(rest);
    return out;
}

// Undoes writeLength and returns the place after the number. It is given no end, so `in` must
// point at a length that writeLength wrote.
const char *readLength(const char *in, qsizetype &length) {
    quint64 value = 0;
    for (int shift = 0;; shift += 7) {
        const quint8 byte = quint8(*in++);
        // Widened before the shift: the fifth byte moves up by 28 bits and would not fit an int.
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            break;
    }
    length = qsizetype(value);
    return in;
}

// A number of the register that must fit an int; 0 when it does not.
qint32 smallNumber(qint64 value) {
    return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max() ? qint32(value)
                                                                                                      : 0;
}

// Versions are unique across all lists, so a list moved into another's place never repeats
// the version a reader saw before.
quint64 nextVersion() {
    static std::atomic<quint64> last{0};
    // The first number given out is 1, which leaves 0 to a newly made list.
    return ++last;
}

int fieldIndex(DocumentText field) {
    for (int i = 0; i < kTexts; ++i)
        if (textField(i) == field)
            return i;
    return -1;
}

// The room writeBlock needs; the two must agree, as nothing checks the end while writing.
qsizetype blockSize(const Texts &texts) {
    qsizetype size = 0;
    for (const QByteArrayView &text : texts)
        size += lengthSize(text.size()) + text.size();
    return size;
}

// Writes a text block (lengths, then texts) at `out`.
void writeBlock(char *out, const Texts &texts) {
    for (const QByteArrayView &text : texts)
        out = writeLength(out, text.size());
    for (const QByteArrayView &text : texts) {
        // An empty view may hold a null pointer, which memcpy must not get even for a size of 0.
        if (!text.isEmpty())
            std::memcpy(out, text.data(), size_t(text.size()));
        out += text.size();
    }
}

} // namespace

qint64 ReadSdid(const SqlRow &row, int column) {
    qint64 sdid = 0;
    return row.wholeNumber(column, sdid) ? sdid : kNoSdid;
}

bool ReadDeleted(const SqlRow &row, int column) {
    qint64 fdel = 0;
    return row.wholeNumber(column, fdel) && fdel != 0;
}

ResultList::ResultList(std::initializer_list<den_data> records) {
    for (const den_data &rec : records)
        append(rec);
}

void ResultList::setFlag(qsizetype row, quint8 flag, bool on) {
    quint8 &flags = rows_[row]->flags;
    flags = on ? quint8(flags | flag) : quint8(flags & ~flag);
}

void ResultList::markAll(bool on) {
    for (Row *row : std::as_const(rows_))
        row->flags = on ? quint8(row->flags | kMark) : quint8(row->flags & ~kMark);
}

qsizetype ResultList::markedCount() const {
    qsizetype count = 0;
    for (const Row *row : rows_)
        count += row->flags & kMark ? 1 : 0;
    return count;
}

// The row and its text block come from one take, so the block starts right behind the head, at r +
// 1. The new Row's members are not set yet; callers assign a whole Row at once. It holds plain
// values only, so no destructor has to run when the storage goes.
ResultList::Row *ResultList::newRow(qsizetype texts) { return new (storage_.take(qsizetype(sizeof(Row)) + texts)) Row; }

ResultList::Row *ResultList::rowOf(const den_data &rec) {
    // Owns the bytes that the views in `texts` point to, so it must live until writeBlock has
    // copied them.
    std::array<QByteArray, kTexts> utf8;
    Texts texts;
    for (int i = 0; i < kTexts; ++i) {
        utf8[i] = (rec.*textField(i)).toUtf8();
        texts[i] = utf8[i];
    }
    Row *r = newRow(blockSize(texts));
    *r = Row{rec.SDID,
             rec.PRIC,
             rec.STAT,
             rec.JITA,
             rec.INVO,
             rec.FDEL,
             quint8((rec.mark ? kMark : 0) | (rec.changed ? kChanged : 0) | (rec.to_print ? kToPrint : 0))};
    writeBlock(reinterpret_cast<char *>(r + 1), texts);
    return r;
}

void ResultList::append(const den_data &rec) {
    rows_.append(rowOf(rec));
    version_ = nextVersion();
}

void ResultList::replace(qsizetype row, const den_data &rec) {
    // The old row stays unused in its block: replacing is rare (a change release), and the
    // next search starts a new list.
    rows_[row] = rowOf(rec);
    version_ = nextVersion();
}

void ResultList::appendRow(const SqlRow &row) {
    // Text that is no whole number and a number outside 32 bits both end as 0. PRIC is kept in 64
    // bits and so is read without this limit.
    const auto small = [&row](int column) {
        qint64 value = 0;
        return row.wholeNumber(column, value) ? smallNumber(value) : 0;
    };
    qint64 pric = 0;
    if (!row.wholeNumber(sd::PRIC, pric))
        pric = 0;

    // These views point at the values of the result row itself; writeBlock copies them before this
    // returns, so the list keeps nothing of the row.
    Texts texts;
    for (int i = 0; i < kTexts; ++i)
        texts[i] = row.bytes(sd::kTextColumns[size_t(i)]);
    Row *r = newRow(blockSize(texts));
    *r = Row{ReadSdid(row, sd::SDID),    pric, small(sd::STAT), small(sd::JITA), small(sd::INVO),
             ReadDeleted(row, sd::FDEL), kMark};
    writeBlock(reinterpret_cast<char *>(r + 1), texts);
    rows_.append(r);
    version_ = nextVersion();
}

den_data ResultList::at(qsizetype row) const {
    const Row &r = *rows_[row];
    den_data rec;
    rec.SDID = r.sdid;
    rec.STAT = r.stat;
    rec.PRIC = r.pric;
    rec.JITA = r.jita;
    rec.INVO = r.invo;
    rec.FDEL = r.fdel;
    rec.mark = r.flags & kMark;
    rec.changed = r.flags & kChanged;
    rec.to_print = r.flags & kToPrint;

    const char *in = reinterpret_cast<const char *>(&r + 1);
    std::array<qsizetype, kTexts> lengths;
    // The texts begin only after the last length, so all lengths are read even when one text is
    // wanted.
    for (qsizetype &length : lengths)
        in = readLength(in, length);
    for (int i = 0; i < kTexts; ++i) {
        rec.*textField(i) = QString::fromUtf8(in, lengths[i]);
        in += lengths[i];
    }
    return rec;
}

QString ResultList::text(qsizetype row, DocumentText field) const {
    const int wanted = fieldIndex(field);
    if (wanted < 0)
        return QString();
    const char *in = reinterpret_cast<const char *>(rows_[row] + 1);
    std::array<qsizetype, kTexts> lengths;
    for (qsizetype &length : lengths)
        in = readLength(in, length);
    // Skips the texts before the wanted one: with lengths 3, 0, 5, text number 2 starts 3 bytes
    // in.
    for (int i = 0; i < wanted; ++i)
        in += lengths[i];
    return QString::fromUtf8(in, lengths[wanted]);
}

void ResultList::clear() {
    // The pointers go before the storage they point into. QList keeps its capacity on clear(), so
    // squeeze() gives that back too.
    rows_.clear();
    rows_.squeeze();
    storage_.clear();
    version_ = nextVersion();
}
