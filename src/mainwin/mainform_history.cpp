#include "core/context.h"
#include "history/fmhistory.h"
#include "mainwin/mainform.h"

TfmHistory *TMainForm::historyWindow() {
    if (!history_)
        history_ = new TfmHistory(ctx_->sql, this);
    return history_;
}

// 変更履歴: the change history of the document on the grid's current row.
void TMainForm::N4Click() {
    const int i = currentRecord();
    if (i < 0)
        return;
    const den_data rec = ctx_->result_list.at(i);
    TfmHistory *window = historyWindow();
    window->showDocument(rec.SDID, rec.SFNA);
    window->show();
    window->raise();
    window->activateWindow();
}
