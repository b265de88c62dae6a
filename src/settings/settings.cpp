/*
 * Moves the program's settings between system_data and the INI file. ForEachSettingKey supplies
 * the keys, and the field's type picks the matching readKey or writeKey overload, so loading and
 * saving share one table. Window placement and result column widths travel beside it in sections
 * FORM and SGL. sys.exe_dir must be set before LoadSettings, because the file's path is built from
 * it, and the folder functions at the end work on the paths that loading filled in.
 */
#include "settings/settings.h"
#include "platform/fileops.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "settings/inifile.h"
#include "settings/settingkeys.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The type names a new settings file starts with, so a first start offers the usual types.
const std::array<QString, 10> kFirstTypeNames = {QStringLiteral("請求書"),
                                                 QStringLiteral("領収書"),
                                                 QStringLiteral("見積書"),
                                                 QStringLiteral("納品書"),
                                                 QStringLiteral("注文書"),
                                                 QStringLiteral("契約書"),
                                                 QStringLiteral("その他"),
                                                 QString(),
                                                 QString(),
                                                 QString()};

void readKey(const IniFile &ini, const QString &section, const QString &key, QString &field, const QString &def) {
    field = ini.readString(section, key, def);
}
void readKey(const IniFile &ini, const QString &section, const QString &key, int &field, int def) {
    field = ini.readInteger(section, key, def);
}
// Any number other than 0 reads as true, so 2 is true; a text such as "yes" is no number and gives
// the default.
void readKey(const IniFile &ini, const QString &section, const QString &key, bool &field, bool def) {
    field = ini.readInteger(section, key, def ? 1 : 0) != 0;
}

void writeKey(IniFile &ini, const QString &section, const QString &key, const QString &value) {
    ini.writeString(section, key, value);
}
void writeKey(IniFile &ini, const QString &section, const QString &key, int value) {
    ini.writeInteger(section, key, value);
}
void writeKey(IniFile &ini, const QString &section, const QString &key, bool value) {
    ini.writeInteger(section, key, value ? 1 : 0);
}

// Writes the keys of `sys` that `writer` writes, in their order.
void writeKeys(IniFile &ini, const system_data &sys, bool (*writtenBy)(SettingWriter)) {
    // The generic lambda is compiled for each field type. A key marked Both passes either filter,
    // a ByHand key neither, so hand-edited keys are not written from here.
    ForEachSettingKey(
        sys, [&](const QString &section, const QString &key, const auto &field, const auto &, SettingWriter writer) {
            if (writtenBy(writer))
                writeKey(ini, section, key, field);
        });
}

QString columnKey(int column) { return QStringLiteral("CW") + QString::number(column); }

// Anything at the path, a link to nowhere included, counts as an existing file.
bool missing(const QString &path) {
    // exists() follows links and is false for one whose target is gone; without the second test
    // such a link would count as a first start.
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

} // namespace

QString SettingsPath(const system_data &sys) { return platform::osPath(sys.exe_dir, kSettingsFile); }

QString SettingsBesideProgram() { return QDir(QCoreApplication::applicationDirPath()).filePath(kSettingsFile); }

bool SettingsFileUsable(const system_data &sys) { return platform::isRegularOrMissing(SettingsPath(sys)); }

QString SettingsFileUnusableText(const system_data &sys) {
    return QStringLiteral("設定ファイル ") + SettingsPath(sys) +
           QStringLiteral(" は通常のファイルではないため、読み書きできません。既定の設定で起動します");
}

MainPlacement LoadSettings(system_data &sys) {
    const QString path = SettingsPath(sys);
    // Must be asked before SaveSettings below, which creates the file.
    const bool first = missing(path);
    const MainPlacement placement = LoadSettingsFrom(sys, path);
    if (first) {
        // Set after loading, because loading a missing file fills each type name with its empty
        // default. The result of the save is not checked: if it fails, the program still runs with
        // these values in memory.
        sys.stat_name = kFirstTypeNames;
        SaveSettings(sys, placement);
    }
    return placement;
}

MainPlacement LoadSettingsFrom(system_data &sys, const QString &path) {
    const IniFile ini(path);
    // Default-constructed, so its members serve as the fallback for each missing or non-numeric
    // placement key.
    const MainPlacement designed;
    MainPlacement placement;
    placement.top = ini.readInteger("FORM", "TOP", designed.top);
    placement.left = ini.readInteger("FORM", "LEFT", designed.left);
    placement.height = ini.readInteger("FORM", "HEIGHT", designed.height);
    placement.width = ini.readInteger("FORM", "WIDTH", designed.width);
    ForEachSettingKey(sys, [&](const QString &section, const QString &key, auto &field, const auto &fallback,
                               SettingWriter) { readKey(ini, section, key, field, fallback); });
    for (int c = 0; c < kResultColumns; ++c)
        placement.columnWidths[c] = ini.readInteger("SGL", columnKey(c), designed.columnWidths[c]);
    return placement;
}

bool SaveSettings(const system_data &sys, const MainPlacement &placement) {
    // The constructor reads the file as it is now, so lines for other keys, such as CORP or
    // DBPATH, go back unchanged.
    IniFile ini(SettingsPath(sys));
    ini.writeInteger("FORM", "TOP", placement.top);
    ini.writeInteger("FORM", "LEFT", placement.left);
    ini.writeInteger("FORM", "HEIGHT", placement.height);
    ini.writeInteger("FORM", "WIDTH", placement.width);
    writeKeys(ini, sys, WrittenAtExit);
    for (int c = 0; c < kResultColumns; ++c)
        ini.writeInteger("SGL", columnKey(c), placement.columnWidths[c]);
    return ini.save();
}

bool SaveEnvSettings(const system_data &sys) {
    IniFile ini(SettingsPath(sys));
    // Takes in JITA, which is marked Both, and CORP, but not NONPATH, which waits for
    // SaveSettings.
    writeKeys(ini, sys, WrittenByDialog);
    return ini.save();
}

void MakeFolders(const system_data &sys, Interaction &ui) {
    // The setting is a reference into sys, so the table is good only while sys lives.
    struct Folder {
        const QString &setting;
        QString message;
    };
    const Folder folders[] = {
        {sys.data_path, QStringLiteral("保存フォルダを作成できません")},
        {sys.non_path, QStringLiteral("未処理フォルダを作成できません")},
        {sys.del_path, QStringLiteral("削除フォルダを作成できません")},
        {sys.copy_path, QStringLiteral("提出フォルダを作成できません")},
        {sys.csv_path, QStringLiteral("CSVフォルダを作成できません")},
    };
    for (const Folder &folder : folders) {
        const QString path = platform::osPath(folder.setting);
        if (!path.isEmpty() && QFileInfo(path).isDir())
            continue;
        // An empty path is reported without trying to create it. A failure does not end the loop,
        // so each folder that can't be made gets its own message.
        if (path.isEmpty() || !platform::makePath(path))
            ui.ShowMsg(folder.message, QStringLiteral("エラー"));
    }
}

void RemoveLeftoverCopies(const system_data &sys) {
    for (const QString *setting : {&sys.non_path, &sys.data_path, &sys.del_path, &sys.copy_path, &sys.csv_path}) {
        const QString path = platform::osPath(*setting);
        // An empty setting names no folder to clean, so it is skipped.
        if (!path.isEmpty())
            platform::removePartialCopies(path);
    }
}
