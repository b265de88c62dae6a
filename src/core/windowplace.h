#pragma once
#include <QList>
#include <QPoint>
#include <QRect>

// Where a window with the saved frame `frame` goes, given the available areas of the screens:
// the saved position when a screen shows enough of the window to reach it (a strip of its
// title bar), else the position on the nearest screen that shows as much of it as fits, its
// top-left corner first. Without screens the saved position stands.
QPoint PlaceOnScreens(const QRect &frame, const QList<QRect> &screens);
