/*
 * Starts the printing of the result list and builds the header that goes with it; the marks are
 * checked first, so the print window is not reached with nothing to print.
 */
#include "core/context.h"
#include "core/datetext.h"
#include "core/texttools.h"
#include "mainwin/mainform.h"
#include "platform/interaction.h"
#include "print/fmprint.h"
#include <QComboBox>
#include <QDateTime>

void TMainForm::pbtPrintClick() {
    if (ctx_->result_list.markedCount() == 0) {
        ctx_->ui->ShowMsg(QStringLiteral("印刷できるデータがありません"), QStringLiteral("印刷"),
                          Interaction::Icon::Warning);
        return;
    }
    // The cast gives null for a missing window as well as for one of another class; either way the
    // command ends silently.
    auto *fmPrint = qobject_cast<TfmPrint *>(windows_.print);
    if (!fmPrint)
        return;
    fmPrint->PrintList(listHeader());
}

ListHeader TMainForm::listHeader() const {
    // The panel as it stands now, which may differ from the conditions of the last search.
    const SearchConditions c = searchConditions();
    ListHeader header;
    header.stamp = datetext::dateTime(QDateTime::currentDateTime());
    header.period = SearchPeriodText(cmbDate->currentText(), c.start, c.end);
    header.summary = SearchSummaryText(c, cmbStat->currentText(), cmbJita->currentText());
    return header;
}
