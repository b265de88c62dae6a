#include "settings/settings.h"
#include "platform/fileops.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "settings/inifile.h"
#include <QFileInfo>

namespace {

const QString kNonPath = QStringLiteral(".\\Data\\未処理\\");
const QString kDataPath = QStringLiteral(".\\Data\\保存\\");
const QString kDbPath = QStringLiteral(".\\");
const QString kDelPath = QStringLiteral(".\\Data\\削除\\");
const QString kCsvPath = QStringLiteral(".\\Data\\CSV\\");
const QString kCopyPath = QStringLiteral(".\\Data\\提出\\");

bool flag(const IniFile &ini, const QString &section, const QString &key) {
    return ini.readInteger(section, key, 0) != 0;
}

} // namespace

QString SettingsPath(const system_data &sys) { return platform::osPath(sys.exe_dir, QStringLiteral("ZEP_SET.ini")); }

bool SettingsFileUsable(const system_data &sys) { return platform::isRegularOrMissing(SettingsPath(sys)); }

QString SettingsFileUnusableText(const system_data &sys) {
    return QStringLiteral("設定ファイル ") + SettingsPath(sys) +
           QStringLiteral(" は通常のファイルではないため、読み書きできません。既定の設定で起動します");
}

MainPlacement LoadSettings(system_data &sys) { return LoadSettingsFrom(sys, SettingsPath(sys)); }

MainPlacement LoadSettingsFrom(system_data &sys, const QString &path) {
    const IniFile ini(path);
    const MainPlacement designed;
    MainPlacement placement;
    placement.top = ini.readInteger("FORM", "TOP", designed.top);
    placement.left = ini.readInteger("FORM", "LEFT", designed.left);
    placement.height = ini.readInteger("FORM", "HEIGHT", designed.height);
    placement.width = ini.readInteger("FORM", "WIDTH", designed.width);

    sys.debug = flag(ini, "SYS", "DEBUG");
    sys.non_path = ini.readString("SYS", "NONPATH", kNonPath);
    sys.data_path = ini.readString("SYS", "DATAPATH", kDataPath);
    sys.db_path = ini.readString("SYS", "DBPATH", kDbPath);
    sys.del_path = ini.readString("SYS", "DELPATH", kDelPath);
    sys.csv_path = ini.readString("SYS", "CSVPATH", kCsvPath);
    sys.copy_path = ini.readString("SYS", "COPYPATH", kCopyPath);
    sys.jita = flag(ini, "SYS", "JITA");
    sys.fnarule = flag(ini, "SYS", "FNARULE");
    sys.corp = ini.readString("SYS", "CORP", QString());
    sys.kolmt = ini.readInteger("SYS", "KOLMT", 100);
    sys.seldir = flag(ini, "SYS", "SELDIR");
    sys.ofsx = ini.readInteger("PRINT", "OFSX", 100);
    sys.ofsy = ini.readInteger("PRINT", "OFSY", 100);
    for (int i = 0; i < 10; ++i)
        sys.user_name[i] = ini.readString("USER", QString::number(i), QString());
    for (int i = 0; i < 10; ++i)
        sys.stat_name[i] = ini.readString("STAT", QString::number(i), QString());
    for (int c = 0; c < kResultColumns; ++c)
        placement.columnWidths[c] = ini.readInteger("SGL", "CW" + QString::number(c), designed.columnWidths[c]);
    return placement;
}

bool SaveSettings(const system_data &sys, const MainPlacement &placement) {
    IniFile ini(SettingsPath(sys));
    ini.writeInteger("FORM", "TOP", placement.top);
    ini.writeInteger("FORM", "LEFT", placement.left);
    ini.writeInteger("FORM", "HEIGHT", placement.height);
    ini.writeInteger("FORM", "WIDTH", placement.width);

    ini.writeString("SYS", "NONPATH", sys.non_path);
    ini.writeString("SYS", "DATAPATH", sys.data_path);
    ini.writeString("SYS", "DELPATH", sys.del_path);
    ini.writeString("SYS", "CSVPATH", sys.csv_path);
    ini.writeString("SYS", "COPYPATH", sys.copy_path);
    ini.writeInteger("SYS", "JITA", sys.jita ? 1 : 0);
    ini.writeInteger("SYS", "FNARULE", sys.fnarule ? 1 : 0);
    ini.writeInteger("SYS", "SELDIR", sys.seldir ? 1 : 0);

    for (int i = 0; i < 10; ++i)
        ini.writeString("STAT", QString::number(i), sys.stat_name[i]);
    for (int i = 0; i < 10; ++i)
        ini.writeString("USER", QString::number(i), sys.user_name[i]);
    for (int c = 0; c < kResultColumns; ++c)
        ini.writeInteger("SGL", "CW" + QString::number(c), placement.columnWidths[c]);
    return ini.save();
}

void MakeFolders(const system_data &sys, Interaction &ui) {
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
        if (path.isEmpty() || !platform::makePath(path))
            ui.ShowMsg(folder.message, QStringLiteral("エラー"));
    }
}

void RemoveLeftoverCopies(const system_data &sys) {
    for (const QString *setting : {&sys.non_path, &sys.data_path, &sys.del_path, &sys.copy_path, &sys.csv_path}) {
        const QString path = platform::osPath(*setting);
        if (!path.isEmpty())
            platform::removePartialCopies(path);
    }
}
