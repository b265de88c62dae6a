/*
 * Lays out the settings dialog in fixed pixel rows and moves values between its controls and the
 * settings in ctx_.sys. Showing it loads the controls through showFields; 設定 gathers them with
 * fields(), has the server text checked and only then stores them. The three switches bypass that
 * path and write to ctx_.sys on the click. Closing ends in closeEvent, which saves what ctx_.sys
 * holds by then. The build methods must run before the edit cycles and connections, which take the
 * control pointers.
 */
#include "envdlg/fmenv.h"
#include "core/context.h"
#include "core/envfields.h"
#include "envdlg/namecelleditor.h"
#include "envdlg/namegridmodel.h"
#include "platform/interaction.h"
#include "settings/settings.h"
#include "ui/editbehaviour.h"
#include "ui/look.h"
#include "ui/panelbutton.h"
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace {

const int kWidth = 580;
const int kRowHeight = 22;
const int kNameRows = 10;
// The last entry row starts at 54 + 8 * 28 = 278 and is 24 high, so it ends at 302 and leaves 10
// pixels above the grids.
const int kGridTop = 312;
const int kBottomHeight = 40;
const int kBackupHeight = 34;
const int kServerHeight = 34;
const QColor kTopBar{75, 75, 75};

// The entry fields from top to bottom, each under its label; the first six are wide.
struct Entry {
    const char *name;
    const char *caption;
};
// buildEntries assigns the fields to the members by position, so a row added or moved here needs
// the same change in its entries[0] to entries[8] list.
const Entry kEntries[] = {
    {"edNonPath", "未処理フォルダ"}, {"edDataPath", "保存フォルダ"}, {"edDelPath", "削除フォルダ"},
    {"edCsvPath", "CSVフォルダ"},    {"edCopyPath", "提出フォルダ"}, {"edCorp", "会社名"},
    {"edKolmt", "候補上限"},         {"edOfsx", "印字(X)"},          {"edOfsy", "印字(Y)"}};
const int kWideEntries = 6;

} // namespace

TfmEnv::TfmEnv(ZepContext &ctx, QWidget *parent) : ZepWindow(parent, true), ctx_(ctx) {
    setObjectName(QStringLiteral("fmEnv"));
    setWindowTitle(QStringLiteral("環境設定"));
    // A title bar without buttons; the dialog's own buttons close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(look::meiryo(13));
    look::setBackground(this, look::kWindow);
    keepPlacement(ctx_.sys, QStringLiteral("ENV"), false);

    buildTop();
    buildEntries();
    statNames = new NameGridModel(QStringLiteral("種別名"), this);
    userNames = new NameGridModel(QStringLiteral("処理者名"), this);
    sgS = named(makeGrid(statNames, 10, kGridTop), "sgS");
    sgU = named(makeGrid(userNames, kWidth / 2 + 5, kGridTop), "sgU");
    // QRect::bottom() is top + height - 1. With a frame of 1 pixel the grids are 22 + 220 + 2 =
    // 244 high, so bottom() is 312 + 244 - 1 = 555 and the check boxes start at 563. The rows
    // below and the window's height are counted from here.
    const int bottomTop = sgS->geometry().bottom() + 8;
    buildBottom(bottomTop);
    buildBackup(bottomTop + kBottomHeight);
    buildServer(bottomTop + kBottomHeight + kBackupHeight);
    setFixedSize(kWidth, bottomTop + kBottomHeight + kBackupHeight + kServerHeight);

    // Both cycles share this handler, so F9 works from the backup and server fields as well as
    // from the entries above.
    const auto keys = [this](QWidget *, int key) {
        if (key == Qt::Key_F9) {
            pbtSetClick();
            return true;
        }
        return key == Qt::Key_F1; // F1 does nothing here
    };
    edits = new EditBehaviour(this);
    edits->setCycle({edNonPath, edDataPath, edDelPath, edCsvPath, edCopyPath, edCorp, edKolmt, edOfsx, edOfsy});
    edits->setKeyHandler(keys);
    backupEdits = new EditBehaviour(this);
    backupEdits->setCycle({edBackupPath, edBackupKeep, edDbServer});
    backupEdits->setKeyHandler(keys);

    connect(pbtSet, &PanelButton::clicked, this, &TfmEnv::pbtSetClick);
    connect(pbtCancel, &PanelButton::clicked, this, &TfmEnv::pbtCancelClick);
    // clicked() comes from the user and not from setChecked(), so showFields can fill the boxes
    // without storing anything.
    connect(chbJita, &QCheckBox::clicked, this, &TfmEnv::chbJitaClick);
    connect(chbFnaRule, &QCheckBox::clicked, this, &TfmEnv::chbFnaRuleClick);
    connect(chbSelDir, &QCheckBox::clicked, this, &TfmEnv::chbSelDirClick);
}

void TfmEnv::buildTop() {
    pnlTop = named(new QWidget(this), "pnlTop");
    pnlTop->setGeometry(0, 0, kWidth, 45);
    look::setBackground(pnlTop, kTopBar);
    pbtSet = named(new PanelButton(QStringLiteral("設定"), 81, 33, pnlTop, false), "pbtSet");
    pbtSet->move(8, 6);
    pbtCancel = named(new PanelButton(QStringLiteral("閉じる"), 81, 33, pnlTop, false), "pbtCancel");
    pbtCancel->move(kWidth - 81 - 8, 6);
    newLabel(QStringLiteral("変更の反映にはアプリの再起動が必要です"), pnlTop, QRect(97, 6, kWidth - 2 * 97, 33));
}

void TfmEnv::buildEntries() {
    QList<QLineEdit *> entries;
    for (int i = 0; i < int(std::size(kEntries)); ++i) {
        const int y = 54 + i * 28;
        newLabel(QString::fromUtf8(kEntries[i].caption), this, QRect(10, y, 110, 24), look::kLabel);
        auto *edit = named(new QLineEdit(this), kEntries[i].name);
        // Wide fields are 580 - 124 - 10 = 446 pixels and end 10 short of the right edge; edKolmt
        // at index 6 is the first narrow one.
        edit->setGeometry(124, y, i < kWideEntries ? kWidth - 124 - 10 : 80, 24);
        entries << edit;
    }
    edNonPath = entries[0];
    edDataPath = entries[1];
    edDelPath = entries[2];
    edCsvPath = entries[3];
    edCopyPath = entries[4];
    edCorp = entries[5];
    edKolmt = entries[6];
    edOfsx = entries[7];
    edOfsy = entries[8];
}

void TfmEnv::buildBottom(int top) {
    auto *bottom = named(new QWidget(this), "pnlBottom");
    bottom->setGeometry(0, top, kWidth, kBottomHeight);
    look::setBackground(bottom, look::kWindow);
    chbFnaRule = named(newCheck(QStringLiteral("ファイル名に情報を付加"), bottom, QRect(8, 8, 176, 24)), "chbFnaRule");
    chbSelDir =
        named(newCheck(QStringLiteral("ファイル提出フォルダを逐次指定"), bottom, QRect(186, 8, 220, 24)), "chbSelDir");
    chbJita = named(newCheck(QStringLiteral("一覧に自/他を付加する"), bottom, QRect(408, 8, 168, 24)), "chbJita");
}

void TfmEnv::buildBackup(int top) {
    newLabel(QStringLiteral("バックアップ先"), this, QRect(10, top, 110, 24), look::kLabel);
    edBackupPath = named(new QLineEdit(this), "edBackupPath");
    edBackupPath->setGeometry(124, top, 300, 24);
    newLabel(QStringLiteral("世代数"), this, QRect(430, top, 70, 24), look::kLabel);
    edBackupKeep = named(new QLineEdit(this), "edBackupKeep");
    edBackupKeep->setGeometry(504, top, kWidth - 504 - 10, 24);
}

void TfmEnv::buildServer(int top) {
    newLabel(QStringLiteral("データベースサーバー"), this, QRect(10, top, 150, 24), look::kLabel);
    edDbServer = named(new QLineEdit(this), "edDbServer");
    edDbServer->setGeometry(164, top, kWidth - 164 - 10, 24);
    edDbServer->setPlaceholderText(QStringLiteral("例: host=nas dbname=miltea user=keiri  (空欄: DBPATH の台帳)"));
}

QTableView *TfmEnv::makeGrid(NameGridModel *model, int x, int y) {
    auto *grid = new QTableView(this);
    grid->setModel(model);
    // A view does not own its delegate, so the grid is made its parent and deletes it. Each grid
    // has its own, so the signals pbtSetClick emits on it reach that view alone.
    grid->setItemDelegate(new NameCellEditor(grid));
    look::setUpGrid(*grid);
    grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView *header = grid->horizontalHeader();
    header->setMinimumSectionSize(kRowHeight);
    header->setFixedHeight(kRowHeight);
    header->setSectionsClickable(false);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 40);
    header->setStretchLastSection(true);
    // Without a selection the current row is shown by the model's background colour, which follows
    // setCurrentRow below.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Room for the header and all ten rows, so none is cut and none scrolls out of view.
    const int rows = grid->verticalHeader()->length();
    // At x = 10 and x = 295 a width of 580 / 2 - 15 = 275 gives 10 pixel margins and a 10 pixel
    // gap.
    grid->setGeometry(x, y, kWidth / 2 - 15, header->height() + rows + 2 * grid->frameWidth());
    grid->setCurrentIndex(model->index(0, 1));
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, model,
            [model](const QModelIndex &current) { model->setCurrentRow(current.row()); });
    return grid;
}

// Reloading from ctx_.sys drops text that was typed and then abandoned with 閉じる. The alignment is
// needed once, as it stays with the fields.
void TfmEnv::deferredShow(bool first) {
    if (first) {
        AlignRight(edKolmt);
        AlignRight(edBackupKeep);
    }
    setCloseFlag(false);
    showFields(EnvFieldsOf(ctx_.sys));
}

// Takes the texts as typed, numbers included; nothing is converted or range-checked here. The
// names come from the models, so text in an open grid editor is not seen until pbtSetClick has
// committed it.
EnvFields TfmEnv::fields() const {
    EnvFields f;
    f.nonPath = edNonPath->text();
    f.dataPath = edDataPath->text();
    f.delPath = edDelPath->text();
    f.csvPath = edCsvPath->text();
    f.copyPath = edCopyPath->text();
    f.corp = edCorp->text();
    f.kolmt = edKolmt->text();
    f.ofsx = edOfsx->text();
    f.ofsy = edOfsy->text();
    f.statNames = statNames->names();
    f.userNames = userNames->names();
    f.fnarule = chbFnaRule->isChecked();
    f.jita = chbJita->isChecked();
    f.seldir = chbSelDir->isChecked();
    f.backupPath = edBackupPath->text();
    f.backupKeep = edBackupKeep->text();
    f.dbServer = edDbServer->text();
    return f;
}

void TfmEnv::showFields(const EnvFields &f) {
    chbJita->setChecked(f.jita);
    chbFnaRule->setChecked(f.fnarule);
    chbSelDir->setChecked(f.seldir);
    edNonPath->setText(f.nonPath);
    edDataPath->setText(f.dataPath);
    edDelPath->setText(f.delPath);
    edCsvPath->setText(f.csvPath);
    edCopyPath->setText(f.copyPath);
    statNames->setNames(f.statNames);
    userNames->setNames(f.userNames);
    edCorp->setText(f.corp);
    edKolmt->setText(f.kolmt);
    edOfsx->setText(f.ofsx);
    edOfsy->setText(f.ofsy);
    edBackupPath->setText(f.backupPath);
    edBackupKeep->setText(f.backupKeep);
    edDbServer->setText(f.dbServer);
}

void TfmEnv::pbtSetClick() {
    // A name still being typed in a grid counts as entered.
    if (QWidget *focus = QApplication::focusWidget()) {
        for (QTableView *grid : {sgS, sgU}) {
            // An open cell editor is a child of the grid's viewport, so this finds it without
            // keeping a pointer. commitData has the view write the text to the model through
            // setData, and closeEditor then ends the editing; both must come before fields() reads
            // the names.
            if (grid->viewport()->isAncestorOf(focus)) {
                emit grid->itemDelegate()->commitData(focus);
                emit grid->itemDelegate()->closeEditor(focus);
            }
        }
    }
    const EnvFields f = fields();
    const QString refusal = ServerSettingRefusal(f.dbServer);
    if (!refusal.isEmpty()) {
        ctx_.ui->ShowMsg(refusal, QStringLiteral("環境設定"));
        edDbServer->setFocus();
        return; // nothing stored; the dialog stays open with what was typed
    }
    // Stored before the signal, so that a slot reading the type names gets the new ones. The
    // signal is sent on each successful 設定, even if no name changed.
    StoreEnvFields(ctx_.sys, f);
    emit typeNamesChanged();
    setCloseFlag(true);
    close();
}

void TfmEnv::pbtCancelClick() {
    setCloseFlag(true);
    close();
}

void TfmEnv::chbJitaClick() { ctx_.sys.jita = chbJita->isChecked(); }

void TfmEnv::chbFnaRuleClick() { ctx_.sys.fnarule = chbFnaRule->isChecked(); }

void TfmEnv::chbSelDirClick() { ctx_.sys.seldir = chbSelDir->isChecked(); }

void TfmEnv::closeEvent(QCloseEvent *event) {
    // A close request of the window system (Alt+F4 and the like) acts as 閉じる.
    setCloseFlag(true);
    ZepWindow::closeEvent(event);
    // The base class can refuse the close by ignoring the event; the file is written only if it is
    // still accepted.
    if (event->isAccepted())
        FormClose();
}

// Writes the settings in memory, not the controls: after 閉じる a clicked switch reaches the file but
// typed text does not.
void TfmEnv::FormClose() { SaveEnvSettings(ctx_.sys); }
