#pragma once
#include "settings/system_data.h"
#include <QList>
#include <QString>

// A window's own section of the settings file: its position and size, and the widths of its
// grid's columns (keys CW0, CW1, ...) when it has a grid.
struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    QList<int> columnWidths;
};

// Reads LEFT, TOP, WIDTH, HEIGHT and one CW key per column of `defaults` from `section`;
// a missing key keeps its default.
WindowPlacement LoadWindowPlacement(const system_data &sys, const QString &section, const WindowPlacement &defaults);

// Writes the same keys; every other line of the file stays as it is.
bool SaveWindowPlacement(const system_data &sys, const QString &section, const WindowPlacement &placement);
