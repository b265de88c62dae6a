/*
 * Runs page drawing and text reading as tasks on two lanes and turns their results into signals.
 * Each lane keeps its own open document, drawn_ or read_, since a DocumentFile may not be shared
 * between threads. A task asks stop() before it queues a result, and the queued call compares its
 * turn with the lane's current one, so an overtaken result is dropped at either point.
 */
#include "document/documentjob.h"
#include "document/documentfile.h"
#include "document/ocrreader.h"
#include <QFileInfo>

DocumentJob::OpenFile::~OpenFile() = default;

DocumentFile &DocumentJob::OpenFile::open(const QString &path, const DocumentFile::Options &options,
                                          const StopCheck &stop) {
    const QFileInfo info(path);
    // Taken before the file is opened: a change made in between leaves an older time here, so the
    // next request opens the file again.
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    // An interrupted opening is not kept, as its kind, pages and note mean nothing.
    if (!file || file->interrupted() || file->path() != path || size != info.size() || modifiedMs != modified) {
        file = std::make_unique<DocumentFile>(path, options, stop);
        size = info.size();
        modifiedMs = modified;
    }
    return *file;
}

DocumentJob::DocumentJob(const TextReading &how, const QString &ocrDataPath, QObject *parent,
                         const DocumentFile::Options &files)
    : QObject(parent), how_(how), files_(files), ocr_(std::make_unique<OcrReader>(ocrDataPath)) {}

// Both lanes stop at once; each then waits for its thread as it goes.
DocumentJob::~DocumentJob() { cancel(); }

void DocumentJob::renderPage(const QString &path, int page, int width) {
    renderLane_.post([this, path, page, width](quint64 turn, const StopCheck &stop) {
        DocumentFile &file = drawn_.open(path, files_, stop);
        const QImage image = file.renderPage(page, width, stop);
        // A stopped drawing gives a null image without a new note, which would otherwise be
        // reported as a failure.
        if (stop())
            return;
        const QString note = file.note();
        const int pages = file.pageCount();
        const QSizeF size = file.pageSize(page);
        // Handed to the job's thread; a later request there makes this result stale.
        QMetaObject::invokeMethod(
            this,
            [this, turn, path, page, pages, image, size, note] {
                if (renderLane_.current() != turn)
                    return;
                if (image.isNull())
                    emit failed(path, note);
                else
                    emit pageReady(path, page, pages, image, size);
            },
            Qt::QueuedConnection);
    });
}

void DocumentJob::readText(const QString &path) {
    textLane_.post([this, path](quint64 turn, const StopCheck &stop) {
        // A copy for this request, because the callback carries its turn; an ocrStarting already
        // set in how_ is replaced.
        TextReading how = how_;
        how.ocrStarting = [this, path, turn](int page) {
            QMetaObject::invokeMethod(
                this,
                [this, path, turn, page] {
                    if (textLane_.current() == turn)
                        emit ocrStarted(path, page);
                },
                Qt::QueuedConnection);
        };
        const DocText text = ReadDocumentText(read_.open(path, files_, stop), ocr_.get(), how, stop);
        // A stopped reading returns only the pages read so far, so it is not passed on.
        if (stop())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, path, turn, text] {
                if (textLane_.current() == turn)
                    emit textReady(path, text);
            },
            Qt::QueuedConnection);
    });
}

void DocumentJob::cancel() {
    renderLane_.cancel();
    textLane_.cancel();
}
