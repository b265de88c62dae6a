#include "core/context.h"
#include "core/datetext.h"
#include "core/deletion.h"
#include "mainwin/mainform.h"
#include <QCheckBox>

void TMainForm::N1Click() {
    if (currentRecord() < 0 || !windows_.edit)
        return;
    // The row menu has put the clicked document into work_data; the dialog writes it back.
    windows_.edit->exec();
    searchAgain();
}

void TMainForm::N2Click() {
    if (chbIncDel->isChecked())
        return; // a deleted document is not deleted again
    const int i = currentRecord();
    if (i < 0)
        return;
    const den_data rec = ctx_->result_list.at(i);
    DeleteDocument(*ctx_, rec, datetext::today());
    searchAgain();
}
