#pragma once
#include <QString>

struct system_data;

// Where a dialog stands, as its own section of the settings file keeps it (LEFT, TOP and,
// for sizeable windows, WIDTH and HEIGHT). Missing keys take the given defaults.
struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

WindowPlacement LoadWindowPlacement(const system_data &sys, const QString &section, const WindowPlacement &defaults,
                                    bool withSize);
// Writes the keys back; every other line of the file stays. True on success.
bool SaveWindowPlacement(const system_data &sys, const QString &section, const WindowPlacement &placement,
                         bool withSize);
