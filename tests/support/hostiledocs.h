#pragma once
// Hostile documents the tests craft byte by byte: small files that declare, or unpack to, far more
// than they hold. Each stands for a kind of file a reader must bound in time or memory.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <zlib.h>

namespace support {

// A PDF of the pages whose content streams are `contents`, each with the stream's own dictionary
// entries (its filter) before it; every page may draw the image XObject /Im1 (`image`, with
// `imageDict` its dictionary entries), when one is given. Offsets and the cross-reference table
// are written as they should be, so the file opens without repair.
struct RawStream {
    QByteArray dict; // entries besides /Length
    QByteArray data;
};
inline QByteArray rawPdf(const QList<RawStream> &contents, const RawStream &image = {}) {
    QList<QByteArray> objects;
    const int pages = int(contents.size());
    const int firstPage = 3, firstContent = 3 + pages, imageObject = 3 + 2 * pages;
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(firstPage + i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    const QByteArray resources = image.data.isEmpty()
                                     ? QByteArray("<< >>")
                                     : "<< /XObject << /Im1 " + QByteArray::number(imageObject) + " 0 R >> >>";
    for (int i = 0; i < pages; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources " + resources + " /Contents " +
                       QByteArray::number(firstContent + i) + " 0 R >>";
    const auto stream = [](const RawStream &s) {
        return "<< " + s.dict + " /Length " + QByteArray::number(s.data.size()) + " >>\nstream\n" + s.data +
               "\nendstream";
    };
    for (const RawStream &content : contents)
        objects << stream(content);
    if (!image.data.isEmpty())
        objects << stream(image);

    QByteArray pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A page that draws /Im1 over the whole page.
inline RawStream drawsImage() { return {{}, "q 595 0 0 842 0 0 cm /Im1 Do Q"}; }
// A plain page: a black square at the top left.
inline RawStream blackSquare() { return {{}, "0 g 20 742 80 80 re f"}; }

// `data` compressed as a FlateDecode stream (zlib format).
inline QByteArray flate(const QByteArray &data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

// A FlateDecode stream that unpacks to `chunks` times 16 MiB of spaces (3 GiB for 192) in about
// 16 KiB each: one chunk is compressed after a full flush, which makes every further chunk's
// bytes the same, and the checksum of the whole is combined from the chunk's.
inline QByteArray flateBomb(int chunks) {
    const QByteArray chunk(16 << 20, ' ');
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        return {};
    const auto run = [&z](const QByteArray &in, int flush) {
        QByteArray out(qsizetype(deflateBound(&z, uLong(in.size())) + 64), Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.resize(out.size() - qsizetype(z.avail_out));
        return out;
    };
    const QByteArray first = run(chunk, Z_FULL_FLUSH);    // the zlib header and the chunk
    const QByteArray repeated = run(chunk, Z_FULL_FLUSH); // the chunk alone, from the same state
    QByteArray end = run({}, Z_FINISH);                   // the last, empty block and the checksum
    deflateEnd(&z);
    const uLong one =
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size()));
    uLong whole = one;
    for (int i = 1; i < chunks; ++i)
        whole = adler32_combine(whole, one, chunk.size());
    QByteArray bomb = first;
    for (int i = 1; i < chunks; ++i)
        bomb += repeated;
    end.chop(4);
    for (int shift = 24; shift >= 0; shift -= 8)
        end += char((whole >> shift) & 0xff);
    return bomb + end;
}

// An image XObject of `width` × `height` 8-bit gray pixels of which the file holds a few rows.
inline RawStream hugeFlateImage(int width, int height) {
    return {"/Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height " +
                QByteArray::number(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
            flate(QByteArray(qsizetype(width) * 4, '\x80'))};
}

// A JPEG whose header declares `width` × `height` pixels (at most 65535 each) and whose data
// is that of a 16 × 16 image.
inline QByteArray jpegDeclaring(int width, int height) {
    QImage small(16, 16, QImage::Format_Grayscale8);
    small.fill(128);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "JPEG");
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        // The frame header (SOF0 or SOF2): length, precision, height, width.
        if (uchar(jpeg[i]) == 0xFF && (uchar(jpeg[i + 1]) == 0xC0 || uchar(jpeg[i + 1]) == 0xC2)) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xff);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xff);
            return jpeg;
        }
    }
    return {};
}

inline RawStream hugeJpegImage(int width, int height) {
    return {"/Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height " +
                QByteArray::number(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
            jpegDeclaring(width, height)};
}

// A PNG of `width` × `height` pixels of 16-bit RGBA (eight bytes a pixel decoded) with the
// data of its first rows only: its header is all a reader needs to know its size.
inline QByteArray deepPng(int width, int height) {
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        QByteArray out;
        const auto be32 = [&out](quint32 v) {
            for (int shift = 24; shift >= 0; shift -= 8)
                out += char((v >> shift) & 0xff);
        };
        be32(quint32(data.size()));
        out += type + data;
        const QByteArray typed = type + data;
        be32(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
        return out;
    };
    QByteArray header;
    for (const quint32 v : {quint32(width), quint32(height)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += char((v >> shift) & 0xff);
    header += QByteArray("\x10\x06\x00\x00\x00", 5); // 16 bits, RGBA, deflate, no filter, no interlace
    QByteArray rows;
    for (int y = 0; y < 4; ++y)
        rows += '\0' + QByteArray(qsizetype(width) * 8, '\x7f');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", flate(rows)) + chunk("IEND", {});
}

} // namespace support
