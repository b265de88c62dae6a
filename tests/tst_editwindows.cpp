/*
 * Drives the edit dialog, the candidate list and the main-window actions that open them with
 * simulated keys and clicks, then checks the widgets, the shared context, the settings file and
 * the database rows. init() gives each test its own working folder and clock; the test then builds
 * an EditFixture, or a TMainForm for the last two. Input is placed in the context (work_data,
 * cand_list, the sys fields) before a window is shown, because the window loads it on showing, and
 * results are read back from the same context after it closes. Where a click or key opens a modal
 * window, whenShown() has to be called first, since the opening call returns only when that window
 * has closed.
 */
#include "core/context.h"
#include "db/document_table.h"
#include "db/session.h"
#include "edit/candidatemodel.h"
#include "edit/fmedit.h"
#include "edit/fmlist.h"
#include "fakeinteraction.h"
#include "mainwin/mainform.h"
#include "mainwin/resultmodel.h"
#include "platform/cp932.h"
#include "support/clock.h"
#include "support/files.h"
#include "ui/panelbutton.h"
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>
#include <functional>

namespace {

// Runs `act` once the (modal) window has appeared and its deferred set-up has run. The
// watch ends with the window when it never appears.
void whenShown(ZepWindow *window, std::function<void()> act) {
    // The window is the parent, so a timer that is still waiting is deleted together with it.
    auto *timer = new QTimer(window);
    // Interval 0 fires on each pass of the event loop, including the nested loop that a modal
    // window runs inside the call that opened it.
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, window, act] {
        if (!window->isVisible())
            return;
        // Stopping first makes sure `act` is queued once. deleteLater() keeps the timer, and with
        // it this running lambda, alive until control is back in the event loop.
        timer->stop();
        timer->deleteLater();
        // Queued instead of called directly, so that events already posted to the window, such as
        // its deferred set-up, are handled before `act` touches the controls.
        QMetaObject::invokeMethod(window, act, Qt::QueuedConnection);
    });
    timer->start();
}

// A cell without a background gives the default brush, whose colour is black, so a missing colour
// fails the comparisons made with this.
QColor background(const QAbstractItemModel &model, int row, int column) {
    return model.data(model.index(row, column), Qt::BackgroundRole).value<QBrush>().color();
}

// SDID keeps its default here; a test that shows the record in the dialog sets the number that
// matches its stored row.
den_data document(const QString &aite, const QString &titl) {
    den_data rec;
    rec.FDTE = datetext::today();
    rec.DATE = rec.FDTE;
    rec.AITE = aite;
    rec.TITL = titl;
    rec.PRIC = 1000;
    rec.USER = QStringLiteral("佐藤");
    rec.FTSP = QStringLiteral("2024/03/05 9:00:00");
    return rec;
}

// A fresh context in the test's working folder (where the windows keep their settings), the
// candidate list and the edit dialog on it, wired as the program wires them; work_data is a
// stored document, number 1.
struct EditFixture {
    // The order of these members matters: ctx takes the address of ui, and both windows are built
    // on ctx. Destruction runs in reverse, so edit goes before the list it was given, and both go
    // before ctx.
    FakeInteraction ui;
    ZepContext ctx{&ui};
    TfmList list{ctx};
    TfmEdit edit{ctx};

    EditFixture() {
        // The current directory is the test's working folder, so init() must have run before a
        // fixture is built. The slash is appended because currentPath() comes without one and file
        // names are joined straight on.
        ctx.sys.exe_dir = QDir::currentPath() + QLatin1Char('/');
        ctx.sys.db_path = ctx.sys.exe_dir;
        ctx.sys.kolmt = 100;
        ctx.work_data = document(QStringLiteral("甲"), QString());
        // Matches the number that the first document passed to openRegister() receives, so a save
        // from the dialog hits that row.
        ctx.work_data.SDID = 1;
        edit.setCandidateList(&list);
    }
    // The body runs before the members are destroyed, so ctx is still whole. The result is ignored
    // because some tests open no register and one closes it itself.
    ~EditFixture() { SqlClose(ctx.sql); }

    // Opens a register in the folder holding `docs` (numbered from 1); the messages of its
    // creation are forgotten.
    bool openRegister(QList<den_data> docs) {
        // `ok` short-circuits: after the first failure nothing more is inserted and the caller's
        // QVERIFY reports it. `docs` is a copy, so the caller's records stay as they were.
        bool ok = OpenDatabase(ctx.sql, ctx.sys, ui);
        for (den_data &rec : docs)
            ok = ok && InsertDocument(ctx.sql, rec);
        // Assigned in place, not recreated, so the pointer that ctx holds to ui stays valid.
        ui = FakeInteraction();
        return ok;
    }

    // Shows `window` and waits until its set-up of this showing has run.
    static void showAndWait(ZepWindow &window) {
        // A failed QTRY_VERIFY returns from this helper only; the test is marked as failed but its
        // next lines still run. showActive() hands back a bool instead, so that its callers can
        // stop.
        window.show();
        // This waits only at the first showing, because initialised() is still true from then on;
        // the event pass below covers reopened windows.
        QTRY_VERIFY(window.initialised());
        QCoreApplication::processEvents(); // later showings run their set-up on the next turn
    }
    // Shows the edit dialog as a user gets it: active, its set-up done, the focus placed.
    static bool showActive(ZepWindow &window) {
        window.show();
        window.activateWindow(); // a display without a window manager activates nothing itself
        // Focus and focus colours depend on an active window, so tests that look at them use this
        // and not showAndWait(). The set-up is waited for only once activation has succeeded.
        return QTest::qWaitForWindowActive(&window) && QTest::qWaitFor([&] { return window.initialised(); });
    }
    void showEdit() { showAndWait(edit); }
};

// The widgets painted as focused (#C0FFC0) among the dialog's data controls.
QStringList greenControls(const TfmEdit &edit) {
    // Names come out in the order of the list below. Comparing the result with a one-element list
    // therefore proves both that the field is green and that no other one is, for example
    // {"edAite"} after a click on that field.
    QStringList names;
    for (QWidget *w : {static_cast<QWidget *>(edit.edFdte), static_cast<QWidget *>(edit.cmbJita),
                       static_cast<QWidget *>(edit.cmbStat), static_cast<QWidget *>(edit.edDate),
                       static_cast<QWidget *>(edit.edAite), static_cast<QWidget *>(edit.edPric),
                       static_cast<QWidget *>(edit.edTitl), static_cast<QWidget *>(edit.edUser),
                       static_cast<QWidget *>(edit.cmbInvo), static_cast<QWidget *>(edit.edChmm)})
        if (w->palette().color(QPalette::Base) == QColor(0xC0, 0xFF, 0xC0))
            names << w->objectName();
    return names;
}

// The control that has the keyboard focus, an editable combo box for its line edit.
QWidget *focused() {
    QWidget *w = QApplication::focusWidget();
    // In an editable combo box such as edUser the inner line edit has the focus and its parent is
    // the combo. Other widgets are returned as they are, and null when nothing has the focus.
    if (w && qobject_cast<QComboBox *>(w->parentWidget()))
        return w->parentWidget();
    return w;
}

} // namespace

// The edit dialog, the candidate list and their callers in the main window.
class EditWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() and cleanup() around each test function and around each row of a
    // data-driven one, also when a check has failed. That is why the folder and the clock are
    // released there and not in the tests.
    void init();
    void cleanup();

    void listShowsCandidates();
    void listChoosing_data();
    void listChoosing();
    void listPlacementKept();

    void editLoadsAndLists();
    void editLayouts_data();
    void editLayouts();
    void editEnterCycleAndColours();
    void editOneGreenFieldAfterReopening_data();
    void editOneGreenFieldAfterReopening();
    void editDateHoldsFocusUntilDayFilled_data();
    void editDateHoldsFocusUntilDayFilled();
    void editTypedDateAndAmountStored();
    void editRefusedAmountTakesFocus();
    void editSaveWritesRow();
    void editFailedUpdateStaysOpen();
    void editClosingDiscards_data();
    void editClosingDiscards();
    void editCandidatePick_data();
    void editCandidatePick();
    void editPendingFile();

    void mainF1FillsConditionWithoutSearch();
    void mainEditAndDelete();

private:
    support::WorkFolder *dir_ = nullptr; // the working folder, current while a test runs
    support::FixedNow *now_ = nullptr;
    // Used by the tests that build a TMainForm; an EditFixture has its own.
    FakeInteraction ui_;
};

void EditWindowsTest::init() {
    // A fixed date keeps results that depend on today the same on every run.
    now_ = new support::FixedNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    dir_ = new support::WorkFolder;
    ui_ = FakeInteraction();
}

// Released in reverse order of creation. Fixtures and forms are locals of the test function, so
// they are already gone, and a fixture's database closed, when the folder is deleted.
void EditWindowsTest::cleanup() {
    delete dir_;
    delete now_;
}

void EditWindowsTest::listShowsCandidates() {
    EditFixture f;
    ZepContext &ctx = f.ctx;
    TfmList &list = f.list;
    // The second name mixes a quote, a pipe and a character outside the 16-bit range, to show that
    // the text reaches the cell unchanged.
    ctx.cand_list = {QStringLiteral("山田商事"), QStringLiteral("O'Brien|😀")};
    // Attached before the window is shown, so it also watches the model while it is being filled;
    // a broken model contract is reported as a test failure.
    QAbstractItemModelTester tester(list.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Leftovers of an earlier choice: showing the list has to clear both values, otherwise closing
    // it without a choice would look like a pick.
    ctx.sys.cand_ok = true;
    ctx.sys.cand_value = QStringLiteral("old");
    f.showAndWait(list);

    QVERIFY(!ctx.sys.cand_ok);
    QVERIFY(ctx.sys.cand_value.isEmpty());
    // The reference is used again after the list is reopened, so the test relies on the window
    // keeping one model object and refilling it.
    const CandidateModel &m = *list.model;
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("No"));
    QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("候補名"));
    QCOMPARE(m.data(m.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("2"));
    QCOMPARE(m.data(m.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("O'Brien|😀"));
    // The first row is current right after opening. That is why row 0 has the green name cell
    // below while row 1 has the plain colour.
    QCOMPARE(list.sgL->currentIndex().row(), 0);
    QCOMPARE(background(m, 0, 0), QColor(0x3A, 0x57, 0x75));
    QCOMPARE(background(m, 0, 1), QColor(0xC0, 0xFF, 0xC0));
    QCOMPARE(background(m, 1, 1), QColor(0xFF, 0xFB, 0xF0));
    QCOMPARE(list.sgL->columnWidth(0), 48);
    QCOMPARE(list.sgL->columnWidth(1), 295);
    QCOMPARE(list.windowTitle(), QStringLiteral("候補一覧"));
    // 閉じる stays at the right edge.
    QCOMPARE(list.pbtCancel->x(), list.pnlTop->width() - 81 - 8);

    // An empty list shows one grey row.
    list.pbtCancelClick();
    // Changed while the window is closed, because the candidates are taken over when it is shown.
    ctx.cand_list.clear();
    f.showAndWait(list);
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(background(m, 0, 1), QColor(0x80, 0x80, 0x80));
    // The filler row carries no number, which sets it apart from a real candidate.
    QVERIFY(m.data(m.index(0, 0), Qt::DisplayRole).toString().isEmpty());
    list.pbtCancelClick();
}

void EditWindowsTest::listChoosing_data() {
    // `how` selects the branch in listChoosing(); a text that matches none of them ends in the
    // title-bar close.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("value");
    QTest::newRow("Enter at once picks row 1") << "enter" << true << "甲";
    QTest::newRow("Down, then Enter") << "down enter" << true << "乙";
    QTest::newRow("設定") << "set" << true << "甲";
    QTest::newRow("double-click") << "double" << true << "乙";
    // The three ways out without a choice expect an empty value, not the name of the row that
    // happened to be current.
    QTest::newRow("Esc") << "esc" << false << "";
    QTest::newRow("閉じる") << "cancel" << false << "";
    QTest::newRow("title-bar close") << "close" << false << "";
}

void EditWindowsTest::listChoosing() {
    QFETCH(QString, how);
    QFETCH(bool, chosen);
    QFETCH(QString, value);
    EditFixture f;
    TfmList &list = f.list;
    f.ctx.cand_list = {QStringLiteral("甲"), QStringLiteral("乙")};
    f.showAndWait(list);
    if (how == QLatin1String("enter")) {
        // No row is chosen first: opening has already made row 1 current, so Enter alone yields 甲.
        QTest::keyClick(list.sgL, Qt::Key_Return);
    } else if (how == QLatin1String("down enter")) {
        QTest::keyClick(list.sgL, Qt::Key_Down);
        // Key_Enter is the keypad key and Key_Return above the main one, so the two rows cover
        // both.
        QTest::keyClick(list.sgL, Qt::Key_Enter);
    } else if (how == QLatin1String("set")) {
        QTest::mouseClick(list.pbtSet, Qt::LeftButton);
    } else if (how == QLatin1String("double")) {
        // visualRect() answers in viewport coordinates, so the clicks go to the viewport and not
        // to the table itself.
        const QRect cell = list.sgL->visualRect(list.model->index(1, 1));
        // An item view reports a double-click only on the cell that received the last press, so a
        // single click on the same cell goes first.
        QTest::mouseClick(list.sgL->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list.sgL->viewport(), Qt::LeftButton, {}, cell.center());
    } else if (how == QLatin1String("esc")) {
        QTest::keyClick(list.sgL, Qt::Key_Escape);
    } else if (how == QLatin1String("cancel")) {
        QTest::mouseClick(list.pbtCancel, Qt::LeftButton);
    } else {
        QVERIFY(list.close());
    }
    QVERIFY(!list.isVisible());
    QCOMPARE(f.ctx.sys.cand_ok, chosen);
    QCOMPARE(f.ctx.sys.cand_value, value);
}

void EditWindowsTest::listPlacementKept() {
    {
        // The inner scope destroys the first fixture, so the size can reach the second one only
        // through the settings file.
        EditFixture f;
        f.ctx.cand_list = {QStringLiteral("甲")};
        f.showAndWait(f.list);
        f.list.resize(520, 340);
        f.list.pbtCancelClick();
    }
    // The settings file is stored in code page 932 and has to be decoded before its text can be
    // searched.
    const QString text = platform::fromCp932(support::readFile(dir_->filePath(QStringLiteral("ZEP_SET.ini"))));
    QVERIFY(text.contains(QStringLiteral("[LIST]")));
    QVERIFY(text.contains(QStringLiteral("WIDTH=520")));
    QVERIFY(text.contains(QStringLiteral("HEIGHT=340")));
    EditFixture again;
    again.ctx.cand_list = {QStringLiteral("甲")};
    again.showAndWait(again.list);
    QCOMPARE(again.list.size(), QSize(520, 340));
    again.list.pbtCancelClick();
}

void EditWindowsTest::editLoadsAndLists() {
    EditFixture f;
    ZepContext &ctx = f.ctx;
    FakeInteraction &ui = f.ui;
    TfmEdit &edit = f.edit;
    // Type 3 is left blank on purpose. It must stay in the combo box as an empty entry, since the
    // index is the stored STAT: dropping it would make STAT 4 show 種別5.
    for (int i = 0; i < 10; ++i)
        ctx.sys.stat_name[i] = i == 3 ? QString() : QStringLiteral("種別%1").arg(i);
    // Blank users, unlike blank types, are left out: three names give two entries, and 鈴木 moves up
    // to index 1.
    ctx.sys.user_name = {QStringLiteral("佐藤"), QString(), QStringLiteral("鈴木")};
    ctx.work_data = document(QStringLiteral("取引先A"), QStringLiteral("3月分"));
    ctx.work_data.SDID = 4;
    ctx.work_data.STAT = 4;
    ctx.work_data.JITA = 1;
    ctx.work_data.INVO = 1;
    ctx.work_data.SFNA = QStringLiteral("a.pdf");
    // A user who is not in the list must still be shown as stored.
    ctx.work_data.USER = QStringLiteral("田中");
    // Checked before the first showing, so that the file name found below is known to come from
    // loading the record.
    QCOMPARE(edit.lbSfna->text(), QStringLiteral("データ名"));
    f.showEdit();

    QCOMPARE(edit.windowTitle(), QStringLiteral("データ編集"));
    QCOMPARE(edit.cmbStat->count(), 10);
    QCOMPARE(edit.cmbStat->itemText(3), QString());
    QCOMPARE(edit.cmbStat->itemText(4), QStringLiteral("種別4"));
    QCOMPARE(edit.cmbStat->currentIndex(), 4);
    QCOMPARE(edit.edUser->count(), 2);
    QCOMPARE(edit.edUser->itemText(1), QStringLiteral("鈴木"));
    QCOMPARE(edit.edUser->currentText(), QStringLiteral("田中"));
    QCOMPARE(edit.lbSfna->text(), QStringLiteral("a.pdf"));
    QCOMPARE(edit.cmbJita->currentText(), QStringLiteral("自社"));
    QCOMPARE(edit.cmbInvo->currentText(), QStringLiteral("有り"));
    QCOMPARE(edit.edPric->text(), QStringLiteral("1000"));
    QCOMPARE(edit.edDate->displayText(), ctx.work_data.DATE);
    QVERIFY(!edit.edFdte->isEnabled());
    QVERIFY(!edit.chbSetFtsp->isVisible());
    QCOMPARE(edit.edDate->maxLength(), 10);

    // Stored texts of any length load whole, so saving another field keeps them.
    edit.pbtCancelClick();
    // One character repeated 100000 times, far beyond any ordinary field limit, so a maxLength on
    // one of these four controls would show up as a shortened text.
    const QString longText(100000, QChar(0x9577));
    ctx.work_data.TITL = ctx.work_data.AITE = ctx.work_data.USER = ctx.work_data.CHMM = longText;
    f.showEdit();
    const EditFields loaded = edit.fields();
    QCOMPARE(loaded.titl, longText);
    QCOMPARE(loaded.aite, longText);
    QCOMPARE(loaded.user, longText);
    QCOMPARE(loaded.chmm, longText);

    // A renamed type keeps the chosen index.
    ctx.sys.stat_name[4] = QStringLiteral("新しい名前");
    // Called while the dialog is open. The selection is kept by index; looking up the old text
    // would find nothing after the renaming.
    edit.fillTypeList();
    QCOMPARE(edit.cmbStat->currentIndex(), 4);
    QCOMPARE(edit.cmbStat->currentText(), QStringLiteral("新しい名前"));

    // An empty slip date shows as the blank mask and fails the check.
    edit.pbtCancelClick();
    // The dialog was closed just before, so this showing loads the emptied date.
    ctx.work_data.DATE.clear();
    f.showEdit();
    QCOMPARE(edit.edDate->displayText(), QStringLiteral("    /  /  "));
    edit.pbtSetClick();
    // ui is not reset in this test, so a count of one also shows that the earlier showings raised
    // no message.
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].text, QStringLiteral("伝票日が有効ではありません"));
    QVERIFY(edit.isVisible());
    edit.pbtCancelClick();
}

void EditWindowsTest::editLayouts_data() {
    // The reason layout needs both a stored number and the deleted list: 5 with 1 gives it, while
    // 5 with 0 and 0 with 1 give the normal layout.
    QTest::addColumn<int>("sdid");
    QTest::addColumn<int>("delList");
    QTest::addColumn<bool>("reason");
    QTest::newRow("stored document") << 5 << 0 << false;
    QTest::newRow("deleted list: only the reason") << 5 << 1 << true;
    QTest::newRow("pending file while the deleted list is set") << 0 << 1 << false;
}

void EditWindowsTest::editLayouts() {
    QFETCH(int, sdid);
    QFETCH(int, delList);
    QFETCH(bool, reason);
    EditFixture f;
    TfmEdit &edit = f.edit;
    f.ctx.sys.del_list = delList;
    f.ctx.work_data.SDID = sdid;
    QVERIFY(f.showActive(edit));
    // edFdte is left out because it is disabled in the normal layout too; edChmm is checked
    // separately by its visibility.
    for (QWidget *w : {static_cast<QWidget *>(edit.cmbJita), static_cast<QWidget *>(edit.cmbStat),
                       static_cast<QWidget *>(edit.edDate), static_cast<QWidget *>(edit.edAite),
                       static_cast<QWidget *>(edit.edPric), static_cast<QWidget *>(edit.edTitl),
                       static_cast<QWidget *>(edit.edUser), static_cast<QWidget *>(edit.cmbInvo)})
        QCOMPARE(w->isEnabled(), !reason);
    QCOMPARE(edit.edChmm->isVisible(), reason);
    QCOMPARE(edit.lbChmm->isVisible(), reason);
    // The focus is placed shortly after the window appears, so it is polled for and not compared
    // once.
    QTRY_COMPARE(QApplication::focusWidget(),
                 reason ? static_cast<QWidget *>(edit.edChmm) : static_cast<QWidget *>(edit.cmbJita));
    if (reason) {
        // Enter does nothing there.
        QTest::keyClick(edit.edChmm, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit.edChmm));
    }
    edit.pbtCancelClick();
}

void EditWindowsTest::editEnterCycleAndColours() {
    EditFixture f;
    TfmEdit &edit = f.edit;
    QVERIFY(f.showActive(edit));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit.cmbJita));
    // Starts with the control after cmbJita and ends with cmbJita itself, so the step from the
    // last control back to the first is covered as well.
    const QList<QWidget *> cycle{edit.cmbStat, edit.edDate, edit.edAite,  edit.edPric,
                                 edit.edTitl,  edit.edUser, edit.cmbInvo, edit.cmbJita};
    QWidget *previous = edit.cmbJita;
    for (QWidget *expected : cycle) {
        // Sent to the widget that really has the focus, which for edUser is its inner line edit;
        // focused() then maps that back to the combo box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focused(), expected);
        QCOMPARE(expected->palette().color(QPalette::Base), QColor(0xC0, 0xFF, 0xC0));
        // The control just left must be white again, otherwise several fields would look focused
        // at once.
        QCOMPARE(previous->palette().color(QPalette::Base), QColor(Qt::white));
        previous = expected;
    }
    edit.pbtCancelClick();
}

void EditWindowsTest::editOneGreenFieldAfterReopening_data() {
    // `field` is an object name: it finds the control and is also the text that greenControls()
    // returns.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("how");
    QTest::newRow("相手先, Esc") << "edAite"
                                 << "esc";
    QTest::newRow("備考, 閉じる") << "edTitl"
                                  << "cancel";
    QTest::newRow("金額, F9") << "edPric"
                              << "f9";
    QTest::newRow("処理者名, title-bar close") << "edUser"
                                               << "close";
}

void EditWindowsTest::editOneGreenFieldAfterReopening() {
    QFETCH(QString, field);
    QFETCH(QString, how);
    EditFixture f;
    // Needed for the F9 row, which saves and therefore needs document 1 in the database.
    QVERIFY(f.openRegister({document(QStringLiteral("甲"), QString())}));
    TfmEdit &edit = f.edit;
    QVERIFY(f.showActive(edit));
    QTRY_COMPARE(greenControls(edit), QStringList{QStringLiteral("cmbJita")});
    auto *control = edit.findChild<QWidget *>(field);
    QVERIFY(control);
    // Clicks near the left edge, away from the right end where a combo box has its arrow and would
    // open its popup.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(focused(), control);
    QCOMPARE(greenControls(edit), QStringList{field});
    if (how == QLatin1String("esc"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(edit.pbtCancel, Qt::LeftButton);
    else if (how == QLatin1String("f9"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    else
        QVERIFY(edit.close());
    QVERIFY(!edit.isVisible());
    // Closing must remove the colour. A field left green would appear next to cmbJita when the
    // dialog is opened again.
    QCOMPARE(greenControls(edit), QStringList());

    QVERIFY(f.showActive(edit));
    QTRY_COMPARE(focused(), static_cast<QWidget *>(edit.cmbJita));
    QCOMPARE(greenControls(edit), QStringList{QStringLiteral("cmbJita")});
    edit.pbtCancelClick();
}

void EditWindowsTest::editDateHoldsFocusUntilDayFilled_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<bool>("held");
    // Six digits give 2024/03 with both day places blank, so the focus is held.
    QTest::newRow("year and month, Enter") << "202403"
                                           << "enter" << true;
    QTest::newRow("year and month, Tab") << "202403"
                                         << "tab" << true;
    QTest::newRow("year and month, click on 相手先") << "202403"
                                                     << "click" << true;
    // One digit leaves the second day place blank, which still counts as not filled.
    QTest::newRow("one day digit, Enter") << "2024035"
                                          << "enter" << true;
    QTest::newRow("day filled, Enter") << "20240305"
                                       << "enter" << false;
    QTest::newRow("day filled, click") << "20240305"
                                       << "click" << false;
    // Four blanks skip the year, then 03 and 05 fill month and day. The focus moves on although
    // the year is missing: only the day places decide.
    QTest::newRow("year and month blank, day filled") << "    0305"
                                                      << "enter" << false;
    // Nothing typed leaves the whole date blank, and the user may pass through the field.
    QTest::newRow("unchanged empty date") << ""
                                          << "enter" << false;
    // `held` is not read for this row, as the test returns once the dialog has closed.
    QTest::newRow("year and month, Esc still closes") << "202403"
                                                      << "esc" << false;
}

void EditWindowsTest::editDateHoldsFocusUntilDayFilled() {
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(bool, held);
    EditFixture f;
    TfmEdit &edit = f.edit;
    f.ctx.work_data.DATE.clear(); // a pending file straight from the scan
    QVERIFY(f.showActive(edit));
    QTRY_COMPARE(focused(), static_cast<QWidget *>(edit.cmbJita));
    QTest::mouseClick(edit.edDate, Qt::LeftButton, {}, QPoint(4, 10));
    QCOMPARE(focused(), static_cast<QWidget *>(edit.edDate));
    // The click puts the cursor wherever it lands in the mask, so it is moved to the first year
    // digit before typing.
    edit.edDate->setCursorPosition(0);
    QTest::keyClicks(edit.edDate, typed);

    if (leave == QLatin1String("esc")) {
        QTest::keyClick(edit.edDate, Qt::Key_Escape);
        QVERIFY(!edit.isVisible());
        QVERIFY(!f.ctx.sys.edit_ok);
        return;
    }
    // Called a second time below, so the same way of leaving is first refused and then accepted.
    auto leaveDate = [&] {
        if (leave == QLatin1String("enter"))
            QTest::keyClick(edit.edDate, Qt::Key_Return);
        else if (leave == QLatin1String("tab"))
            QTest::keyClick(edit.edDate, Qt::Key_Tab);
        else
            QTest::mouseClick(edit.edAite, Qt::LeftButton, {}, QPoint(10, 10));
    };
    leaveDate();
    // edAite is the target for all ways of leaving: it follows the date in the Enter and Tab order
    // and is the field that gets clicked.
    QWidget *expected = held ? static_cast<QWidget *>(edit.edDate) : static_cast<QWidget *>(edit.edAite);
    QCOMPARE(focused(), expected);
    QCOMPARE(greenControls(edit), QStringList{expected->objectName()});
    if (held) {
        // Once the day digits are filled the focus moves on.
        edit.edDate->setCursorPosition(8);
        // Position 8 is the first day digit in a mask such as 2024/03/05. Typing there overwrites,
        // so the row with a single 5 also ends up as 05.
        QTest::keyClicks(edit.edDate, QStringLiteral("05"));
        leaveDate();
        QCOMPARE(focused(), static_cast<QWidget *>(edit.edAite));
        QCOMPARE(greenControls(edit), QStringList{QStringLiteral("edAite")});
    }
    edit.pbtCancelClick();
}

void EditWindowsTest::editTypedDateAndAmountStored() {
    EditFixture f;
    QVERIFY(f.openRegister({document(QStringLiteral("甲"), QString())}));
    TfmEdit &edit = f.edit;
    QVERIFY(f.showActive(edit));
    QTest::mouseClick(edit.edDate, Qt::LeftButton, {}, QPoint(4, 10));
    // The record loads with a date, which has to be emptied or the typed blank would not show up
    // as a gap.
    edit.edDate->selectAll();
    QTest::keyClick(edit.edDate, Qt::Key_Delete);
    edit.edDate->setCursorPosition(0);
    // The characters fall into the mask as 2024, then blank and 3, then 05.
    QTest::keyClicks(edit.edDate, QStringLiteral("2024 305")); // a blank left in the month
    QCOMPARE(edit.edDate->displayText(), QStringLiteral("2024/ 3/05"));
    QTest::mouseClick(edit.edPric, Qt::LeftButton);
    QCOMPARE(focused(), static_cast<QWidget *>(edit.edPric));
    edit.edPric->selectAll();
    QTest::keyClicks(edit.edPric, QStringLiteral("12,000"));
    QTest::keyClick(edit.edPric, Qt::Key_F9);
    QVERIFY(f.ui.messages.isEmpty());
    QVERIFY(!edit.isVisible());
    f.ctx.sql.sql = QStringLiteral("SELECT DATE,PRIC FROM SD WHERE SDID=1;");
    QVERIFY(SqlExec(f.ctx.sql));
    // SqlText() takes the column first and the row second. The blank month place typed as " 3" is
    // stored as 03.
    QCOMPARE(SqlText(f.ctx.sql, 0, 0), QStringLiteral("2024/03/05"));
    // The typed thousands separator is removed before storing: 12,000 becomes 12000.
    QCOMPARE(SqlText(f.ctx.sql, 1, 0), QStringLiteral("12000"));
}

void EditWindowsTest::editRefusedAmountTakesFocus() {
    EditFixture f;
    QVERIFY(f.openRegister({document(QStringLiteral("甲"), QString())}));
    // With this setting on, editPendingFile() is asked about an amount of 0. Here the unreadable
    // amount has to be refused without that question.
    f.ctx.sys.fnarule = true;
    TfmEdit &edit = f.edit;
    QVERIFY(f.showActive(edit));
    // Full-width digits with a decimal part, a text that is not accepted as an amount.
    edit.edPric->setText(QStringLiteral("１００．５"));
    // Moves the focus to another field first, so that finding it in edPric afterwards can only
    // come from the refusal.
    QTest::mouseClick(edit.edTitl, Qt::LeftButton);
    QTest::keyClick(edit.edTitl, Qt::Key_F9);
    QVERIFY(edit.isVisible());
    QVERIFY(!f.ctx.sys.edit_ok);
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.messages[0].text, QStringLiteral("金額が有効ではありません"));
    QCOMPARE(f.ui.messages[0].caption, QStringLiteral("データ編集"));
    QVERIFY(f.ui.confirms.isEmpty()); // refused, not asked about as a missing amount
    QCOMPARE(focused(), static_cast<QWidget *>(edit.edPric));
    // The whole text is selected, so typing a new amount replaces the refused one.
    QCOMPARE(edit.edPric->selectedText(), QStringLiteral("１００．５"));
    QCOMPARE(f.ctx.work_data.PRIC, 1000);
    edit.pbtCancelClick();
}

void EditWindowsTest::editSaveWritesRow() {
    EditFixture f;
    ZepContext &ctx = f.ctx;
    TfmEdit &edit = f.edit;
    den_data rec = document(QStringLiteral("取引先A"), QStringLiteral("3月分"));
    QVERIFY(f.openRegister({rec}));
    // The fixture's own work_data has other texts, so it is replaced by the content of row 1
    // before the dialog loads it.
    ctx.work_data = document(QStringLiteral("取引先A"), QStringLiteral("3月分"));
    ctx.work_data.SDID = 1;
    f.showEdit();
    // A quote, the LIKE wildcards % and _, a pipe and an emoji: the column must hold exactly this
    // text after the update.
    edit.edAite->setText(QStringLiteral("O'Brien 100%_|😀"));
    edit.edPric->setText(QStringLiteral("-500"));
    edit.cmbInvo->setCurrentIndex(1);
    // F9 in a data control runs 設定.
    QTest::keyClick(edit.edTitl, Qt::Key_F9);
    QVERIFY(!edit.isVisible());
    QVERIFY(ctx.sys.edit_ok);
    QVERIFY(f.ui.messages.isEmpty());
    ctx.sql.sql = QStringLiteral("SELECT AITE,PRIC,INVO,FTSP,CDTE,FDEL FROM SD WHERE SDID=1;");
    QVERIFY(SqlExec(ctx.sql));
    QCOMPARE(SqlText(ctx.sql, 0, 0), QStringLiteral("O'Brien 100%_|😀"));
    QCOMPARE(SqlText(ctx.sql, 1, 0), QStringLiteral("-500"));
    QCOMPARE(SqlText(ctx.sql, 2, 0), QStringLiteral("1"));
    // These three columns are not edited in the dialog: the time stamp must survive the save, CDTE
    // stay empty and FDEL stay 0.
    QCOMPARE(SqlText(ctx.sql, 3, 0), rec.FTSP);
    QCOMPARE(SqlText(ctx.sql, 4, 0), QString());
    QCOMPARE(SqlText(ctx.sql, 5, 0), QStringLiteral("0"));
    // [EDIT] keeps the position.
    QVERIFY(platform::fromCp932(support::readFile(dir_->filePath(QStringLiteral("ZEP_SET.ini"))))
                .contains(QStringLiteral("[EDIT]")));
}

void EditWindowsTest::editFailedUpdateStaysOpen() {
    EditFixture f;
    TfmEdit &edit = f.edit;
    QVERIFY(f.openRegister({document(QStringLiteral("甲"), QString())}));
    f.showEdit();
    edit.edAite->setText(QStringLiteral("乙"));
    // Closing the database under the open dialog is what makes the update fail.
    QVERIFY(SqlClose(f.ctx.sql));
    QTest::mouseClick(edit.pbtSet, Qt::LeftButton);
    QVERIFY(edit.isVisible());
    QVERIFY(!f.ctx.sys.edit_ok);
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.messages[0].text, QStringLiteral("データを更新できませんでした"));
    QCOMPARE(f.ui.messages[0].caption, QStringLiteral("データ編集"));
    // The typed text stays in the control for another attempt, while work_data below still has the
    // old value: it must not run ahead of the database.
    QCOMPARE(edit.edAite->text(), QStringLiteral("乙"));
    QCOMPARE(f.ctx.work_data.AITE, QStringLiteral("甲"));
    edit.pbtCancelClick();
    QVERIFY(!edit.isVisible());
}

void EditWindowsTest::editClosingDiscards_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("閉じる") << "cancel";
    QTest::newRow("Esc in a data control") << "esc";
    QTest::newRow("title-bar close") << "close";
}

void EditWindowsTest::editClosingDiscards() {
    QFETCH(QString, how);
    EditFixture f;
    ZepContext &ctx = f.ctx;
    TfmEdit &edit = f.edit;
    QVERIFY(f.openRegister({document(QStringLiteral("甲"), QString())}));
    // Twice: every opening behaves the same.
    for (int round = 0; round < 2; ++round) {
        // A stale success flag. Showing the dialog must clear it, or the caller would take a
        // cancelled edit for a saved one.
        ctx.sys.edit_ok = true;
        f.showEdit();
        QVERIFY(!ctx.sys.edit_ok);
        edit.edAite->setText(QStringLiteral("乙"));
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(edit.pbtCancel, Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(edit.edAite, Qt::Key_Escape);
        else
            QVERIFY(edit.close());
        QVERIFY(!edit.isVisible());
        QVERIFY(!ctx.sys.edit_ok);
        QCOMPARE(ctx.work_data.AITE, QStringLiteral("甲"));
    }
    // No WHERE is needed, as the register holds a single document; its unchanged name proves that
    // neither round wrote anything.
    ctx.sql.sql = QStringLiteral("SELECT AITE FROM SD;");
    QVERIFY(SqlExec(ctx.sql));
    QCOMPARE(SqlText(ctx.sql, 0, 0), QStringLiteral("甲"));
}

void EditWindowsTest::editCandidatePick_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("remark");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    // `typed` works as a search text: 商事 is found inside 山田商事.
    QTest::newRow("F1 in 相手先") << "f1" << false << "商事"
                                  << "山田商事";
    // A lone quote finds O'Brien, so the text must reach the query as data and not end a string
    // literal.
    QTest::newRow("label click 相手先") << "label" << false << "'"
                                        << "O'Brien";
    QTest::newRow("F1 in 備考") << "f1" << true << "月"
                                << "4月分";
    // An empty field matches both remarks, 3月分 and 4月分; the newer document is listed first and
    // gets picked.
    QTest::newRow("label click 備考") << "label" << true << ""
                                      << "4月分";
    QTest::newRow("nothing found: no window") << "f1" << false << "該当なし"
                                              << "該当なし";
}

void EditWindowsTest::editCandidatePick() {
    QFETCH(QString, how);
    QFETCH(bool, remark);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    EditFixture f;
    TfmEdit &edit = f.edit;
    TfmList &list = f.list;
    QVERIFY(f.openRegister({document(QStringLiteral("O'Brien"), QStringLiteral("3月分")),
                            document(QStringLiteral("山田商事"), QStringLiteral("4月分"))}));
    // Differs from both stored documents, so an expected result can only come from the list.
    f.ctx.work_data = document(QStringLiteral("甲"), QStringLiteral("乙"));
    f.ctx.work_data.SDID = 1;
    f.showEdit();
    QLineEdit *field = remark ? edit.edTitl : edit.edAite;
    field->setText(typed);
    // Stays false when nothing is found: the list is not shown, and the waiting timer goes away
    // with the fixture.
    bool opened = false;
    whenShown(&list, [&] {
        opened = true;
        QTest::keyClick(list.sgL, Qt::Key_Return); // the first entry: the newest document
    });
    if (how == QLatin1String("f1"))
        QTest::keyClick(field, Qt::Key_F1);
    else
        QTest::mouseClick(remark ? edit.lbTitl : edit.lbAite, Qt::LeftButton);
    QCOMPARE(opened, typed != QStringLiteral("該当なし"));
    // In the row without a hit, the typed text must be left as it was.
    QCOMPARE(field->text(), result);
    QVERIFY(edit.isVisible());
    edit.pbtCancelClick();
}

void EditWindowsTest::editPendingFile() {
    EditFixture f;
    ZepContext &ctx = f.ctx;
    TfmEdit &edit = f.edit;
    ctx.sys.fnarule = true;
    // Set although the record is a pending file: SDID 0 takes precedence and the data controls
    // stay enabled.
    ctx.sys.del_list = 1;
    for (const char *name : {"a.pdf", "b.pdf"}) {
        den_data rec;
        rec.SFNA = QString::fromLatin1(name);
        rec.FDTE = QStringLiteral("2024/03/05");
        ctx.pending_list.append(rec);
    }
    // Uses the second entry, so that a save into the wrong place would show in entry 0, whose mark
    // is checked at the end.
    ctx.pending_index = 1;
    ctx.work_data = ctx.pending_list[1];
    // Number 0 makes the dialog treat the record as a pending file. Saving then writes to
    // pending_list, and this test opens no register at all.
    ctx.work_data.SDID = 0;
    f.showEdit();
    QVERIFY(edit.edDate->isEnabled());
    // 29 February exists in 2024, so the date passes the check.
    QTest::keyClicks(edit.edDate, QStringLiteral("20240229"));
    QCOMPARE(edit.edDate->displayText(), QStringLiteral("2024/02/29"));
    // Characters that Windows forbids in file names; they must stay in AITE as typed, and SFNA
    // must keep the name b.pdf.
    edit.edAite->setText(QStringLiteral("a\\b/c:d*e?f\"g<h>i|j"));
    f.ui.confirmAnswers = {true}; // amount 0: "金額を入力しなくて宜しいですか？" answered OK
    edit.pbtSetClick();
    QCOMPARE(f.ui.confirms, QStringList{QStringLiteral("金額を入力しなくて宜しいですか？")});
    QVERIFY(!edit.isVisible());
    QVERIFY(ctx.sys.edit_ok);
    QVERIFY(ctx.pending_list[1].mark);
    QCOMPARE(ctx.pending_list[1].DATE, QStringLiteral("2024/02/29"));
    QCOMPARE(ctx.pending_list[1].AITE, QStringLiteral("a\\b/c:d*e?f\"g<h>i|j"));
    QCOMPARE(ctx.pending_list[1].SFNA, QStringLiteral("b.pdf"));
    QVERIFY(!ctx.pending_list[0].mark);
}

void EditWindowsTest::mainF1FillsConditionWithoutSearch() {
    TMainForm form(ui_, {dir_->path(), {}});
    form.show();
    QTRY_VERIFY(form.initialised());
    ZepContext &ctx = form.context();
    for (const QString &aite : {QStringLiteral("山田商事"), QStringLiteral("鈴木商店")}) {
        den_data rec = document(aite, QStringLiteral("備考") + aite);
        QVERIFY(InsertDocument(ctx.sql, rec));
    }
    // Built on the form's own context, through which the candidates and the choice are exchanged.
    // Declared after the form, so it is destroyed before that context.
    TfmList list(ctx);
    form.setWindows({nullptr, nullptr, nullptr, nullptr, &list, nullptr});

    // Matches both names. The newest document comes first, so the list reads 鈴木商店, 山田商事, and one
    // Down reaches the expected name.
    form.edAite->setText(QStringLiteral("商"));
    whenShown(&list, [&] {
        QTest::keyClick(list.sgL, Qt::Key_Down);
        QTest::keyClick(list.sgL, Qt::Key_Return);
    });
    QTest::keyClick(form.edAite, Qt::Key_F1);
    QCOMPARE(form.edAite->text(), QStringLiteral("山田商事"));
    // Taking over a candidate also ticks the box beside the field.
    QVERIFY(form.chbAite->isChecked());
    QVERIFY(ctx.result_list.isEmpty()); // no search ran

    // Closing without a choice leaves the field and its box alone.
    form.edTitl->setText(QStringLiteral("備考"));
    whenShown(&list, [&] { list.pbtCancelClick(); });
    QTest::keyClick(form.edTitl, Qt::Key_F1);
    QCOMPARE(form.edTitl->text(), QStringLiteral("備考"));
    QVERIFY(!form.chbTitl->isChecked());
    form.pbtCloseClick();
}

void EditWindowsTest::mainEditAndDelete() {
    TMainForm form(ui_, {dir_->path(), {}});
    form.show();
    QTRY_VERIFY(form.initialised());
    ZepContext &ctx = form.context();
    for (const QString &aite : {QStringLiteral("甲"), QStringLiteral("乙")}) {
        den_data rec = document(aite, QString());
        rec.SFNA = aite + QStringLiteral(".pdf");
        QVERIFY(InsertDocument(ctx.sql, rec));
        // The path is relative and relies on the working folder being current. Opening for writing
        // creates an empty file, closed at the end of each pass.
        QFile file(QStringLiteral("Data/保存/") + rec.SFNA);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TfmList list(ctx);
    // Like the list, declared after the form and so destroyed before the context it was built on.
    TfmEdit edit(ctx);
    edit.setCandidateList(&list);
    form.setWindows({nullptr, nullptr, &edit, nullptr, &list, nullptr});
    form.pbtPdfListClick();
    QCOMPARE(ctx.result_list.size(), 2);

    // データの編集 on the second row: the remark is saved and the list searched again.
    form.sgL->setCurrentIndex(form.model->index(1, 1));
    ctx.work_data = ctx.result_list.at(1);
    // Remembered before the edit, because the new search refills result_list and a row position
    // would not identify the document.
    const qint64 sdid = ctx.work_data.SDID;
    whenShown(&edit, [&] {
        edit.edTitl->setText(QStringLiteral("編集済み"));
        edit.pbtSetClick();
    });
    // Returns after the dialog has closed and the search has run again, so the results can be
    // checked straight away.
    form.N1Click();
    QVERIFY(ctx.sys.edit_ok);
    QCOMPARE(ctx.result_list.size(), 2);
    // The selection must be back on the same document, found by its number. Both sides are qint64
    // because QCOMPARE needs equal types.
    QCOMPARE(qint64(ctx.result_list.at(form.sgL->currentIndex().row()).SDID), sdid);
    QCOMPARE(ctx.result_list.at(form.sgL->currentIndex().row()).TITL, QStringLiteral("編集済み"));

    // データの削除 with the deleted list ticked does nothing.
    ui_ = FakeInteraction();
    form.chbIncDel->setChecked(true);
    // This must end before the question, hence no confirm and an unchanged list.
    form.N2Click();
    QVERIFY(ui_.confirms.isEmpty());
    QCOMPARE(ctx.result_list.size(), 2);
    form.chbIncDel->setChecked(false);

    // データの削除: the row leaves the list and its file the saved folder.
    const QString name = ctx.result_list.at(form.sgL->currentIndex().row()).SFNA;
    // No answer is queued, yet the deletion goes through, so the fake accepts a question by
    // default.
    form.N2Click();
    QCOMPARE(ui_.confirms, QStringList{name + QStringLiteral("を削除しますか？")});
    QCOMPARE(ui_.messages.size(), 1);
    QCOMPARE(ui_.messages[0].text, QStringLiteral("データ削除完了"));
    QCOMPARE(ctx.result_list.size(), 1);
    // Checking both folders shows that the file was moved and not copied.
    QVERIFY(QFile::exists(QStringLiteral("Data/削除/") + name));
    QVERIFY(!QFile::exists(QStringLiteral("Data/保存/") + name));

    // In the deleted list the reason is entered and shown.
    form.chbIncDel->setChecked(true);
    // Ticking the box alone does not refill the list; the search has to run again to show the
    // deleted document.
    form.pbtPdfListClick();
    QCOMPARE(ctx.result_list.size(), 1);
    QCOMPARE(ctx.result_list.at(0).SFNA, name);
    ctx.work_data = ctx.result_list.at(0);
    whenShown(&edit, [&] {
        QVERIFY(edit.edChmm->isVisible());
        QVERIFY(!edit.edAite->isEnabled());
        edit.edChmm->setText(QStringLiteral("二重登録"));
        // F9 has to save from the reason field too, the one field that can be edited in this
        // layout.
        QTest::keyClick(edit.edChmm, Qt::Key_F9);
    });
    form.N1Click();
    // Read without another click on the list button: N1Click() has already brought the list up to
    // date.
    QCOMPARE(ctx.result_list.at(0).CHMM, QStringLiteral("二重登録"));
    QCOMPARE(form.model->data(form.model->index(0, 4), Qt::DisplayRole).toString(), QStringLiteral("二重登録"));
    form.pbtCloseClick();
}

// QTEST_MAIN creates the QApplication that widgets need and runs the private slots. The class with
// Q_OBJECT is defined in this source file, so its moc output has to be included after it.
QTEST_MAIN(EditWindowsTest)
#include "tst_editwindows.moc"
