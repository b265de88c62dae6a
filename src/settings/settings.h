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

// The settings file's name; the file lives in the program's folder.
inline const QString kSettingsFile = QStringLiteral("ZEP_SET.ini");

// OS path of the settings file in the program's folder (exe_dir).
QString SettingsPath(const system_data &sys);
// OS path of the settings file beside the running program, where the tools look by default.
QString SettingsBesideProgram();

// False when "ZEP_SET.ini" exists but is no regular file (a FIFO, a folder): it is then neither
// read (the defaults apply) nor written.
bool SettingsFileUsable(const system_data &sys);
// The message that says so: "設定ファイル <path> は通常のファイルではありません…".
QString SettingsFileUnusableText(const system_data &sys);

// The program's start: reads the settings file into `sys` (exe_dir must be set) and returns the
// main window's part. When there is no settings file yet, the type names start as 請求書, 領収書,
// 見積書, 納品書, 注文書, 契約書, その他 and three empty names, and the file is created at once
// (SaveSettings) so that it holds them from the start.
MainPlacement LoadSettings(system_data &sys);
// Reads the settings file at the OS path `path` and nothing else (a missing file gives the
// defaults, empty type names included).
MainPlacement LoadSettingsFrom(system_data &sys, const QString &path);

// Writes the main window's part back; DEBUG, DBPATH and keys of other windows stay as they are.
bool SaveSettings(const system_data &sys, const MainPlacement &placement);

// The settings dialog's part, written at its every close: CORP, JITA, FNARULE, KOLMT and SELDIR
// of SYS, OFSX and OFSY of PRINT. Folders and names reach the file at the end (SaveSettings).
bool SaveEnvSettings(const system_data &sys);

// Creates the five working folders when missing; a folder that cannot be created is reported
// with its message and the caption "エラー", and the next one is tried.
void MakeFolders(const system_data &sys, Interaction &ui);

// Removes the partial copies an interrupted copy or move left in the five working folders.
void RemoveLeftoverCopies(const system_data &sys);
