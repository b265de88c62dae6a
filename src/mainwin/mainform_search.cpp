/*
 * Runs the main window's searches and brings the grid in line with the result. A fresh search and
 * a repeat after a row command share one path: the inputs are checked, the panel is copied into
 * conditions, the query fills result_list, and only after success are the model reset and a row
 * selected. Both the current row and its document are noted before the query, because a successful
 * one replaces the list they come from.
 */
#include "core/context.h"
#include "core/resultcells.h"
#include "core/searchquery.h"
#include "mainwin/mainform.h"
#include "mainwin/resultmodel.h"
#include "platform/interaction.h"
#include "preview/fmpreview.h"
#include "ui/dateedit.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

void TMainForm::pbtPdfListClick() { runSearch(false); }

void TMainForm::searchAgain() { runSearch(true); }

SearchConditions TMainForm::searchConditions() const {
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
    c.useBody = chbBody->isChecked();
    c.body = edBody->text();
    c.sortKey = cmbSortKou->currentIndex();
    c.sortType = cmbSortType->currentIndex();
    return c;
}

void TMainForm::runSearch(bool keepRow) {
    // Comes before searchConditions(), which takes the dates as the fields display them.
    ShowCheckedDate(edStdt);
    ShowCheckedDate(edEndt);
    const SearchConditions c = searchConditions();
    if (const AmountBound bad = CheckAmountRange(c, *ctx_->ui); bad != AmountBound::None) {
        QLineEdit *field = bad == AmountBound::Lower ? edPricSt : edPricEn;
        field->setFocus();
        field->selectAll();
        return;
    }
    // Where the user was, so a search after a row command can return there.
    const int oldIndex = currentRecord();
    // The row number alone is not enough: after a change the same document may sort to another
    // row, so its SDID is kept too.
    const qint64 oldSdid = oldIndex >= 0 ? ctx_->result_list.sdid(oldIndex) : -1;
    const int column = sgL->currentIndex().isValid() ? sgL->currentIndex().column() : 1;

    if (!RunSearch(ctx_->sql, c, ctx_->result_list)) {
        // The list, the header and the grid stay as they were; the status bar says the list is
        // the earlier search's, so it is not taken for this one's result.
        SetStatusText(1, QStringLiteral("検索失敗：前回の検索結果です"));
        ctx_->ui->ShowMsg(SearchFailureText(ctx_->sql), QStringLiteral("検索"));
        return;
    }
    SetStatusText(1, QString());
    // Set before the model is reloaded, since the title of column 4 depends on it.
    ctx_->sys.del_list = c.incDel ? 1 : 0;
    preview->setHitTerm(c.useBody ? c.body : QString());
    model->reload();

    int row = 0;
    const int n = int(ctx_->result_list.size());
    if (keepRow && oldIndex >= 0 && n > 0) {
        // Fallback when the document is gone from the result: with row 7 of 8 deleted, 7 rows
        // remain and min(7, 6) selects row 6, the new last one. If the document is still listed,
        // the loop below overrides this.
        row = qMin(oldIndex, n - 1);
        for (int i = 0; i < n; ++i) {
            if (ctx_->result_list.sdid(i) == oldSdid) {
                row = i;
                break;
            }
        }
    }
    // Valid for an empty result too, because the model then still has one blank row 0.
    sgL->setCurrentIndex(model->index(row, column));
    if (keepRow && n > 0)
        sgL->scrollTo(model->index(row, column));
    FillResultGrid();
    if (!ctx_->result_list.isEmpty())
        sgL->setFocus();
}

void TMainForm::FillResultGrid() {
    model->refresh();
    sgL->viewport()->update();
    SetStatusText(0, ResultCountText(ctx_->result_list.size()));
    followCurrentRow();
}
