#include "core/context.h"
#include "core/listprint.h"
#include "core/logbook.h"
#include "edit/fmedit.h"
#include "edit/fmlist.h"
#include "envdlg/fmenv.h"
#include "fakeinteraction.h"
#include "mainwin/mainform.h"
#include "preview/fmpreview.h"
#include "print/fmprint.h"
#include "register/fmaddfile.h"
#include "settings/inifile.h"
#include "support/files.h"
#include "support/wmserver.h"
#include "ui/fmlog.h"
#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <memory>

// Where the windows go under a real window manager (openbox on Xvfb), which frames them after
// they are mapped: a window's place survives closing and opening again, start after start, and
// windows open with their title bars on the screen.

namespace {

// Once the window manager has framed the window, its frame margins are known.
bool framed(const QWidget &window) {
    const QWindow *handle = window.windowHandle();
    return window.isVisible() && handle && !handle->frameMargins().isNull();
}

// Where the frame stands, as the window system last reported it.
QPoint framePosition(const QWidget &window) { return window.windowHandle()->framePosition(); }
QRect frameRect(const QWidget &window) { return window.windowHandle()->frameGeometry(); }

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The windows that keep their place in a section of the settings file.
enum class Kind { AddFile, Edit, EditWithPane, Env, List, Preview };

} // namespace

Q_DECLARE_METATYPE(Kind)

class WindowPlacesTest : public QObject {
    Q_OBJECT
public:
    explicit WindowPlacesTest(const support::WmServer &server) : server_(server) {}

private slots:
    void init();
    void cleanup();
    void placeKeptOverOpenings_data();
    void placeKeptOverOpenings();
    void mainWindowKeptOverStarts_data();
    void mainWindowKeptOverStarts();
    void editDialogTitleBarOnScreen();
    void previewBesideItsWindow_data();
    void previewBesideItsWindow();
    void logInScreenMiddle();
    void printPreviewInScreenMiddle();

private:
    std::unique_ptr<ZepWindow> make(Kind kind);
    // A stand-in for the main window at `frame` (its frame's place and size), framed.
    bool showMainWindow(QWidget &window, const QRect &frame);
    QString settingsFile() const { return dir_->filePath(QStringLiteral("ZEP_SET.ini")); }

    const support::WmServer &server_;
    support::WorkFolder *dir_ = nullptr;
    FakeInteraction ui_;
    std::unique_ptr<ZepContext> ctx_;
};

void WindowPlacesTest::init() {
    if (!support::WmServer::available())
        QSKIP("Xvfb or openbox is not installed");
    QVERIFY2(server_.started(), qPrintable(server_.failure()));
    dir_ = new support::WorkFolder;
    ui_ = FakeInteraction();
    ctx_ = std::make_unique<ZepContext>(&ui_);
    ctx_->sys.exe_dir = dir_->path() + QLatin1Char('/');
    ctx_->sys.db_path = ctx_->sys.exe_dir;
    ctx_->sys.non_path = QStringLiteral(".\\Data\\未処理\\");
    QVERIFY(QDir().mkpath(QStringLiteral("Data/未処理")));
    ctx_->sys.kolmt = 100;
}

void WindowPlacesTest::cleanup() {
    ctx_.reset();
    delete dir_;
    dir_ = nullptr;
}

std::unique_ptr<ZepWindow> WindowPlacesTest::make(Kind kind) {
    switch (kind) {
    case Kind::AddFile:
        return std::make_unique<TfmAddFile>(*ctx_);
    case Kind::Edit:
    case Kind::EditWithPane:
        ctx_->work_data = den_data();
        if (kind == Kind::EditWithPane)
            ctx_->work_data.SFNA = QStringLiteral("missing.pdf"); // the pane shows its note
        return std::make_unique<TfmEdit>(*ctx_);
    case Kind::Env:
        return std::make_unique<TfmEnv>(*ctx_);
    case Kind::List:
        return std::make_unique<TfmList>(*ctx_);
    case Kind::Preview:
        return std::make_unique<TfmPreview>(ctx_->sys, QStringLiteral("PREVIEW"));
    }
    return {};
}

bool WindowPlacesTest::showMainWindow(QWidget &window, const QRect &frame) {
    window.setWindowFlags(Qt::Window);
    window.resize(frame.size() - QSize(2, 25)); // about openbox's frame; corrected below
    window.move(frame.topLeft());
    window.show();
    if (!QTest::qWaitFor([&] { return framed(window); }))
        return false;
    window.resize(window.size() + frame.size() - frameRect(window).size());
    window.move(frame.topLeft());
    return QTest::qWaitFor([&] { return frameRect(window) == frame; });
}

void WindowPlacesTest::placeKeptOverOpenings_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QPoint>("target");
    const QList<QPair<const char *, Kind>> kinds = {
        {"registration", Kind::AddFile}, {"edit", Kind::Edit},       {"edit with pane", Kind::EditWithPane},
        {"settings", Kind::Env},         {"candidates", Kind::List}, {"preview", Kind::Preview}};
    for (const auto &[name, kind] : kinds) {
        QTest::addRow("%s, inside the screen", name) << kind << QPoint(137, 91);
        // The title bar at the screen's top edge: a frame restored as the client area's place
        // would go above it.
        QTest::addRow("%s, at the top-left corner", name) << kind << QPoint(0, 0);
    }
}

void WindowPlacesTest::placeKeptOverOpenings() {
    // Opened, moved and closed; then opened afresh (a new window reading the same settings
    // file, as at the next start) five times, each time exactly where it was left.
    QFETCH(Kind, kind);
    QFETCH(QPoint, target);
    for (int opening = 0; opening < 6; ++opening) {
        std::unique_ptr<ZepWindow> window = make(kind);
        window->show();
        QTRY_VERIFY(window->initialised());
        QTRY_VERIFY(framed(*window));
        if (opening == 0)
            window->move(target);
        QTRY_COMPARE(framePosition(*window), target);
        QCOMPARE(window->pos(), target);
        window->setCloseFlag(true);
        QVERIFY(window->close());
        const IniFile ini(settingsFile());
        const QString section = kind == Kind::AddFile   ? QStringLiteral("ADDFORM")
                                : kind == Kind::Env     ? QStringLiteral("ENV")
                                : kind == Kind::List    ? QStringLiteral("LIST")
                                : kind == Kind::Preview ? QStringLiteral("PREVIEW")
                                                        : QStringLiteral("EDIT");
        QCOMPARE(QPoint(ini.readInteger(section, "LEFT", -999), ini.readInteger(section, "TOP", -999)), target);
    }
}

void WindowPlacesTest::mainWindowKeptOverStarts_data() {
    QTest::addColumn<QPoint>("target");
    QTest::newRow("inside the screen") << QPoint(61, 47);
    QTest::newRow("at the top-left corner") << QPoint(0, 0);
}

void WindowPlacesTest::mainWindowKeptOverStarts() {
    // The main window takes its place in its deferred set-up, after it is on screen.
    QFETCH(QPoint, target);
    for (int start = 0; start < 6; ++start) {
        TMainForm form(ui_, {dir_->path(), {}});
        form.show();
        QTRY_VERIFY(form.initialised());
        QTRY_VERIFY(framed(form));
        if (start == 0)
            form.move(target);
        QTRY_COMPARE(framePosition(form), target);
        form.pbtCloseClick();
        const IniFile ini(settingsFile());
        QCOMPARE(QPoint(ini.readInteger("FORM", "LEFT", -999), ini.readInteger("FORM", "TOP", -999)), target);
    }
}

void WindowPlacesTest::editDialogTitleBarOnScreen() {
    // The dialog with its pane is taller than the room above and below the main window's
    // centre: it is centred as far as the screen allows, its title bar on screen.
    QWidget mainWindow;
    QVERIFY(showMainWindow(mainWindow, QRect(150, 0, 902, 705)));
    std::unique_ptr<ZepWindow> edit = make(Kind::EditWithPane);
    edit->setMainWindow(&mainWindow);
    edit->show();
    QTRY_VERIFY(framed(*edit));
    const QRect screen = screenArea();
    QTRY_VERIFY2(frameRect(*edit).top() == screen.top(), qPrintable(QString::number(frameRect(*edit).top())));
    QVERIFY(qAbs(frameRect(*edit).center().x() - frameRect(mainWindow).center().x()) <= 1);
    QVERIFY(screen.contains(frameRect(*edit)));
}

void WindowPlacesTest::previewBesideItsWindow_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<int>("left");
    const int width = 620 + 2; // the window and openbox's border
    QTest::newRow("room at the right") << QRect(0, 0, 600, 500) << 600;
    QTest::newRow("room at the left") << QRect(650, 0, 630, 500) << 650 - width;
    QTest::newRow("no room: over the right half") << QRect(0, 0, 902, 705) << 451;
    QTest::newRow("over the right half, kept on screen") << QRect(200, 100, 1080, 705) << 1280 - width;
}

void WindowPlacesTest::previewBesideItsWindow() {
    // The preview follows the grid of its window: it opens beside it, not over it.
    QFETCH(QRect, owner);
    QFETCH(int, left);
    QWidget mainWindow;
    QVERIFY(showMainWindow(mainWindow, owner));
    std::unique_ptr<ZepWindow> preview = make(Kind::Preview);
    preview->setMainWindow(&mainWindow);
    preview->show();
    QTRY_VERIFY(framed(*preview));
    QTRY_COMPARE(frameRect(*preview).topLeft(), QPoint(left, owner.top()));
    QVERIFY(screenArea().contains(frameRect(*preview)));
}

void WindowPlacesTest::logInScreenMiddle() {
    int count = 0;
    LogBook log(&count);
    QWidget mainWindow;
    QVERIFY(showMainWindow(mainWindow, QRect(0, 0, 902, 705)));
    TfmLog window(log);
    window.setMainWindow(&mainWindow);
    window.show();
    QTRY_VERIFY(framed(window));
    const QPoint centre = screenArea().center();
    QTRY_VERIFY2(
        (frameRect(window).center() - centre).manhattanLength() <= 2,
        qPrintable(QStringLiteral("%1,%2").arg(frameRect(window).center().x()).arg(frameRect(window).center().y())));
}

void WindowPlacesTest::printPreviewInScreenMiddle() {
    QWidget mainWindow;
    QVERIFY(showMainWindow(mainWindow, QRect(0, 0, 902, 705)));
    TfmPrint print(*ctx_);
    print.setMainWindow(&mainWindow);
    QRect shown;
    ui_.previewHook = [&](QDialog &preview) {
        preview.show();
        if (QTest::qWaitFor([&] { return framed(preview); }))
            shown = frameRect(preview);
        preview.close();
    };
    print.PrintList(ListHeader());
    QCOMPARE(ui_.previews, 1);
    QVERIFY(shown.isValid());
    QVERIFY2((shown.center() - screenArea().center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(shown.center().x()).arg(shown.center().y())));
}

int main(int argc, char **argv) {
    // The windows go to a display of their own with a window manager, whatever the test
    // environment says; without Xvfb or openbox the tests are skipped.
    support::WmServer server;
    if (server.started()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", server.display().toLatin1());
        // No session bus: the windows need none, and a half-made connection to one would stay
        // allocated for the life of the process.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
    QApplication app(argc, argv);
    WindowPlacesTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowplaces.moc"
