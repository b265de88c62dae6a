#include "envdlg/fmenv.h"
#include "core/context.h"
#include "core/envfields.h"
#include "envdlg/namegridmodel.h"
#include "settings/envsettings.h"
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
const int kHeight = 606;
const QColor kTopBar{75, 75, 75};
const QColor kLabel{0, 0, 128};

QLabel *makeLabel(const QString &text, QWidget *parent, int y) {
    auto *label = new QLabel(text, parent);
    label->setGeometry(10, y, 110, 24);
    label->setAlignment(Qt::AlignCenter);
    look::setBackground(label, kLabel);
    look::setForeground(label, Qt::white);
    return label;
}

QCheckBox *makeCheck(const QString &caption, QWidget *parent, int x, int y, int w) {
    auto *box = new QCheckBox(caption, parent);
    box->setGeometry(x, y, w, 24);
    look::setForeground(box, Qt::white);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, Qt::white); // the tick box itself
    pal.setColor(QPalette::Text, Qt::black);
    box->setPalette(pal);
    return box;
}

} // namespace

TfmEnv::TfmEnv(ZepContext &ctx, QWidget *parent) : ZepWindow(parent, true), ctx_(ctx) {
    setObjectName(QStringLiteral("fmEnv"));
    setWindowTitle(QStringLiteral("環境設定"));
    // A title bar without buttons; the dialog's own buttons close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kWidth, kHeight);
    setFont(look::meiryo(13));
    look::setBackground(this, look::kWindow);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setGeometry(0, 0, kWidth, 45);
    look::setBackground(pnlTop, kTopBar);
    pbtSet = new PanelButton(QStringLiteral("設定"), 81, 33, pnlTop, false);
    pbtSet->move(8, 6);
    pbtCancel = new PanelButton(QStringLiteral("閉じる"), 81, 33, pnlTop, false);
    pbtCancel->move(kWidth - 81 - 8, 6);
    auto *note = new QLabel(QStringLiteral("変更の反映にはアプリの再起動が必要です"), pnlTop);
    note->setGeometry(97, 6, kWidth - 2 * 97, 33);
    note->setAlignment(Qt::AlignCenter);
    look::setForeground(note, Qt::white);

    const QStringList captions = {
        QStringLiteral("未処理フォルダ"), QStringLiteral("保存フォルダ"), QStringLiteral("削除フォルダ"),
        QStringLiteral("CSVフォルダ"),    QStringLiteral("提出フォルダ"), QStringLiteral("会社名"),
        QStringLiteral("候補上限"),       QStringLiteral("印字(X)"),      QStringLiteral("印字(Y)")};
    QList<QLineEdit *> entries;
    for (int i = 0; i < captions.size(); ++i) {
        const int y = 54 + i * 28;
        makeLabel(captions[i], this, y);
        auto *edit = new QLineEdit(this);
        edit->setGeometry(124, y, i < 6 ? kWidth - 124 - 10 : 80, 24);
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

    statNames = new NameGridModel(QStringLiteral("種別名"), this);
    userNames = new NameGridModel(QStringLiteral("処理者名"), this);
    sgS = makeGrid(statNames, 10, 312);
    sgU = makeGrid(userNames, kWidth / 2 + 5, 312);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    bottom->setGeometry(0, kHeight - 40, kWidth, 40);
    look::setBackground(bottom, look::kWindow);
    chbFnaRule = makeCheck(QStringLiteral("ファイル名に情報を付加"), bottom, 8, 8, 176);
    chbSelDir = makeCheck(QStringLiteral("ファイル提出フォルダを逐次指定"), bottom, 186, 8, 220);
    chbJita = makeCheck(QStringLiteral("一覧に自/他を付加する"), bottom, 408, 8, 168);

    const QList<QPair<QWidget *, const char *>> names = {{pbtSet, "pbtSet"},
                                                         {pbtCancel, "pbtCancel"},
                                                         {edNonPath, "edNonPath"},
                                                         {edDataPath, "edDataPath"},
                                                         {edDelPath, "edDelPath"},
                                                         {edCsvPath, "edCsvPath"},
                                                         {edCopyPath, "edCopyPath"},
                                                         {edCorp, "edCorp"},
                                                         {edKolmt, "edKolmt"},
                                                         {edOfsx, "edOfsx"},
                                                         {edOfsy, "edOfsy"},
                                                         {sgS, "sgS"},
                                                         {sgU, "sgU"},
                                                         {chbFnaRule, "chbFnaRule"},
                                                         {chbSelDir, "chbSelDir"},
                                                         {chbJita, "chbJita"}};
    for (const auto &[widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));

    edits = new EditBehaviour(this);
    edits->setCycle({edNonPath, edDataPath, edDelPath, edCsvPath, edCopyPath, edCorp, edKolmt, edOfsx, edOfsy});
    edits->setKeyHandler([this](QWidget *, int key) {
        if (key == Qt::Key_F9) {
            pbtSetClick();
            return true;
        }
        return key == Qt::Key_F1; // F1 does nothing here
    });

    connect(pbtSet, &PanelButton::clicked, this, &TfmEnv::pbtSetClick);
    connect(pbtCancel, &PanelButton::clicked, this, &TfmEnv::pbtCancelClick);
    connect(chbJita, &QCheckBox::clicked, this, &TfmEnv::chbJitaClick);
    connect(chbFnaRule, &QCheckBox::clicked, this, &TfmEnv::chbFnaRuleClick);
    connect(chbSelDir, &QCheckBox::clicked, this, &TfmEnv::chbSelDirClick);
}

QTableView *TfmEnv::makeGrid(NameGridModel *model, int x, int y) {
    auto *grid = new QTableView(this);
    grid->setModel(model);
    grid->setGeometry(x, y, kWidth / 2 - 15, 11 * 22 + 4);
    look::setUpGrid(*grid);
    grid->verticalHeader()->setMinimumSectionSize(22);
    QHeaderView *header = grid->horizontalHeader();
    header->setMinimumSectionSize(22);
    header->setFixedHeight(22);
    header->setSectionsClickable(false);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 40);
    header->setStretchLastSection(true);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid->setCurrentIndex(model->index(0, 1));
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, model,
            [model](const QModelIndex &current) { model->setCurrentRow(current.row()); });
    return grid;
}

void TfmEnv::deferredShow(bool first) {
    if (first) {
        move(LoadEnvPosition(ctx_.sys));
        AlignRight(edKolmt);
    }
    setCloseFlag(false);
    showFields(EnvFieldsOf(ctx_.sys));
}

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
}

void TfmEnv::pbtSetClick() {
    // A name still being typed in a grid counts as entered.
    if (QWidget *focus = QApplication::focusWidget()) {
        for (QTableView *grid : {sgS, sgU}) {
            if (grid->viewport()->isAncestorOf(focus)) {
                emit grid->itemDelegate()->commitData(focus);
                emit grid->itemDelegate()->closeEditor(focus);
            }
        }
    }
    StoreEnvFields(ctx_.sys, fields());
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
    if (event->isAccepted())
        FormClose();
}

void TfmEnv::FormClose() { SaveEnvSettings(ctx_.sys, pos()); }
