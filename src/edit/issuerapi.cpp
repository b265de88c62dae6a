/*
 * Carries one question to the Web-API and its answer into the registry. ask starts the request,
 * replied sorts the answer into failed, not published or a row to import, and a worker thread does
 * the import. reply_ marks a request under way and import_ an import under way; both are touched
 * on the object's own thread, while the worker gets copies and shared pointers.
 */
#include "edit/issuerapi.h"
#include "core/issuerimport.h"
#include "core/issuers.h"
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

IssuerApi::IssuerApi(QObject *parent) : QObject(parent), net_(new QNetworkAccessManager(this)) {}

IssuerApi::~IssuerApi() {
    if (reply_) {
        // Disconnected first because abort() emits finished at once, which would run replied in an
        // object being destroyed.
        reply_->disconnect(this);
        reply_->abort();
    }
    if (import_)
        import_->wait();
}

void IssuerApi::ask(const QString &base, const QString &appId, const QString &registryPath, const QString &number,
                    const QDate &day) {
    if (reply_) {
        // Without the disconnect, abort() would report the dropped number as failed.
        reply_->disconnect(this);
        reply_->abort();
    }
    QNetworkRequest request(issuers::ApiUrl(base, appId, number, day));
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = net_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, registryPath, number] {
        reply->deleteLater();
        replied(reply, registryPath, number);
    });
}

void IssuerApi::replied(QNetworkReply *reply, const QString &registryPath, const QString &number) {
    reply_.clear();
    const QByteArray body = reply->readAll();
    // import_ holds one thread at a time, so an answer that arrives during an import is reported
    // as failed.
    if (reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 || import_) {
        emit failed(number);
        return;
    }
    // The first line tells the data's date and counts; the rows follow.
    const qsizetype firstEnd = body.indexOf('\n');
    // A body of one line, with or without its line break, has no row: the number is not published,
    // which counts as an answer.
    if (firstEnd < 0 || body.mid(firstEnd + 1).trimmed().isEmpty()) {
        emit answered(number, false);
        return;
    }
    // Shared with the worker's lambda, so the directory and its file outlive this function.
    auto dir = std::make_shared<QTemporaryDir>();
    const QString csv = dir->filePath(QStringLiteral("answer.csv"));
    QFile file(csv);
    if (!dir->isValid() || !file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.flush()) {
        emit failed(number);
        return;
    }
    file.close();
    auto ok = std::make_shared<bool>(false);
    import_ = QThread::create([dir, csv, registryPath, ok] {
        issuers::ImportOptions options;
        options.answers = true;
        *ok = issuers::ImportIssuers(registryPath, {csv}, options).ok;
    });
    // Runs on this object's thread after the worker has ended, so *ok is final. import_ is cleared
    // before the signals go out.
    connect(import_, &QThread::finished, this, [this, number, ok] {
        import_->deleteLater();
        import_ = nullptr;
        if (*ok)
            emit answered(number, true);
        else
            emit failed(number);
    });
    import_->start();
}
