/*
 * Connects the result grid to the result list: marks in column 0, the row menu, opening a document
 * and the preview that follows the current row. A press comes from eventFilter to sgLMouseDown or
 * headerMouseDown, whose return value decides whether the view still sees it. Row numbers of the
 * grid serve directly as indexes into the result list, and currentRecord is the common way to get
 * a checked one.
 */
#include "core/context.h"
#include "core/storedfile.h"
#include "db/document_table.h"
#include "mainwin/mainform.h"
#include "mainwin/resultmodel.h"
#include "platform/interaction.h"
#include "preview/fmpreview.h"
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

void TMainForm::wireGrid() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    N1 = PopupMenu->addAction(QStringLiteral("データの編集"), this, &TMainForm::N1Click);
    N2 = PopupMenu->addAction(QStringLiteral("データの削除"), this, &TMainForm::N2Click);
    N3 = PopupMenu->addAction(QStringLiteral("変更解除"), this, &TMainForm::N3Click);
    N1->setObjectName(QStringLiteral("N1"));
    N2->setObjectName(QStringLiteral("N2"));
    N4 = PopupMenu->addAction(QStringLiteral("変更履歴"), this, &TMainForm::N4Click);
    N3->setObjectName(QStringLiteral("N3"));
    N4->setObjectName(QStringLiteral("N4"));

    sgL->setSelectionMode(QAbstractItemView::NoSelection);
    sgL->viewport()->installEventFilter(this);
    sgL->horizontalHeader()->viewport()->installEventFilter(this);
    // Only column 0's header has an action (handled in headerMouseDown); a click on any other
    // header cell changes nothing, the current row included.
    sgL->horizontalHeader()->setSectionsClickable(false);
    connect(sgL, &QTableView::clicked, this, &TMainForm::sgLClick);
    connect(sgL, &QTableView::doubleClicked, this, &TMainForm::sgLDblClick);
    connect(sgL->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // Without a valid current cell row 0 is taken, the same fallback as in currentRecord, so
        // the model and the commands mean the same row.
        model->setCurrentRow(current.isValid() ? current.row() : 0);
        followCurrentRow();
    });
}

QString TMainForm::currentFilePath() const {
    const int i = currentRecord();
    if (i < 0)
        return {};
    return DocumentFilePath(ctx_->sys, ctx_->result_list.at(i));
}

void TMainForm::followCurrentRow() { preview->follow(currentFilePath()); }

void TMainForm::pbtPreviewClick() { preview->toggle(); }

// With no current cell the first record stands in. On an empty list the row is 0 and the size 0,
// so the test fails and the result is -1, which callers must check before using it.
int TMainForm::currentRecord() const {
    const int row = sgL->currentIndex().isValid() ? sgL->currentIndex().row() : 0;
    return row < ctx_->result_list.size() ? row : -1;
}

void TMainForm::sgLClick() {
    if (!ctx_->result_list.isEmpty())
        sgL->viewport()->update();
}

void TMainForm::sgLDblClick() {
    const int i = currentRecord();
    if (i < 0)
        return;
    const QString path = currentFilePath();
    if (!path.isEmpty()) // a stored name must never reach outside its folder
        ctx_->ui->OpenDocument(path);
}

bool TMainForm::sgLMouseDown(Qt::MouseButton button, const QPoint &pos) {
    if (ctx_->result_list.isEmpty())
        return true; // the blank row reacts to nothing
    const QModelIndex cell = sgL->indexAt(pos);
    if (!cell.isValid())
        return false;
    if (cell.column() == 0) {
        if (button == Qt::LeftButton || button == Qt::RightButton) {
            // The left button sets the mark and the right one clears it, whatever it was before;
            // neither toggles.
            ctx_->result_list.setMarked(cell.row(), button == Qt::LeftButton);
            FillResultGrid();
        }
        return button == Qt::RightButton; // a left click still moves the current cell
    }
    if (button != Qt::RightButton)
        return false;
    // The row is made current before the menu opens, since N3Click finds its record through
    // currentRecord and the preview follows the change. popup() returns at once, so the chosen
    // command runs later from the event loop.
    sgL->setCurrentIndex(cell);
    CopyDocument(ctx_->result_list.at(cell.row()), ctx_->work_data);
    PopupMenu->popup(sgL->viewport()->mapToGlobal(pos));
    return true;
}

bool TMainForm::headerMouseDown(Qt::MouseButton button, const QPoint &pos) {
    // The last pixels of the column are left to the view: with column 0 at x 0 and 40 wide the
    // limit is 36, so a press at 36 marks and one at 37 can start resizing.
    QHeaderView *header = sgL->horizontalHeader();
    if (ctx_->result_list.isEmpty() || header->logicalIndexAt(pos) != 0)
        return false;
    // Leave the column's right edge to resizing.
    if (pos.x() > header->sectionViewportPosition(0) + header->sectionSize(0) - 4)
        return false;
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return true;
    ctx_->result_list.markAll(button == Qt::LeftButton);
    FillResultGrid();
    return true;
}
