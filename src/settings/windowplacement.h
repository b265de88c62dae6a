#pragma once
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

struct system_data;

// Where a window stands, as its own section of the settings file keeps it: LEFT and TOP and,
// for sizeable windows, WIDTH and HEIGHT.
struct WindowPlacement {
    std::optional<QPoint> position; // none unless both LEFT and TOP hold numbers
    QSize size;                     // invalid for a window of fixed size
};

// Reads the section; the size only when `defaultSize` is valid, each missing key from it.
WindowPlacement LoadWindowPlacement(const system_data &sys, const QString &section, const QSize &defaultSize);
// Writes LEFT and TOP, and WIDTH and HEIGHT when the size is valid; every other line of the file
// stays. True on success.
bool SaveWindowPlacement(const system_data &sys, const QString &section, const QPoint &position, const QSize &size);
