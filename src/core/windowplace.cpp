#include "core/windowplace.h"
#include <limits>

namespace {

// The part of a window that must be on a screen for the user to grab and move it.
constexpr int kGripWidth = 100;
constexpr int kGripHeight = 30;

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

int fit(int pos, int size, int low, int length) {
    if (size >= length)
        return low;
    return qBound(low, pos, low + length - size);
}

} // namespace

QPoint PlaceOnScreens(const QRect &frame, const QList<QRect> &screens) {
    const QRect *nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect &screen : screens) {
        if (screen.isEmpty())
            continue;
        if (reachable(frame, screen))
            return frame.topLeft();
        const qint64 d = distance2(frame.center(), screen);
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    if (!nearest)
        return frame.topLeft();
    return QPoint(fit(frame.x(), frame.width(), nearest->x(), nearest->width()),
                  fit(frame.y(), frame.height(), nearest->y(), nearest->height()));
}
