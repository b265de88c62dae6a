#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

struct sql_data;
template <typename T> class QFutureWatcher;

// Names the registered documents whose file has the same content as a file about to be
// registered ("登録済みと同じ内容: 管理No 123 (2026/12/01)"): the file is hashed on the thread
// pool, the register is asked on the UI thread once the hash is there.
class ContentNote : public QObject {
    Q_OBJECT
public:
    ContentNote(sql_data &s, QObject *parent);

    // Looks at the file at the OS path `path`; the result of an earlier look is dropped. An empty
    // path only drops it.
    void look(const QString &path);

signals:
    // The note for `path`; empty when no registered document has that content.
    void found(const QString &path, const QString &note);

private:
    sql_data &sql_;
    QString path_;
    QPointer<QFutureWatcher<QByteArray>> watcher_;
};
