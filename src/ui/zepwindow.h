#pragma once
#include "core/windowplace.h"
#include <QDialog>
#include <QPointer>
#include <optional>

struct system_data;
class QCheckBox;
class QLabel;
class QTimer;

// What every window of the program shares: its set-up runs after it has appeared (posted
// from the show handler), the once-only part guarded by a flag; a window with a close flag
// refuses every close request (title-bar button, Alt+F4, Esc) until its own buttons set the
// flag; one button can be kept at the right edge of its panel.
//
// Placement, one rule for every window: at its first showing a window that keeps its place
// in the settings file goes to the saved position, brought on screen; with nothing saved (and
// any window that keeps no place and was not moved by its constructor) it opens at its first
// place, centred over the main window unless told otherwise. Afterwards it stays where the user
// leaves it. Positions are the frame's top-left, as pos() gives it, both saved and restored: the
// place is given before the window reaches the screen, so a window manager puts the frame there.
// The frame's margins are only known once the window manager has framed the window: until then
// they are taken to be the main window's, and once known the window is moved again if its title
// bar would not be on screen (or the place was given too late to count as the frame's).
class ZepWindow : public QDialog {
    Q_OBJECT
public:
    explicit ZepWindow(QWidget *parent = nullptr, bool hasCloseFlag = false);

    bool closeFlag() const { return closeFlag_; }
    void setCloseFlag(bool on) { closeFlag_ = on; }
    // True once the deferred set-up has run for the first time.
    bool initialised() const { return initialised_; }

    // The window that windows without a saved position open centred over; without one, the
    // window's parent, and without that the primary screen.
    void setMainWindow(QWidget *window) { mainWindow_ = window; }
    // Moves `window` (this one or another top-level window, such as a print preview) to
    // `saved` brought on screen or, with nothing saved, centred over the main window.
    void place(QWidget &window, const std::optional<QPoint> &saved = std::nullopt,
               FirstPlace first = FirstPlace::OverOwner);
    // Where this window opens when it has no saved place; centred over the main window unless set.
    void setFirstPlace(FirstPlace first) { firstPlace_ = first; }

    // The first showing places the window before it reaches the screen.
    void setVisible(bool visible) override;

    // Esc goes through the close request like every other way of closing.
    void reject() override;

    // Control factories the windows share. A label: centred white Meiryo text of `pixelSize`
    // on `background` (none: the parent's).
    static QLabel *newLabel(const QString &text, QWidget *parent, const QRect &geometry,
                            const QColor &background = QColor(), int pixelSize = 13);
    // A check box with a white caption on `background` (none: the parent's) and a white tick box.
    static QCheckBox *newCheck(const QString &caption, QWidget *parent, const QRect &geometry,
                               const QColor &background = QColor());
    // Gives `object` the name the form gives it, where it is made.
    template <class T> static T *named(T *object, const char *name) {
        object->setObjectName(QLatin1String(name));
        return object;
    }

protected:
    // Runs on the posted message after every showing; `first` on the first one only.
    virtual void deferredShow(bool first) = 0;

    // The window keeps its place in `section` of the settings file: LEFT and TOP, and with
    // `sizeable` WIDTH and HEIGHT (the size at this call is the default). Read at the first
    // showing, written at every close; nothing is read or written while `exe_dir` is unknown.
    void keepPlacement(const system_data &sys, const QString &section, bool sizeable);

    // Keeps `button` at the right edge of its parent panel: left := panel width - width - 8.
    void keepAtRightEdge(QWidget *button);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void runDeferred();
    void settle();

private:
    void placePinned();
    void placeFirstTime();
    void savePlacement();
    void startSettling();
    // The main window (or parent) that `window` is placed by, when it is shown.
    const QWidget *ownerOf(const QWidget &window) const;
    // Where the rule puts `window` with a frame of `frameSize`.
    QPoint placeFor(const QWidget &window, const QSize &frameSize, const std::optional<QPoint> &saved,
                    FirstPlace first) const;

    bool hasCloseFlag_;
    bool closeFlag_ = false;
    bool initialised_ = false;
    bool placed_ = false;
    QPointer<QWidget> pinned_;
    QPointer<QWidget> mainWindow_;
    const system_data *placementSys_ = nullptr;
    QString placementSection_;
    QSize defaultSize_;
    FirstPlace firstPlace_ = FirstPlace::OverOwner;
    // How the window was placed, until the window manager's frame is known and checked.
    struct Unsettled {
        std::optional<QPoint> saved;
        FirstPlace first;
    };
    std::optional<Unsettled> unsettled_;
    QTimer *settleTimer_ = nullptr;
    int settleTicks_ = 0;
};
