#pragma once
#include "core/textrecord.h"
#include "db/text_table.h"
#include <QList>
#include <QObject>
#include <QSet>
#include <atomic>
#include <functional>

class QThread;
struct ZepContext;

// Reads, in the background of the program, the text of the documents the register keeps none of
// (registered without a reading, or before the register kept texts): one document at a time on
// one worker thread of the lowest priority, each written into the register by the window's
// thread in a transaction of its own while no dialog is open. Progress goes to `status` ("本文
// n/m", empty when done). A file that cannot be read is left for zep-audit reindex. Closing the
// window (destroying this object) stops the reading; what was written stays.
class BackgroundTextReader : public QObject {
    Q_OBJECT
public:
    BackgroundTextReader(ZepContext &ctx, std::function<void(const QString &)> status, QObject *parent = nullptr);
    ~BackgroundTextReader() override;

    // Starts with the documents waiting now; nothing when the register has no text table.
    void start();
    // Documents left to read.
    qsizetype remaining() const { return waiting_.size(); }

signals:
    // The reading has ended (every document read, or the rest left for later).
    void finished();

private:
    void readNext();
    void store(qint64 sdid, bool readable, const TextRecord &record);
    void finish();

    ZepContext &ctx_;
    std::function<void(const QString &)> status_;
    QList<TextToRead> waiting_;
    qsizetype total_ = 0;
    qsizetype done_ = 0;
    QThread *thread_ = nullptr;
    QObject *worker_ = nullptr;
    std::atomic<bool> stop_{false};
};
