/*
 * Reads missing document texts in a cycle between two threads. The window's thread takes the first
 * waiting document and posts its file to the worker; the worker reads it and queues the record
 * back; the window's thread stores it and, after a pause, posts the next. The register is thus
 * accessed here from the window's thread only, and at most one document is under way. The atomic
 * stop_ is shared by both sides and breaks the cycle at its next check.
 */
#include "mainwin/textreader.h"
#include "core/context.h"
#include "core/storedfile.h"
#include "core/textrecord.h"
#include "db/transaction.h"
#include "document/ocrreader.h"
#include "document/storedtext.h"
#include "suggest/readingrecord.h"
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {

// The pause between two documents, and the wait while a dialog is open.
constexpr int kPauseMs = 100;
constexpr int kBusyWaitMs = 1000;

// Lives on the reader's thread, with its own OCR reader.
class Worker : public QObject {
public:
    std::unique_ptr<OcrReader> ocr;
};

} // namespace

BackgroundTextReader::BackgroundTextReader(ZepContext &ctx, std::function<void(const QString &)> status,
                                           QObject *parent)
    : QObject(parent), ctx_(ctx), status_(std::move(status)) {}

BackgroundTextReader::~BackgroundTextReader() {
    // Set before quit(), which cannot interrupt a running read; the read itself polls this flag.
    stop_ = true;
    if (thread_) {
        thread_->quit();
        // The posted work uses this object and its stop_, so the thread must have ended before
        // they are destroyed.
        thread_->wait();
    }
}

void BackgroundTextReader::start() {
    // The thread pointer is not cleared after a run, so once a thread was created, further calls
    // do nothing.
    if (thread_ || !ctx_.sql.text_table)
        return;
    FoldUnfoldedTexts(ctx_.sql);
    bool ok = false;
    waiting_ = TextsToRead(ctx_.sql, kTextReaderVersion, false, &ok);
    total_ = waiting_.size();
    if (!ok || waiting_.isEmpty()) {
        finish();
        return;
    }
    thread_ = new QThread(this);
    auto *worker = new Worker;
    worker->moveToThread(thread_);
    // The worker lives on that thread, so it is deleted there when the thread ends, together with
    // its OCR reader.
    connect(thread_, &QThread::finished, worker, &QObject::deleteLater);
    worker_ = worker;
    thread_->start(QThread::LowestPriority);
    readNext();
}

void BackgroundTextReader::readNext() {
    if (stop_)
        return;
    if (waiting_.isEmpty()) {
        finish();
        return;
    }
    // Counts the documents already dealt with: of 12 waiting, the first shows 0/12 and the last
    // 11/12.
    status_(QStringLiteral("本文 %1/%2").arg(done_).arg(total_));
    const TextToRead next = waiting_.constFirst();
    const QString path = StoredFilePath(next.deleted ? ctx_.sys.del_path : ctx_.sys.data_path, next.name);
    auto *worker = static_cast<Worker *>(worker_);
    std::atomic<bool> *stop = &stop_;
    // The worker belongs to the other thread, so Qt queues this call there and the window does not
    // wait for it.
    QMetaObject::invokeMethod(worker, [this, worker, stop, path, sdid = next.sdid] {
        TextRecord record;
        bool readable = false;
        if (!path.isEmpty() && !*stop) {
            // Made at the first document that needs it, on the thread that uses it, and then kept
            // for the later ones.
            if (!worker->ocr)
                worker->ocr = std::make_unique<OcrReader>();
            DocText text;
            const StoredText how =
                ReadStoredText(path, worker->ocr.get(), text, nullptr, [stop] { return stop->load(); });
            // A readable file that gave no new reading still passes on its empty record, which is
            // stored; an unreadable one is only counted.
            readable = how != StoredText::Unreadable;
            if (how == StoredText::Read)
                record = ReadingRecord(text);
        }
        if (*stop)
            return;
        QMetaObject::invokeMethod(
            this, [this, sdid, readable, record] { store(sdid, readable, record); }, Qt::QueuedConnection);
    });
}

void BackgroundTextReader::store(qint64 sdid, bool readable, const TextRecord &record) {
    if (stop_)
        return;
    // Never inside another piece of work: a dialog (a registration's message box, the edit
    // dialog) may hold the register's transaction open.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        // The document is still first in waiting_ here, so the retry finds the list as it was.
        QTimer::singleShot(kBusyWaitMs, this, [this, sdid, readable, record] { store(sdid, readable, record); });
        return;
    }
    waiting_.removeFirst();
    ++done_;
    if (readable) {
        SqlTransaction transaction(ctx_.sql);
        if (!transaction.active() || !RecordDocumentText(ctx_.sql, sdid, record) || !transaction.commit()) {
            // The register is busy or cannot be written: the rest waits for the next start.
            finish();
            return;
        }
    }
    QTimer::singleShot(kPauseMs, this, &BackgroundTextReader::readNext);
}

void BackgroundTextReader::finish() {
    waiting_.clear();
    status_(QString());
    if (thread_) {
        // Does not wait for the thread, so the window is not held up; the destructor does the
        // waiting.
        thread_->quit();
    }
    emit finished();
}
