#pragma once
#include "core/doctext.h"
#include "document/stopcheck.h"
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>

namespace Poppler {
class Document;
}

// What a file to preview holds, judged by its content, never by its name.
enum class DocKind {
    Unreadable, // missing, or not readable
    Pdf,        // starts with a PDF header
    Image,      // JPEG, PNG or TIFF
    Other,      // any other file: not shown
};

// A document file opened for the preview and for reading its text. Everything read from it is
// bounded: the pixels of a drawn page, the pixels of an image decoded, the time spent on a page.
// A file that cannot be shown leaves pageCount() at 0 and says why in note() (the notes of
// docnote). Not thread-safe: one thread uses one DocumentFile.
class DocumentFile {
public:
    // Most pixels a drawn page or a decoded image may have.
    static constexpr qint64 kMaxPagePixels = 40'000'000;
    // Most pixels an image file may declare; a larger one is not decoded at all.
    static constexpr qint64 kMaxImagePixels = 64'000'000;
    // Time allowed for drawing one page or reading its text layer.
    static constexpr qint64 kPageTimeLimitMs = 15'000;

    // Opens `path`: a PDF by its header, an image by what QImageReader finds in it.
    explicit DocumentFile(const QString &path);
    ~DocumentFile();
    DocumentFile(const DocumentFile &) = delete;
    DocumentFile &operator=(const DocumentFile &) = delete;

    const QString &path() const { return path_; }
    DocKind kind() const { return kind_; }
    // Number of pages that can be drawn; 0 when the file cannot be shown.
    int pageCount() const { return pageCount_; }
    // Why the file or its last page could not be shown; empty when all went well.
    const QString &note() const { return note_; }

    // Size of page `page` (from 1) in points; an image's at its resolution (200 dpi when it
    // gives none). Empty for a page that does not exist.
    QSizeF pageSize(int page) const;

    // Page `page` drawn `width` pixels wide (the height follows the page), made smaller where it
    // would exceed kMaxPagePixels. A null image, and the reason in note(), on failure.
    QImage renderPage(int page, int width, const StopCheck &stop = {});
    // The same at `dpi` dots per inch (for OCR).
    QImage renderPageAtDpi(int page, double dpi, const StopCheck &stop = {});

    // The text layer of page `page`: its words in lines, top to bottom (Kangxi radicals that a
    // font's map gives for common ideographs put right; all else as the document has it).
    // Images have none; a page whose reading was stopped or took too long has none.
    DocPage textPage(int page, const StopCheck &stop = {});

private:
    void openPdf();
    void openImage();
    QImage renderPdf(int page, double scale, const StopCheck &stop);
    QImage renderImage(int page, double scale);
    bool fail(const QString &note);

    QString path_;
    DocKind kind_ = DocKind::Unreadable;
    int pageCount_ = 0;
    QString note_;
    std::unique_ptr<Poppler::Document> pdf_;
};
