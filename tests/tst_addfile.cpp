/*
 * Drives the registration window with simulated clicks, keys and menu actions, then checks the
 * grid's cells, the pending list and the files on disk. Each test function starts in a fresh
 * temporary folder that is also the current directory, so the relative paths in the settings and
 * in the tests meet there. Tests of the fixture's window call open() first, which writes the
 * files, scans them and shows the window; rows to click exist only after that. The context's
 * pending_list, pending_index and work_data are the state shared by window, edit dialog and test.
 * Messages go to a scripted interaction, and a stub takes the edit dialog's place.
 */
#include "core/context.h"
#include "db/document_table.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include "mainwin/mainform.h"
#include "platform/cp932.h"
#include "register/fmaddfile.h"
#include "register/pendingmodel.h"
#include "support/clock.h"
#include "support/files.h"
#include "ui/panelbutton.h"
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

using support::makeFile;

// Stands in for the edit dialog: answers at once, as a successful 設定 would, by writing the
// data back into the pending record it was opened for and selecting it.
class StubEditDialog : public QDialog {
public:
    explicit StubEditDialog(ZepContext &ctx) : ctx_(ctx) {}
    // Runs no event loop, so the menu action that calls it finishes within trigger().
    // pending_index must name an existing record and work_data must hold its copy: the whole of
    // work_data replaces the record, not just the fields set here.
    int exec() override {
        // Both values are noted before anything is overwritten, so the test sees exactly what the
        // window handed over.
        openedFor = ctx_.pending_index;
        sdidSeen = ctx_.work_data.SDID;
        ctx_.work_data.AITE = QStringLiteral("取引先A");
        ctx_.work_data.DATE = date;
        ctx_.work_data.mark = true;
        ctx_.pending_list[ctx_.pending_index] = ctx_.work_data;
        // The answer goes out twice, in edit_ok and as the return value, so a caller finds the
        // same result whichever it reads.
        ctx_.sys.edit_ok = answer;
        return answer ? Accepted : Rejected;
    }
    bool answer = true;
    QString date; // the slip date typed
    // -2 means exec() was not called. -1 would be ambiguous, as pending_index itself is -1 while
    // the list is empty.
    int openedFor = -2;
    // Starts at -1 because 0 is the value a test expects to see here after a call.
    qint64 sdidSeen = -1;

private:
    // Borrowed: the context must outlive the dialog. The tests keep the stub as a local, and the
    // context lives until cleanup().
    ZepContext &ctx_;
};

// The scripted dialogs, telling the test of every message as it is shown.
class WatchedInteraction : public FakeInteraction {
public:
    std::function<void(const QString &text)> onMessage;
    // The hook runs before the base class handles the message, so it sees the program's state at
    // the moment the message would appear. Without a hook only the scripted behaviour is left.
    void ShowMsg(const QString &text, const QString &caption, Icon icon = Icon::None) override {
        if (onMessage)
            onMessage(text);
        FakeInteraction::ShowMsg(text, caption, icon);
    }
};

} // namespace

// The registration window: layout, grid cells and colours, marks and row menu, deletion of a
// waiting file, the run, [ADDFORM], and the main window's 登録 button.
class AddFileTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layout();
    void cellsAndColours();
    void emptyListShowsOneGreyRow();
    void mouseReleaseInColumnZero_data();
    void mouseReleaseInColumnZero();
    void rightClickOpensRowMenu();
    void selectAllAndClear();
    void doubleClickOpensWaitingFile();
    void escapeCloses();
    void editThroughRowMenu();
    void deleteThroughRowMenu_data();
    void deleteThroughRowMenu();
    void rescanKeepsWhatWasEntered();
    void defaultColumnWidths();
    void runFromWindow();
    void placementReadAndWritten();
    void registerButton_data();
    void registerButton();

private:
    // Puts files into the unprocessed folder, scans it as the main window does, shows the window.
    void open(const QStringList &names);
    QPoint cellCentre(int row, int column) const;
    void release(Qt::MouseButton button, int row, int column);
    // The list's index of the file `name`.
    int indexOf(const QString &name) const;

    QTemporaryDir *dir_ = nullptr;
    QString oldCwd_;
    WatchedInteraction ui_;
    ZepContext *ctx_ = nullptr;
    TfmAddFile *form_ = nullptr;
    QAbstractItemModelTester *tester_ = nullptr;
};

// Qt Test calls this before each test function, and again for each data row, so no row sees what
// another one left. The current directory must be changed before any path is used, because the
// folders made below and the settings are relative to it.
void AddFileTest::init() {
    dir_ = new QTemporaryDir;
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_->path());
    // A new object drops the recorded messages, the scripted answers and the onMessage hook. The
    // hook must not survive, since runFromWindow() gives it references to its own local variables.
    ui_ = WatchedInteraction();
    ctx_ = new ZepContext(&ui_);
    system_data &sys = ctx_->sys;
    sys.exe_dir = dir_->path() + QLatin1Char('/');
    // Written with backslashes, as Windows paths are. doubleClickOpensWaitingFile() expects this
    // same folder back with forward slashes: ".\Data\未処理\" and 請求書.pdf become
    // "./Data/未処理/請求書.pdf".
    sys.non_path = QStringLiteral(".\\Data\\未処理\\");
    sys.data_path = QStringLiteral(".\\Data\\保存\\");
    sys.del_path = QStringLiteral(".\\Data\\削除\\");
    sys.db_path = QStringLiteral(".\\");
    // Gives the ten kinds the names 種別0 to 種別9, so a record with STAT 2 must show 種別2 in the grid.
    for (int i = 0; i < 10; ++i)
        sys.stat_name[size_t(i)] = QStringLiteral("種別") + QString::number(i);
    for (const char *folder : {"Data/未処理", "Data/保存", "Data/削除"})
        QVERIFY(QDir().mkpath(QString::fromUtf8(folder)));
    QVERIFY(OpenDatabase(ctx_->sql, sys, ui_));
    // Whatever was recorded while the register was being opened must not count: the tests compare
    // the exact number and order of messages.
    ui_.messages.clear();
    ui_.confirms.clear();
    form_ = new TfmAddFile(*ctx_);
    // Attached before the first scan, so every later change of the model in the test is checked as
    // well.
    tester_ = new QAbstractItemModelTester(form_->model, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// Takes things down in the reverse order of their use: the tester before the form whose model it
// watches, the form before the context it refers to, and the register closed while the context
// still holds its connection. The old directory is restored before the temporary folder goes, so
// the process never stands in a removed folder.
void AddFileTest::cleanup() {
    delete tester_;
    delete form_;
    SqlClose(ctx_->sql);
    delete ctx_;
    QDir::setCurrent(oldCwd_);
    delete dir_;
}

// A failed check in here marks the test as failed but returns from this helper only; the calling
// test function carries on.
void AddFileTest::open(const QStringList &names) {
    // Each file's content is its own name, so a test can tell it from another file of the same
    // name, as deleteThroughRowMenu() does with "older".
    for (const QString &name : names)
        QVERIFY(makeFile(QStringLiteral("Data/未処理/") + name, name.toUtf8()));
    form_->rescan();
    form_->show();
    // Lets events run until the window reports that its first showing is done; clicks and
    // measurements before that would meet an unfinished window.
    QTRY_VERIFY(form_->initialised());
}

// visualRect() gives viewport coordinates, so the point is right only for events sent to
// sgL->viewport().
QPoint AddFileTest::cellCentre(int row, int column) const {
    return form_->sgL->visualRect(form_->model->index(row, column)).center();
}

// Sends a whole click, press and release, to the viewport, where an item view receives its mouse
// events.
void AddFileTest::release(Qt::MouseButton button, int row, int column) {
    QTest::mouseClick(form_->sgL->viewport(), button, {}, cellCentre(row, column));
}

// Lets the tests do without assuming the order in which the scan lists the files. The result is
// good only until the next scan, and -1 means the file is not listed, so callers that subscript
// with it must know that it is.
int AddFileTest::indexOf(const QString &name) const {
    for (int i = 0; i < ctx_->pending_list.size(); ++i)
        if (ctx_->pending_list[i].SFNA == name)
            return i;
    return -1;
}

void AddFileTest::layout() {
    open({"a.pdf"});
    QCOMPARE(form_->windowTitle(), QStringLiteral("ファイル登録"));
    QCOMPARE(form_->pnlTop->height(), 49);
    // The buttons stand 7 pixels apart: 12 + 89 = 101 and the next begins at 108, 108 + 89 = 197
    // and the next at 204, 204 + 89 = 293 and the last at 300.
    QCOMPARE(form_->pbtSelAll->geometry(), QRect(12, 12, 89, 29));
    QCOMPARE(form_->pbtAllClear->geometry(), QRect(108, 12, 89, 29));
    QCOMPARE(form_->pbtReList->geometry(), QRect(204, 12, 89, 29));
    QCOMPARE(form_->pbtExec->geometry(), QRect(300, 12, 113, 29));
    QCOMPARE(form_->pbtExec->text(), QStringLiteral("登録実行"));
    QVERIFY(!form_->chbNonChkDate->isVisible());
    QVERIFY(!form_->chbNonChkDate->isChecked());
    form_->resize(900, 500);
    // The close button keeps 8 pixels from the panel's right edge: on a panel 900 wide its x is
    // 900 - 89 - 8 = 803. The check is repeated because the layout may follow the resize only when
    // events are handled.
    QTRY_COMPARE(form_->pbtClose->x(), form_->pnlTop->width() - 89 - 8);
    const QStringList titles = {"No", "種別", "処理日", "ファイル名", "伝票日", "相手先名", "備考", "処理者名", "金額"};
    for (int c = 0; c < 9; ++c)
        QCOMPARE(form_->model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles[c]);
    QCOMPARE(form_->model->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(0x3A5775));
    QCOMPARE(form_->PopupMenu->actions().value(0)->text(), QStringLiteral("未処理データの編集"));
    QCOMPARE(form_->PopupMenu->actions().value(1)->text(), QStringLiteral("未処理データの削除"));
    QVERIFY(form_->sgL->hasFocus());
}

void AddFileTest::cellsAndColours() {
    // Set before open() scans and kept to the end of the test, so the 処理日 expected below does not
    // depend on the real date.
    const support::FixedNow now(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59)));
    open({"a.pdf", "b.pdf"});
    const int a = indexOf(QStringLiteral("a.pdf"));
    const int b = indexOf(QStringLiteral("b.pdf"));
    // Refers into the list itself, so nothing may rescan while it is in use.
    den_data &rec = ctx_->pending_list[b];
    rec.STAT = 2;
    rec.PRIC = 1234567;
    rec.DATE = QStringLiteral("2024/03/05");
    rec.AITE = QStringLiteral("取引先A");
    rec.mark = true;
    // The record was changed directly in the list, so the grid is filled again before its cells
    // are read.
    form_->FillGrid();
    const PendingModel *m = form_->model;
    auto cell = [&](int row, int column, int role = Qt::DisplayRole) { return m->index(row, column).data(role); };

    QCOMPARE(cell(b, 0).toString(), QString::number(b + 1));
    QCOMPARE(cell(b, 1).toString(), QStringLiteral("種別2"));
    QCOMPARE(cell(b, 2).toString(), QStringLiteral("2024/05/01"));
    QCOMPARE(cell(b, 3).toString(), QStringLiteral("b.pdf"));
    QCOMPARE(cell(b, 5).toString(), QStringLiteral("取引先A"));
    QCOMPARE(cell(b, 8).toString(), QStringLiteral("1234567"));
    // Amounts stand at the right, file names at the left and dates in the middle.
    QCOMPARE(cell(b, 8, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(cell(b, 3, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(cell(b, 4, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(cell(a, 8).toString(), QStringLiteral("0"));
    // Column 0 shows the mark; the current row's data cells are light green.
    QCOMPARE(cell(b, 0, Qt::BackgroundRole).value<QColor>(), QColor(0x800000));
    QCOMPARE(cell(a, 0, Qt::BackgroundRole).value<QColor>(), QColor(0x3A5775));
    QCOMPARE(cell(a, 0, Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    // The cursor goes to column 2 but the colour is read in column 4: the whole row is
    // highlighted, not just the current cell.
    form_->sgL->setCurrentIndex(m->index(a, 2));
    QCOMPARE(cell(a, 4, Qt::BackgroundRole).value<QColor>(), QColor(0xC0FFC0));
    QCOMPARE(cell(b, 4, Qt::BackgroundRole).value<QColor>(), QColor(0xFFFBF0));
    QCOMPARE(cell(b, 4, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    // pending_index follows the grid's current row, and it is this index the edit dialog writes
    // back to.
    QCOMPARE(ctx_->pending_index, a);
    form_->sgL->setCurrentIndex(m->index(b, 2));
    QCOMPARE(ctx_->pending_index, b);
}

// The file goes away while the window is open, so the list shrinks from one record to none. The
// model still reports one row then, a blank one with no record behind it; row numbers may
// therefore be used as list indexes only when the list is not empty.
void AddFileTest::emptyListShowsOneGreyRow() {
    open({"a.pdf"});
    QVERIFY(QFile::remove(QStringLiteral("Data/未処理/a.pdf")));
    form_->pbtReListClick();
    QCOMPARE(form_->model->rowCount(), 1);
    QCOMPARE(form_->model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0x808080));
    QCOMPARE(form_->model->index(0, 5).data(Qt::BackgroundRole).value<QColor>(), QColor(0x808080));
    QVERIFY(form_->model->index(0, 0).data().toString().isEmpty());
    QCOMPARE(ctx_->pending_index, -1);
    // Clicks on the blank row do nothing, and 全選択 has nothing to select.
    release(Qt::LeftButton, 0, 0);
    release(Qt::RightButton, 0, 3);
    QVERIFY(!form_->PopupMenu->isVisible());
    form_->pbtSelAllClick();
    QVERIFY(ctx_->pending_list.isEmpty());
}

void AddFileTest::mouseReleaseInColumnZero_data() {
    QTest::addColumn<bool>("markedBefore");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("markedAfter");
    QTest::newRow("left selects") << false << int(Qt::LeftButton) << true;
    QTest::newRow("right clears") << true << int(Qt::RightButton) << false;
    QTest::newRow("middle leaves a mark") << true << int(Qt::MiddleButton) << true;
    QTest::newRow("middle leaves no mark") << false << int(Qt::MiddleButton) << false;
}

void AddFileTest::mouseReleaseInColumnZero() {
    QFETCH(bool, markedBefore);
    QFETCH(int, button);
    QFETCH(bool, markedAfter);
    open({"a.pdf", "b.pdf"});
    // Set directly in the list, so the click that follows is the only input under test.
    ctx_->pending_list[1].mark = markedBefore;
    release(Qt::MouseButton(button), 1, 0);
    QCOMPARE(ctx_->pending_list[1].mark, markedAfter);
    // Only the clicked row may change; its neighbour stays unmarked for every button.
    QVERIFY(!ctx_->pending_list[0].mark);
    QVERIFY(!form_->PopupMenu->isVisible()); // column 0 never opens the menu
    QCOMPARE(form_->model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(),
             markedAfter ? QColor(0x800000) : QColor(0x3A5775));
}

void AddFileTest::rightClickOpensRowMenu() {
    open({"a.pdf", "b.pdf"});
    ctx_->pending_list[1].AITE = QStringLiteral("相手");
    release(Qt::LeftButton, 1, 3); // a left click only moves the cell cursor
    QVERIFY(!form_->PopupMenu->isVisible());
    QVERIFY(!ctx_->pending_list[1].mark);
    // Puts the cursor on the other row, so the right-click on row 1 has to move it itself.
    form_->sgL->setCurrentIndex(form_->model->index(0, 1));

    release(Qt::RightButton, 1, 4);
    QVERIFY(form_->PopupMenu->isVisible());
    QCOMPARE(form_->sgL->currentIndex().row(), 1);
    QCOMPARE(ctx_->pending_index, 1);
    // The right-click also copies the row's record into work_data. The AITE set above shows that
    // the copy carries what was entered, not just the file's name.
    QCOMPARE(ctx_->work_data.SFNA, ctx_->pending_list[1].SFNA);
    QCOMPARE(ctx_->work_data.AITE, QStringLiteral("相手"));
    // Hidden so that the last check speaks for the click on the header alone.
    form_->PopupMenu->hide();

    // The header row reacts to no right-click.
    const QPoint header = QPoint(form_->sgL->columnViewportPosition(3) + 5, 5);
    QTest::mouseClick(form_->sgL->horizontalHeader()->viewport(), Qt::RightButton, {}, header);
    QVERIFY(!form_->PopupMenu->isVisible());
}

void AddFileTest::selectAllAndClear() {
    open({"a.pdf", "b.pdf", "c.pdf"});
    QTest::mouseClick(form_->pbtSelAll, Qt::LeftButton);
    for (const den_data &rec : ctx_->pending_list)
        QVERIFY(rec.mark);
    QTest::mouseClick(form_->pbtAllClear, Qt::LeftButton);
    for (const den_data &rec : ctx_->pending_list)
        QVERIFY(!rec.mark);
}

void AddFileTest::doubleClickOpensWaitingFile() {
    open({"請求書.pdf"});
    release(Qt::LeftButton, 0, 3); // a double-click begins with a click
    QTest::mouseDClick(form_->sgL->viewport(), Qt::LeftButton, {}, cellCentre(0, 3));
    QCOMPARE(ui_.opened, QStringList{"./Data/未処理/請求書.pdf"});
}

void AddFileTest::escapeCloses() {
    open({"a.pdf"});
    QTest::keyClick(form_->sgL, Qt::Key_Escape);
    QVERIFY(!form_->isVisible());
}

void AddFileTest::editThroughRowMenu() {
    open({"a.pdf", "b.pdf"});
    StubEditDialog edit(*ctx_);
    form_->setEditDialog(&edit);
    release(Qt::RightButton, 1, 3);
    form_->PopupMenu->hide();
    // A leftover number planted on purpose: the stub must see 0, which shows that the edit action
    // clears it before the dialog opens.
    ctx_->work_data.SDID = 99;
    form_->N1->trigger();
    QCOMPARE(edit.openedFor, 1);
    QCOMPARE(edit.sdidSeen, qint64(0));
    QVERIFY(ctx_->pending_list[1].mark);
    QVERIFY(ctx_->work_data.mark);
    QCOMPARE(form_->model->index(1, 5).data().toString(), QStringLiteral("取引先A"));
    QCOMPARE(form_->model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0x800000));
    QVERIFY(!ctx_->pending_list[0].mark);
}

void AddFileTest::deleteThroughRowMenu_data() {
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("nameTaken");
    // An empty text means that no message at all is expected.
    QTest::addColumn<QString>("message");
    QTest::newRow("confirmed") << true << false << "データ削除完了";
    QTest::newRow("name taken in the deleted folder")
        << true << true << "データの移動に失敗しました\nb.pdf\n同じ名前のファイルがあります";
    QTest::newRow("cancelled") << false << false << "";
}

void AddFileTest::deleteThroughRowMenu() {
    QFETCH(bool, answer);
    QFETCH(bool, nameTaken);
    QFETCH(QString, message);
    // Laid down with other content, so the end of the test can show that the older file was not
    // overwritten.
    if (nameTaken)
        QVERIFY(makeFile(QStringLiteral("Data/削除/b.pdf"), "older"));
    open({"a.pdf", "b.pdf"});
    const int b = indexOf(QStringLiteral("b.pdf"));
    StubEditDialog edit(*ctx_);
    form_->setEditDialog(&edit);
    release(Qt::RightButton, b, 3);
    form_->PopupMenu->hide();
    form_->N1->trigger();              // b's data typed, and b selected
    // With two files the indexes are 0 and 1, so 1 - b is the other one: b = 1 gives 0, b = 0
    // gives 1.
    release(Qt::LeftButton, 1 - b, 0); // a selected
    release(Qt::RightButton, b, 3);
    form_->PopupMenu->hide();
    ui_.confirmAnswers = {answer};
    form_->N2->trigger();

    // Asked in all three cases, also when the name is taken: the clash is reported only after the
    // user has agreed.
    QCOMPARE(ui_.confirms, QStringList{"b.pdfを削除しますか？"});
    if (message.isEmpty()) {
        QVERIFY(ui_.messages.isEmpty());
    } else {
        QCOMPARE(ui_.messages.size(), 1);
        QCOMPARE(ui_.messages[0].text, message);
        QCOMPARE(ui_.messages[0].caption, QStringLiteral("削除"));
    }
    // The file leaves the unprocessed folder only when the user agreed and the name was free; in
    // the two other cases it must stay where it was.
    const bool moved = answer && !nameTaken;
    QCOMPARE(QFile::exists(QStringLiteral("Data/未処理/b.pdf")), !moved);
    QFile deleted(QStringLiteral("Data/削除/b.pdf"));
    QCOMPARE(deleted.exists(), moved || nameTaken);
    // When the user cancelled there is no such file, the open fails and the content is not
    // compared.
    if (deleted.open(QIODevice::ReadOnly))
        QCOMPARE(deleted.readAll(), nameTaken ? QByteArray("older") : QByteArray("b.pdf"));
    // Always rescanned, and what was entered stays for the files still waiting.
    QCOMPARE(ctx_->pending_list.size(), moved ? 1 : 2);
    // Looked up again, since the scan after the deletion may have given a.pdf another index.
    QVERIFY(ctx_->pending_list[indexOf(QStringLiteral("a.pdf"))].mark);
    if (!moved) {
        const den_data &rec = ctx_->pending_list[indexOf(QStringLiteral("b.pdf"))];
        QVERIFY(rec.mark);
        QCOMPARE(rec.AITE, QStringLiteral("取引先A"));
    }
}

// 再検索 keeps what was entered in the window for files that are still the same; a file
// changed meanwhile starts afresh, and the next opening of the window begins from the main
// window's scan.
void AddFileTest::rescanKeepsWhatWasEntered() {
    open({"a.pdf", "b.pdf"});
    StubEditDialog edit(*ctx_);
    form_->setEditDialog(&edit);
    for (const QString &name : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}) {
        release(Qt::RightButton, indexOf(name), 3);
        form_->PopupMenu->hide();
        form_->N1->trigger();
    }
    // The new content is 18 bytes long instead of 5, so the file differs in size too and not only
    // in its time.
    QVERIFY(makeFile(QStringLiteral("Data/未処理/b.pdf"), "b.pdf, saved again"));
    QVERIFY(makeFile(QStringLiteral("Data/未処理/c.pdf")));

    QTest::mouseClick(form_->pbtReList, Qt::LeftButton);

    QCOMPARE(form_->model->rowCount(), 3);
    const int a = indexOf(QStringLiteral("a.pdf"));
    QCOMPARE(form_->model->index(a, 5).data().toString(), QStringLiteral("取引先A"));
    QCOMPARE(form_->model->index(a, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0x800000));
    QVERIFY(ctx_->pending_list[indexOf(QStringLiteral("b.pdf"))].AITE.isEmpty());
    QVERIFY(!ctx_->pending_list[indexOf(QStringLiteral("b.pdf"))].mark);

    form_->close();
    ScanUnprocessed(ctx_->pending_list, ctx_->sys.non_path); // the main window's 登録
    form_->show();
    form_->pbtReListClick();
    // Had the window kept its earlier entries over the closing, 再検索 would bring 取引先A back here.
    QVERIFY(ctx_->pending_list[indexOf(QStringLiteral("a.pdf"))].AITE.isEmpty());
}

// Without saved widths the grid shows a whole date and about 20 characters of a file name.
void AddFileTest::defaultColumnWidths() {
    open({"a.pdf"});
    // Measured with the grid's own font, so the check holds whatever fonts the machine has. Each
    // text must fit with more than 6 pixels to spare.
    const QFontMetrics metrics(form_->sgL->font());
    auto fits = [&](int column, const QString &text) {
        return form_->sgL->columnWidth(column) > metrics.horizontalAdvance(text) + 6;
    };
    QVERIFY(fits(2, QStringLiteral("2024/03/05")));
    QVERIFY(fits(4, QStringLiteral("2024/03/05")));
    QVERIFY(fits(3, QStringLiteral("20240305_見積書_取引先.pdf")));
    QVERIFY(fits(8, QStringLiteral("1234567")));
    for (int column = 0; column < 9; ++column)
        QVERIFY(fits(column, PendingModel::columnTitle(column)));
    QCOMPARE(form_->sgL->columnWidth(3), form_->defaultColumnWidths()[3]);
}

void AddFileTest::runFromWindow() {
    open({"a.pdf", "b.pdf"});
    StubEditDialog edit(*ctx_);
    form_->setEditDialog(&edit);
    for (const QString &name : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}) {
        // 30 February does not exist, so b.pdf is refused and a.pdf alone is registered. The date
        // is set before each trigger because the stub reads it when it is called.
        edit.date = name == QLatin1String("a.pdf") ? QStringLiteral("2024/03/05") : QStringLiteral("2024/02/30");
        release(Qt::RightButton, indexOf(name), 3);
        form_->PopupMenu->hide();
        form_->N1->trigger();
    }
    // No message may wait for the user while the grid's model is being reset.
    bool resetting = false;
    QStringList shownWhileResetting;
    // The two signals bracket a reset: a message arriving between them is noted by the hook below
    // and fails the test.
    connect(form_->model, &QAbstractItemModel::modelAboutToBeReset, this, [&] { resetting = true; });
    connect(form_->model, &QAbstractItemModel::modelReset, this, [&] { resetting = false; });
    ui_.onMessage = [&](const QString &text) {
        if (resetting)
            shownWhileResetting << text;
    };

    QTest::mouseClick(form_->pbtExec, Qt::LeftButton);

    // The refused date is reported first, then the count, which covers only what was registered: 1
    // of the 2 selected files.
    QCOMPARE(ui_.messages.size(), 2);
    QCOMPARE(ui_.messages[0].text, QStringLiteral("有効でない日付のデータがあります\nb.pdf"));
    QCOMPARE(ui_.messages[1].text, QStringLiteral("1件取込完了"));
    QVERIFY(shownWhileResetting.isEmpty());
    QVERIFY(QFile::exists(QStringLiteral("Data/保存/1_a.pdf")));
    // What is left is b.pdf as it was entered: still selected, its date there to correct.
    QCOMPARE(form_->model->rowCount(), 1);
    QCOMPARE(form_->model->index(0, 3).data().toString(), QStringLiteral("b.pdf"));
    QCOMPARE(form_->model->index(0, 4).data().toString(), QStringLiteral("2024/02/30"));
    QCOMPARE(form_->model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0x800000));
    QCOMPARE(ctx_->pending_index, 0);
}

void AddFileTest::placementReadAndWritten() {
    {
        // The inner block closes the file, and so writes it out, before open() lets the window
        // read it.
        QFile f(QStringLiteral("ZEP_SET.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is in code page 932, not UTF-8, so the Japanese company name has to be
        // converted here and back again below.
        f.write(platform::toCp932(
            QStringLiteral("[SYS]\r\nCORP=ミルテア商事\r\n[ADDFORM]\r\nWIDTH=700\r\nHEIGHT=400\r\nCW3=150\r\n")));
    }
    open({"a.pdf"});
    QCOMPARE(form_->size(), QSize(700, 400));
    QCOMPARE(form_->sgL->columnWidth(3), 150);
    const QList<int> defaults = form_->defaultColumnWidths();
    // The file names a width for column 3 only, so the others fall back to their defaults one by
    // one.
    QCOMPARE(form_->sgL->columnWidth(8), defaults[8]);
    form_->sgL->setColumnWidth(5, 222);
    // Closing writes the settings; they are read back from the file afterwards.
    QTest::mouseClick(form_->pbtClose, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
    QFile f(QStringLiteral("ZEP_SET.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString ini = platform::fromCp932(f.readAll());
    // CORP belongs to another section and must survive, so the window has to change its own
    // entries and leave the rest of the file as it was.
    for (const char *line : {"CW3=150", "CW5=222", "WIDTH=700", "HEIGHT=400", "CORP=ミルテア商事"})
        QVERIFY2(ini.contains(QString::fromUtf8(line)), line);
    // Widths the user never touched are written too, with their default values.
    QVERIFY(ini.contains(QStringLiteral("CW8=") + QString::number(defaults[8])));
    // A second showing keeps the user's widths: the settings are read only once.
    form_->sgL->setColumnWidth(5, 111);
    form_->show();
    QTRY_COMPARE(form_->sgL->columnWidth(5), 111);
    form_->close();
}

void AddFileTest::registerButton_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("opens");
    QTest::newRow("nothing waiting") << QStringList() << false;
    QTest::newRow("only Thumbs.db") << QStringList{"Thumbs.db"} << false;
    // The name is compared letter for letter: Thumbs.db is passed over, while thumbs.db counts as
    // a waiting file and opens the window.
    QTest::newRow("thumbs.db in other letters") << QStringList{"thumbs.db"} << true;
}

// Works with a main window and a context of its own on the same folder; the fixture's form and
// context take no part.
void AddFileTest::registerButton() {
    QFETCH(QStringList, files);
    QFETCH(bool, opens);
    for (const QString &name : files)
        QVERIFY(makeFile(QStringLiteral("Data/未処理/") + name));
    FakeInteraction mainUi;
    TMainForm main(mainUi, {dir_->path(), {}});
    ZepContext &ctx = main.context();
    TfmAddFile addFile(ctx);
    // Only the registration window is given. The other places stay null, so this test must not
    // press a button that needs them.
    main.setWindows({&addFile, nullptr, nullptr, nullptr, nullptr, nullptr});
    main.show();
    QTRY_VERIFY(main.initialised());
    // Messages from the main window's start are dropped, so that the one counted below comes from
    // the button.
    mainUi.messages.clear();

    bool shown = false;
    // Queued before the click, because the click may not return until the window is closed. It
    // then runs inside the window's event loop, notes that the window is visible and closes it.
    // When no window opens, shown stays false.
    QTimer::singleShot(0, &addFile, [&] {
        shown = addFile.isVisible();
        addFile.pbtCloseClick();
    });
    QTest::mouseClick(main.pbtPdfInput, Qt::LeftButton);
    if (opens) {
        QTRY_VERIFY(shown);
        QVERIFY(mainUi.messages.isEmpty());
        QCOMPARE(ctx.pending_list.size(), 1);
    } else {
        QCOMPARE(mainUi.messages.size(), 1);
        QCOMPARE(mainUi.messages[0].text, QStringLiteral("未処理のデータはありません"));
        QCOMPARE(mainUi.messages[0].caption, QStringLiteral("取込"));
        QVERIFY(!shown);
    }
    main.pbtCloseClick();
}

QTEST_MAIN(AddFileTest)
#include "tst_addfile.moc"
