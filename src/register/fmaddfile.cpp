/*
 * Shows the files waiting to be registered and lets the user mark, preview, open, edit, remove or
 * register them. The rows live in ctx_.pending_list and reach the grid through PendingModel;
 * moving the cell cursor updates ctx_.pending_index and the preview. A right click copies the row
 * into ctx_.work_data, which the menu's commands then work from. Changes to a row are noted in
 * typed_, which also carries out the folder rescans. A rescan replaces the list, so FillGrid has
 * to follow it to put the cursor and the index right again.
 */
#include "register/fmaddfile.h"
#include "core/context.h"
#include "core/duplicatecontent.h"
#include "core/pendingscan.h"
#include "core/registration.h"
#include "core/storedfile.h"
#include "db/document_table.h"
#include "platform/fileops.h"
#include "platform/interaction.h"
#include "preview/fmpreview.h"
#include "register/pendingmodel.h"
#include "settings/columnwidths.h"
#include "ui/keeppainted.h"
#include "ui/look.h"
#include "ui/panelbutton.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("ADDFORM");
const QString kPreviewSection = QStringLiteral("ADDPREVIEW");
// Must match the number of samples below and the columns of PendingModel; the saved widths are
// read and written with this count too.
constexpr int kColumns = 9;

// What each column shows whole at its default width: the row number, a type name, a whole date,
// about 20 characters of a file name, 6 of a counterparty and of a remark, an operator's name and
// an amount of seven digits, so that at the window's default width every column is in view. A
// column's own title fits as well.
const char *const kColumnSamples[kColumns] = {
    "000",          "見積書",   "0000/00/00", "請求書_2024年03月分_AB.pdf", "0000/00/00", "株式会社取引",
    "備考六文字分", "経理担当", "-9999999"};
// Room a cell keeps around its text.
constexpr int kCellPadding = 16;

PanelButton *makeButton(const QString &caption, int width, QWidget *parent, int left, const char *name) {
    auto *button = new PanelButton(caption, width, 29, parent);
    button->move(left, 12);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// The top bar is built before the grid because the grid's cursor signal leads to
// currentRowChanged, which uses the preview created in buildTop.
TfmAddFile::TfmAddFile(ZepContext &ctx, QWidget *parent) : ZepWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("fmAddFile"));
    setWindowTitle(QStringLiteral("ファイル登録"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(look::meiryo(13));
    look::setBackground(this, look::kWindow);
    resize(800, 500);
    keepPlacement(ctx_.sys, kSection, true);

    buildTop();
    buildGrid();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTop);
    layout->addWidget(sgL, 1);
}

void TfmAddFile::buildTop() {
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(49);
    look::setBackground(pnlTop, look::kWindow);

    pbtSelAll = makeButton(QStringLiteral("全選択"), 89, pnlTop, 12, "pbtSelAll");
    pbtAllClear = makeButton(QStringLiteral("全解除"), 89, pnlTop, 108, "pbtAllClear");
    pbtReList = makeButton(QStringLiteral("再検索"), 89, pnlTop, 204, "pbtReList");
    pbtExec = makeButton(QStringLiteral("登録実行"), 113, pnlTop, 300, "pbtExec");
    pbtClose = makeButton(QStringLiteral("閉じる"), 89, pnlTop, 700, "pbtClose");
    pbtPreview = makeButton(QStringLiteral("プレビュー"), 89, pnlTop, 425, "pbtPreview");
    preview = new TfmPreview(ctx_.sys, kPreviewSection, this);
    preview->setMainWindow(this);

    // Kept from the form: never shown and never ticked, so the run always checks the dates.
    chbNonChkDate = new QCheckBox(QStringLiteral("取込時に日付を検査しない"), pnlTop);
    chbNonChkDate->setObjectName(QStringLiteral("chbNonChkDate"));
    chbNonChkDate->setGeometry(420, 16, 220, 20);
    chbNonChkDate->setFont(look::meiryo(12));
    look::setForeground(chbNonChkDate, Qt::white);
    chbNonChkDate->setFocusPolicy(Qt::NoFocus);
    chbNonChkDate->hide();

    keepAtRightEdge(pbtClose);

    connect(pbtSelAll, &PanelButton::clicked, this, &TfmAddFile::pbtSelAllClick);
    connect(pbtAllClear, &PanelButton::clicked, this, &TfmAddFile::pbtAllClearClick);
    connect(pbtReList, &PanelButton::clicked, this, &TfmAddFile::pbtReListClick);
    connect(pbtExec, &PanelButton::clicked, this, &TfmAddFile::pbtExecClick);
    connect(pbtClose, &PanelButton::clicked, this, &TfmAddFile::pbtCloseClick);
    connect(pbtPreview, &PanelButton::clicked, this, &TfmAddFile::pbtPreviewClick);
}

void TfmAddFile::pbtPreviewClick() { preview->toggle(); }

void TfmAddFile::buildGrid() {
    model = new PendingModel(ctx_.pending_list, ctx_.sys, this);
    sgL = new QTableView(this);
    sgL->setObjectName(QStringLiteral("sgL"));
    sgL->setModel(model);
    look::setUpGrid(*sgL);
    sgL->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgL->horizontalHeader()->setStretchLastSection(false);
    sgL->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView { background-color: rgb(75, 75, 75); } ") +
                                           look::gridHeaderStyle());
    sgL->setShowGrid(true);
    sgL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgL->setSelectionMode(QAbstractItemView::NoSelection);
    look::setBackground(sgL, QColor(0x4B, 0x4B, 0x4B));
    // Two filters are needed: mouse events arrive at the viewport, while key presses go to the
    // table itself, which holds the focus.
    sgL->viewport()->installEventFilter(this);
    sgL->installEventFilter(this);
    // Measured only after setUpGrid and the header style, so that the fonts are the ones the grid
    // will use.
    const QList<int> widths = defaultColumnWidths();
    for (int c = 0; c < kColumns; ++c)
        sgL->setColumnWidth(c, widths[c]);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    N1 = PopupMenu->addAction(QStringLiteral("未処理データの編集"), this, &TfmAddFile::N1Click);
    N2 = PopupMenu->addAction(QStringLiteral("未処理データの削除"), this, &TfmAddFile::N2Click);
    N1->setObjectName(QStringLiteral("N1"));
    N2->setObjectName(QStringLiteral("N2"));

    connect(sgL, &QTableView::clicked, this, &TfmAddFile::sgLClick);
    connect(sgL, &QTableView::doubleClicked, this, &TfmAddFile::sgLDblClick);
    // Connected after setModel, which gives the view a new selection model; setting another model
    // later would lose this connection. An invalid cursor is treated as row 0, and
    // currentRowChanged turns that into -1 if the list is empty.
    connect(sgL->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { currentRowChanged(current.isValid() ? current.row() : 0); });
}

// Each width is the wider of the sample and the title, plus the padding: a 60 pixel sample under a
// 70 pixel title gives 86.
QList<int> TfmAddFile::defaultColumnWidths() const {
    const QFontMetrics cell(sgL->font());
    const QFontMetrics header(sgL->horizontalHeader()->font());
    QList<int> widths;
    for (int c = 0; c < kColumns; ++c)
        widths << qMax(cell.horizontalAdvance(QString::fromUtf8(kColumnSamples[c])),
                       header.horizontalAdvance(PendingModel::columnTitle(c))) +
                      kCellPadding;
    return widths;
}

// The grid may have a row with no file behind it. With an empty list, row 0 gives pending_index -1
// and the preview gets an empty path; with three files, row 2 gives 2. The list is read only when
// the index is valid.
void TfmAddFile::currentRowChanged(int row) {
    model->setCurrentRow(row);
    ctx_.pending_index = row < ctx_.pending_list.size() ? row : -1;
    preview->follow(ctx_.pending_index < 0 ? QString()
                                           : StoredFilePath(ctx_.sys.non_path, ctx_.pending_list[row].SFNA));
}

void TfmAddFile::FillGrid() {
    // The cell cursor stays where it was while that row exists.
    const QModelIndex was = sgL->currentIndex();
    // The cursor is read before this, since reloading the model can clear it. If it stood on row 5
    // and three rows remain, it goes to row 0. Without an earlier cursor it starts in column 1, as
    // column 0 is the one for marking.
    model->reload();
    const int row = was.isValid() && was.row() < model->rowCount() ? was.row() : 0;
    const int column = was.isValid() ? was.column() : 1;
    sgL->setCurrentIndex(model->index(row, column));
    // Called directly as well, because currentChanged stays silent when the cursor keeps its
    // place, although that row may now hold another file.
    currentRowChanged(row);
}

void TfmAddFile::rescan() {
    reloadFromFolder();
    FillGrid();
}

// The list is replaced from inside the model's reload, not behind its back. The cursor and
// pending_index are not restored here, so callers run FillGrid afterwards.
void TfmAddFile::reloadFromFolder() {
    model->reload([this] { typed_.rescan(ctx_.pending_list, ctx_.sys.non_path, KeepPainted()); });
}

// Call this after changing the row, so that the new values are noted. An index outside the list,
// such as -1, is ignored.
void TfmAddFile::noteTyped(int index) {
    if (index >= 0 && index < ctx_.pending_list.size())
        typed_.note(ctx_.pending_list[index], ctx_.sys.non_path);
}

void TfmAddFile::showEvent(QShowEvent *event) {
    // The list may have been rebuilt while the window was hidden (the main window scans first,
    // and what was entered before goes with that scan).
    if (!event->spontaneous())
        typed_.forgetAll();
    // Only redisplays the list as it stands; the folder is not scanned here. A spontaneous show,
    // such as restoring a minimised window, also gets here but keeps what was typed.
    FillGrid();
    ZepWindow::showEvent(event);
}

void TfmAddFile::deferredShow(bool first) {
    FillGrid();
    if (preview->shownLastTime())
        preview->show();
    // Saved widths are applied on the first show only, so columns the user has since resized keep
    // their widths when the window is opened again.
    if (!first)
        return;
    if (!ctx_.sys.exe_dir.isEmpty()) {
        // A width the settings file does not hold (or holds as no width) stays the default.
        const QList<int> widths = LoadColumnWidths(ctx_.sys, kSection, kColumns, 0);
        for (int c = 0; c < kColumns; ++c)
            if (widths[c] > 0)
                sgL->setColumnWidth(c, widths[c]);
    }
    sgL->setFocus();
}

void TfmAddFile::closeEvent(QCloseEvent *event) {
    ZepWindow::closeEvent(event);
    // The base class decides first whether the window may close. If it refuses, the preview stays
    // open and no widths are saved.
    if (event->isAccepted()) {
        preview->closeWithOwner();
        FormClose();
    }
}

// With no exe_dir the widths are not saved, just as deferredShow does not load them then.
void TfmAddFile::FormClose() {
    if (ctx_.sys.exe_dir.isEmpty())
        return;
    QList<int> widths;
    for (int c = 0; c < kColumns; ++c)
        widths << sgL->columnWidth(c);
    SaveColumnWidths(ctx_.sys, kSection, widths);
}

void TfmAddFile::pbtSelAllClick() {
    for (int i = 0; i < ctx_.pending_list.size(); ++i) {
        ctx_.pending_list[i].mark = true;
        // Marks count as typed values too, so each changed row is noted, not only repainted.
        noteTyped(i);
    }
    model->refresh();
}

void TfmAddFile::pbtAllClearClick() {
    for (int i = 0; i < ctx_.pending_list.size(); ++i) {
        ctx_.pending_list[i].mark = false;
        noteTyped(i);
    }
    model->refresh();
}

void TfmAddFile::pbtReListClick() {
    rescan();
    // Gives the keyboard back to the grid, where the event filter listens for Escape.
    sgL->setFocus();
}

void TfmAddFile::pbtExecClick() {
    // The messages of the run come and go while the grid still shows the list; only the scan
    // at its end rebuilds the list.
    RegistrationHooks hooks;
    hooks.rescan = [this] { reloadFromFolder(); };
    // Content registered already, or twice in the run, is named and registered only if asked for.
    hooks.proceed = [this] { return ConfirmDuplicateContent(ctx_); };
    RegisterPending(ctx_, hooks);
    // The hook only rebuilds the list, so the cursor, pending_index and preview are brought up to
    // date here, whether or not the run rescanned.
    FillGrid();
    sgL->setFocus();
}

void TfmAddFile::pbtCloseClick() { close(); }

void TfmAddFile::sgLClick() { sgL->viewport()->update(); }

void TfmAddFile::sgLDblClick() {
    // Uses the row of the cell cursor, which the first press of the double click has already
    // moved. The range check covers -1 and a row without a file.
    const int i = ctx_.pending_index;
    if (i < 0 || i >= ctx_.pending_list.size())
        return;
    const QString path = StoredFilePath(ctx_.sys.non_path, ctx_.pending_list[i].SFNA);
    if (!path.isEmpty())
        ctx_.ui->OpenDocument(path);
}

void TfmAddFile::sgLMouseUp(Qt::MouseButton button, const QPoint &pos) {
    const QModelIndex cell = sgL->indexAt(pos);
    if (!cell.isValid() || cell.row() >= ctx_.pending_list.size())
        return;
    const int i = cell.row();
    if (cell.column() == 0) {
        if (button == Qt::LeftButton || button == Qt::RightButton) {
            // In the first column the left button marks and the right button unmarks; other
            // buttons change nothing. The return below keeps the menu from opening there.
            ctx_.pending_list[i].mark = button == Qt::LeftButton;
            noteTyped(i);
        }
        model->refresh();
        return;
    }
    if (button == Qt::LeftButton)
        return; // the cell cursor has moved already
    // Moving the cursor also sets pending_index through currentRowChanged. The row is copied
    // before the menu opens, because popup returns at once and the chosen command runs later from
    // work_data.
    sgL->setCurrentIndex(cell);
    CopyDocument(ctx_.pending_list[i], ctx_.work_data);
    PopupMenu->popup(sgL->viewport()->mapToGlobal(pos));
}

// A mouse release is passed on after being handled, so the view still does its own work with it.
// Escape is consumed, since the window is closing.
bool TfmAddFile::eventFilter(QObject *watched, QEvent *event) {
    if (watched == sgL->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        sgLMouseUp(mouse->button(), mouse->position().toPoint());
    } else if (watched == sgL && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return ZepWindow::eventFilter(watched, event);
}

void TfmAddFile::N1Click() {
    ctx_.work_data.SDID = 0; // tells the edit dialog that it edits a pending file
    // Taken from the model's current row again; a row without a file gives -1, and the dialog is
    // then not opened.
    ctx_.pending_index = model->currentRow() < ctx_.pending_list.size() ? model->currentRow() : -1;
    if (editDialog_ && ctx_.pending_index >= 0) {
        // Cleared before the dialog runs, so that a result left from an earlier edit is not taken
        // for this one when the user cancels.
        ctx_.sys.edit_ok = false;
        editDialog_->exec();
        if (ctx_.sys.edit_ok) {
            ctx_.work_data.mark = true;
            noteTyped(ctx_.pending_index);
        }
    }
    model->refresh();
}

void TfmAddFile::N2Click() {
    const QString name = ctx_.work_data.SFNA;
    if (ctx_.ui->Confirm(name + QStringLiteral("を削除しますか？"))) {
        const QString from = StoredFilePath(ctx_.sys.non_path, name);
        const QString to = StoredFilePath(ctx_.sys.del_path, name);
        // Starts as a refused name, so the message has a reason to show when either path is empty
        // and the move is never tried.
        int error = platform::kNameRefused;
        const bool moved = !from.isEmpty() && !to.isEmpty() && platform::moveNoReplace(from, to, &error);
        ctx_.ui->ShowMsg(moved ? QStringLiteral("データ削除完了")
                               : QStringLiteral("データの移動に失敗しました\n") + name + QLatin1Char('\n') +
                                     platform::fileErrorText(error),
                         QStringLiteral("削除"));
    }
    // Runs after a refusal or a failed move as well, so the grid is rebuilt from the folder in
    // every case.
    pbtReListClick();
}
