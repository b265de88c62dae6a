#pragma once
#include "core/pendingscan.h"
#include "ui/zepwindow.h"
#include <QPointer>

struct ZepContext;
class PanelButton;
class PendingModel;
class QAction;
class QCheckBox;
class QMenu;
class QTableView;
class TfmPreview;

// The registration window (ファイル登録) over the files waiting in the unprocessed folder:
// marks in column 0, the edit dialog and deletion from the row menu, and the registration run.
// The main window scans the folder before it shows this window; every scan made here, and
// every showing, refills the grid.
class TfmAddFile : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmAddFile(ZepContext &ctx, QWidget *parent = nullptr);

    // The edit dialog that 未処理データの編集 shows for the current row's pending record.
    void setEditDialog(QDialog *dialog) { editDialog_ = dialog; }

    // Shows pending_list in the grid.
    void FillGrid();
    // Rebuilds pending_list from the unprocessed folder and shows it. What the user entered in
    // this showing of the window stays for the files that are still the same.
    void rescan();
    // The column widths without saved ones: dates whole, about 20 characters of a file name.
    QList<int> defaultColumnWidths() const;

public slots:
    void pbtSelAllClick();
    void pbtAllClearClick();
    void pbtReListClick();
    void pbtExecClick();
    void pbtCloseClick();
    void pbtPreviewClick();
    void sgLClick();
    void sgLDblClick();
    void N1Click();
    void N2Click();

protected:
    void deferredShow(bool first) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTop();
    void buildGrid();
    // The mark of column 0 and the row menu; what a mouse release over the grid does.
    void sgLMouseUp(Qt::MouseButton button, const QPoint &pos);
    void currentRowChanged(int row);
    void FormClose();
    // The user has changed pending record `index` (an edit, a mark).
    void noteTyped(int index);
    // Rescans into pending_list as one reset of the grid's model.
    void reloadFromFolder();

    ZepContext &ctx_;
    QPointer<QDialog> editDialog_;
    TypedPending typed_;

public:
    // Controls, named as the form names them.
    QWidget *pnlTop;
    PanelButton *pbtSelAll, *pbtAllClear, *pbtReList, *pbtExec, *pbtClose;
    PanelButton *pbtPreview;
    // The preview window that follows the current row's file.
    TfmPreview *preview;
    QCheckBox *chbNonChkDate;
    QTableView *sgL;
    PendingModel *model;
    QMenu *PopupMenu;
    QAction *N1, *N2;
};
