#pragma once
#include <QList>
#include <QPoint>
#include <QRect>
#include <optional>

// Where a window goes, given the available areas of the screens (the first one the primary).

// A window with the saved frame `frame`: the saved position when a screen shows enough of the
// window to reach it (a strip of its title bar), else the position on the nearest screen that
// shows as much of it as fits, its top-left corner first. Without screens the saved position
// stands.
QPoint PlaceOnScreens(const QRect &frame, const QList<QRect> &screens);

// A window of frame size `size` without a saved position: centred over `owner` (the main
// window's frame), or over the primary screen when there is no owner; then moved, as little as
// needed, to lie whole on the screen that shows the centre of the owner (or the nearest one)
// as far as it fits, its top-left corner first.
QPoint CentreOver(const QSize &size, const QRect &owner, const QList<QRect> &screens);

// A window of frame size `size` in the middle of the screen that shows the centre of `owner`
// (the primary screen when there is no owner), as far as it fits, its top-left corner first.
QPoint CentreOnScreen(const QSize &size, const QRect &owner, const QList<QRect> &screens);

// A window of frame size `size` that belongs beside `owner` (a window that follows the owner's
// grid): level with the owner's top, to its right where the screen has room, else to its left,
// else over the owner's right half; then moved, as little as needed, to lie on the owner's
// screen as far as it fits, its top-left corner first. Without an owner, centred on the primary
// screen.
QPoint BesideOwner(const QSize &size, const QRect &owner, const QList<QRect> &screens);

// Where a window without a saved position opens.
enum class FirstPlace {
    OverOwner,    // centred over the main window (CentreOver)
    ScreenMiddle, // in the middle of the screen (CentreOnScreen)
    BesideOwner,  // beside the main window (BesideOwner)
};

// The one rule of every window: a saved position brought on screen, or with none saved, the
// window's first place. Positions and sizes are the window frame's, title bar included.
QPoint PlaceWindow(const std::optional<QPoint> &saved, const QSize &size, const QRect &owner,
                   const QList<QRect> &screens, FirstPlace first = FirstPlace::OverOwner);
