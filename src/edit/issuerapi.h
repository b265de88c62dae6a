#pragma once
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QThread;

// Asks the tax agency's Web-API for a number the issuer registry does not publish, without
// holding up the window: the request runs asynchronously with a time limit, and an answer that
// publishes the number goes into the registry by an import on a worker thread (the registry is
// swapped whole, as every import does). `answered` or `failed` follows each ask; a new ask drops
// the one before.
class IssuerApi : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 5000;

    explicit IssuerApi(QObject *parent = nullptr);
    ~IssuerApi() override; // waits for an import at work

    void ask(const QString &base, const QString &appId, const QString &registryPath, const QString &number,
             const QDate &day);

signals:
    // The Web-API answered; `published` when it gave the number's row, which is now in the registry.
    void answered(const QString &number, bool published);
    // No answer: offline, refused, too slow, or a row the registry cannot take.
    void failed(const QString &number);

private:
    void replied(QNetworkReply *reply, const QString &registryPath, const QString &number);

    QNetworkAccessManager *net_;
    QPointer<QNetworkReply> reply_;
    QThread *import_ = nullptr;
};
