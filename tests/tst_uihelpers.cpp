/*
 * Drives the shared widget code as a user would, with real windows, key presses and mouse events,
 * and checks what is then shown, signalled or written to the settings file. Two small classes make
 * the base classes testable: a coloured grid over CurrentRowModel and a bare window over
 * ZepWindow. Modal boxes are answered by a timer started before the call that opens them. Window
 * tests write ZEP_SET.ini into a temporary folder first, because the window takes its place from
 * there, and read it back after closing.
 */
#include "settings/inifile.h"
#include "settings/system_data.h"
#include "support/files.h"
#include "support/modeltester.h"
#include "ui/currentrowmodel.h"
#include "ui/editbehaviour.h"
#include "ui/look.h"
#include "ui/panelbutton.h"
#include "ui/qtinteraction.h"
#include "ui/zepwindow.h"
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// A grid of `rows` rows and three columns whose colour follows the current row from column 1 on.
class RowsModel : public CurrentRowModel {
public:
    // The base gets the first column that follows the current row and the roles to announce as
    // changed. Both must agree with data() below, or views would repaint the wrong cells.
    explicit RowsModel(int rows) : CurrentRowModel(nullptr, 1, {Qt::BackgroundRole}), rows_(rows) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    // Column 0 has no colour at all, which matches the first column 1 given to the base.
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || role != Qt::BackgroundRole || index.column() == 0)
            return QVariant();
        return index.row() == currentRow() ? QColor(Qt::green) : QColor(Qt::white);
    }
    // Rows go away from the end while the current row stays where it was.
    void dropRows(int n) {
        // The range is inclusive and counted before the removal: dropping 2 of 5 rows announces
        // rows 3 to 4. With n at 0 the last row would come before the first, which Qt doesn't
        // allow, so callers skip the call then.
        beginRemoveRows(QModelIndex(), rows_ - n, rows_ - 1);
        rows_ -= n;
        endRemoveRows();
    }
    void setRows(int rows) {
        // The count changes inside the callback, so views never see the new number of rows outside
        // a model reset.
        resetRows([&] { rows_ = rows; });
    }

private:
    int rows_;
};

// A window of the program: fixed or sizeable, keeping its place in section TEST or nowhere.
class PlacedWindow : public ZepWindow {
public:
    // The size is set before keepPlacement(), so 200 by 100 is what remains when the file holds no
    // size. A null sys leaves keepPlacement() uncalled, and the window then neither reads nor
    // writes a place.
    PlacedWindow(const system_data *sys, bool sizeable) {
        resize(200, 100);
        if (sys)
            keepPlacement(*sys, QStringLiteral("TEST"), sizeable);
    }

protected:
    // Left empty so that the tests see only what the base class does on showing.
    void deferredShow(bool) override {}
};

} // namespace

// Widget behaviour every window shares.
class UiHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void confirmAnswers_data();
    void confirmAnswers();
    void messageTitles_data();
    void messageTitles();
    void panelButton_data();
    void panelButton();
    void enterCycleAndFocusColours();
    void fontSubstitution();
    void currentRowRepaint_data();
    void currentRowRepaint();
    void currentRowAfterReset();
    void windowPlacement_data();
    void windowPlacement();
    void placementKeptBetweenShowings();
    void otherWindowCentred();
};

void UiHelpersTest::confirmAnswers_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    QTest::newRow("enter chooses OK") << int(Qt::Key_Return) << true;
    QTest::newRow("escape cancels") << int(Qt::Key_Escape) << false;
    // No key has the value 0, so it stands for closing the box without a key press.
    QTest::newRow("close box cancels") << 0 << false;
}

void UiHelpersTest::confirmAnswers() {
    QFETCH(int, key);
    QFETCH(bool, answer);
    QString caption;
    // Confirm() doesn't return until the box is answered. The timer is therefore queued first and
    // fires inside the box's own event loop. Capturing caption by reference is sound because the
    // slot is still waiting in Confirm() at that time.
    QTimer::singleShot(0, [key, &caption] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // What the window system shows, not only the widget's own title.
        caption = box->windowHandle() ? box->windowHandle()->title() : QString();
        if (key)
            QTest::keyClick(box, Qt::Key(key));
        else
            box->close();
    });
    QtInteraction ui;
    QCOMPARE(ui.Confirm(QStringLiteral("電子データDBを新規に作成します")), answer);
    // Read while the box was open and compared only now, as the box is gone once Confirm()
    // returns.
    QCOMPARE(caption, QStringLiteral("ミルテア"));
}

void UiHelpersTest::messageTitles_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("icon");
    QTest::newRow("caption as given") << "新規作成"
                                      << "新規作成" << int(QMessageBox::NoIcon);
    // Only the empty caption is replaced by the program's title; the other rows expect their
    // caption unchanged.
    QTest::newRow("no caption: the program's title") << ""
                                                     << "ミルテア" << int(QMessageBox::NoIcon);
    QTest::newRow("warning") << "エラー"
                             << "エラー" << int(QMessageBox::Warning);
    QTest::newRow("error") << "ミルテア"
                           << "ミルテア" << int(QMessageBox::Critical);
}

void UiHelpersTest::messageTitles() {
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    QFETCH(int, icon);
    QString title;
    // No icon has the value -1, so a callback that didn't run can't pass for NoIcon, which is 0.
    int boxIcon = -1;
    QTimer::singleShot(0, [&title, &boxIcon] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowHandle() ? box->windowHandle()->title() : QString();
        boxIcon = int(box->icon());
        box->close();
    });
    // The table holds the icon the box should show, and this turns it back into the one to ask
    // for. Critical corresponds to Error, and anything other than Warning or Critical asks for
    // None.
    const Interaction::Icon asked = icon == QMessageBox::Warning    ? Interaction::Icon::Warning
                                    : icon == QMessageBox::Critical ? Interaction::Icon::Error
                                                                    : Interaction::Icon::None;
    QtInteraction().ShowMsg(QStringLiteral("データベースを作成しました"), caption, asked);
    QCOMPARE(title, shown);
    QCOMPARE(boxIcon, icon);
}

// The points are in the button's own coordinates, so x = 200 lies to the right of it.
void UiHelpersTest::panelButton_data() {
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("clicks");
    QTest::newRow("released over the panel") << QPoint(10, 10) << 1;
    QTest::newRow("released outside") << QPoint(200, 10) << 0;
}

void UiHelpersTest::panelButton() {
    QFETCH(QPoint, release);
    QFETCH(int, clicks);
    QWidget window;
    PanelButton button(QStringLiteral("検索"), 81, 57, &window);
    window.show();
    QSignalSpy clicked(&button, &PanelButton::clicked);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // The colour changes on the press, before it is known whether a click will follow.
    QCOMPARE(button.colour(), look::kPressed);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, release);
    // The colour goes back wherever the mouse is released; only the click depends on the place.
    QCOMPARE(button.colour(), look::kButton);
    QCOMPARE(clicked.count(), clicks);
}

// Return and the keypad's Enter are separate key codes in Qt, so the walk from a to b to c and
// back uses both.
void UiHelpersTest::enterCycleAndFocusColours() {
    QWidget window;
    auto *a = new QLineEdit(&window);
    auto *b = new QLineEdit(&window);
    auto *c = new QLineEdit(&window);
    EditBehaviour edits;
    edits.setCycle({a, b, c});
    window.show();
    // Focus goes only to widgets of an active window, so the checks below would fail if run
    // sooner.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    a->setFocus();
    QTRY_COMPARE(a->palette().color(QPalette::Base), look::kFocus);
    QTest::keyClick(a, Qt::Key_Return);
    QTRY_VERIFY(b->hasFocus());
    // The field that loses focus must get its white background back, or two fields would look
    // active.
    QCOMPARE(a->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(b->palette().color(QPalette::Base), look::kFocus);
    QTest::keyClick(b, Qt::Key_Enter);
    QTRY_VERIFY(c->hasFocus());
    QTest::keyClick(c, Qt::Key_Return);
    QTRY_VERIFY(a->hasFocus()); // the cycle closes
    // The key that moves the focus must leave nothing behind in the text.
    QCOMPARE(a->text(), QString());
    QTest::keyClick(a, Qt::Key_X);
    QCOMPARE(a->text(), QStringLiteral("x")); // other keys pass through
}

void UiHelpersTest::fontSubstitution() {
    look::installFontSubstitutions();
    // The Windows font names of the forms resolve to the installed Noto CJK fonts.
    QCOMPARE(QFontInfo(look::meiryo(16)).family(), QStringLiteral("Noto Sans CJK JP"));
    QCOMPARE(QFontInfo(QFont(look::kGothic)).family(), QStringLiteral("Noto Sans Mono CJK JP"));
}

void UiHelpersTest::currentRowRepaint_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("repainted");
    QTest::newRow("old and new row") << 1 << 0 << 3 << 3 << QList<int>{1, 3};
    QTest::newRow("same row") << 2 << 0 << 2 << 2 << QList<int>{};
    // Dropping 2 of 5 rows leaves rows 0 to 2, so old row 4 no longer exists and a signal for it
    // would carry an invalid index. Only new row 1 is announced.
    QTest::newRow("old row gone") << 4 << 2 << 1 << 1 << QList<int>{1};
    QTest::newRow("above the grid") << 2 << 0 << -1 << 2 << QList<int>{};
    // Five rows end at index 4, so 5 is the first index too far. Such a move is ignored and row 2
    // stays current.
    QTest::newRow("below the grid") << 2 << 0 << 5 << 2 << QList<int>{};
}

void UiHelpersTest::currentRowRepaint() {
    QFETCH(int, from);
    QFETCH(int, dropped);
    QFETCH(int, to);
    QFETCH(int, current);
    QFETCH(QList<int>, repainted);
    RowsModel model(5);
    const auto tester = support::testModel(&model);
    model.setCurrentRow(from);
    if (dropped)
        model.dropRows(dropped);
    // Created after the starting row is set, so that the first move isn't counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setCurrentRow(to);
    QCOMPARE(model.currentRow(), current);
    QCOMPARE(changed.count(), repainted.size());
    // One signal is expected for each row, the old one first: going from 1 to 3 announces row 1,
    // then row 3. Each covers columns 1 to 2, leaving out column 0, whose colour never changes.
    for (int i = 0; i < repainted.size(); ++i) {
        const QList<QVariant> args = changed.at(i);
        QCOMPARE(args.at(0).toModelIndex(), model.index(repainted[i], 1));
        QCOMPARE(args.at(1).toModelIndex(), model.index(repainted[i], 2));
        QCOMPARE(args.at(2).value<QList<int>>(), QList<int>{Qt::BackgroundRole});
    }
    QCOMPARE(model.index(current, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
}

// A reset takes the current row back to 0 even when the old one would still fit: row 3 exists
// among the 8 new rows.
void UiHelpersTest::currentRowAfterReset() {
    RowsModel model(5);
    const auto tester = support::testModel(&model);
    model.setCurrentRow(3);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setRows(8);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 8);
    QCOMPARE(model.currentRow(), 0);
}

void UiHelpersTest::windowPlacement_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("keeps");
    QTest::addColumn<bool>("sizeable");
    QTest::addColumn<QPoint>("expected"); // (-1, -1): centred over the main window
    QTest::addColumn<QSize>("size");
    const QPoint centred(-1, -1);
    QTest::newRow("nothing saved") << QByteArray() << true << false << centred << QSize(200, 100);
    // A fixed window ignores a saved WIDTH, and without LEFT and TOP it is centred as if nothing
    // were saved.
    QTest::newRow("other keys only") << QByteArray("[TEST]\r\nWIDTH=300\r\n") << true << false << centred
                                     << QSize(200, 100);
    QTest::newRow("saved position") << QByteArray("[TEST]\r\nLEFT=30\r\nTOP=40\r\n") << true << false << QPoint(30, 40)
                                    << QSize(200, 100);
    // Zero is a real position and must not be taken for a missing one.
    QTest::newRow("saved at the screen's corner")
        << QByteArray("[TEST]\r\nLEFT=0\r\nTOP=0\r\n") << true << false << QPoint(0, 0) << QSize(200, 100);
    QTest::newRow("saved with size") << QByteArray("[TEST]\r\nLEFT=30\r\nTOP=40\r\nWIDTH=260\r\nHEIGHT=150\r\n") << true
                                     << true << QPoint(30, 40) << QSize(260, 150);
    // Size and position are restored independently: the saved 260 by 150 applies although the
    // window is centred.
    QTest::newRow("size without position")
        << QByteArray("[TEST]\r\nWIDTH=260\r\nHEIGHT=150\r\n") << true << true << centred << QSize(260, 150);
    // The file has a position, but this window was never told to keep its place, so it must not
    // use it.
    QTest::newRow("keeps no place") << QByteArray("[TEST]\r\nLEFT=30\r\nTOP=40\r\n") << false << false << centred
                                    << QSize(200, 100);
}

void UiHelpersTest::windowPlacement() {
    QFETCH(QByteArray, file);
    QFETCH(bool, keeps);
    QFETCH(bool, sizeable);
    QFETCH(QPoint, expected);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    system_data sys;
    sys.exe_dir = dir.path() + QLatin1Char('/');
    // The file must exist before the window is built and shown, since its place comes from there.
    QVERIFY(support::writeFile(dir.filePath(QStringLiteral("ZEP_SET.ini")), file));
    QWidget mainWindow;
    mainWindow.setGeometry(100, 120, 420, 300);
    mainWindow.show();
    PlacedWindow window(keeps ? &sys : nullptr, sizeable);
    // Set before showing, because the centred rows take their position from the main window.
    window.setMainWindow(&mainWindow);
    window.show();
    // Start-up finishes in the event loop some time after show(), so position and size are checked
    // only from here on.
    QTRY_VERIFY(window.initialised());
    QCOMPARE(window.size(), size);
    if (expected == QPoint(-1, -1))
        QCOMPARE(window.frameGeometry().center(), mainWindow.frameGeometry().center());
    else
        QCOMPARE(window.pos(), expected);
    // Every close writes where the window stands.
    window.move(50, 60);
    window.resize(240, 130);
    QVERIFY(window.close());
    const IniFile ini(dir.filePath(QStringLiteral("ZEP_SET.ini")));
    // The row that keeps no place must leave the file alone, so its original 30 and 40 are
    // expected. The others hold the new position 50, 60.
    QCOMPARE(ini.readInteger("TEST", "LEFT", -1), keeps ? 50 : 30);
    QCOMPARE(ini.readInteger("TEST", "TOP", -1), keeps ? 60 : 40);
    // Height is written only for a sizeable window. For a fixed one without the key, the default
    // -1 shows that closing didn't add it.
    QCOMPARE(ini.readInteger("TEST", "HEIGHT", -1), sizeable ? 130 : file.contains("HEIGHT") ? 150 : -1);
}

void UiHelpersTest::placementKeptBetweenShowings() {
    // A position saved on a monitor that is gone is brought back on screen; afterwards the
    // window stays where the user put it, and without a program folder nothing is written.
    QTemporaryDir dir;
    system_data sys;
    sys.exe_dir = dir.path() + QLatin1Char('/');
    QVERIFY(support::writeFile(dir.filePath(QStringLiteral("ZEP_SET.ini")), "[TEST]\r\nLEFT=6000\r\nTOP=40\r\n"));
    PlacedWindow window(&sys, false);
    window.show();
    QTRY_VERIFY(window.initialised());
    const QRect screen = window.screen()->availableGeometry();
    // QRect::right() is the last column inside the screen, hence the 1 added. On a screen 800 wide
    // starting at 0, a frame 200 wide ends up at 799 + 1 - 200 = 600. The saved top of 40 is
    // already visible and stays.
    QCOMPARE(window.pos(), QPoint(screen.right() + 1 - window.frameGeometry().width(), 40));
    window.move(70, 80);
    // The file still says 6000 here. A second showing that read it again would move the window
    // away from 70, 80.
    window.hide();
    window.show();
    QCOMPARE(window.pos(), QPoint(70, 80));
    QVERIFY(window.close());

    system_data nowhere;
    PlacedWindow unsaved(&nowhere, false);
    unsaved.show();
    QTRY_VERIFY(unsaved.initialised());
    QCOMPARE(unsaved.frameGeometry().center(), screen.center()); // no main window: the screen's centre
    QVERIFY(unsaved.close());
    // A relative name means the working directory, which is where a path built without a folder
    // would end up.
    QVERIFY(!QFile::exists(QStringLiteral("ZEP_SET.ini")));
}

void UiHelpersTest::otherWindowCentred() {
    // A window of its own (a print preview) opens centred over the main window too.
    QWidget mainWindow;
    mainWindow.setGeometry(100, 120, 420, 300);
    mainWindow.show();
    PlacedWindow owner(nullptr, false);
    owner.setMainWindow(&mainWindow);
    QWidget preview;
    preview.resize(300, 200);
    // The preview is a plain QWidget and the owner is never shown, so place() has to work from the
    // main window and the size set beforehand.
    owner.place(preview);
    preview.show();
    QTRY_COMPARE(preview.frameGeometry().center(), mainWindow.frameGeometry().center());
}

// Widgets need a full QApplication, which this macro creates before the slots run.
QTEST_MAIN(UiHelpersTest)
#include "tst_uihelpers.moc"
