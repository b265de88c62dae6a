/*
 * Scans sys.non_path anew on each click and opens the addFile dialog only if the scan left
 * something in pending_list.
 */
#include "core/context.h"
#include "core/pendingscan.h"
#include "mainwin/mainform.h"
#include "platform/interaction.h"
#include "ui/keeppainted.h"

void TMainForm::pbtPdfInputClick() {
    ScanUnprocessed(ctx_->pending_list, ctx_->sys.non_path, KeepPainted());
    if (ctx_->pending_list.isEmpty()) {
        ctx_->ui->ShowMsg(QStringLiteral("未処理のデータはありません"), QStringLiteral("取込"));
        return;
    }
    if (windows_.addFile)
        windows_.addFile->exec();
}
