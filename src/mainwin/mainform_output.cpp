/*
 * Carries out the main window's output commands. CSV export and file submission both refuse to
 * start while no row is marked, gather what they need, work synchronously under a wait cursor and
 * report the outcome in a message box. The code beside them opens a dialog and fills a combo box
 * from the settings.
 */
#include "core/context.h"
#include "core/csvexport.h"
#include "core/submission.h"
#include "core/texttools.h"
#include "mainwin/mainform.h"
#include "platform/interaction.h"
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

namespace {

const QString kNothingToOutput = QStringLiteral("出力できるデータがありません");

// The wait cursor while a command runs synchronously.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so a copy would restore once more than was set.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

void TMainForm::pbtCsvClick() {
    const QString caption = QStringLiteral("CSV出力");
    if (ctx_->result_list.markedCount() == 0) {
        ctx_->ui->ShowMsg(kNothingToOutput, caption, Interaction::Icon::Warning);
        return;
    }
    CsvExportResult result;
    {
        // The inner scope ends before the message box opens, so the box appears under the normal
        // cursor.
        WaitCursor wait;
        result = ExportCsv(ctx_->result_list, ctx_->sys, QDateTime::currentDateTime());
    }
    ctx_->ui->ShowMsg(CsvExportMessage(result), caption,
                      result.ok ? Interaction::Icon::None : Interaction::Icon::Warning);
}

void TMainForm::pbtFileOutClick() {
    if (ctx_->result_list.markedCount() == 0) {
        ctx_->ui->ShowMsg(kNothingToOutput, QStringLiteral("ﾌｧｲﾙ提出"), Interaction::Icon::Warning);
        return;
    }
    QString destination = ctx_->sys.copy_path;
    if (ctx_->sys.seldir) {
        // The chooser starts at the desktop folder (the home folder where there is none).
        QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        if (!QDir(start).exists())
            start = QDir::homePath();
        const QString chosen = ctx_->ui->BrowseFolder(QStringLiteral("提出フォルダの選択"), start);
        // A cancelled choice ends the command before any file is copied.
        if (chosen.isEmpty())
            return;
        destination = ChosenFolderSetting(chosen);
    }
    int copied = 0;
    {
        WaitCursor wait;
        copied = SubmitFiles(ctx_->result_list, ctx_->sys.data_path, destination);
    }
    ctx_->ui->ShowMsg(QString::number(copied) + QStringLiteral("件のファイルをコピーしました"), QStringLiteral("複写"));
}

void TMainForm::pbtEnvClick() {
    if (windows_.env)
        windows_.env->exec();
}

void TMainForm::fillTypeList() {
    cmbStat->clear();
    // The position in the list is what searchConditions() passes on as the kind, so the entries
    // keep the order of stat_name.
    for (const QString &name : ctx_->sys.stat_name)
        cmbStat->addItem(name);
    cmbStat->setCurrentIndex(0);
}
