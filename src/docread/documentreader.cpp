#include "docread/documentreader.h"
#include "document/docnotes.h"
#include <QImageReader>
#include <QVariant>
#include <cmath>
#include <poppler/qt6/poppler-qt6.h>

namespace {

// How far into a file its PDF header may start (readers accept leading junk up to 1 KiB).
constexpr qint64 kPdfHeaderWindow = 1024;
// Resolution taken for an image file's pixels.
constexpr double kImageDpi = 200.0;

// The factor that keeps a page of `size` points drawn at `scale` pixels per point within the
// pixel limit and the width limit.
double boundedScale(const QSizeF &size, double scale) {
    // One pixel more each way: the drawing rounds its size up.
    const double pixels = (size.width() * scale + 1) * (size.height() * scale + 1);
    if (pixels > double(DocumentFile::kMaxPagePixels))
        scale *= 0.99 * std::sqrt(double(DocumentFile::kMaxPagePixels) / pixels);
    if (size.width() * scale > DocumentFile::kMaxWidth)
        scale = DocumentFile::kMaxWidth / size.width();
    return scale;
}

bool isShownImageFormat(const QByteArray &format) { return format == "jpeg" || format == "png" || format == "tiff"; }

// Text as a PDF's font maps it back, with what some fonts' maps give wrongly put right: the
// Kangxi radicals (U+2F00-) that share their glyph with the common ideograph (⽇ for 日).
QString repairedText(QString text) {
    for (QChar &c : text) {
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) {
            const QString common = QString(c).normalized(QString::NormalizationForm_KC);
            if (common.size() == 1)
                c = common.front();
        }
    }
    return text;
}

// The image's size as shown (after its own rotation, as a camera records it).
QSize shownSize(QImageReader &reader) {
    const QSize stored = reader.size();
    return reader.transformation() & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored;
}

// Bytes the image the reader is at takes decoded whole (the decoders of PNG and TIFF decode at
// full size; a 16-bit image takes eight bytes a pixel).
qint64 decodedBytes(QImageReader &reader) {
    const QImage::Format format = reader.imageFormat();
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const QSize size = reader.size();
    return qint64(size.width()) * size.height() * std::max(bits, 8) / 8;
}

// Too many pixels, or too many bytes decoded, to be shown.
bool tooLarge(QImageReader &reader) {
    const QSize size = reader.size();
    if (qint64(size.width()) * size.height() > DocumentFile::kMaxImagePixels)
        return true;
    // JPEG's decoder draws straight at a smaller size and never holds the whole image.
    return reader.format() != "jpeg" && decodedBytes(reader) > DocumentFile::kMaxImageBytes;
}

} // namespace

DocumentReader::DocumentReader(QIODevice *device) : device_(device) {
    if (!device_ || !device_->isReadable()) {
        note_ = docnote::cannotOpen();
        return;
    }
    if (device_->read(kPdfHeaderWindow).contains("%PDF-")) {
        kind_ = DocKind::Pdf;
        openPdf();
        return;
    }
    if (rewind() && isShownImageFormat(QImageReader::imageFormat(device_))) {
        kind_ = DocKind::Image;
        openImage();
        return;
    }
    kind_ = DocKind::Other;
    note_ = docnote::cannotPreview();
}

DocumentReader::~DocumentReader() = default;

bool DocumentReader::fail(const QString &note) {
    note_ = note;
    return false;
}

bool DocumentReader::rewind() const { return device_->seek(0); }

void DocumentReader::openPdf() {
    // Poppler writes every complaint about a damaged file to stderr; the note says enough.
    Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
    if (!rewind())
        return void(fail(docnote::cannotOpen()));
    pdf_ = Poppler::Document::load(device_);
    if (!pdf_)
        return void(fail(docnote::damaged()));
    if (pdf_->isLocked()) {
        pdf_.reset();
        return void(fail(docnote::encrypted()));
    }
    pdf_->setRenderHint(Poppler::Document::Antialiasing);
    pdf_->setRenderHint(Poppler::Document::TextAntialiasing);
    pageCount_ = std::max(0, pdf_->numPages());
    if (pageCount_ == 0)
        fail(docnote::noPages());
}

void DocumentReader::openImage() {
    rewind();
    QImageReader reader(device_);
    if (!reader.size().isValid())
        return void(fail(docnote::damaged()));
    if (tooLarge(reader))
        return void(fail(docnote::tooLarge()));
    pageCount_ = std::max(1, reader.imageCount());
}

QSizeF DocumentReader::pageSize(int page) const {
    if (page < 1 || page > pageCount_)
        return {};
    if (pdf_) {
        const std::unique_ptr<Poppler::Page> p = pdf_->page(page - 1);
        return p ? p->pageSizeF() : QSizeF();
    }
    rewind();
    QImageReader reader(device_);
    if (page > 1 && !reader.jumpToImage(page - 1))
        return {};
    return QSizeF(shownSize(reader)) * (72.0 / kImageDpi);
}

QImage DocumentReader::draw(int page, double scale) {
    if (page < 1 || page > pageCount_ || !(scale > 0))
        return {};
    return pdf_ ? drawPdf(page, scale) : drawImage(page, scale);
}

QImage DocumentReader::drawPdf(int page, double scale) {
    const std::unique_ptr<Poppler::Page> p = pdf_->page(page - 1);
    if (!p || p->pageSizeF().isEmpty())
        return fail(docnote::damaged()), QImage();
    const double dpi = boundedScale(p->pageSizeF(), scale) * 72.0;
    QImage image = p->renderToImage(dpi, dpi);
    if (image.isNull())
        fail(docnote::damaged());
    else
        note_.clear();
    return image;
}

QImage DocumentReader::drawImage(int page, double scale) {
    rewind();
    QImageReader reader(device_);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(int((DocumentFile::kMaxImageBytes + (1 << 20) - 1) >> 20));
    if (page > 1 && !reader.jumpToImage(page - 1))
        return fail(docnote::damaged()), QImage();
    if (tooLarge(reader))
        return fail(docnote::tooLarge()), QImage();
    const QSize stored = reader.size();
    const QSizeF points = QSizeF(shownSize(reader)) * (72.0 / kImageDpi);
    QSize target = (points * boundedScale(points, scale)).toSize().expandedTo(QSize(1, 1));
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        target.transpose();
    // Decoders that can (JPEG) decode straight at the smaller size; never larger than stored.
    if (target.width() < stored.width())
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return fail(docnote::damaged()), QImage();
    note_.clear();
    return image;
}

QVector<DocWord> DocumentReader::words(int page) {
    QVector<DocWord> words;
    if (!pdf_ || page < 1 || page > pageCount_)
        return words;
    const std::unique_ptr<Poppler::Page> p = pdf_->page(page - 1);
    if (!p)
        return words;
    const std::vector<std::unique_ptr<Poppler::TextBox>> boxes = p->textList();
    words.reserve(int(boxes.size()));
    for (const std::unique_ptr<Poppler::TextBox> &box : boxes) {
        const QString text = repairedText(box->text().trimmed());
        if (!text.isEmpty())
            words.append({text, box->boundingBox()});
    }
    return words;
}
