#include "platform/cp932.h"

#include <QtGlobal>

#include <cerrno>
#include <iconv.h>

namespace platform {

namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
const char kUtf16[] = "UTF-16LE";
#else
const char kUtf16[] = "UTF-16BE";
#endif

// One conversion descriptor per thread and direction: iconv_t keeps shift state and must not be
// shared between threads, and opening one per call would cost more than converting a CSV line.
class Converter {
public:
    Converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can. Returns 0 when all input is consumed, else errno (EILSEQ: the
    // input at `in` cannot be converted; EINVAL: the input ends inside a character).
    int run(char *&in, size_t &inLeft, QByteArray &out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[4096];
        for (;;) {
            char *dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t rc = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
            const int err = rc == static_cast<size_t>(-1) ? errno : 0;
            out.append(buffer, static_cast<int>(dst - buffer));
            if (err == E2BIG)
                continue;
            return err;
        }
    }

private:
    iconv_t cd_;
};

Converter &encoder() {
    thread_local Converter c("CP932", kUtf16);
    return c;
}

Converter &decoder() {
    thread_local Converter c(kUtf16, "CP932");
    return c;
}

bool isTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

} // namespace

QByteArray toCp932(const QString &text, qsizetype *replaced) {
    QByteArray out;
    if (text.isEmpty())
        return out;
    Converter &c = encoder();
    if (!c.valid()) {
        if (replaced)
            *replaced += text.size();
        return QByteArray(text.size(), '?');
    }
    out.reserve(text.size() * 2);

    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype count = text.size();
    qsizetype pos = 0;
    while (pos < count) {
        char *in = reinterpret_cast<char *>(const_cast<char16_t *>(units + pos));
        size_t inLeft = static_cast<size_t>(count - pos) * 2;
        c.run(in, inLeft, out);
        pos = count - static_cast<qsizetype>(inLeft / 2);
        if (pos >= count)
            break;
        // The character at pos has no CP932 form (or is a lone surrogate): one "?" for it,
        // also when it is a surrogate pair.
        out.append('?');
        if (replaced)
            ++*replaced;
        if (QChar::isHighSurrogate(units[pos]) && pos + 1 < count && QChar::isLowSurrogate(units[pos + 1]))
            pos += 2;
        else
            pos += 1;
    }
    return out;
}

QString fromCp932(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return QString();
    Converter &c = decoder();
    if (!c.valid())
        return QString::fromLatin1(bytes);

    QByteArray utf16;
    utf16.reserve(bytes.size() * 2);
    const QByteArray replacement(reinterpret_cast<const char *>(u"\uFFFD"), 2);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        c.run(in, inLeft, utf16);
        if (inLeft == 0)
            break;
        // Invalid bytes: a lead byte with a proper trail byte that maps to nothing counts as one
        // character; otherwise only the one byte is replaced, so an ASCII byte after a stray lead
        // byte survives.
        const auto b0 = static_cast<unsigned char>(in[0]);
        size_t skip = 1;
        if (inLeft >= 2 && isCp932LeadByte(char(b0)) && isTrailByte(static_cast<unsigned char>(in[1])))
            skip = 2;
        utf16.append(replacement);
        in += skip;
        inLeft -= skip;
    }
    return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
}

bool isValidCp932(const QByteArray &bytes) {
    // Valid CP932 never decodes to U+FFFD, which has no CP932 form.
    return !fromCp932(bytes).contains(QChar(0xFFFD));
}

int cp932Length(const QString &text) { return static_cast<int>(toCp932(text).size()); }

QString cp932Left(const QString &text, int maxBytes) {
    if (maxBytes <= 0)
        return QString();
    // toCp932 writes exactly one CP932 character per code point (a "?" for one it cannot
    // show), so the bytes and the code points can be walked side by side.
    const QByteArray bytes = toCp932(text);
    if (bytes.size() <= maxBytes)
        return text;
    qsizetype byte = 0;
    qsizetype unit = 0;
    while (unit < text.size()) {
        const qsizetype width = isCp932LeadByte(bytes[byte]) ? 2 : 1;
        if (byte + width > maxBytes)
            break;
        byte += width;
        unit += text[unit].isHighSurrogate() && unit + 1 < text.size() && text[unit + 1].isLowSurrogate() ? 2 : 1;
    }
    return text.left(unit);
}

} // namespace platform
