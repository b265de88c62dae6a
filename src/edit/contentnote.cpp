/*
 * Hashes a file on the global thread pool and turns the digest into a note on this object's own
 * thread. Each look() has its own promise and watcher; deleting the watcher drops an outdated
 * result.
 */
#include "edit/contentnote.h"
#include "core/contenthash.h"
#include "core/duplicatecontent.h"
#include "db/session.h"
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <memory>

ContentNote::ContentNote(sql_data &s, QObject *parent) : QObject(parent), sql_(s) {}

void ContentNote::look(const QString &path) {
    delete watcher_; // its result, when it comes, goes nowhere
    path_ = path;
    if (path.isEmpty())
        return;
    // Shared with the pool task, so the promise outlives this call and a deleted watcher.
    auto promise = std::make_shared<QPromise<QByteArray>>();
    auto *watcher = new QFutureWatcher<QByteArray>(this);
    watcher_ = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const QByteArray hash = watcher->future().resultCount() > 0 ? watcher->result() : QByteArray();
        watcher->deleteLater();
        // A missing or empty digest cannot be looked up, so no signal is sent.
        if (hash.isEmpty() || !SqlIsOpen(sql_))
            return;
        emit found(path_, RegisteredContentNote(RegisteredWithContent(sql_, {hash}).value(hash)));
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, path] {
        promise->start();
        promise->addResult(DigestFile(path).sha256());
        promise->finish();
    });
}
