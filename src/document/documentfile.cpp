#include "document/documentfile.h"
#include "document/docnotes.h"
#include "document/textlines.h"
#include <QFile>
#include <QImageReader>
#include <QVariant>
#include <cmath>
#include <mutex>
#include <poppler/qt6/poppler-qt6.h>

namespace {

// How far into a file its PDF header may start (readers accept leading junk up to 1 KiB).
constexpr qint64 kPdfHeaderWindow = 1024;
// Resolution taken for an image file's pixels.
constexpr double kImageDpi = 200.0;
constexpr int kMaxWidth = 20000;

// Poppler writes every complaint about a damaged file to stderr; the note says enough.
void quietPoppler() {
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant()); });
}

bool askStop(const QVariant &closure) { return (*reinterpret_cast<BoundedStop *>(closure.value<quintptr>()))(); }

QVariant closureOf(BoundedStop &stop) { return QVariant::fromValue(reinterpret_cast<quintptr>(&stop)); }

// The factor that keeps a page of `size` points drawn at `scale` pixels per point within the
// pixel limit and the width limit.
double boundedScale(const QSizeF &size, double scale) {
    // One pixel more each way: the drawing rounds its size up.
    const double pixels = (size.width() * scale + 1) * (size.height() * scale + 1);
    if (pixels > double(DocumentFile::kMaxPagePixels))
        scale *= 0.99 * std::sqrt(double(DocumentFile::kMaxPagePixels) / pixels);
    if (size.width() * scale > kMaxWidth)
        scale = kMaxWidth / size.width();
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

} // namespace

DocumentFile::DocumentFile(const QString &path) : path_(path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        note_ = docnote::cannotOpen();
        return;
    }
    if (file.read(kPdfHeaderWindow).contains("%PDF-")) {
        kind_ = DocKind::Pdf;
        openPdf();
        return;
    }
    file.seek(0);
    if (isShownImageFormat(QImageReader::imageFormat(&file))) {
        kind_ = DocKind::Image;
        openImage();
        return;
    }
    kind_ = DocKind::Other;
    note_ = docnote::cannotPreview();
}

DocumentFile::~DocumentFile() = default;

bool DocumentFile::fail(const QString &note) {
    note_ = note;
    return false;
}

void DocumentFile::openPdf() {
    quietPoppler();
    pdf_ = Poppler::Document::load(path_);
    if (!pdf_) {
        fail(docnote::damaged());
        return;
    }
    if (pdf_->isLocked()) {
        pdf_.reset();
        fail(docnote::encrypted());
        return;
    }
    pdf_->setRenderHint(Poppler::Document::Antialiasing);
    pdf_->setRenderHint(Poppler::Document::TextAntialiasing);
    pageCount_ = std::max(0, pdf_->numPages());
    if (pageCount_ == 0)
        fail(docnote::noPages());
}

void DocumentFile::openImage() {
    QImageReader reader(path_);
    const QSize size = reader.size();
    if (!size.isValid())
        return void(fail(docnote::damaged()));
    if (qint64(size.width()) * size.height() > kMaxImagePixels)
        return void(fail(docnote::tooLarge()));
    pageCount_ = std::max(1, reader.imageCount());
}

QSizeF DocumentFile::pageSize(int page) const {
    if (page < 1 || page > pageCount_)
        return {};
    if (pdf_) {
        const std::unique_ptr<Poppler::Page> p = pdf_->page(page - 1);
        return p ? p->pageSizeF() : QSizeF();
    }
    QImageReader reader(path_);
    if (page > 1 && !reader.jumpToImage(page - 1))
        return {};
    return QSizeF(shownSize(reader)) * (72.0 / kImageDpi);
}

QImage DocumentFile::renderPage(int page, int width, const StopCheck &stop) {
    if (page < 1 || page > pageCount_ || width < 1)
        return {};
    const QSizeF size = pageSize(page);
    if (size.isEmpty())
        return fail(docnote::damaged()), QImage();
    const double scale = std::min(width, kMaxWidth) / size.width();
    return pdf_ ? renderPdf(page, scale, stop) : renderImage(page, scale);
}

QImage DocumentFile::renderPageAtDpi(int page, double dpi, const StopCheck &stop) {
    const double scale = dpi / 72.0;
    if (page < 1 || page > pageCount_ || !(scale > 0))
        return {};
    return pdf_ ? renderPdf(page, scale, stop) : renderImage(page, scale);
}

QImage DocumentFile::renderPdf(int page, double scale, const StopCheck &stop) {
    const std::unique_ptr<Poppler::Page> p = pdf_->page(page - 1);
    if (!p || p->pageSizeF().isEmpty())
        return fail(docnote::damaged()), QImage();
    const double dpi = boundedScale(p->pageSizeF(), scale) * 72.0;
    BoundedStop bounded(stop, kPageTimeLimitMs);
    QImage image = p->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr, askStop,
                                    closureOf(bounded));
    if (bounded.timedOut())
        return fail(docnote::tooSlow()), QImage();
    if (bounded.stopped())
        return {};
    if (image.isNull())
        fail(docnote::damaged());
    else
        note_.clear();
    return image;
}

QImage DocumentFile::renderImage(int page, double scale) {
    QImageReader reader(path_);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(int(kMaxImagePixels * 4 / (1024 * 1024)));
    if (page > 1 && !reader.jumpToImage(page - 1))
        return fail(docnote::damaged()), QImage();
    const QSize stored = reader.size();
    if (qint64(stored.width()) * stored.height() > kMaxImagePixels)
        return fail(docnote::tooLarge()), QImage();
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

DocPage DocumentFile::textPage(int page, const StopCheck &stop) {
    DocPage result;
    result.number = page;
    result.size = pageSize(page);
    if (!pdf_ || result.size.isEmpty())
        return result;
    const std::unique_ptr<Poppler::Page> p = pdf_->page(page - 1);
    if (!p)
        return result;
    BoundedStop bounded(stop, kPageTimeLimitMs);
    const std::vector<std::unique_ptr<Poppler::TextBox>> boxes =
        p->textList(Poppler::Page::Rotate0, askStop, closureOf(bounded));
    if (bounded.stopped() || bounded.timedOut())
        return result;
    QVector<DocWord> words;
    words.reserve(int(boxes.size()));
    for (const std::unique_ptr<Poppler::TextBox> &box : boxes) {
        const QString text = repairedText(box->text().trimmed());
        if (!text.isEmpty())
            words.append({text, box->boundingBox()});
    }
    result.lines = GroupLines(std::move(words));
    return result;
}
