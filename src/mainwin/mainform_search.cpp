#include "core/context.h"
#include "core/resultcells.h"
#include "core/searchquery.h"
#include "mainwin/mainform.h"
#include "mainwin/resultmodel.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

void TMainForm::pbtPdfListClick() {
    SearchConditions c;
    c.dateKind = cmbDate->currentIndex();
    c.start = edStdt->displayText();
    c.end = edEndt->displayText();
    c.useStat = chbStat->isChecked();
    c.stat = cmbStat->currentIndex();
    c.useJita = chbJita->isChecked();
    c.jita = cmbJita->currentIndex();
    c.useSfna = chbSfna->isChecked();
    c.sfna = edSfna->text();
    c.useAite = chbAite->isChecked();
    c.aite = edAite->text();
    c.useTitl = chbTitl->isChecked();
    c.titl = edTitl->text();
    c.usePric = chbPric->isChecked();
    c.pricSt = edPricSt->text();
    c.pricEn = edPricEn->text();
    c.incDel = chbIncDel->isChecked();
    c.invo = chbInvo->isChecked();
    c.sortKey = cmbSortKou->currentIndex();
    c.sortType = cmbSortType->currentIndex();

    ctx_->sys.del_list = c.incDel ? 1 : 0;
    if (!RunSearch(ctx_->sql, c, ctx_->result_list))
        return; // a failed query leaves the list as it was
    model->reload();
    sgL->setCurrentIndex(model->index(0, sgL->currentIndex().isValid() ? sgL->currentIndex().column() : 1));
    FillResultGrid();
    if (!ctx_->result_list.isEmpty())
        sgL->setFocus();
}

void TMainForm::FillResultGrid() {
    model->refresh();
    sgL->viewport()->update();
    SetStatusText(0, ResultCountText(ctx_->result_list.size()));
}
