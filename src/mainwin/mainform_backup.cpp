// 終了's backup: a generation in the backup folder of the settings before the program ends.
#include "backup/report.h"
#include "core/context.h"
#include "mainwin/endbackup.h"
#include "mainwin/mainform.h"
#include "platform/interaction.h"

namespace {

// What the user reads of a backup that did not go well: its summary and its first problems.
QString backupMessage(const QString &summary, const QStringList &problems) {
    constexpr int kShown = 5;
    QStringList lines{summary};
    lines << problems.mid(0, kShown);
    if (problems.size() > kShown)
        lines << QStringLiteral("…");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void TMainForm::backUpAtEnd() {
    endBackup_ = new EndBackup(ctx_->sys, {}, this);
    connect(endBackup_, &EndBackup::finished, this,
            [this](int status, const QString &summary, const QStringList &problems, bool cancelled) {
                // A failure is told, and the program ends all the same.
                if (status != backup::kOk && !cancelled)
                    ctx_->ui->ShowMsg(backupMessage(summary, problems), QStringLiteral("バックアップ"),
                                      Interaction::Icon::Warning);
                emit ended();
            });
}
