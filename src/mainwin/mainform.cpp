/*
 * Builds the main window and carries the program from its first show to its close. The constructor
 * only lays out controls and hands the context's data to the preview and the grid model; settings,
 * clock and register wait for deferredShow, which acts on the first show alone. Closing runs from
 * pbtCloseClick through closeEvent to FormClose, which saves the settings, closes the register and
 * then emits ended(), directly or once the backup has finished. The flag closed_ is shared by
 * FormClose and endUnopened, so a window that has ended once saves nothing again. Mouse presses on
 * the logo, grid and header pass through eventFilter first.
 */
#include "mainwin/mainform.h"
#include "core/context.h"
#include "core/registration.h"
#include "core/searchquery.h"
#include "core/storedfile.h"
#include "core/texttools.h"
#include "db/document_table.h"
#include "db/search_indexes.h"
#include "mainwin/bodysearchrow.h"
#include "mainwin/clockthread.h"
#include "mainwin/resultmodel.h"
#include "mainwin/textreader.h"
#include "platform/fileops.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "preview/fmpreview.h"
#include "settings/settings.h"
#include "ui/dateedit.h"
#include "ui/editbehaviour.h"
#include "ui/look.h"
#include "ui/panelbutton.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The search panel's controls, each given the name the form gives it where it is made.
QCheckBox *makeCheck(const char *name, const QString &caption, QWidget *parent, int x, int y, int w) {
    return ZepWindow::named(ZepWindow::newCheck(caption, parent, QRect(x, y, w, 22), look::kButton), name);
}

QComboBox *makeList(const char *name, const QStringList &items, QWidget *parent, int x, int y, int w) {
    auto *combo = ZepWindow::named(new QComboBox(parent), name);
    combo->addItems(items);
    combo->setGeometry(x, y, w, 22);
    return combo;
}

QLineEdit *makeEdit(const char *name, QWidget *parent, int x, int y, int w) {
    auto *edit = ZepWindow::named(new QLineEdit(parent), name);
    edit->setGeometry(x, y, w, 22);
    // A line edit takes a dropped text itself, a dragged file's path included. Here a drop on
    // a field is a drop on the window: its files go to the unprocessed folder, the field keeps
    // its text.
    edit->setAcceptDrops(false);
    return edit;
}

// A label without a name ("～" between two fields) passes nullptr.
QLabel *makeLabel(const char *name, const QString &text, QWidget *parent, int x, int y, int w, int px = 13) {
    QLabel *label = ZepWindow::newLabel(text, parent, QRect(x, y, w, 22), QColor(), px);
    return name ? ZepWindow::named(label, name) : label;
}

// A date field with the slashes kept and blanks for unfilled positions (ten characters).
QLineEdit *makeDateEdit(const char *name, QWidget *parent, int x, int y) {
    QLineEdit *edit = makeEdit(name, parent, x, y, 86);
    MakeDateField(edit);
    return edit;
}

// The logo is drawn at run time; its 80 by 38 pixels match the geometry buildTop gives imgZEP, so
// the label shows it unscaled.
QPixmap logoPixmap() {
    QPixmap pix(80, 38);
    pix.fill(look::kButton);
    QPainter p(&pix);
    p.setPen(Qt::white);
    p.setFont(look::meiryo(17));
    p.drawText(pix.rect(), Qt::AlignCenter, QStringLiteral("ミルテア"));
    return pix;
}

} // namespace

// The context is created in the initialiser list because buildCommands passes its settings to the
// preview and buildGrid passes its result list to the model. The three build calls must precede
// the layout, since the control pointers it places have no value until then.
TMainForm::TMainForm(Interaction &ui, StartOptions options, QWidget *parent)
    : ZepWindow(parent, true), ctx_(std::make_unique<ZepContext>(&ui)), options_(std::move(options)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("ミルテア"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    look::setBackground(this, look::kWindow);
    const MainPlacement designed;
    resize(designed.width, designed.height);
    move(designed.left, designed.top);
    // A small sane minimum; any saved size above it is honoured.
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    buildTop();
    buildGrid();
    buildStatusBar();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *topRow = new QHBoxLayout;
    topRow->setSpacing(0);
    // Only pnlTop stretches, so extra window width goes to it and the fixed 101-pixel panel with
    // 終了 and the clock stays at the right edge. In the same way the grid takes the extra height.
    topRow->addWidget(pnlTop, 1);
    topRow->addWidget(pnlTopRight);
    layout->addLayout(topRow);
    layout->addWidget(sgL, 1);
    layout->addWidget(SBar);
}

TMainForm::~TMainForm() {
    if (clock_)
        clock_->stop();
    // Child objects are otherwise deleted by the QObject base destructor, which runs after this
    // class's members, ctx_ included, are gone. The reader was given *ctx_, so it has to go here.
    delete textReader; // stops its reading before the register closes
    textReader = nullptr;
}

void TMainForm::buildTop() {
    pnlTop = named(new QWidget(this), "pnlTop");
    pnlTop->setFixedHeight(121);
    look::setBackground(pnlTop, look::kWindow);

    imgZEP = named(new QLabel(pnlTop), "imgZEP");
    imgZEP->setGeometry(6, 6, 80, 38);
    imgZEP->setPixmap(logoPixmap());
    imgZEP->installEventFilter(this);
    pbtPdfInput =
        addButton("pbtPdfInput", QStringLiteral("登録"), pnlTop, QRect(6, 56, 81, 57), &TMainForm::pbtPdfInputClick);
    pbtPdfList =
        addButton("pbtPdfList", QStringLiteral("検索"), pnlTop, QRect(92, 56, 81, 57), &TMainForm::pbtPdfListClick);
    chbIncDel = makeCheck("chbIncDel", QStringLiteral("削除一覧"), pnlTop, 92, 14, 81);

    buildConditions();
    buildCommands();
    buildTopRight();
    const auto *body = new BodySearchRow(this);
    chbBody = body->check;
    edBody = body->field;

    edits = new EditBehaviour(this);
    // The cycle follows this list and not the places on the panel: after edEndt comes cmbStat,
    // then edAite, then edSfna from the row above it. It must be set after buildConditions,
    // because the pointers are copied into the list here.
    edits->setCycle({cmbDate, edStdt, edEndt, cmbStat, edAite, edSfna, edTitl, edPricSt, edPricEn, cmbSortKou,
                     cmbSortType, cmbJita});
    edits->setKeyHandler([this](QWidget *control, int key) { return EditKeyUp(control, key); });
}

// The rows start at y 6, 34, 62 and 90: 22 pixels of control and 6 of gap, so the last ends at
// 112, inside the panel's height of 121. cmbStat is made empty because its names come from the
// settings, which are read later; deferredShow then calls fillTypeList.
void TMainForm::buildConditions() {
    cmbDate = makeList("cmbDate", {QStringLiteral("伝票日"), QStringLiteral("登録日")}, pnlTop, 182, 6, 70);
    edStdt = makeDateEdit("edStdt", pnlTop, 256, 6);
    makeLabel(nullptr, QStringLiteral("～"), pnlTop, 342, 6, 18);
    edEndt = makeDateEdit("edEndt", pnlTop, 360, 6);
    lbSort = makeLabel("lbSort", QStringLiteral("並替"), pnlTop, 452, 6, 34);
    cmbSortKou = makeList("cmbSortKou",
                          {QStringLiteral("伝票日"), QStringLiteral("登録日"), QStringLiteral("相手先"),
                           QStringLiteral("金額"), QStringLiteral("備考"), QStringLiteral("種別")},
                          pnlTop, 488, 6, 70);
    cmbSortType = makeList("cmbSortType", {QStringLiteral("降順"), QStringLiteral("昇順")}, pnlTop, 562, 6, 58);

    chbSfna = makeCheck("chbSfna", QStringLiteral("ファイル名"), pnlTop, 182, 34, 84);
    edSfna = makeEdit("edSfna", pnlTop, 270, 34, 176);
    chbStat = makeCheck("chbStat", QStringLiteral("種別"), pnlTop, 452, 34, 56);
    cmbStat = makeList("cmbStat", {}, pnlTop, 510, 34, 110);
    chbAite = makeCheck("chbAite", QStringLiteral("相手先(F1)"), pnlTop, 182, 62, 84);
    edAite = makeEdit("edAite", pnlTop, 270, 62, 176);
    chbJita = makeCheck("chbJita", QStringLiteral("発行"), pnlTop, 452, 62, 56);
    cmbJita = makeList("cmbJita", {QStringLiteral("全て"), QStringLiteral("他社"), QStringLiteral("自社")}, pnlTop, 510,
                       62, 110);
    chbTitl = makeCheck("chbTitl", QStringLiteral("備考(F1)"), pnlTop, 182, 90, 84);
    edTitl = makeEdit("edTitl", pnlTop, 270, 90, 176);
    chbPric = makeCheck("chbPric", QStringLiteral("金額"), pnlTop, 452, 90, 56);
    edPricSt = makeEdit("edPricSt", pnlTop, 510, 90, 50);
    edPricSt->setText(QStringLiteral("0"));
    makeLabel(nullptr, QStringLiteral("～"), pnlTop, 560, 90, 10);
    edPricEn = makeEdit("edPricEn", pnlTop, 570, 90, 50);
    edPricEn->setText(QStringLiteral("0"));
    chbInvo = makeCheck("chbInvo", QStringLiteral("ｲﾝﾎﾞｲｽ有"), pnlTop, 628, 96, 90);
}

void TMainForm::buildCommands() {
    pbtCheckTimeStamp = addButton("pbtCheckTimeStamp", QStringLiteral("変更ﾁｪｯｸ"), pnlTop, QRect(628, 4, 81, 29),
                                  &TMainForm::pbtCheckTimeStampClick);
    pbtCsv = addButton("pbtCsv", QStringLiteral("CSV出力"), pnlTop, QRect(628, 34, 81, 29), &TMainForm::pbtCsvClick);
    pbtFileOut = addButton("pbtFileOut", QStringLiteral("ﾌｧｲﾙ提出"), pnlTop, QRect(628, 64, 81, 29),
                           &TMainForm::pbtFileOutClick);
    pbtPrint = addButton("pbtPrint", QStringLiteral("印刷"), pnlTop, QRect(713, 4, 81, 29), &TMainForm::pbtPrintClick);
    pbtEnv = addButton("pbtEnv", QStringLiteral("環境設定"), pnlTop, QRect(713, 34, 81, 29), &TMainForm::pbtEnvClick);
    pbtPreview = addButton("pbtPreview", QStringLiteral("プレビュー"), pnlTop, QRect(713, 64, 81, 29),
                           &TMainForm::pbtPreviewClick);
    // Made with the form and not on the first press of プレビュー, because followCurrentRow,
    // deferredShow and FormClose use the pointer without testing it.
    preview = new TfmPreview(ctx_->sys, QStringLiteral("PREVIEW"), this);
    preview->setMainWindow(this);
}

void TMainForm::buildTopRight() {
    pnlTopRight = named(new QWidget(this), "pnlTopRight");
    pnlTopRight->setFixedSize(101, 121);
    look::setBackground(pnlTopRight, look::kWindow);
    pbtClose =
        addButton("pbtClose", QStringLiteral("終了"), pnlTopRight, QRect(6, 6, 89, 42), &TMainForm::pbtCloseClick);
    lbDate = makeLabel("lbDate", QStringLiteral("2023/01/01"), pnlTopRight, 0, 60, 101, 16);
    lbTime = makeLabel("lbTime", QStringLiteral("00:00:00"), pnlTopRight, 0, 86, 101, 16);
}

PanelButton *TMainForm::addButton(const char *name, const QString &caption, QWidget *parent, const QRect &place,
                                  void (TMainForm::*click)()) {
    auto *button = named(new PanelButton(caption, place.width(), place.height(), parent), name);
    button->move(place.topLeft());
    connect(button, &PanelButton::clicked, this, click);
    return button;
}

// The model must be set before wireGrid runs: setModel gives the view a new selection model, and
// wireGrid connects to that one. Setting another model later would leave the currentChanged
// handler on the old selection model.
void TMainForm::buildGrid() {
    model = new ResultModel(ctx_->result_list, ctx_->sys, this);
    sgL = new QTableView(this);
    sgL->setObjectName(QStringLiteral("sgL"));
    sgL->setModel(model);
    SetUpResultGrid(*sgL);
    wireGrid();
}

// The labels are appended to `panels` from left to right, and their positions are the numbers
// SetStatusText takes: 1 shows the progress of 変更ﾁｪｯｸ, 2 the text reader's messages, 3 the
// version.
void TMainForm::buildStatusBar() {
    SBar = new QStatusBar(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    SBar->setSizeGripEnabled(false);
    look::setBackground(SBar, QColor(240, 240, 240));
    look::setForeground(SBar, Qt::black);
    const int widths[4] = {80, 200, 80, 50};
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(SBar);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(i == 3 ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter);
        if (i == 3) {
            // The last panel reaches to the right edge of the bar.
            panel->setMinimumWidth(widths[i]);
            SBar->addWidget(panel, 1);
        } else {
            panel->setFixedWidth(widths[i]);
            SBar->addWidget(panel);
        }
        panels << panel;
    }
}

// A panel number outside the list is ignored. The repaint draws at once instead of waiting for the
// event loop, so progress reported from inside a long handler such as pbtCheckTimeStampClick can
// be seen while it runs.
void TMainForm::SetStatusText(int panel, const QString &text) {
    if (panel < 0 || panel >= panels.size())
        return;
    panels[panel]->setText(text);
    SBar->repaint();
}

QString TMainForm::statusText(int panel) const {
    return panel >= 0 && panel < panels.size() ? panels[panel]->text() : QString();
}

// The steps depend on each other: exe_dir is filled before the settings are read, and the settings
// before the type list, the register's path and the window title that use them. The clock exists
// before the register is opened, because endUnopened stops it without a null test.
void TMainForm::deferredShow(bool first) {
    if (!first)
        return;
    system_data &sys = ctx_->sys;
    QString exeDir = options_.exeDir;
    if (!exeDir.endsWith(QLatin1Char('/')))
        exeDir += QLatin1Char('/');
    sys.exe_dir = exeDir;

    if (!SettingsFileUsable(sys))
        ctx_->ui->ShowMsg(SettingsFileUnusableText(sys), QStringLiteral("エラー"), Interaction::Icon::Warning);
    const MainPlacement placement = LoadSettings(sys);
    resize(placement.width, placement.height);
    place(*this, QPoint(placement.left, placement.top));
    for (int c = 0; c < kResultColumns; ++c)
        sgL->setColumnWidth(c, placement.columnWidths[c]);

    clock_ = new TClockTHD(lbDate, lbTime, this);
    clock_->start();

    model->refresh(); // column titles

    const SearchConditions defaults;
    edStdt->setText(defaults.start);
    edEndt->setText(defaults.end);

    AlignRight(edPricSt);
    AlignRight(edPricEn);

    sys.version = VersionText();
    SetStatusText(3, QStringLiteral("(C) ミルテア開発 Ver") + sys.version + QStringLiteral("   ."));

    fillTypeList();
    cmbDate->setCurrentIndex(0);

    ctx_->sql.log_sql = sys.debug;
    // Whether the file exists is asked before OpenDatabase, which may create it; asked only
    // afterwards, a refused creation could not be told from an existing file that failed to open.
    const QString registerFile = platform::osPath(sys.db_path, kDatabaseFile);
    // A new file in a folder that exists: only the user's キャンセル leaves it uncreated.
    const bool newFile =
        sys.db_server.isEmpty() && !QFileInfo::exists(registerFile) && QFileInfo(registerFile).dir().exists();
    // One failure matches no branch: with no server set and a register file that exists but does
    // not open, the start simply goes on below. With a server set, newFile is false, so a failed
    // opening reaches the last branch, and its return skips the folders, the command-line files
    // and the text reader.
    if (OpenDatabase(ctx_->sql, sys, *ctx_->ui)) {
        EnsureSearchIndexes(ctx_->sql);
    } else if (newFile && !QFileInfo::exists(registerFile)) {
        // A PC of an office whose register is on a server asks first for a file of its own: say
        // where the server is set.
        ctx_->ui->ShowMsg(
            QStringLiteral("台帳を作成しませんでした。事務所のデータベースサーバーの台帳を使うときは、設定"
                           "ファイル ") +
                SettingsPath(sys) +
                QStringLiteral(" の [SYS] に DBSERVER=… を書くか、環境設定の「データベースサーバー」に"
                               "入れてから起動し直してください"),
            QStringLiteral("新規作成"));
    } else if (!sys.db_server.isEmpty()) {
        // Without its server the program has nothing to work on; the reason has been shown.
        endUnopened();
        return;
    }
    MakeFolders(sys, *ctx_->ui);
    RemoveLeftoverCopies(sys);
    RecoverRegistrations(*ctx_);

    takeCommandLineFiles();

    setWindowTitle(QStringLiteral("ミルテア") + QLatin1Char(' ') + sys.corp);
    setGuidanceTexts();
    setAcceptDrops(true);
    cmbDate->setFocus();
    if (preview->shownLastTime())
        preview->show();
    // The callback sets a label's text, so the reader has to call it on the GUI thread.
    textReader = new BackgroundTextReader(
        *ctx_, [this](const QString &text) { SetStatusText(2, text); }, this);
    textReader->start();
}

// Because closed_ is set here, FormClose returns at its first test: no settings are written, no
// backup is made and ended() is not emitted. The program learns of the end through startFailed()
// alone.
void TMainForm::endUnopened() {
    closed_ = true; // a later close saves nothing
    clock_->stop();
    hide();
    emit startFailed();
}

void TMainForm::takeCommandLineFiles() {
    const QStringList &files = options_.files;
    if (files.isEmpty())
        return;
    for (int i = 0; i < files.size(); ++i) {
        const QString &path = files[i];
        ctx_->log.LogLine(QStringLiteral("Param(") + QString::number(i + 1) + QStringLiteral(") [") + path +
                          QLatin1Char(']'));
        // Only the name part of the path is used, so a file from any folder lands directly in the
        // unprocessed folder. When StoredFilePath gives an empty target, the file stays where it
        // is.
        const QString target = StoredFilePath(ctx_->sys.non_path, platform::fileNamePart(path));
        if (!target.isEmpty())
            platform::moveNoReplace(path, target);
    }
    ctx_->ui->ShowMsg(QString::number(files.size()) + QStringLiteral("個のファイルを取込みました"),
                      QStringLiteral("ミルテア"));
}

// The flag must be set before close(), because closeEvent runs inside that call and the base class
// handles the event there; FormClose follows only if the event is still accepted afterwards.
void TMainForm::pbtCloseClick() {
    setCloseFlag(true);
    close();
}

void TMainForm::closeEvent(QCloseEvent *event) {
    ZepWindow::closeEvent(event);
    if (event->isAccepted())
        FormClose();
}

// Runs its steps once, however often it is called, since closed_ is set before anything else
// happens. The window's place and column widths are read while the widgets still stand, and drops
// are refused first so that no new files arrive during the end.
void TMainForm::FormClose() {
    if (closed_)
        return;
    closed_ = true;
    setAcceptDrops(false);
    preview->closeWithOwner();
    if (clock_)
        clock_->stop();
    MainPlacement placement;
    placement.top = y();
    placement.left = x();
    placement.height = height();
    placement.width = width();
    for (int c = 0; c < kResultColumns; ++c)
        placement.columnWidths[c] = sgL->columnWidth(c);
    SaveSettings(ctx_->sys, placement);
    // The backup starts only after this connection is closed; its work uses one of its own.
    SqlClose(ctx_->sql);
    // With a backup folder set, the program ends once the backup has.
    if (!ctx_->sys.backup_path.isEmpty())
        backUpAtEnd();
    else
        emit ended();
}

// Entries may be null: they are skipped here, and a handler such as imgZEPDblClick tests its
// window before showing it.
void TMainForm::setWindows(const Windows &windows) {
    windows_ = windows;
    for (ZepWindow *window : {windows.addFile, windows.log, windows.edit, windows.env, windows.list, windows.print}) {
        if (window)
            window->setMainWindow(this);
    }
}

void TMainForm::imgZEPDblClick() {
    if (ctx_->sys.debug && windows_.log) {
        windows_.log->show();
        windows_.log->raise();
    }
}

// Returning true swallows the event, so the watched widget does not see it. Positions are relative
// to the watched viewport, which is what indexAt and logicalIndexAt expect in the two handlers.
// The filters are installed in buildTop for the logo and in wireGrid for the grid and its header.
bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == imgZEP && event->type() == QEvent::MouseButtonDblClick) {
        imgZEPDblClick();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        if (watched == sgL->viewport() && event->type() == QEvent::MouseButtonPress)
            return sgLMouseDown(mouse->button(), pos);
        // The second press of a quick pair arrives as a double click, not a press, so the empty
        // list needs this test besides the one in sgLMouseDown.
        if (watched == sgL->viewport() && ctx_->result_list.isEmpty())
            return true;
        // Presses and double clicks are both passed on, so the second of two quick clicks on the
        // header marks or unmarks as well.
        if (watched == sgL->horizontalHeader()->viewport())
            return headerMouseDown(mouse->button(), pos);
    }
    return ZepWindow::eventFilter(watched, event);
}
