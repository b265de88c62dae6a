#pragma once
#include "core/doctext.h"
#include "document/stopcheck.h"
#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <sys/types.h>

// What a file to preview holds, judged by its content, never by its name.
enum class DocKind {
    Unreadable, // missing, not readable, or no regular file (a FIFO, a device, a folder)
    Pdf,        // starts with a PDF header
    Image,      // JPEG, PNG or TIFF
    Other,      // any other file: not shown
};

constexpr qint64 kDocumentPageTimeLimitMs = 15'000;

// How a DocumentFile opens its file.
struct DocumentOptions {
    // Time allowed for opening the file, and for drawing one page or reading its text layer.
    qint64 pageTimeLimitMs = kDocumentPageTimeLimitMs;
    // False: a symbolic link is not opened (a file that must not lead out of its folder).
    bool followLinks = true;
};

// A document file opened for the preview and for reading its text. Everything read from it is
// bounded: the pixels of a drawn page, the pixels and bytes of an image decoded, the time spent
// on opening it and on each page. The file is opened once, refused unless it is a regular file
// (never waiting on a FIFO), and read through that descriptor by a reader process (zep-docread,
// beside this program) that serves this document alone while it is open: drawing and reading a
// page that outlasts its time are stopped by ending that process, and a decoder that crashes on
// the file ends that process only. A page asked for after that gets a new one. A reader that
// ends its document well waits, with at most one other, to serve the next DocumentFile. A file that cannot be shown
// leaves pageCount() at 0 and says why in note() (the notes of docnote). Not thread-safe: one thread uses one
// DocumentFile.
class DocumentFile {
public:
    // Most pixels a drawn page or a decoded image may have.
    static constexpr qint64 kMaxPagePixels = 40'000'000;
    // Widest a page is drawn, in pixels.
    static constexpr int kMaxWidth = 20000;
    // Most pixels an image file may declare; a larger one is not decoded at all.
    static constexpr qint64 kMaxImagePixels = 64'000'000;
    // Most bytes an image may take decoded (a 16-bit image takes twice the bytes of its pixels).
    static constexpr qint64 kMaxImageBytes = kMaxImagePixels * 4;
    // Time allowed for opening the file, and for drawing one page or reading its text layer.
    static constexpr qint64 kPageTimeLimitMs = kDocumentPageTimeLimitMs;
    using Options = DocumentOptions;

    // Opens `path`: a PDF by its header, an image by what QImageReader finds in it. `stop`
    // may end the opening early: interrupted() then tells.
    explicit DocumentFile(const QString &path, const Options &options = {}, const StopCheck &stop = {});
    ~DocumentFile();
    DocumentFile(const DocumentFile &) = delete;
    DocumentFile &operator=(const DocumentFile &) = delete;

    const QString &path() const { return path_; }
    DocKind kind() const { return kind_; }
    // Number of pages that can be drawn; 0 when the file cannot be shown.
    int pageCount() const { return pageCount_; }
    // Why the file or its last page could not be shown or read; empty when all went well.
    const QString &note() const { return note_; }
    // The opening was stopped before the file was known: kind, pages and note say nothing.
    bool interrupted() const { return interrupted_; }

    // Size of page `page` (from 1) in points; an image's at its resolution (200 dpi when it
    // gives none). Empty for a page that does not exist.
    QSizeF pageSize(int page);

    // Page `page` drawn `width` pixels wide (the height follows the page), made smaller where it
    // would exceed kMaxPagePixels. A null image, and the reason in note(), on failure; a null
    // image and no new note when `stop` ended it.
    QImage renderPage(int page, int width, const StopCheck &stop = {});
    // The same at `dpi` dots per inch (for OCR).
    QImage renderPageAtDpi(int page, double dpi, const StopCheck &stop = {});

    // The text layer of page `page`: its words in lines, top to bottom (Kangxi radicals that a
    // font's map gives for common ideographs put right; all else as the document has it).
    // Images have none. A page whose reading was stopped has none; one that took too long or
    // could not be read has none and says why in note().
    DocPage textPage(int page, const StopCheck &stop = {});

private:
    enum class Asked { Answered, Stopped, Failed };
    bool startReader(const StopCheck &stop);
    void endReader();
    Asked ask(const QByteArray &request, QByteArray &answer, const StopCheck &stop);
    QImage render(int page, double scale, const StopCheck &stop);
    bool fail(const QString &note);

    QString path_;
    Options options_;
    DocKind kind_ = DocKind::Unreadable;
    int pageCount_ = 0;
    QString note_;
    bool interrupted_ = false;
    int fd_ = -1;     // the document, as opened and checked
    int socket_ = -1; // to the reader process
    pid_t reader_ = -1;
    QHash<int, QSizeF> sizes_;
};
