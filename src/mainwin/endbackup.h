#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

struct system_data;
class QProgressDialog;
class QThread;

// The backup generation that 終了 makes when the settings name a backup folder ([SYS]
// BACKUPPATH, keeping BACKUPKEEP generations): the work runs on a thread of its own with a
// connection of its own to the register, while a progress window with a キャンセル button
// shows how far it is. キャンセル, or closing the window, stops it; it then leaves no generation.
class EndBackup : public QObject {
    Q_OBJECT
public:
    // Starts at once and shows the progress window. `beforeFile` is the backup's seam for tests,
    // called on the work's thread before each stored file.
    explicit EndBackup(const system_data &sys, std::function<void(const QString &part)> beforeFile = {},
                       QObject *parent = nullptr);
    // Stops the work and waits for it.
    ~EndBackup() override;

    QProgressDialog *progressWindow() const { return progress_; }
    void cancel() { cancel_ = true; }

signals:
    // The work has ended: its status (backup::Status), its summary and its problem lines; with
    // `cancelled` when キャンセル stopped it.
    void finished(int status, const QString &summary, const QStringList &problems, bool cancelled);

private:
    QProgressDialog *progress_;
    QThread *thread_ = nullptr;
    std::atomic<bool> cancel_{false};
};
