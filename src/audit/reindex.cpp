/*
 * Brings the stored document texts up to date with a pool of reader threads and one writer. The
 * calling thread prepares the tables and lists the documents to read; the readers claim list
 * positions from a shared atomic counter, read the files and queue one Result each. The calling
 * thread takes these in batches and writes each batch in its own transaction. Only the calling
 * thread uses the register session and the Output callbacks. Results arrive in finishing order, so
 * rows and problem lines need not follow the list.
 */
#include "audit/reindex.h"
#include "backup/openregister.h"
#include "core/storedfile.h"
#include "db/audit_schema.h"
#include "db/session.h"
#include "db/text_table.h"
#include "db/transaction.h"
#include "document/ocrreader.h"
#include "document/storedtext.h"
#include "settings/system_data.h"
#include "suggest/readingrecord.h"
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>
#include <memory>

namespace audit {

namespace {

// Rows written per transaction.
constexpr int kBatch = 16;

// `how` starts as Unreadable, so a reader that gives up before opening a file need only set `why`.
struct Result {
    qint64 sdid = 0;
    QString label;
    StoredText how = StoredText::Unreadable;
    TextRecord record;
    QString why;
};

// What the readers hand the writer, in the order they finish.
class Results {
public:
    void put(Result result) {
        QMutexLocker lock(&mutex_);
        results_.append(std::move(result));
        // One wake is enough, since the calling thread is the only one that takes.
        ready_.wakeOne();
    }
    // Waits for at least one result (or all readers gone) and takes up to `most`.
    QList<Result> take(int most, bool &readersDone) {
        QMutexLocker lock(&mutex_);
        // The reader count is part of the condition because with an empty queue and no readers
        // left nothing would end the wait.
        while (results_.isEmpty() && readers_ > 0)
            ready_.wait(&mutex_);
        QList<Result> taken = results_.mid(0, most);
        results_.remove(0, taken.size());
        // Judged after the removal and under the same lock: with 20 results left and no readers, a
        // take of 16 gives false and the next, of 4, gives true.
        readersDone = readers_ == 0 && results_.isEmpty();
        return taken;
    }
    void readerStarts() {
        QMutexLocker lock(&mutex_);
        ++readers_;
    }
    void readerEnds() {
        QMutexLocker lock(&mutex_);
        --readers_;
        // Wakes a writer waiting on an empty queue; its take then returns an empty batch with
        // `readersDone` true.
        ready_.wakeAll();
    }

private:
    QMutex mutex_;
    QWaitCondition ready_;
    QList<Result> results_;
    int readers_ = 0;
};

bool cancelled(const ReindexOptions &options) { return options.cancel && options.cancel->load(); }

} // namespace

int Reindex(sql_data &s, const system_data &sys, const ReindexOptions &options, const Output &out) {
    // The text table records a changed registration number in the history: the audit tables
    // come first, as the program makes them when it opens the register.
    if (!CreateAuditObjects(s) || !CreateTextTable(s) || !HasTextTable(s)) {
        out.summary(SqlLocked(s) ? backup::lockedMessage()
                                 : QStringLiteral("本文の表を作れません (台帳に書き込めません)"));
        return kFailed;
    }
    const int folded = FoldUnfoldedTexts(s);
    bool read = false;
    const QList<TextToRead> texts = TextsToRead(s, kTextReaderVersion, options.ocr, &read);
    if (!read || folded < 0) {
        out.summary(SqlLocked(s) ? backup::lockedMessage() : QStringLiteral("台帳を読めません"));
        return kFailed;
    }

    // Readers take the documents in turn; this thread writes what they read.
    const qint64 n = texts.size();
    std::atomic<qint64> next{0};
    Results results;
    QThreadPool pool;
    const int threads = options.threads > 0 ? options.threads : qMax(1, QThread::idealThreadCount());
    pool.setMaxThreadCount(threads);
    const StopCheck stop = [&options] { return cancelled(options); };
    // Never more readers than documents: 3 documents with 8 threads start 3 readers, and an empty
    // list starts none.
    for (int t = 0; t < qMin<qint64>(threads, n); ++t) {
        // Counted here and not inside the task; otherwise the writer could find no readers before
        // the pool ran the first one, and end at once.
        results.readerStarts();
        pool.start([&, stop] {
            // Each reader has its own OcrReader, so none is shared between threads; without OCR
            // the pointer stays null.
            std::unique_ptr<OcrReader> ocr;
            if (options.ocr)
                ocr = std::make_unique<OcrReader>();
            for (qint64 i = next++; i < n && !cancelled(options); i = next++) {
                const TextToRead &text = texts[i];
                Result result;
                result.sdid = text.sdid;
                result.label = backup::documentLabel(text.sdid, text.name);
                const QString path = StoredFilePath(text.deleted ? sys.del_path : sys.data_path, text.name);
                if (path.isEmpty())
                    result.why = QStringLiteral("ファイル名が一つの名前ではありません");
                else {
                    DocText found;
                    result.how = ReadStoredText(path, ocr.get(), found, &result.why, stop);
                    if (result.how == StoredText::Read)
                        result.record = ReadingRecord(found);
                }
                results.put(std::move(result));
            }
            results.readerEnds();
        });
    }

    qint64 done = 0, written = 0, empty = 0, problems = 0;
    bool failed = false;
    // A cancel is also noticed while take waits, because the readers then leave their loops and
    // wake it. Results still queued at that point are not written.
    for (bool readersDone = n == 0; !readersDone && !cancelled(options);) {
        const QList<Result> batch = results.take(kBatch, readersDone);
        if (batch.isEmpty())
            continue;
        SqlTransaction transaction(s);
        bool ok = transaction.active();
        qint64 batchWritten = 0, batchEmpty = 0;
        for (const Result &result : batch) {
            if (result.how == StoredText::Unreadable) {
                ++problems;
                out.problem(result.label + QStringLiteral(": 読めません") +
                            (result.why.isEmpty() ? QString() : QStringLiteral(": ") + backup::oneLine(result.why)));
                continue;
            }
            // After the first failed write the rest of the batch is not written, but its
            // unreadable files are still reported.
            ok = ok && RecordDocumentText(s, result.sdid, result.record);
            ++batchWritten;
            if (result.record.body.isEmpty())
                ++batchEmpty;
        }
        if (!ok || !transaction.commit()) {
            failed = true;
            break;
        }
        // Added only after the commit, so the count in a failure summary covers committed rows
        // alone.
        written += batchWritten;
        empty += batchEmpty;
        done += batch.size();
        if (out.progress)
            out.progress(done, n);
    }
    // A failed write stops the readers; what was committed stays.
    if (failed) {
        // Moves the counter past the list, so each reader finishes the document in hand and claims
        // no other.
        next = n;
        pool.waitForDone();
        // The engine's own words follow, so a refusal says what refused it.
        out.summary(SqlFailureText(
            (SqlLocked(s) ? backup::lockedMessage() : QStringLiteral("本文を記録できません (台帳に書き込めません)")) +
                QStringLiteral(" (記録済み ") + QString::number(written) + QStringLiteral(" 件)"),
            s));
        return kFailed;
    }
    // After a cancel readers may still be busy, and they refer to this function's locals, so they
    // must end before it returns.
    pool.waitForDone();
    out.summary(QStringLiteral("本文を記録しました: ") + QString::number(written) +
                QStringLiteral(" 件 (文字のないもの ") + QString::number(empty) +
                QStringLiteral(" 件、読めないファイル ") + QString::number(problems) + QStringLiteral(" 件)") +
                (cancelled(options) ? QStringLiteral(" 中断しました") : QString()));
    // A cancelled run without unreadable files also returns kOk; only the summary tells that it
    // was stopped.
    return problems == 0 ? kOk : kProblems;
}

} // namespace audit
