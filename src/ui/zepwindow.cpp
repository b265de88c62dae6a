/*
 * Base dialog that places itself on its first show, remembers that place, and controls when it may
 * close. setVisible places the window before it appears, using a guessed frame size; a timer then
 * waits for the real frame and applies the same placement rule again. Each show also queues
 * deferredShow, and an accepted close saves the placement. A subclass that wants its place kept
 * must call keepPlacement before the first show.
 */
#include "ui/zepwindow.h"
#include "core/windowplace.h"
#include "settings/system_data.h"
#include "settings/windowplacement.h"
#include "ui/look.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaObject>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// The available areas of the screens, the primary first.
QList<QRect> screenAreas() {
    QList<QRect> areas;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    // The primary screen is in this list too, so it is skipped to avoid adding it twice.
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    }
    return areas;
}

// How long a shown window waits at most for its window manager's frame, in steps of kSettleStep
// milliseconds (without a window manager the frame never comes).
constexpr int kSettleStep = 20;
// 150 steps of 20 ms make a wait of about three seconds.
constexpr int kSettleSteps = 150;

// The widths of a window's frame around its client area; none until a window manager has framed
// the window (and never without one).
QMargins frameMargins(const QWidget &window) {
    // For example, a frame at (100, 100) around a client area at (104, 130) gives a left margin of
    // 4 and a top margin of 30.
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

bool framed(const QWidget &window) {
    const QWindow *handle = window.windowHandle();
    return window.isVisible() && handle && !handle->frameMargins().isNull();
}

} // namespace

ZepWindow::ZepWindow(QWidget *parent, bool hasCloseFlag) : QDialog(parent), hasCloseFlag_(hasCloseFlag) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
}

// Sends Escape through close(), so that closeEvent decides about it as well.
void ZepWindow::reject() { close(); }

QLabel *ZepWindow::newLabel(const QString &text, QWidget *parent, const QRect &geometry, const QColor &background,
                            int pixelSize) {
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(look::meiryo(pixelSize));
    if (background.isValid())
        look::setBackground(label, background);
    look::setForeground(label, Qt::white);
    return label;
}

QCheckBox *ZepWindow::newCheck(const QString &caption, QWidget *parent, const QRect &geometry,
                               const QColor &background) {
    auto *box = new QCheckBox(caption, parent);
    box->setGeometry(geometry);
    box->setFont(look::meiryo(13));
    if (background.isValid())
        look::setBackground(box, background);
    look::setForeground(box, Qt::white);
    // Has to follow the two colour calls above, which also set Base and Text and would leave the
    // tick box in the caption's colours.
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, Qt::white); // the tick box itself
    pal.setColor(QPalette::Text, Qt::black);
    box->setPalette(pal);
    return box;
}

// Only the address of `sys` is kept, so it must outlive the window. For a sizeable window the
// present size becomes the default, so call this after sizing; an invalid size marks a window
// whose size is not stored.
void ZepWindow::keepPlacement(const system_data &sys, const QString &section, bool sizeable) {
    placementSys_ = &sys;
    placementSection_ = section;
    defaultSize_ = sizeable ? size() : QSize();
}

// The main window goes before the parent's window. A hidden owner, or the window itself, counts as
// none.
const QWidget *ZepWindow::ownerOf(const QWidget &window) const {
    const QWidget *over = mainWindow_ ? mainWindow_.data() : parentWidget() ? parentWidget()->window() : nullptr;
    return over && over != &window && over->isVisible() ? over : nullptr;
}

QPoint ZepWindow::placeFor(const QWidget &window, const QSize &frameSize, const std::optional<QPoint> &saved,
                           FirstPlace first) const {
    const QWidget *over = ownerOf(window);
    return PlaceWindow(saved, frameSize, over ? over->frameGeometry() : QRect(), screenAreas(), first);
}

void ZepWindow::place(QWidget &window, const std::optional<QPoint> &saved, FirstPlace first) {
    // A window not framed yet is taken to get a frame like its main window's.
    QMargins margins = frameMargins(window);
    const QWidget *over = ownerOf(window);
    if (margins.isNull() && over)
        margins = frameMargins(*over);
    window.move(placeFor(window, window.size().grownBy(margins), saved, first));
    // Only this window is placed again once framed; for another window the first move is final.
    if (&window == this) {
        unsettled_ = Unsettled{saved, first};
        if (isVisible())
            startSettling();
    }
}

// The place is set before the window appears, so it does not jump; settling can start only
// afterwards, as it needs a visible window.
void ZepWindow::setVisible(bool visible) {
    if (visible && !placed_ && !isVisible())
        placeFirstTime();
    QDialog::setVisible(visible);
    if (visible && unsettled_)
        startSettling();
}

void ZepWindow::startSettling() {
    if (!settleTimer_) {
        settleTimer_ = new QTimer(this);
        settleTimer_->setInterval(kSettleStep);
        connect(settleTimer_, &QTimer::timeout, this, &ZepWindow::settle);
    }
    settleTicks_ = 0;
    settleTimer_->start();
    // Tried at once, since a window shown before may already have its frame.
    settle();
}

void ZepWindow::settle() {
    // Giving up keeps unsettled_, so the next show starts the wait again.
    if (!isVisible() || !unsettled_ || ++settleTicks_ > kSettleSteps) {
        settleTimer_->stop();
        return;
    }
    if (!framed(*this))
        return;
    settleTimer_->stop();
    // The rule once more, with the frame as the window manager made it.
    const QPoint at = placeFor(*this, windowHandle()->frameGeometry().size(), unsettled_->saved, unsettled_->first);
    unsettled_.reset();
    if (windowHandle()->framePosition() != at)
        move(at);
}

void ZepWindow::placeFirstTime() {
    placed_ = true;
    // WA_Moved tells that move() was already called; a kept placement overrides even that.
    if (!placementSys_ && testAttribute(Qt::WA_Moved))
        return; // its constructor gave it its place
    WindowPlacement saved;
    if (placementSys_ && !placementSys_->exe_dir.isEmpty())
        saved = LoadWindowPlacement(*placementSys_, placementSection_, defaultSize_);
    // The size must be restored before placing, because place() reckons with it.
    if (saved.size.isValid())
        resize(saved.size);
    place(*this, saved.position, firstPlace_);
}

// Writes nothing for a window that was never placed or has no directory to save to.
void ZepWindow::savePlacement() {
    if (!placed_ || !placementSys_ || placementSys_->exe_dir.isEmpty())
        return;
    SaveWindowPlacement(*placementSys_, placementSection_, pos(), defaultSize_.isValid() ? size() : QSize());
}

void ZepWindow::keepAtRightEdge(QWidget *button) {
    // One button can be pinned at a time; the filter on its panel reports the resizes that move
    // it.
    pinned_ = button;
    if (button->parentWidget())
        button->parentWidget()->installEventFilter(this);
    placePinned();
}

void ZepWindow::placePinned() {
    if (!pinned_ || !pinned_->parentWidget())
        return;
    QWidget *panel = pinned_->parentWidget();
    // In a panel 484 wide, a button 81 wide goes to x = 484 - 81 - 8 = 395; its y is kept.
    pinned_->move(panel->contentsRect().width() - pinned_->width() - 8, pinned_->y());
}

void ZepWindow::showEvent(QShowEvent *event) {
    // QDialog's own handler centres a dialog that was never moved; a placed window has been.
    QDialog::showEvent(event);
    // Queued, so that deferredShow runs from the event loop after the show has finished.
    QMetaObject::invokeMethod(this, &ZepWindow::runDeferred, Qt::QueuedConnection);
}

void ZepWindow::runDeferred() {
    const bool first = !initialised_;
    // Set before the hook runs, so a show from inside it no longer counts as the first.
    initialised_ = true;
    deferredShow(first);
}

void ZepWindow::closeEvent(QCloseEvent *event) {
    if (hasCloseFlag_ && !closeFlag_) {
        event->ignore();
        return;
    }
    // QDialog's own handler would route through reject(), which comes back here.
    QWidget::closeEvent(event);
    // A refused close leaves the window open, so its place is not saved then.
    if (event->isAccepted())
        savePlacement();
}

bool ZepWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && pinned_ && watched == pinned_->parentWidget())
        placePinned();
    return QDialog::eventFilter(watched, event);
}
