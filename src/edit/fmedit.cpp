/*
 * Edits the record in ctx_.work_data in a fixed form, with its document in a pane to the right.
 * setVisible() prepares the state and the window size, and deferredShow() loads the fields and
 * shows the document. For a record with SDID 0 and empty main fields the text is read by a job,
 * whose answer comes back to textRead() and fills what is still empty. 設定 checks the registration
 * number, saves the fields and then stores the number. An accepted close keeps the pane's size and
 * stops the reading; sys.edit_ok holds whether the user saved.
 */
#include "edit/fmedit.h"
#include "core/candidates.h"
#include "core/context.h"
#include "core/issuerblock.h"
#include "core/storedfile.h"
#include "db/text_table.h"
#include "document/documentjob.h"
#include "edit/candidatepick.h"
#include "edit/contentnote.h"
#include "edit/fieldsuggestions.h"
#include "platform/interaction.h"
#include "preview/previewpane.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "suggest/pastcounterparties.h"
#include "suggest/pastdocuments.h"
#include "suggest/readingrecord.h"
#include "suggest/suggestion.h"
#include "ui/dateedit.h"
#include "ui/editbehaviour.h"
#include "ui/focuscolour.h"
#include "ui/look.h"
#include "ui/panelbutton.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <limits>

namespace {

const QString kSection = QStringLiteral("EDIT");
const QString kPaneShownKey = QStringLiteral("PREVIEW");
// The dialog's size with its pane.
const QString kWidthKey = QStringLiteral("WIDTH");
const QString kHeightKey = QStringLiteral("HEIGHT");
// The pane's size as earlier versions kept it (its width, the dialog's height): read when the
// two above are missing.
const QString kPaneWidthKey = QStringLiteral("PREVIEWWIDTH");
const QString kPaneHeightKey = QStringLiteral("PREVIEWHEIGHT");

// The form's own size; the pane stands to its right.
constexpr int kFormWidth = 415;
constexpr int kFormHeight = 450;
const QSize kDefaultPaneSize(560, 760);
// As high as the form, so that shrinking the dialog with its pane cannot cut off the form's rows.
const QSize kSmallestPane(280, kFormHeight);

// Rows of the form: a 77 x 32 label at the left, its control to the right.
constexpr int kFirstRow = 77;
constexpr int kRowStep = 37;
constexpr int kLabelX = 8;
constexpr int kControlX = 89;
// Where the registration number's field ends, as the remark's does.
constexpr int kRegnoRight = kControlX + 314;

// Top of a row, counted from 0 below the 77-pixel top panel: row 4 stands at 77 + 4 * 37 = 225.
// Row 9, the last one used, starts at 410 and ends at 442, inside the form's 450.
int rowY(int row) { return kFirstRow + row * kRowStep; }

// The form's controls, each given the name the form gives it where it is made.
QLabel *makeLabel(const char *name, const QString &caption, QWidget *parent, int row, bool underlined = false) {
    QLabel *label =
        ZepWindow::named(ZepWindow::newLabel(caption, parent, QRect(kLabelX, rowY(row), 77, 32), look::kLabel), name);
    // Only the look of a link is set here; the click is caught in eventFilter(), which the
    // constructor installs on the two underlined labels.
    if (underlined) {
        QFont font = label->font();
        font.setUnderline(true);
        label->setFont(font);
        label->setCursor(Qt::PointingHandCursor);
    }
    return label;
}

// A line edit cuts its text at 32,767 characters unless told otherwise; a stored text of any
// length must load whole, or saving another field would write it back cut.
void holdWholeTexts(QLineEdit *edit) { edit->setMaxLength(std::numeric_limits<int>::max()); }

QLineEdit *makeEdit(const char *name, QWidget *parent, int row, int width) {
    auto *edit = ZepWindow::named(new QLineEdit(parent), name);
    edit->setGeometry(kControlX, rowY(row), width, 32);
    holdWholeTexts(edit);
    return edit;
}

QComboBox *makeList(const char *name, const QStringList &items, QWidget *parent, int row, int width,
                    bool editable = false) {
    auto *combo = ZepWindow::named(new QComboBox(parent), name);
    combo->setEditable(editable);
    // Without NoInsert, Enter in the list would add the typed text to its entries.
    if (editable) {
        combo->setInsertPolicy(QComboBox::NoInsert);
        holdWholeTexts(combo->lineEdit());
    }
    combo->addItems(items);
    combo->setGeometry(kControlX, rowY(row), width, 32);
    return combo;
}

// Fields where the Japanese input method has nothing to do.
void inputMethodOff(QWidget *widget) { widget->setAttribute(Qt::WA_InputMethodEnabled, false); }

} // namespace

TfmEdit::TfmEdit(ZepContext &ctx, QWidget *parent) : ZepWindow(parent, true), ctx_(ctx) {
    setObjectName(QStringLiteral("fmEdit"));
    setWindowTitle(QStringLiteral("データ編集"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kFormWidth, kFormHeight);
    keepPlacement(ctx_.sys, kSection, false);
    setFont(look::meiryo(16));
    look::setBackground(this, look::kWindow);

    buildTop();
    buildFields();

    // The Enter cycle; controls that cannot take the focus are passed over, so from cmbInvo
    // it goes on at cmbJita (edChmm is hidden and edFdte disabled in the data layout).
    edits = new EditBehaviour(this);
    edits->setCycle({edFdte, cmbJita, cmbStat, edDate, edAite, edPric, edTitl, edUser, cmbInvo, edChmm});
    edits->setKeyHandler([this](QWidget *control, int key) { return EditKeyUp(control, key); });
    lbAite->installEventFilter(this);
    lbTitl->installEventFilter(this);

    // Comes after `edits` is made, because the suggestions are given that object to colour their
    // fields.
    buildPane();
}

void TfmEdit::buildTop() {
    pnlTop = named(new QWidget(this), "pnlTop");
    pnlTop->setGeometry(0, 0, 415, 77);
    pbtSet = named(new PanelButton(QStringLiteral("設定"), 81, 29, pnlTop), "pbtSet");
    pbtSet->move(8, 8);
    pbtCancel = named(new PanelButton(QStringLiteral("閉じる"), 81, 29, pnlTop), "pbtCancel");
    // Leaves the same 8-pixel margin as at the left: 415 - 81 - 8 = 326.
    pbtCancel->move(415 - 81 - 8, 8);
    connect(pbtSet, &PanelButton::clicked, this, &TfmEdit::pbtSetClick);
    connect(pbtCancel, &PanelButton::clicked, this, &TfmEdit::pbtCancelClick);
    chbSetFtsp = named(new QCheckBox(QStringLiteral("データ更新設定"), pnlTop), "chbSetFtsp");
    chbSetFtsp->setGeometry(100, 12, 140, 22);
    chbSetFtsp->hide();
    lbSfna = named(new QLabel(QStringLiteral("データ名"), pnlTop), "lbSfna");
    lbSfna->setGeometry(8, 44, 397, 26);
    lbSfna->setFont(look::meiryo(13));
    look::setForeground(lbSfna, Qt::white);
}

void TfmEdit::buildFields() {
    Label7 = makeLabel("Label7", QStringLiteral("登録日"), this, 0);
    edFdte = makeEdit("edFdte", this, 0, 120);
    MakeDateField(edFdte);
    HoldFocusUntilDayFilled(edFdte);
    edFdte->setEnabled(false);
    Label4 = makeLabel("Label4", QStringLiteral("発行"), this, 1);
    cmbJita = makeList("cmbJita", {QStringLiteral("他社"), QStringLiteral("自社")}, this, 1, 100);
    Label1 = makeLabel("Label1", QStringLiteral("種別"), this, 2);
    // Stays empty here, as does edUser: deferredShow() fills both from ctx_.sys at the first
    // showing.
    cmbStat = makeList("cmbStat", {}, this, 2, 200);
    Label3 = makeLabel("Label3", QStringLiteral("伝票日"), this, 3);
    edDate = makeEdit("edDate", this, 3, 120);
    MakeDateField(edDate);
    HoldFocusUntilDayFilled(edDate);
    lbAite = makeLabel("lbAite", QStringLiteral("相手先(F1)"), this, 4, true);
    edAite = makeEdit("edAite", this, 4, 314);
    Label2 = makeLabel("Label2", QStringLiteral("金額"), this, 5);
    edPric = makeEdit("edPric", this, 5, 150);
    // An amount of 0 still counts as empty for the suggestions.
    edPric->setText(QStringLiteral("0"));
    lbTitl = makeLabel("lbTitl", QStringLiteral("備考(F1)"), this, 6, true);
    edTitl = makeEdit("edTitl", this, 6, 313);
    Label6 = makeLabel("Label6", QStringLiteral("処理者名"), this, 7);
    edUser = makeList("edUser", {}, this, 7, 200, true);
    Label5 = makeLabel("Label5", QStringLiteral("インボイス"), this, 8);
    cmbInvo = makeList("cmbInvo", {QStringLiteral("無し"), QStringLiteral("有り")}, this, 8, 100);
    edRegno = ZepWindow::named(new QLineEdit(this), "edRegno");
    // Shares row 8 with cmbInvo, which ends at 89 + 100 = 189: this field starts 8 pixels further,
    // at 197, and is 403 - 89 - 108 = 206 wide.
    edRegno->setGeometry(kControlX + 108, rowY(8), kRegnoRight - kControlX - 108, 32);
    edRegno->setPlaceholderText(QStringLiteral("登録番号"));
    edRegno->setToolTip(QStringLiteral("適格請求書の登録番号 (T と13桁)。読み取った番号を直せます"));
    inputMethodOff(edRegno);
    KeepFocusColour(edRegno);
    // A number typed whole is looked up in the issuer registry as one read.
    connect(edRegno, &QLineEdit::textEdited, this, [this](const QString &typed) {
        // setText() does not emit textEdited, so a number loaded or read from the page does not
        // pass through here. A number still incomplete fails the reading and waits for the next
        // key; an empty one starts no lookup.
        QString number;
        if (ReadRegistrationNumber(typed, number) && !number.isEmpty())
            setRegistration(number);
    });
    lbChmm = makeLabel("lbChmm", QStringLiteral("削除理由"), this, 9);
    edChmm = makeEdit("edChmm", this, 9, 314);
    lbChmm->hide();
    edChmm->hide();
    for (QWidget *w : {static_cast<QWidget *>(cmbJita), static_cast<QWidget *>(cmbStat), static_cast<QWidget *>(edDate),
                       static_cast<QWidget *>(edPric), static_cast<QWidget *>(edFdte), static_cast<QWidget *>(cmbInvo)})
        inputMethodOff(w);
}

void TfmEdit::buildPane() {
    pane = new PreviewPane(this);
    pane->hide();
    suggestions = new FieldSuggestions({cmbStat, edDate, edAite, edPric, cmbInvo, cmbJita}, edits, this);
    reader = new DocumentJob({}, {}, this);
    // The job's signals carry the path they belong to. Each is compared with documentPath() when
    // it arrives, so an answer for an earlier record does not reach the one shown now.
    connect(reader, &DocumentJob::textReady, this, &TfmEdit::textRead);
    connect(reader, &DocumentJob::ocrStarted, this, [this](const QString &path) {
        if (path == documentPath() && isVisible())
            pane->setStatus(QStringLiteral("OCRで読み取り中…"));
    });
    contentNote_ = new ContentNote(ctx_.sql, this);
    // The note and the registration number can arrive in either order. The note goes in front of
    // what is there and suggestFrom() adds the number behind it, so both orders give the same
    // line.
    connect(contentNote_, &ContentNote::found, this, [this](const QString &path, const QString &note) {
        if (path == documentPath() && !note.isEmpty())
            pane->setInfo(pane->info().isEmpty() ? note : note + QStringLiteral("　") + pane->info());
    });
    buildIssuerLine();
}

// Worked out from work_data at each call, which lets late results be tested against the present
// record. SDID 0 means a file not registered yet, looked for under non_path; a record without a
// file name has no path, and then no pane either.
QString TfmEdit::documentPath() const {
    const den_data &rec = ctx_.work_data;
    if (rec.SFNA.isEmpty())
        return {};
    if (rec.SDID == 0)
        return StoredFilePath(ctx_.sys.non_path, rec.SFNA);
    return DocumentFilePath(ctx_.sys, rec);
}

void TfmEdit::loadPaneSize() {
    // Set before the early return below, so that without a program directory the default size
    // stands and a size kept in paneSize_ later is not overwritten by another read.
    paneSizeRead_ = true;
    paneSize_ = kDefaultPaneSize;
    if (ctx_.sys.exe_dir.isEmpty())
        return;
    const IniFile ini(SettingsPath(ctx_.sys));
    paneWanted_ = ini.readInteger(kSection, kPaneShownKey, 1) != 0;
    // WIDTH includes the form: 1000 gives a pane of 1000 - 415 = 585. When either number is
    // missing, both come from the older keys, so a new width is not paired with an old height.
    const std::optional<int> width = ini.readNumber(kSection, kWidthKey);
    const std::optional<int> height = ini.readNumber(kSection, kHeightKey);
    if (width && height)
        paneSize_ = QSize(*width - kFormWidth, *height);
    else
        paneSize_ = QSize(ini.readInteger(kSection, kPaneWidthKey, kDefaultPaneSize.width()),
                          ini.readInteger(kSection, kPaneHeightKey, kDefaultPaneSize.height()));
    // Holds whatever the file says within limits: 100 x 300 becomes 280 x 450, and 9000 x 9000
    // becomes 4000 x 3000.
    paneSize_ = paneSize_.expandedTo(kSmallestPane).boundedTo(QSize(4000, 3000));
}

// With the pane hidden the dialog has the form's fixed size, which would be kept as a pane 415 -
// 415 = 0 wide; so nothing is written then, and the last size with a pane remains.
void TfmEdit::savePaneSize() {
    if (pane->isHidden())
        return;
    // The next opening, in this run or the next, has the size the user left.
    paneSize_ = QSize(width() - kFormWidth, height());
    if (ctx_.sys.exe_dir.isEmpty())
        return;
    IniFile ini(SettingsPath(ctx_.sys));
    ini.writeInteger(kSection, kPaneShownKey, 1);
    ini.writeInteger(kSection, kWidthKey, width());
    ini.writeInteger(kSection, kHeightKey, height());
    ini.save();
}

// Chooses between the bare form and the form with its pane, before the dialog appears. The
// settings are read on the first call only; later openings use the size savePaneSize() left in
// paneSize_.
void TfmEdit::fitPane() {
    if (!paneSizeRead_)
        loadPaneSize();
    const bool shown = paneWanted_ && !documentPath().isEmpty();
    pane->setVisible(shown);
    if (!shown) {
        setFixedSize(kFormWidth, kFormHeight);
        return;
    }
    // setFixedSize() set both the minimum and the maximum to 415 x 450. Both limits must be
    // changed before resize(), which would otherwise be held to them. The default pane gives a
    // dialog of 415 + 560 = 975 by 760.
    setMinimumSize(kFormWidth + kSmallestPane.width(), kFormHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(kFormWidth + paneSize_.width(), qMax(kFormHeight, paneSize_.height()));
    // Placed here as well as in resizeEvent(), because a window not shown yet gets its resize
    // event only when it is shown.
    pane->setGeometry(kFormWidth, 0, width() - kFormWidth, height());
}

void TfmEdit::resizeEvent(QResizeEvent *event) {
    ZepWindow::resizeEvent(event);
    // isHidden() asks whether the pane itself was hidden. isVisible() would also be false for a
    // wanted pane while the dialog is not on screen yet.
    if (!pane->isHidden())
        pane->setGeometry(kFormWidth, 0, width() - kFormWidth, height());
}

void TfmEdit::showDocument() {
    // Comes before the test for a hidden pane, so a reading for the previous record is stopped in
    // either case.
    reader->cancel();
    if (pane->isHidden())
        return;
    pane->showFile(documentPath());
    contentNote_->look(ctx_.work_data.SDID == 0 ? documentPath() : QString());
    // Only an unregistered file with empty date, counterparty and amount is read here. Otherwise
    // no reading is started, and the number kept in pending_text stays as it was.
    if (ctx_.work_data.SDID == 0 && suggestions->fieldsEmpty()) {
        pane->setStatus(QStringLiteral("読み取り中…"));
        reader->readText(documentPath());
    }
}

void TfmEdit::textRead(const QString &path, const DocText &text) {
    // A reading takes time: by now the dialog may be closed or show another record, whose fields
    // must not be filled from this text.
    if (path != documentPath() || !isVisible())
        return;
    pane->setStatus(text.note);
    suggestFrom(text);
}

void TfmEdit::suggestFrom(const DocText &text) {
    if (ctx_.work_data.SDID == 0) {
        reading_ = ReadingRecord(text);
        const bool typedBefore = ctx_.pending_text.value(ctx_.work_data.SFNA).source == QLatin1String("typed");
        // regnoShown_ is the number the code last put into the field, so a different text is the
        // user's. A number typed in an earlier opening was loaded from pending_text and looks
        // untouched here; its source "typed" protects it from the new reading.
        if (edRegno->text() == regnoShown_ && !typedBefore) { // not typed over
            regnoShown_ = reading_->regno;
            edRegno->setText(regnoShown_);
        }
    }
    // pastCounterparties() also fills pastDocuments_, which LearnFromRegister() uses below, so
    // this call has to come first.
    DocSuggestion found = SuggestFields(text, MakeSuggestContext(ctx_.sys, pastCounterparties()));
    takeRegisteredCounterparty(found);
    // A document of the register with this number or issuer block knows better than the page and
    // the published name: the register's own spelling of its counterparty.
    LearnFromRegister(found, IssuerBlock(BodyOf(text)), pastDocuments_);
    // apply() writes into the fields, so it runs after the steps that are given `found` to adjust.
    // It returns marks only for fields it filled, not for every value found.
    pane->setMarks(ShownMarks(text, suggestions->apply(found)));
    if (found.invoice()) {
        const QString number = QStringLiteral("登録番号 ") + found.registration.value;
        pane->setInfo(pane->info().isEmpty() ? number : pane->info() + QStringLiteral("　") + number);
        setRegistration(found.registration.value);
    }
}

// Reads both lists on first need and keeps them for the rest of the opening. setVisible() clears
// pastRead_, so the next opening sees what has been registered since.
const QStringList &TfmEdit::pastCounterparties() {
    if (!pastRead_) {
        past_ = PastCounterparties(ctx_.sql);
        pastDocuments_ = PastDocuments(ctx_.sql);
    }
    pastRead_ = true;
    return past_;
}

void TfmEdit::fillTypeList() {
    const int current = cmbStat->currentIndex();
    cmbStat->clear();
    for (const QString &name : ctx_.sys.stat_name)
        cmbStat->addItem(name);
    // clear() loses the choice, and adding to an empty list selects its first entry; this puts the
    // old index back, -1 for none included.
    cmbStat->setCurrentIndex(current);
}

void TfmEdit::setVisible(bool visible) {
    // Every opening starts undecided: the title-bar close then acts as 閉じる. The dialog takes
    // its size before it is placed, so that its frame is placed whole.
    if (visible && !isVisible()) {
        setCloseFlag(false);
        ctx_.sys.edit_ok = false;
        pastRead_ = false;
        forgetIssuer();
        fitPane();
    }
    ZepWindow::setVisible(visible);
}

void TfmEdit::deferredShow(bool first) {
    // The lists must have their entries before load() below chooses an index in them.
    if (first) {
        fillTypeList();
        edUser->clear();
        for (const QString &name : ctx_.sys.user_name)
            if (!name.isEmpty())
                edUser->addItem(name);
    }
    ctx_.sys.edit_ok = false;
    chbSetFtsp->setChecked(false);
    // A reading left from the previous record would otherwise be stored under this file's name by
    // storeRegistrationNumber().
    reading_.reset();
    load(ctx_.work_data);
    loadRegistrationNumber();
    // The fields are loaded and the old marks cleared before showDocument(), which asks whether
    // the fields are empty and may start a reading that fills them.
    suggestions->reset();
    showDocument();

    const bool reason = UsesReasonLayout(ctx_.work_data, ctx_.sys.del_list);
    for (QWidget *w : {static_cast<QWidget *>(cmbJita), static_cast<QWidget *>(cmbStat), static_cast<QWidget *>(edDate),
                       static_cast<QWidget *>(edAite), static_cast<QWidget *>(edPric), static_cast<QWidget *>(edTitl),
                       static_cast<QWidget *>(edUser), static_cast<QWidget *>(cmbInvo)})
        w->setEnabled(!reason);
    // Being disabled also has a meaning for saving: readRegistrationNumber() then accepts the
    // field unread, and storeRegistrationNumber() does not count it as typed.
    edRegno->setEnabled(!reason);
    lbChmm->setVisible(reason);
    edChmm->setVisible(reason);
    if (reason)
        edChmm->setFocus();
    else
        cmbJita->setFocus();
}

void TfmEdit::load(const den_data &rec) {
    const EditFields f = EditFieldsOf(rec);
    lbSfna->setText(rec.SFNA);
    cmbJita->setCurrentIndex(f.jita);
    cmbStat->setCurrentIndex(f.stat);
    edFdte->setText(f.fdte);
    edDate->setText(f.date);
    edDate->setCursorPosition(0); // typing starts at the year, also in an empty date
    edAite->setText(f.aite);
    edPric->setText(f.pric);
    edTitl->setText(f.titl);
    // Sets the text and not an index, as the stored name need not be among the entries.
    edUser->setEditText(f.user);
    cmbInvo->setCurrentIndex(f.invo);
    edChmm->setText(f.chmm);
}

// The counterpart of load(): a value set there but not read back here would reach SaveEdit() as
// its default. edChmm is read even while it is hidden.
EditFields TfmEdit::fields() const {
    EditFields f;
    f.fdte = edFdte->displayText();
    f.jita = cmbJita->currentIndex();
    f.stat = cmbStat->currentIndex();
    f.date = edDate->displayText();
    f.aite = edAite->text();
    f.pric = edPric->text();
    f.titl = edTitl->text();
    f.user = edUser->currentText();
    f.invo = cmbInvo->currentIndex();
    f.chmm = edChmm->text();
    return f;
}

// Takes the number of an unregistered file from pending_text, by file name, and that of a
// registered one from the text table when there is one. regnoShown_ has to match what is put into
// the field, since a later difference is taken as typing.
void TfmEdit::loadRegistrationNumber() {
    regnoShown_.clear();
    const den_data &rec = ctx_.work_data;
    if (rec.SDID == 0)
        regnoShown_ = ctx_.pending_text.value(rec.SFNA).regno;
    else if (ctx_.sql.text_table)
        regnoShown_ = ReadTextRow(ctx_.sql, rec.SDID).regno;
    edRegno->setText(regnoShown_);
    if (!regnoShown_.isEmpty())
        setRegistration(regnoShown_);
}

bool TfmEdit::readRegistrationNumber(QString &regno) {
    // In the reason layout `regno` stays as the caller passed it, and a number in the disabled
    // field cannot block the save.
    if (!edRegno->isEnabled())
        return true;
    if (ReadRegistrationNumber(edRegno->text(), regno))
        return true;
    ctx_.ui->ShowMsg(QStringLiteral("登録番号は T と13桁の数字で入れてください"), QStringLiteral("データ編集"));
    edRegno->setFocus();
    edRegno->selectAll();
    return false;
}

void TfmEdit::storeRegistrationNumber(const QString &regno) {
    // Compares results, not keystrokes: a number changed and then put back counts as untouched.
    const bool typed = edRegno->isEnabled() && regno != regnoShown_;
    den_data &rec = ctx_.work_data;
    if (rec.SDID != 0) {
        // A stored document's number is corrected on its own; the history records the change.
        if (typed && ctx_.sql.text_table)
            WriteTypedRegistration(ctx_.sql, rec.SDID, regno);
        return;
    }
    // The file's text goes into the register with its row when it is registered.
    const bool held = ctx_.pending_text.contains(rec.SFNA);
    // With no reading, no record held and nothing typed there is nothing to keep, and no empty
    // record is made for the file.
    if (!reading_ && !held && !typed)
        return;
    const TextRecord before = ctx_.pending_text.value(rec.SFNA);
    TextRecord record = reading_ ? *reading_ : before;
    // A typed number outlives a new reading. If the held record is "typed" and the file was read
    // again, the text comes from reading_, the number from `before`, and the source becomes
    // "typed" again, so the next opening respects it too.
    if (typed || before.source == QLatin1String("typed")) {
        record.regno = typed ? regno : before.regno;
        record.source = QStringLiteral("typed");
    }
    ctx_.pending_text.insert(rec.SFNA, record);
}

// Both checks come before SaveEdit(), so a refused number leaves the record unsaved; the number is
// stored after it, so a refused amount stores no number either.
void TfmEdit::pbtSetClick() {
    QString regno;
    if (!readRegistrationNumber(regno))
        return;
    if (!issuerAllowsSet())
        return;
    const EditSave saved = SaveEdit(ctx_, fields());
    if (saved == EditSave::AmountRefused) {
        edPric->setFocus();
        edPric->selectAll();
    }
    if (saved != EditSave::Saved)
        return; // the message has been shown; the user's input stays
    storeRegistrationNumber(regno);
    ctx_.sys.edit_ok = true;
    // Must be set before close(): closeEvent() takes a clear flag for a title-bar close and would
    // turn edit_ok back to false.
    setCloseFlag(true);
    close();
}

void TfmEdit::pbtCancelClick() {
    ctx_.sys.edit_ok = false;
    setCloseFlag(true);
    close();
}

// Reached by a click on the label and by F1 in the field. The focus moves only when a choice was
// made.
void TfmEdit::lbAiteClick() {
    if (PickCandidate(ctx_, list_, kCandidateAite, edAite))
        edAite->setFocus();
}

void TfmEdit::lbTitlClick() {
    if (PickCandidate(ctx_, list_, kCandidateTitl, edTitl))
        edTitl->setFocus();
}

// True tells the caller that the key was used. F1 is used up in every control, though only edAite
// and edTitl open a list.
bool TfmEdit::EditKeyUp(QWidget *control, int key) {
    if (key == Qt::Key_F9) {
        pbtSetClick();
        return true;
    }
    if (key == Qt::Key_F1) {
        if (control == edAite)
            lbAiteClick();
        else if (control == edTitl)
            lbTitlClick();
        return true;
    }
    return false;
}

void TfmEdit::closeEvent(QCloseEvent *event) {
    if (!closeFlag()) {
        // The title-bar close (and Esc, through reject) does what 閉じる does.
        ctx_.sys.edit_ok = false;
        setCloseFlag(true);
    }
    ZepWindow::closeEvent(event);
    // If the close is refused the dialog stays open, so its reading and its pane must go on.
    if (event->isAccepted()) {
        savePaneSize();
        reader->cancel();
        pane->showFile({}); // stops drawing
    }
}

bool TfmEdit::eventFilter(QObject *watched, QEvent *event) {
    // A label has no click signal of its own, so the release of the left button stands for it;
    // other events go on to the base class.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == lbAite) {
            lbAiteClick();
            return true;
        }
        if (watched == lbTitl) {
            lbTitlClick();
            return true;
        }
    }
    return ZepWindow::eventFilter(watched, event);
}
