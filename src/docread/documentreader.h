#pragma once
#include "core/doctext.h"
#include "document/documentfile.h"
#include <QIODevice>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>

namespace Poppler {
class Document;
}

// What the reader process does with the one document it was given: opens it by its content
// (a PDF by its header, an image by what QImageReader finds in it), draws its pages within the
// pixel limits and reads the words of their text layer. It takes all the time the file needs:
// the DocumentFile that started the process ends it when that is too long. Reads through
// `device` only, which must stay open while the reader lives.
class DocumentReader {
public:
    explicit DocumentReader(QIODevice *device);
    ~DocumentReader();
    DocumentReader(const DocumentReader &) = delete;
    DocumentReader &operator=(const DocumentReader &) = delete;

    DocKind kind() const { return kind_; }
    int pageCount() const { return pageCount_; }
    // Why the file or its last page could not be shown (docnotes.h); empty when all went well.
    const QString &note() const { return note_; }

    // Size of page `page` (from 1) in points; an image's at 200 dpi when it gives no resolution.
    QSizeF pageSize(int page) const;
    // Page `page` drawn at `scale` pixels per point, made smaller where it would exceed the pixel
    // or width limits. A null image, and the reason in note(), on failure.
    QImage draw(int page, double scale);
    // The words of page `page`'s text layer as the document has them (none for an image).
    QVector<DocWord> words(int page);

private:
    void openPdf();
    void openImage();
    QImage drawPdf(int page, double scale);
    QImage drawImage(int page, double scale);
    bool fail(const QString &note);
    bool rewind() const;

    QIODevice *device_;
    DocKind kind_ = DocKind::Unreadable;
    int pageCount_ = 0;
    QString note_;
    std::unique_ptr<Poppler::Document> pdf_;
};
