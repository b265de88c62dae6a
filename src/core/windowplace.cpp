/*
 * Works out window positions by arithmetic on rectangles alone. PlaceWindow sends a saved position
 * to PlaceOnScreens and a first opening to CentreOver, CentreOnScreen or BesideOwner. These pick a
 * screen through nearestScreen or firstScreen, and fitInto then moves the result onto it. Screens
 * with an empty rectangle are skipped throughout.
 */
#include "core/windowplace.h"
#include <limits>

namespace {

// The part of a window that must be on a screen for the user to grab and move it.
constexpr int kGripWidth = 100;
constexpr int kGripHeight = 30;

// The strip must show at full grip height, so a frame one pixel above the top of the screen fails.
// On a screen starting at 0, an 800 pixel wide frame at x = -700 still shows 100 pixels and
// passes; at -701 it fails. A window smaller than the grip must show its whole width or height.
bool reachable(const QRect &frame, const QRect &screen) {
    const QRect grip(frame.topLeft(), QSize(qMin(kGripWidth, frame.width()), qMin(kGripHeight, frame.height())));
    const QRect titleStrip(frame.topLeft(), QSize(frame.width(), grip.height()));
    const QRect shown = titleStrip.intersected(screen);
    return shown.width() >= grip.width() && shown.height() >= grip.height();
}

// Squared distance from a point to a rectangle (0 inside it).
qint64 distance2(const QPoint &p, const QRect &r) {
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}

// The screen nearest to `point` (the one holding it when there is one); null without screens.
const QRect *nearestScreen(const QPoint &point, const QList<QRect> &screens) {
    const QRect *nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect &screen : screens) {
        if (screen.isEmpty())
            continue;
        const qint64 d = distance2(point, screen);
        // The strict comparison lets the earlier screen win a tie. The result points into the
        // caller's list and is valid as long as that list is.
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    return nearest;
}

const QRect *firstScreen(const QList<QRect> &screens) {
    for (const QRect &screen : screens) {
        if (!screen.isEmpty())
            return &screen;
    }
    return nullptr;
}

// The size test keeps qBound's upper limit from falling below its lower one. With low 1920, length
// 1920 and size 800, position 3500 becomes 1920 + 1920 - 800 = 3040.
int fit(int pos, int size, int low, int length) {
    if (size >= length)
        return low;
    return qBound(low, pos, low + length - size);
}

QPoint fitInto(const QRect &frame, const QRect &screen) {
    return QPoint(fit(frame.x(), frame.width(), screen.x(), screen.width()),
                  fit(frame.y(), frame.height(), screen.y(), screen.height()));
}

} // namespace

QPoint PlaceOnScreens(const QRect &frame, const QList<QRect> &screens) {
    // One screen must show the whole grip by itself; parts on two screens are not added up.
    for (const QRect &screen : screens) {
        if (!screen.isEmpty() && reachable(frame, screen))
            return frame.topLeft();
    }
    const QRect *nearest = nearestScreen(frame.center(), screens);
    return nearest ? fitInto(frame, *nearest) : frame.topLeft();
}

QPoint CentreOver(const QSize &size, const QRect &owner, const QList<QRect> &screens) {
    const QRect *screen = owner.isEmpty() ? firstScreen(screens) : nearestScreen(owner.center(), screens);
    const QRect base = !owner.isEmpty() ? owner : screen ? *screen : QRect();
    // An owner of 1000x700 at (100,100) has its centre at (599,449), an 800x600 window at
    // (399,299) from its corner, which gives (200,150).
    const QRect centred(base.center() - QRect(QPoint(), size).center(), size);
    return screen ? fitInto(centred, *screen) : centred.topLeft();
}

QPoint CentreOnScreen(const QSize &size, const QRect &owner, const QList<QRect> &screens) {
    const QRect *screen = owner.isEmpty() ? firstScreen(screens) : nearestScreen(owner.center(), screens);
    if (!screen)
        return CentreOver(size, owner, screens);
    const QRect centred(screen->center() - QRect(QPoint(), size).center(), size);
    return fitInto(centred, *screen);
}

QPoint BesideOwner(const QSize &size, const QRect &owner, const QList<QRect> &screens) {
    const QRect *screen = owner.isEmpty() ? nullptr : nearestScreen(owner.center(), screens);
    if (!screen)
        return CentreOver(size, owner, screens);
    // right() is the last pixel inside, hence the + 1 here and in the test, which lets a window
    // end exactly at the screen's edge.
    int x = owner.right() + 1;
    if (x + size.width() > screen->right() + 1) {
        x = owner.left() - size.width();
        if (x < screen->left())
            x = owner.left() + owner.width() / 2;
    }
    return fitInto(QRect(QPoint(x, owner.top()), size), *screen);
}

QPoint PlaceWindow(const std::optional<QPoint> &saved, const QSize &size, const QRect &owner,
                   const QList<QRect> &screens, FirstPlace first) {
    if (saved)
        return PlaceOnScreens(QRect(*saved, size), screens);
    switch (first) {
    case FirstPlace::ScreenMiddle:
        return CentreOnScreen(size, owner, screens);
    case FirstPlace::BesideOwner:
        return BesideOwner(size, owner, screens);
    case FirstPlace::OverOwner:
        break;
    }
    return CentreOver(size, owner, screens);
}
