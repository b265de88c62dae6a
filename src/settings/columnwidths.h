#pragma once
#include <QList>
#include <QString>

struct system_data;

// The widths of a window's grid columns in its own section of the settings file: keys CW0,
// CW1, ... (one per column). Missing keys take the default width.
QList<int> LoadColumnWidths(const system_data &sys, const QString &section, int columns, int defaultWidth);
// Writes the keys back; every other line of the file stays. True on success.
bool SaveColumnWidths(const system_data &sys, const QString &section, const QList<int> &widths);
