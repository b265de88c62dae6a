/*
 * Checks how documents are previewed and how text read from them fills the edit dialog. A typical
 * test draws a PDF or writes a plain file into a temporary working folder, points the program's
 * context at it, opens a real window and drives it by clicks, keys or direct calls. Reading and
 * drawing finish later than the call that starts them, so results are awaited with QTRY macros or
 * signal spies before dependent values are compared. What the user settles is then looked for in
 * the pending list, the database or the ini file. The tests share nothing but a fixed clock, and a
 * test that needs folders and a register builds its own.
 */
#include "core/contenthash.h"
#include "core/context.h"
#include "core/pendingscan.h"
#include "core/textrecord.h"
#include "db/document_table.h"
#include "db/session.h"
#include "db/text_table.h"
#include "document/documentfile.h"
#include "document/documentjob.h"
#include "document/documenttext.h"
#include "edit/fieldsuggestions.h"
#include "edit/fmedit.h"
#include "fakeinteraction.h"
#include "mainwin/mainform.h"
#include "mainwin/resultmodel.h"
#include "preview/fmpreview.h"
#include "preview/pageview.h"
#include "preview/previewpane.h"
#include "register/fmaddfile.h"
#include "register/pendingmodel.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "support/clock.h"
#include "support/docdraw.h"
#include "support/files.h"
#include "ui/panelbutton.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

using support::DrawnPage;

namespace {

DrawnPage invoicePage() { return support::reiwaInvoicePage(); }

// The counterparty expected from the page that invoicePage() draws. Tests compare edAite and the
// stored AITE with it, so it has to change together with that page.
const QString kIssuer = QStringLiteral("有限会社サンプル工房");
// Relative to the current folder, so it reaches the test's own files only while a Fixture is
// alive. It names the same folder as sys.non_path, which is written with backslashes.
const QString kPendingFolder = QStringLiteral("Data/未処理/");

// Reads the palette's Base colour, which is where a suggestion's mark shows. A focused field has
// its own colour there, so callers leave the focused widget out or look at a field that is at
// rest.
QColor restColour(const QWidget *w) { return w->palette().color(QPalette::Base); }

// A working folder with the program's folders, settings and register, made current.
struct Fixture {
    // Member order matters here: cwd is built from dir, and ctx takes the address of ui, so dir
    // must come before cwd and ui before ctx. Destruction runs the other way, so ctx goes before
    // ui, and cwd before dir.
    support::WorkFolder dir;
    support::CurrentFolder cwd{dir.path()};
    FakeInteraction ui;
    ZepContext ctx{&ui};
    Fixture() {
        system_data &sys = ctx.sys;
        sys.exe_dir = dir.path() + QLatin1Char('/');
        // The folder settings are relative and use backslashes, while the tests expect paths such
        // as ./Data/保存/1.pdf back from the windows. The comparisons therefore cover the conversion
        // as well.
        sys.db_path = QStringLiteral(".\\");
        sys.non_path = QStringLiteral(".\\Data\\未処理\\");
        sys.data_path = QStringLiteral(".\\Data\\保存\\");
        sys.del_path = QStringLiteral(".\\Data\\削除\\");
        sys.corp = QStringLiteral("株式会社テスト商事");
        // The index counts: pendingFileFillsSuggestions expects cmbStat at 1 for a page headed
        // 請求書, which is the name at index 1 here.
        sys.stat_name[0] = QStringLiteral("見積書");
        sys.stat_name[1] = QStringLiteral("請求書");
        // The folders are made relative to the current folder, which cwd has already switched by
        // the time this body runs.
        for (const char *folder : {"Data/未処理", "Data/保存", "Data/削除"})
            QDir().mkpath(QString::fromUtf8(folder));
        // Comes after the paths in sys are set, since the database is opened from them.
        OpenDatabase(ctx.sql, sys, ui);
        // Drops whatever opening the database recorded, so that a test can count messages from
        // zero, as registrationNumberCorrected does. Assignment keeps the object's address, so the
        // pointer held by ctx stays valid.
        ui = FakeInteraction();
    }
    // The destructor body runs before the members are destroyed, so the register is closed while
    // its folder still exists and is current. In mainPreviewFollowsFoundRow it has already been
    // closed when this runs.
    ~Fixture() { SqlClose(ctx.sql); }
    // Makes `name` a pending file of the dialog, as 未処理データの編集 does.
    void pend(const QString &name) {
        // Replaces the whole list with this one record, so index 0 is the file being edited and
        // results are read from pending_list[0]. The file itself is not created here; the test has
        // to put it in the pending folder before the dialog opens.
        den_data rec;
        rec.FDTE = QStringLiteral("2024/03/05");
        rec.SFNA = name;
        ctx.pending_list = {rec};
        ctx.pending_index = 0;
        ctx.work_data = rec;
    }
};

// Reads on the calling thread and returns the text directly. A test can then hand it to
// suggestFrom() at a moment it chooses, instead of waiting for the dialog's own reader.
DocText readDrawn(const QString &path) {
    DocumentFile file(path);
    return ReadDocumentText(file, nullptr);
}

// Keeps processing events until the window reports that it is initialised or the wait times out.
// Tests also call it to open the same window a second time after it was closed.
void showAndWait(ZepWindow &window) {
    window.show();
    QTRY_VERIFY(window.initialised());
}

} // namespace

// QtTest runs the private slots as tests in the order declared, except init() and cleanup(), which
// surround each run, and the slots ending in _data, which supply the rows for the test of the same
// name. Adding a test takes a declaration here and a body below.
class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and before each data row, so every run starts at 2024-03-05 10:00. The
    // object has to outlive this function, hence the pointer, which cleanup() deletes even after a
    // failed test.
    void init() { now_ = new support::FixedNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0))); }
    void cleanup() { delete now_; }

    void pendingFileFillsSuggestions();
    void pendingFileNamesRegisteredContent();
    void readingGoesToTheRegistration();
    void registrationNumberCorrected();
    void storedRegistrationNumberCorrected();
    void typedFieldIsKept_data();
    void typedFieldIsKept();
    void suggestionSettlesOnEditOrEnter();
    void registerTeachesCounterparty_data();
    void registerTeachesCounterparty();
    void storedRowShownNotSuggested();
    void nonDocumentShowsNote_data();
    void nonDocumentShowsNote();
    void paneTurnsPages();
    void paneZooms();
    void previewWindowZoomsByKeys();
    void editDialogKeepsItsSize_data();
    void editDialogKeepsItsSize();
    void previewWindowFollowsCurrentRow();
    void mainPreviewFollowsFoundRow();
    void foundTermMarkedOnThePage();

private:
    support::FixedNow *now_ = nullptr;
};

// Follows one pending file from reading to storing: the fields fill by themselves, are marked as
// suggestions, and reach the pending record only through pbtSetClick().
void PreviewTest::pendingFileFillsSuggestions() {
    Fixture f;
    QVERIFY(support::drawPdf(kPendingFolder + QStringLiteral("inv.pdf"), {invoicePage()}));
    f.pend(QStringLiteral("inv.pdf"));
    TfmEdit edit(f.ctx);
    showAndWait(edit);
    QVERIFY(!edit.pane->isHidden());
    // The fields take up 415 pixels of width, so anything beyond that belongs to the preview pane.
    QVERIFY(edit.width() > 415);
    // The top is 77 + 4 * 37 = 225, and the right edge 89 + 314 = 403 lies within the 415 pixels
    // of the fields.
    QCOMPARE(edit.edAite->geometry(), QRect(89, 77 + 4 * 37, 314, 32)); // the fields stay where they were

    // This wait stands for the end of the reading. The field checks after it do not wait, because
    // the other fields are expected to be filled along with this one.
    QTRY_COMPARE(edit.edAite->text(), kIssuer);
    QVERIFY(edit.pane->status().isEmpty()); // the reading has ended, with nothing to note of a text layer
    QCOMPARE(edit.edDate->displayText(), QStringLiteral("2024/11/05"));
    QCOMPARE(edit.edPric->text(), QStringLiteral("110000"));
    QCOMPARE(edit.cmbInvo->currentIndex(), 1);
    QCOMPARE(edit.cmbStat->currentIndex(), 1);
    QVERIFY(edit.pane->info().contains(QStringLiteral("T7123456789012")));
    // The page count is awaited separately, as the page may be ready later than its text.
    QTRY_VERIFY(edit.pane->pageCount() == 1);

    // Marked by their colour; the focused one stays green.
    for (QWidget *w : {static_cast<QWidget *>(edit.edDate), static_cast<QWidget *>(edit.edAite),
                       static_cast<QWidget *>(edit.edPric), static_cast<QWidget *>(edit.cmbInvo)}) {
        QVERIFY2(edit.suggestions->isSuggested(w), qPrintable(w->objectName()));
        // The list's casts give its elements one common type, which a braced list in a range-for
        // needs, since the widgets are of different classes.
        if (!w->hasFocus())
            QCOMPARE(restColour(w), FieldSuggestions::kSuggested);
    }
    // The page offers nothing for the title, so the field must stay unmarked.
    QVERIFY(!edit.suggestions->isSuggested(edit.edTitl));

    // Where each was read is outlined on the page when asked for.
    QCOMPARE(edit.pane->pageView()->marksShown(), false);
    edit.pane->setMarksShown(true);
    QVERIFY(edit.pane->pageView()->marksShown());

    // Nothing is stored before 設定.
    QVERIFY(f.ctx.pending_list[0].AITE.isEmpty());
    QCOMPARE(f.ctx.pending_list[0].PRIC, 0);
    // Copies the fields into pending_list[0], turning the text 110000 into a number, hides the
    // dialog and sets edit_ok.
    edit.pbtSetClick();
    QVERIFY(!edit.isVisible());
    QCOMPARE(f.ctx.pending_list[0].AITE, kIssuer);
    QCOMPARE(f.ctx.pending_list[0].PRIC, 110000);
    QCOMPARE(f.ctx.pending_list[0].DATE, QStringLiteral("2024/11/05"));
    QCOMPARE(f.ctx.pending_list[0].INVO, 1);
    QVERIFY(f.ctx.sys.edit_ok);
}

void PreviewTest::pendingFileNamesRegisteredContent() {
    Fixture f;
    // The same document registered before, and waiting again.
    QVERIFY(support::drawPdf(QStringLiteral("Data/保存/1_inv.pdf"), {invoicePage()}));
    // A copy rather than a second drawing, so that both files hold the same bytes and therefore
    // give the same hash.
    QVERIFY(QFile::copy(QStringLiteral("Data/保存/1_inv.pdf"), kPendingFolder + QStringLiteral("inv.pdf")));
    den_data stored;
    stored.FDTE = QStringLiteral("2024/03/01");
    stored.SFNA = QStringLiteral("1_inv.pdf");
    QVERIFY(InsertDocument(f.ctx.sql, stored));
    // Uses the SDID that the record has after InsertDocument. It must be 1 here, the first row of
    // a new register, for the text 管理No 1 below to match.
    QVERIFY(RecordStoredFileHash(f.ctx.sql, stored.SDID, f.ctx.sys.data_path, stored.SFNA));
    f.pend(QStringLiteral("inv.pdf"));
    TfmEdit edit(f.ctx);
    showAndWait(edit);
    // Named beside what the reading finds, whichever comes first.
    QTRY_VERIFY(edit.pane->info().contains(QStringLiteral("登録済みと同じ内容: 管理No 1 (2024/03/01)")));
    QTRY_VERIFY(edit.pane->info().contains(QStringLiteral("T7123456789012")));
    // The match must stand first, followed by a full-width space and then what the reading found.
    // The order of the line therefore does not depend on which of the two results arrived first.
    QVERIFY(edit.pane->info().startsWith(QStringLiteral("登録済みと同じ内容: 管理No 1 (2024/03/01)　")));
    edit.pbtCancelClick();

    // Another file's content is not named.
    QVERIFY(support::drawPdf(kPendingFolder + QStringLiteral("other.pdf"),
                             {support::reiwaInvoicePage(QStringLiteral("御請求書"))}));
    // The same dialog object is opened again, so this also shows that the notice from the first
    // file does not linger.
    f.pend(QStringLiteral("other.pdf"));
    showAndWait(edit);
    QTRY_VERIFY(edit.pane->info().contains(QStringLiteral("T7123456789012")));
    QVERIFY(!edit.pane->info().contains(QStringLiteral("登録済み")));
    edit.pbtCancelClick();
}

// What the dialog read of a pending file waits with the file for its registration after 設定;
// 閉じる hands nothing on.
void PreviewTest::readingGoesToTheRegistration() {
    Fixture f;
    QVERIFY(support::drawPdf(kPendingFolder + QStringLiteral("inv.pdf"), {support::reiwaInvoicePage()}));
    f.pend(QStringLiteral("inv.pdf"));
    TfmEdit edit(f.ctx);
    showAndWait(edit);
    QTRY_VERIFY(edit.pane->info().contains(QStringLiteral("T7123456789012")));
    // Cancelled only after the reading has arrived, so that there is something that could have
    // been handed on. An earlier cancel would leave pending_text empty for the wrong reason.
    edit.pbtCancelClick();
    QVERIFY(f.ctx.pending_text.isEmpty());

    showAndWait(edit);
    QTRY_VERIFY(edit.pane->info().contains(QStringLiteral("T7123456789012")));
    edit.pbtSetClick();
    QVERIFY(f.ctx.sys.edit_ok);
    QVERIFY(f.ctx.pending_text.contains(QStringLiteral("inv.pdf")));
    // Readings are kept under the file name, the same value as SFNA in the pending record. The
    // source tells a number found in the document's text from one typed by the user, which is
    // recorded as "typed".
    const TextRecord reading = f.ctx.pending_text.value(QStringLiteral("inv.pdf"));
    QCOMPARE(reading.regno, QStringLiteral("T7123456789012"));
    QCOMPARE(reading.source, QStringLiteral("text"));
    // The line break after the heading shows that the body keeps the lines of the page apart.
    QVERIFY2(reading.body.contains(QStringLiteral("請求書\n")), qPrintable(reading.body));
}

// The number read is shown beside the page; one typed over it goes with the file as typed, and
// what is no registration number is refused.
void PreviewTest::registrationNumberCorrected() {
    Fixture f;
    QVERIFY(support::drawPdf(kPendingFolder + QStringLiteral("inv.pdf"), {support::reiwaInvoicePage()}));
    f.pend(QStringLiteral("inv.pdf"));
    TfmEdit edit(f.ctx);
    showAndWait(edit);
    QTRY_COMPARE(edit.edRegno->text(), QStringLiteral("T7123456789012"));
    QCOMPARE(restColour(edit.edRegno), QColor(Qt::white)); // as the other fields
    // This has T and 4 + 4 + 4 = 12 digits, one short of the 13 required, so it is refused for its
    // length and not merely for its spaces and hyphens.
    edit.edRegno->setText(QStringLiteral("T 7123-4567-8901"));
    edit.pbtSetClick();
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.messages[0].text, QStringLiteral("登録番号は T と13桁の数字で入れてください"));
    QVERIFY(!f.ctx.sys.edit_ok);
    QVERIFY(f.ctx.pending_text.isEmpty());
    // Thirteen full-width digits after a full-width T are accepted and stored in their ordinary
    // narrow form. The dialog was not reopened in between: a refusal leaves it usable.
    edit.edRegno->setText(QStringLiteral("Ｔ１１１１１１１１１１１１１"));
    edit.pbtSetClick();
    QVERIFY(f.ctx.sys.edit_ok);
    const TextRecord reading = f.ctx.pending_text.value(QStringLiteral("inv.pdf"));
    QCOMPARE(reading.regno, QStringLiteral("T1111111111111"));
    QCOMPARE(reading.source, QStringLiteral("typed"));
    // A typed number replaces the number and the source, while the body that was read is kept.
    QVERIFY(reading.body.contains(QStringLiteral("請求書")));
    // Opened again, the number typed is shown, and stays when the document is read again.
    f.pend(QStringLiteral("inv.pdf"));
    // Attached before the dialog is shown, so that the signal of this second reading cannot be
    // missed.
    QSignalSpy read(edit.reader, &DocumentJob::textReady);
    showAndWait(edit);
    // The reading has to finish before the number is compared, because it is the reading, which
    // finds T7123456789012 again, that could overwrite the typed one.
    QTRY_COMPARE(read.count(), 1);
    QCOMPARE(edit.edRegno->text(), QStringLiteral("T1111111111111"));
    edit.pbtSetClick();
    QCOMPARE(f.ctx.pending_text.value(QStringLiteral("inv.pdf")).regno, QStringLiteral("T1111111111111"));
    QCOMPARE(f.ctx.pending_text.value(QStringLiteral("inv.pdf")).source, QStringLiteral("typed"));
}

// The same correction for a registered document: the number comes from the register's text row,
// and pbtSetClick() writes the change back there.
void PreviewTest::storedRegistrationNumberCorrected() {
    Fixture f;
    QVERIFY(support::drawPdf(QStringLiteral("Data/保存/1.pdf"), {invoicePage()}));
    den_data rec;
    rec.FDTE = rec.DATE = QStringLiteral("2024/03/05");
    rec.SFNA = QStringLiteral("1.pdf");
    QVERIFY(InsertDocument(f.ctx.sql, rec));
    TextRecord read;
    read.body = QStringLiteral("請求書");
    read.regno = QStringLiteral("T7123456789012");
    QVERIFY(RecordDocumentText(f.ctx.sql, rec.SDID, read));
    f.ctx.work_data = rec;
    TfmEdit edit(f.ctx);
    showAndWait(edit);
    // No wait is needed, since the number is stored in the database and is there once the dialog
    // is initialised.
    QCOMPARE(edit.edRegno->text(), QStringLiteral("T7123456789012"));
    edit.edRegno->setText(QStringLiteral("T9999999999999"));
    edit.pbtSetClick();
    QVERIFY(f.ctx.sys.edit_ok);
    // The number and its source change, while the body recorded before is left as it was.
    const TextRow row = ReadTextRow(f.ctx.sql, rec.SDID);
    QCOMPARE(row.regno, QStringLiteral("T9999999999999"));
    QCOMPARE(row.source, QStringLiteral("typed"));
    QCOMPARE(row.body, QStringLiteral("請求書"));
    // Joins the value before and the value after into one text, so a single comparison covers both
    // columns of the history entry.
    f.ctx.sql.sql = QStringLiteral("SELECT BVAL||'>'||AVAL FROM SD_HISTORY WHERE COLN='REGNO';");
    QVERIFY(SqlExec(f.ctx.sql));
    QCOMPARE(SqlText(f.ctx.sql, 0, 0), QStringLiteral("T7123456789012>T9999999999999"));
}

void PreviewTest::typedFieldIsKept_data() {
    // Holds the object name of the field to type into, which the test resolves with findChild().
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("相手先") << "edAite"
                            << "ABC Trading";
    QTest::newRow("金額") << "edPric"
                          << "5000";
    QTest::newRow("伝票日") << "edDate"
                            << "20240101";
}

// The user types before the document's text arrives: the typed field is left alone, the
// others are filled.
void PreviewTest::typedFieldIsKept() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    Fixture f;
    // Drawn outside the pending folder, so the dialog does not read it by itself. The dialog's own
    // file is memo.txt, and the invoice's text is supplied later by hand.
    const QString drawn = f.dir.filePath(QStringLiteral("drawn.pdf"));
    QVERIFY(support::drawPdf(drawn, {invoicePage()}));
    QVERIFY(support::writeFile(kPendingFolder + QStringLiteral("memo.txt"), "plain words\n"));
    f.pend(QStringLiteral("memo.txt"));
    TfmEdit edit(f.ctx);
    QSignalSpy read(edit.reader, &DocumentJob::textReady);
    showAndWait(edit);
    // Waiting for the dialog's own reading to end means that nothing but the call to suggestFrom()
    // below can change the fields from here on.
    QTRY_COMPARE(read.count(), 1); // a plain text file suggests nothing
    QVERIFY(edit.edAite->text().isEmpty());

    auto *edit_ = edit.findChild<QLineEdit *>(field);
    QVERIFY(edit_);
    edit_->setFocus();
    edit_->selectAll();
    // Sends real key events, as a user would, in place of setText(), which does not report an edit
    // by the user. Selecting the content first makes the typing replace it.
    QTest::keyClicks(edit_, typed);
    // Taken after typing, because the field may show the input differently: the date is typed as
    // 20240101 without separators. What matters is that suggestFrom() does not alter it.
    const QString kept = edit_->displayText();
    edit.suggestFrom(readDrawn(drawn));

    QCOMPARE(edit_->displayText(), kept);
    QVERIFY(!edit.suggestions->isSuggested(edit_));
    for (QLineEdit *other : {edit.edDate, edit.edAite, edit.edPric})
        if (other != edit_)
            QVERIFY2(edit.suggestions->isSuggested(other), qPrintable(other->objectName()));
}

void PreviewTest::suggestionSettlesOnEditOrEnter() {
    Fixture f;
    const QString drawn = f.dir.filePath(QStringLiteral("drawn.pdf"));
    QVERIFY(support::drawPdf(drawn, {invoicePage()}));
    f.pend(QStringLiteral("none.bin"));
    // The bytes form no document, so the suggestions in this test come from suggestFrom() and not
    // from the pending file.
    QVERIFY(support::writeFile(kPendingFolder + QStringLiteral("none.bin"), QByteArray(64, '\1')));
    TfmEdit edit(f.ctx);
    showAndWait(edit);
    edit.suggestFrom(readDrawn(drawn));
    QVERIFY(edit.suggestions->isSuggested(edit.edAite));
    QVERIFY(edit.suggestions->isSuggested(edit.edPric));

    edit.edAite->setFocus();
    // Return settles the suggestion without changing it: the mark and its colour go, the text
    // stays.
    QTest::keyClick(edit.edAite, Qt::Key_Return); // confirmed as it is
    QVERIFY(!edit.suggestions->isSuggested(edit.edAite));
    QCOMPARE(edit.edAite->text(), kIssuer);
    QCOMPARE(restColour(edit.edAite), QColor(Qt::white));

    edit.edPric->setFocus();
    // Any change to the text settles the field too, even one that removes just a single character.
    QTest::keyClick(edit.edPric, Qt::Key_Backspace); // corrected
    QVERIFY(!edit.suggestions->isSuggested(edit.edPric));
    edit.pbtCancelClick();
    QVERIFY(f.ctx.pending_list[0].AITE.isEmpty()); // 閉じる stores nothing
}

// A registered document with the registration number the page gives teaches 発行 and, when
// another company issued it, the counterparty as the register spells it; a tooltip names where
// each came from, until the user types over the value.
void PreviewTest::registerTeachesCounterparty_data() {
    // This value is both the JITA stored in the register and the index then expected in cmbJita.
    QTest::addColumn<int>("jita");
    QTest::addColumn<QString>("counterparty");
    QTest::newRow("他社") << 0 << "サンプル工房（本店）";
    QTest::newRow("自社: the page's addressee stays") << 1 << kIssuer;
}

void PreviewTest::registerTeachesCounterparty() {
    QFETCH(int, jita);
    QFETCH(QString, counterparty);
    Fixture f;
    den_data stored;
    stored.FDTE = QStringLiteral("2024/03/01");
    stored.SFNA = QStringLiteral("1_old.pdf");
    // The same spelling is stored for both rows. In the 自社 row it must therefore not replace the
    // name read on the page, and a wrong copy would show up in edAite.
    stored.AITE = QStringLiteral("サンプル工房（本店）");
    stored.JITA = jita;
    QVERIFY(InsertDocument(f.ctx.sql, stored));
    // Creates the text table if it is not there yet and adds a row with just a number and no body,
    // so the number alone has to make the link. SqlExec() is given both statements in one string.
    f.ctx.sql.sql = QStringLiteral("CREATE TABLE IF NOT EXISTS SD_TEXT (SDID INTEGER PRIMARY KEY, REGNO TEXT NOT NULL "
                                   "DEFAULT '', SOURCE TEXT NOT NULL DEFAULT 'text', BODY TEXT NOT NULL DEFAULT '', "
                                   "ISSU TEXT NOT NULL DEFAULT '');"
                                   "INSERT INTO SD_TEXT (SDID, REGNO, SOURCE, BODY) VALUES (%1, 'T7123456789012', "
                                   "'text', '');")
                        .arg(stored.SDID);
    QVERIFY(SqlExec(f.ctx.sql));
    QVERIFY(support::drawPdf(kPendingFolder + QStringLiteral("inv.pdf"), {invoicePage()}));
    f.pend(QStringLiteral("inv.pdf"));
    TfmEdit edit(f.ctx);
    showAndWait(edit);
    QTRY_COMPARE(edit.edAite->text(), counterparty);
    const QString origin = QStringLiteral("台帳 No.%1 と同じ登録番号").arg(stored.SDID);
    // The tooltip belongs to the field that took its value from the register. With jita 0 that is
    // the counterparty; with jita 1 the counterparty comes from the page and has none, while
    // cmbJita carries both the tooltip and the mark.
    QCOMPARE(edit.edAite->toolTip(), jita == 0 ? origin : QString());
    QCOMPARE(edit.cmbJita->currentIndex(), jita);
    QCOMPARE(edit.cmbJita->toolTip(), jita == 1 ? origin : QString());
    QCOMPARE(edit.suggestions->isSuggested(edit.cmbJita), jita == 1);
    QCOMPARE(edit.edDate->toolTip(), QString()); // read on the page

    edit.edAite->setFocus();
    // End clears any selection and puts the cursor last, so Backspace removes one character and
    // not the whole name.
    QTest::keyClick(edit.edAite, Qt::Key_End);
    QTest::keyClick(edit.edAite, Qt::Key_Backspace);
    QCOMPARE(edit.edAite->toolTip(), QString());
    edit.pbtCancelClick();
}

// A stored row shows its document; its fields are the register's and are never suggested.
void PreviewTest::storedRowShownNotSuggested() {
    Fixture f;
    QVERIFY(support::drawPdf(QStringLiteral("Data/保存/1.pdf"), {invoicePage()}));
    den_data rec;
    // No row is inserted in the register. The SDID and file name in work_data are enough for the
    // dialog to show the file from the stored folder.
    rec.SDID = 1;
    rec.SFNA = QStringLiteral("1.pdf");
    rec.FDTE = QStringLiteral("2024/03/05");
    f.ctx.work_data = rec;
    TfmEdit edit(f.ctx);
    showAndWait(edit);
    QTRY_COMPARE(edit.pane->pageCount(), 1);
    QCOMPARE(edit.pane->path(), QStringLiteral("./Data/保存/1.pdf"));
    // The record has no counterparty. The field stays empty although the page does name an issuer,
    // which a pending file would have had suggested.
    QVERIFY(edit.edAite->text().isEmpty());
    QVERIFY(edit.pane->status().isEmpty()); // nothing is being read
}

void PreviewTest::nonDocumentShowsNote_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("note");
    QTest::newRow("text file") << QByteArray("just text\n") << QStringLiteral("プレビューできません");
    // Starts like a PDF but breaks off inside its first object, so recognising the header is not
    // enough to show it.
    QTest::newRow("truncated PDF") << QByteArray("%PDF-1.4\n1 0 obj\n<<") << QStringLiteral("プレビューできません");
}

void PreviewTest::nonDocumentShowsNote() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, note);
    support::WorkFolder dir;
    // The extension says nothing about the kind of file, so the outcome rests on its content.
    const QString path = dir.filePath(QStringLiteral("書類.dat"));
    QVERIFY(support::writeFile(path, bytes));
    PreviewPane pane;
    pane.resize(400, 500);
    pane.show();
    QSignalSpy noted(&pane, &PreviewPane::noteShown);
    pane.showFile(path);
    QTRY_COMPARE(noted.count(), 1);
    // The note is the file name, a line break and then the reason, so its two ends are checked
    // separately.
    QVERIFY(pane.note().startsWith(QStringLiteral("書類.dat\n")));
    QVERIFY2(pane.note().endsWith(note), qPrintable(pane.note()));
    QCOMPARE(pane.pageCount(), 0);
}

void PreviewTest::paneTurnsPages() {
    support::WorkFolder dir;
    const QString path = dir.filePath(QStringLiteral("two.pdf"));
    QVERIFY(support::drawPdf(path, {invoicePage(), {{QStringLiteral("二頁目"), {50, 50}, 20}}}));
    PreviewPane pane;
    pane.resize(500, 600);
    pane.show();
    QSignalSpy shown(&pane, &PreviewPane::pageShown);
    pane.showFile(path);
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(pane.pageCount(), 2);
    QVERIFY(qAbs(pane.pageView()->width() - 500) < 40); // drawn to the pane's width
    // Must not draw anything: if it did, the count of pages shown could pass 2 before the wait
    // below is met.
    pane.previousPage();                                // nothing before page 1
    pane.nextPage();
    QTRY_COMPARE(shown.count(), 2);
    // The signal's first argument is the page number, counted from 1.
    QCOMPARE(shown.last().at(0).toInt(), 2);
    pane.nextPage(); // nothing after the last
    QCOMPARE(pane.page(), 2);
    // A later file replaces an earlier one still being drawn.
    pane.showFile(path);
    // Follows at once, without letting events run, so the first request cannot have finished. An
    // empty path empties the pane.
    pane.showFile({});
    QCOMPARE(pane.path(), QString());
}

void PreviewTest::paneZooms() {
    support::WorkFolder dir;
    const QString path = dir.filePath(QStringLiteral("two.pdf"));
    QVERIFY(support::drawPdf(path, {invoicePage(), {{QStringLiteral("二頁目"), {50, 50}, 20}}}));
    PreviewPane pane;
    pane.resize(500, 600);
    pane.show();
    // The pane needs its real size on screen before anything is fitted to it.
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QCOMPARE(pane.pageView()->size(), QSize(0, 0)); // no blank page before a file
    QSignalSpy shown(&pane, &PreviewPane::pageShown);
    pane.showFile(path);
    QTRY_COMPARE(shown.count(), 1);
    // The width at zoom 1, against which the later widths in this test are measured.
    const int fitted = pane.drawnWidth();
    QVERIFY(qAbs(fitted - 500) < 40);
    // Reads the page's width afresh at each call, so it can be polled while the redraw is pending.
    // The two pixels allow for rounding.
    const auto drawnAt = [&](int width) { return qAbs(pane.pageView()->width() - width) <= 2; };

    // Ctrl and the wheel: a step per notch, the page drawn afresh at its new width.
    QWidget *page = pane.findChild<QScrollArea *>()->viewport();
    const QPoint at = page->rect().center();
    // Qt counts a wheel turn in eighths of a degree, and 120 is the usual single notch. Ctrl is
    // what makes it a zoom instead of a scroll.
    QWheelEvent notch(at, page->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(page, &notch);
    QCOMPARE(pane.fit(), PreviewPane::Fit::Zoomed);
    QTRY_VERIFY(drawnAt(qRound(fitted * PreviewPane::kZoomStep)));
    QCOMPARE(pane.page(), 1);
    // A touchpad's small turns add up to a notch.
    QWheelEvent small(at, page->mapToGlobal(at), QPoint(), QPoint(0, -60), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    // The first -60 is half a notch and leaves the zoom at kZoomStep. The second brings the sum to
    // -120, one full notch down, and the page returns to its fitted width.
    QApplication::sendEvent(page, &small);
    QCOMPARE(pane.zoom(), PreviewPane::kZoomStep);
    QApplication::sendEvent(page, &small);
    QTRY_VERIFY(drawnAt(fitted));

    // The buttons; the zoom stays within its bounds and holds for the next page.
    for (int i = 0; i < 20; ++i)
        pane.findChild<QToolButton *>(QStringLiteral("zoomIn"))->click();
    // Twenty clicks are enough to hit the limit, and the zoom must stop exactly on it, so the
    // values are compared without tolerance.
    QCOMPARE(pane.zoom(), PreviewPane::kMaxZoom);
    QTRY_VERIFY(drawnAt(qRound(fitted * PreviewPane::kMaxZoom)));
    pane.nextPage();
    QTRY_COMPARE(pane.page(), 2);
    QTRY_VERIFY(drawnAt(qRound(fitted * PreviewPane::kMaxZoom)));
    for (int i = 0; i < 20; ++i)
        pane.findChild<QToolButton *>(QStringLiteral("zoomOut"))->click();
    QCOMPARE(pane.zoom(), PreviewPane::kMinZoom);

    // The whole page in view (a portrait page in this pane is as high as the view), then the
    // width again.
    pane.findChild<QToolButton *>(QStringLiteral("fitPage"))->click();
    QCOMPARE(pane.fit(), PreviewPane::Fit::Page);
    const QWidget *viewport = page;
    // The page must fit within the viewport's height yet come within 4 pixels of filling it.
    QTRY_VERIFY2(pane.pageView()->height() <= viewport->height() && pane.pageView()->height() >= viewport->height() - 4,
                 qPrintable(QStringLiteral("page %1×%2 in %3×%4")
                                .arg(pane.pageView()->width())
                                .arg(pane.pageView()->height())
                                .arg(viewport->width())
                                .arg(viewport->height())));
    QVERIFY(pane.pageView()->width() < fitted);
    pane.findChild<QToolButton *>(QStringLiteral("fitWidth"))->click();
    QCOMPARE(pane.fit(), PreviewPane::Fit::Width);
    QTRY_VERIFY(drawnAt(fitted));
}

void PreviewTest::previewWindowZoomsByKeys() {
    // In the preview window + and - zoom, as Ctrl++ and Ctrl+- do everywhere the pane is.
    Fixture f;
    QVERIFY(support::drawPdf(kPendingFolder + QStringLiteral("a.pdf"), {invoicePage()}));
    TfmPreview window(f.ctx.sys, QStringLiteral("PREVIEW"));
    window.follow(kPendingFolder + QStringLiteral("a.pdf"));
    showAndWait(window);
    window.activateWindow();
    // The keys are sent to the window as a user would press them, so it must be the active one
    // first.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE(window.pane->pageCount(), 1);
    QTest::keyClick(&window, Qt::Key_Plus);
    QCOMPARE(window.pane->zoom(), PreviewPane::kZoomStep);
    QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(window.pane->zoom(), PreviewPane::kZoomStep * PreviewPane::kZoomStep);
    QTest::keyClick(&window, Qt::Key_Minus);
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
    // Two steps in and two steps out may leave a small floating-point remainder, so the result is
    // compared with a tolerance and not for exact equality.
    QVERIFY(qAbs(window.pane->zoom() - 1.0) < 1e-9);
}

void PreviewTest::editDialogKeepsItsSize_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QSize>("first");
    // With nothing stored, the pane gets 560 pixels beside the 415 of the fields, which makes 975
    // x 760.
    QTest::newRow("first opening") << QByteArray() << QSize(415 + 560, 760);
    // PREVIEWWIDTH counts the pane alone, so the fields' 415 are added: 415 + 600 = 1015. The
    // height is used as it stands.
    QTest::newRow("size kept by an earlier version")
        << QByteArray("[EDIT]\r\nPREVIEWWIDTH=600\r\nPREVIEWHEIGHT=700\r\n") << QSize(415 + 600, 700);
    // WIDTH covers the whole dialog, so 1100 is used directly and nothing is added.
    QTest::newRow("size kept") << QByteArray("[EDIT]\r\nLEFT=3\r\nTOP=4\r\nPREVIEW=1\r\nWIDTH=1100\r\nHEIGHT=720\r\n")
                               << QSize(1100, 720);
}

void PreviewTest::editDialogKeepsItsSize() {
    // An enlarged dialog opens at that size again, in this run and the next.
    QFETCH(QByteArray, settings);
    QFETCH(QSize, first);
    Fixture f;
    // The settings file has to exist before the dialog is made. For the first opening it is left
    // out altogether, so the defaults apply.
    if (!settings.isEmpty())
        QVERIFY(support::writeFile(QStringLiteral("ZEP_SET.ini"), settings));
    QVERIFY(support::drawPdf(kPendingFolder + QStringLiteral("a.pdf"), {invoicePage()}));
    f.pend(QStringLiteral("a.pdf"));
    {
        TfmEdit edit(f.ctx);
        showAndWait(edit);
        QCOMPARE(edit.size(), first);
        edit.resize(1234, 876);
        // Closing by cancel keeps the size too; only the document's fields are discarded.
        edit.pbtCancelClick();
        showAndWait(edit);
        QCOMPARE(edit.size(), QSize(1234, 876));
        edit.pbtCancelClick();
    }
    const IniFile ini(SettingsPath(f.ctx.sys));
    QCOMPARE(ini.readInteger("EDIT", "WIDTH", 0), 1234);
    QCOMPARE(ini.readInteger("EDIT", "HEIGHT", 0), 876);
    // A new dialog object has no size in memory, so 1234 x 876 can only come from the ini file.
    TfmEdit next(f.ctx);
    showAndWait(next);
    QCOMPARE(next.size(), QSize(1234, 876));
    next.pbtCancelClick();
}

void PreviewTest::previewWindowFollowsCurrentRow() {
    Fixture f;
    QVERIFY(support::drawPdf(kPendingFolder + QStringLiteral("a.pdf"), {invoicePage()}));
    QVERIFY(support::writeFile(kPendingFolder + QStringLiteral("b.txt"), "text"));
    ScanUnprocessed(f.ctx.pending_list, f.ctx.sys.non_path);
    TfmAddFile form(f.ctx);
    showAndWait(form);
    QVERIFY(!form.preview->isVisible());
    QCOMPARE(form.pbtPreview->text(), QStringLiteral("プレビュー"));

    form.pbtPreviewClick();
    QVERIFY(form.preview->isVisible());
    QCOMPARE(IniFile(SettingsPath(f.ctx.sys)).readInteger(QStringLiteral("ADDPREVIEW"), QStringLiteral("SHOW"), 0), 1);
    // The test does not rely on the order in which the folder was scanned. It finds the PDF's row,
    // and with two files the other one is 1 - pdfRow.
    const int pdfRow = f.ctx.pending_list[0].SFNA == QStringLiteral("a.pdf") ? 0 : 1;
    form.sgL->setCurrentIndex(form.model->index(pdfRow, 1));
    QCOMPARE(form.preview->followed(), QStringLiteral("./Data/未処理/a.pdf"));
    QTRY_COMPARE(form.preview->pane->pageCount(), 1);
    form.sgL->setCurrentIndex(form.model->index(1 - pdfRow, 1));
    QCOMPARE(form.preview->followed(), QStringLiteral("./Data/未処理/b.txt"));
    QTRY_VERIFY(form.preview->pane->note().endsWith(QStringLiteral("プレビューできません")));

    // Closed with its window, it comes back with it; hidden by the user, it stays hidden.
    form.pbtCloseClick();
    QVERIFY(!form.preview->isVisible());
    // The default passed is 0, so reading 1 proves that the value is stored and that closing the
    // window did not clear it. The last check of this test passes 1 as the default for the same
    // reason, since there 0 is expected.
    QCOMPARE(IniFile(SettingsPath(f.ctx.sys)).readInteger(QStringLiteral("ADDPREVIEW"), QStringLiteral("SHOW"), 0), 1);
    showAndWait(form);
    QTRY_VERIFY(form.preview->isVisible());
    form.pbtPreviewClick();
    QVERIFY(!form.preview->isVisible());
    QCOMPARE(IniFile(SettingsPath(f.ctx.sys)).readInteger(QStringLiteral("ADDPREVIEW"), QStringLiteral("SHOW"), 1), 0);
}

// The main window's preview follows the grid's current row: the stored file of a live row, the
// deleted folder's file in the deleted list; its shown state is kept in [PREVIEW].
void PreviewTest::mainPreviewFollowsFoundRow() {
    Fixture f;
    QVERIFY(support::drawPdf(QStringLiteral("Data/保存/1_a.pdf"), {invoicePage()}));
    QVERIFY(support::writeFile(QStringLiteral("Data/削除/2_b.txt"), "text"));
    for (const char *name : {"1_a.pdf", "2_b.txt"}) {
        den_data rec;
        rec.FDTE = rec.DATE = QStringLiteral("2024/03/01");
        rec.SFNA = QString::fromUtf8(name);
        rec.AITE = QStringLiteral("A");
        QVERIFY(InsertDocument(f.ctx.sql, rec));
    }
    // The new register numbers the rows 1 and 2 in the order inserted, matching the prefixes of
    // the file names, so this marks 2_b.txt as deleted.
    f.ctx.sql.sql = QStringLiteral("UPDATE SD SET FDEL=1 WHERE SDID=2;");
    QVERIFY(SqlExec(f.ctx.sql));
    // The main window works with its own context and opens the register itself, so the fixture's
    // connection is closed first.
    SqlClose(f.ctx.sql);
    FakeInteraction ui;
    TMainForm form(ui, {f.dir.path(), {}});
    showAndWait(form);
    QVERIFY(!form.preview->isVisible());
    form.pbtPreviewClick();
    QVERIFY(form.preview->isVisible());

    form.pbtPdfListClick();
    QCOMPARE(form.context().result_list.size(), 1);
    form.sgL->setCurrentIndex(form.model->index(0, 1));
    QCOMPARE(form.preview->followed(), QStringLiteral("./Data/保存/1_a.pdf"));
    QTRY_COMPARE(form.preview->pane->pageCount(), 1);

    // With the box ticked, the first row of the list is the deleted document, so its file has to
    // be looked up in the deleted folder and not in the stored one.
    form.chbIncDel->setChecked(true);
    form.pbtPdfListClick();
    form.sgL->setCurrentIndex(form.model->index(0, 1));
    QCOMPARE(form.preview->followed(), QStringLiteral("./Data/削除/2_b.txt"));
    QTRY_VERIFY(form.preview->pane->note().endsWith(QStringLiteral("プレビューできません")));

    form.pbtCloseClick();
    QCOMPARE(IniFile(SettingsPath(f.ctx.sys)).readInteger(QStringLiteral("PREVIEW"), QStringLiteral("SHOW"), 0), 1);
}

// After a search by a word of the text, the preview marks where the word stands on the page.
void PreviewTest::foundTermMarkedOnThePage() {
    Fixture f;
    QVERIFY(support::drawPdf(QStringLiteral("Data/保存/1_a.pdf"), {support::reiwaInvoicePage()}));
    TfmPreview preview(f.ctx.sys, QStringLiteral("PREVIEW"));
    preview.show();
    // The term is set before the file is followed, so the marks have to appear once the page's
    // text is known. The full-width letters must match the narrow ones on the page.
    preview.setHitTerm(QStringLiteral("ＴＥＬ")); // as typed; the page has "TEL 03-0000-0000"
    preview.follow(QStringLiteral("./Data/保存/1_a.pdf"));
    PageView *view = preview.pane->pageView();
    // Here the marks are switched on by the search term itself, whereas the edit dialog leaves
    // them off until asked.
    QTRY_VERIFY(view->marksShown() && !view->marks().isEmpty());
    QCOMPARE(view->marks().size(), 1);
    // One box covers the term. Its left edge must lie between 355 and 365 and its top between 172
    // and 188.
    const QRectF box = view->marks().constFirst();
    QVERIFY2(qAbs(box.left() - 360) < 5 && qAbs(box.top() - 180) < 8,
             qPrintable(QStringLiteral("%1,%2").arg(box.left()).arg(box.top())));
    // A search without the term marks nothing.
    preview.setHitTerm(QString());
    // No wait: clearing the term has to remove the marks at once, with the same page still
    // showing.
    QVERIFY(view->marks().isEmpty());
}

// Supplies main() with the application object that the widgets need. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
