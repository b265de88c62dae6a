#pragma once
#include "settings/system_data.h"
#include <QString>
#include <array>

class Interaction;

// Column count of the result grid; the settings file keeps one width per column (CW0 to CW9).
constexpr int kResultColumns = 10;

// The main window's part of the settings file: its geometry and the grid's column widths.
// The defaults are the designed window: the screen's top-left corner, 900 x 680, columns 64.
struct MainPlacement {
    int top = 0;
    int left = 0;
    int height = 680;
    int width = 900;
    std::array<int, kResultColumns> columnWidths{64, 64, 64, 64, 64, 64, 64, 64, 64, 64};
};

// OS path of "ZEP_SET.ini" in the program's folder.
QString SettingsPath(const system_data &sys);

// False when "ZEP_SET.ini" exists but is no regular file (a FIFO, a folder): it is then neither
// read (the defaults apply) nor written.
bool SettingsFileUsable(const system_data &sys);
// The message that says so: "設定ファイル <path> は通常のファイルではありません…".
QString SettingsFileUnusableText(const system_data &sys);

// Reads the settings file into `sys` (exe_dir must be set) and returns the main window's part.
MainPlacement LoadSettings(system_data &sys);
// The same from the settings file at the OS path `path` (a missing file gives the defaults).
MainPlacement LoadSettingsFrom(system_data &sys, const QString &path);

// Writes the main window's part back; DEBUG, DBPATH and keys of other windows stay as they are.
bool SaveSettings(const system_data &sys, const MainPlacement &placement);

// Creates the five working folders when missing; a folder that cannot be created is reported
// with its message and the caption "エラー", and the next one is tried.
void MakeFolders(const system_data &sys, Interaction &ui);

// Removes the partial copies an interrupted copy or move left in the five working folders.
void RemoveLeftoverCopies(const system_data &sys);
