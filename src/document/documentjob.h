#pragma once
#include "core/doctext.h"
#include "document/documentfile.h"
#include "document/documenttext.h"
#include "document/worklane.h"
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <memory>

class OcrReader;

// Draws pages and reads text of document files off the UI thread, for a preview pane and the
// suggestions. Drawing and reading run on two threads of their own, so flipping pages is not
// held up by OCR. Each kind of request supersedes the one before it: the work in progress stops
// at once (OCR included) and its result is dropped, so a signal always answers the latest
// request. Signals are emitted on the thread that owns the job; no widget is touched.
class DocumentJob : public QObject {
    Q_OBJECT
public:
    // `how` bounds the text reading; `ocrDataPath` is Tesseract's data folder (empty: its own).
    // The files are opened with `files`; by default a symbolic link is not followed: the files
    // shown are those of the program's folders.
    explicit DocumentJob(const TextReading &how = {}, const QString &ocrDataPath = {}, QObject *parent = nullptr,
                         const DocumentFile::Options &files = {DocumentFile::kPageTimeLimitMs, false});
    // Stops the work in progress and waits for it: a drawing or reading ends at once (its reader
    // process is ended), OCR at its next check.
    ~DocumentJob() override;

    // Draws page `page` (from 1) of `path` `width` pixels wide: pageReady or failed follows.
    void renderPage(const QString &path, int page, int width);
    // Reads the text of `path`'s first pages, by OCR where needed: textReady follows (its note
    // says what could not be read), after ocrStarted when a page goes to OCR.
    void readText(const QString &path);
    // Stops both kinds of work and drops their results.
    void cancel();

signals:
    // `image` is page `page` of `pageCount`; `pageSize` is the page in points (for mapping
    // word boxes onto the image).
    void pageReady(const QString &path, int page, int pageCount, const QImage &image, const QSizeF &pageSize);
    // The page could not be drawn: a short note for the pane (docnotes.h).
    void failed(const QString &path, const QString &note);
    void ocrStarted(const QString &path, int page);
    void textReady(const QString &path, const DocText &text);

private:
    // A document kept open between requests for the same unchanged file.
    struct OpenFile {
        std::unique_ptr<DocumentFile> file;
        qint64 size = -1;
        qint64 modifiedMs = 0;
        ~OpenFile();
        DocumentFile &open(const QString &path, const DocumentFile::Options &options, const StopCheck &stop);
    };

    TextReading how_;
    DocumentFile::Options files_;
    // Used on the lanes' threads only; declared before the lanes, so they outlive them.
    OpenFile drawn_;
    OpenFile read_;
    std::unique_ptr<OcrReader> ocr_;
    WorkLane renderLane_;
    WorkLane textLane_;
};
