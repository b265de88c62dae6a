/*
 * Lets the user pick one row of ctx.cand_list and leaves the result in ctx.sys. deferredShow
 * clears the previous result and reloads the rows. The buttons, a double-click and the key filter
 * on the table then lead to pbtSetClick or pbtCancelClick, which write the result before closing
 * the window.
 */
#include "edit/fmlist.h"
#include "core/context.h"
#include "edit/candidatemodel.h"
#include "ui/look.h"
#include "ui/panelbutton.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("LIST");

} // namespace

TfmList::TfmList(ZepContext &ctx, QWidget *parent) : ZepWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("fmList"));
    setWindowTitle(QStringLiteral("候補一覧"));
    setFont(look::meiryo(13));
    look::setBackground(this, QColor(0x4B, 0x4B, 0x4B));
    resize(400, 300);
    keepPlacement(ctx_.sys, kSection, true);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(45);
    look::setBackground(pnlTop, QColor(0x4B, 0x4B, 0x4B));
    pbtSet = new PanelButton(QStringLiteral("設定"), 81, 29, pnlTop);
    pbtSet->setObjectName(QStringLiteral("pbtSet"));
    pbtSet->move(8, 8);
    pbtCancel = new PanelButton(QStringLiteral("閉じる"), 81, 29, pnlTop);
    pbtCancel->setObjectName(QStringLiteral("pbtCancel"));
    pbtCancel->move(0, 8);
    keepAtRightEdge(pbtCancel);

    model = new CandidateModel(ctx_.cand_list, this);
    sgL = new QTableView(this);
    sgL->setObjectName(QStringLiteral("sgL"));
    sgL->setModel(model);
    look::setUpGrid(*sgL);
    sgL->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgL->setColumnWidth(0, 48);
    sgL->setColumnWidth(1, 295);
    sgL->setShowGrid(true);
    sgL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing is selected in this table; the choice is the current index, which still moves with
    // the keys and the mouse.
    sgL->setSelectionMode(QAbstractItemView::NoSelection);
    look::setBackground(sgL, QColor(0x80, 0x80, 0x80));
    sgL->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTop);
    layout->addWidget(sgL, 1);

    connect(pbtSet, &PanelButton::clicked, this, &TfmList::pbtSetClick);
    connect(pbtCancel, &PanelButton::clicked, this, &TfmList::pbtCancelClick);
    connect(sgL, &QTableView::doubleClicked, this, &TfmList::sgLDblClick);
    // Connected after setModel, because setModel gives the view a new selection model. With no
    // current index the model is told row 0, the same fallback pbtSetClick uses.
    connect(sgL->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { model->setCurrentRow(current.isValid() ? current.row() : 0); });
}

void TfmList::deferredShow(bool) {
    // Cleared at opening because the title-bar close does not pass through pbtCancelClick; it then
    // leaves this empty result standing.
    ctx_.sys.cand_ok = false;
    ctx_.sys.cand_value.clear();
    model->reload();
    // Set after the reload, so that the current index belongs to the new rows: Enter pressed at
    // once takes the first candidate. The focus goes to the table because the key filter watches
    // it alone.
    sgL->setCurrentIndex(model->index(0, 1));
    sgL->scrollToTop();
    sgL->setFocus();
}

void TfmList::pbtSetClick() {
    const int row = sgL->currentIndex().isValid() ? sgL->currentIndex().row() : 0;
    ctx_.sys.cand_ok = true;
    ctx_.sys.cand_value = ctx_.cand_list.value(row);
    close();
}

void TfmList::pbtCancelClick() {
    ctx_.sys.cand_ok = false;
    ctx_.sys.cand_value.clear();
    close();
}

// The press that begins a double-click has already made the clicked cell current, so pbtSetClick
// finds the right row.
void TfmList::sgLDblClick() { pbtSetClick(); }

bool TfmList::eventFilter(QObject *watched, QEvent *event) {
    if (watched == sgL && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the number pad. Returning true keeps
        // the key from the table's own handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pbtSetClick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            pbtCancelClick();
            return true;
        }
    }
    return ZepWindow::eventFilter(watched, event);
}
