/*
 * Makes a backup generation on a worker thread behind a progress dialog. The constructor shows the
 * dialog, copies the settings and starts the thread, which opens its own register connection and
 * closes it after the work. Progress and result come back as queued calls on this object, since
 * widgets may only be touched on their own thread; the final one hides the dialog and emits
 * finished.
 */
#include "mainwin/endbackup.h"
#include "backup/backup.h"
#include "backup/openregister.h"
#include "db/session.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include <QProgressDialog>
#include <QThread>
#include <memory>

EndBackup::EndBackup(const system_data &sys, std::function<void(const QString &part)> beforeFile, QObject *parent)
    : QObject(parent) {
    // A window of its own, not the main window's child: it stays while the main window closes.
    progress_ = new QProgressDialog(QStringLiteral("バックアップしています: ") + platform::osPath(sys.backup_path),
                                    QStringLiteral("キャンセル"), 0, 100);
    progress_->setWindowTitle(QStringLiteral("バックアップ"));
    // By default the dialog resets and hides itself on reaching its maximum; it is to stay until
    // the work reports its end.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(0);
    progress_->setValue(0);
    connect(progress_, &QProgressDialog::canceled, this, &EndBackup::cancel);
    progress_->show();

    // What the work reads: copies, so that the thread shares nothing with the window.
    const system_data settings = sys;
    backup::BackupOptions options;
    options.keep = sys.backup_keep;
    options.settingsFile = SettingsPath(sys);
    options.cancel = &cancel_;
    options.beforeFile = std::move(beforeFile);
    thread_ = QThread::create([this, settings, options] {
        // Shared with the queued call at the end, which can run after this function's locals are
        // gone.
        auto problems = std::make_shared<QStringList>();
        auto summary = std::make_shared<QString>();
        backup::Output out;
        out.problem = [problems](const QString &line) { *problems << line; };
        out.summary = [summary](const QString &line) { *summary = line; };
        // The window hears of each new percent, not of every file.
        int shown = -1;
        out.progress = [this, &shown](qint64 done, qint64 total) {
            // 37 of 150 gives 3700 / 150 = 24; a total of 0 counts as done, which also avoids a
            // division by zero.
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            if (percent == shown)
                return;
            shown = percent;
            QMetaObject::invokeMethod(
                this, [this, percent] { progress_->setValue(percent); }, Qt::QueuedConnection);
        };
        sql_data s;
        QString error;
        // Stays the status if the register cannot be opened; the error text then becomes the
        // summary.
        int status = backup::kFailed;
        if (backup::openRegister(s, settings, false, &error)) {
            status = backup::makeGeneration(s, settings, platform::osPath(settings.backup_path), options, out);
            SqlClose(s);
        } else {
            *summary = error;
        }
        QMetaObject::invokeMethod(
            this,
            [this, status, summary, problems] {
                progress_->hide();
                emit finished(status, *summary, *problems, cancel_);
            },
            Qt::QueuedConnection);
    });
    thread_->start();
}

EndBackup::~EndBackup() {
    // The thread uses this object and cancel_ until it ends, so it is told to stop and waited for
    // before anything is deleted.
    cancel_ = true;
    thread_->wait();
    delete thread_;
    delete progress_;
}
