#include "settings/envsettings.h"
#include "settings/inifile.h"
#include "settings/settings.h"

EnvFields EnvFieldsOf(const system_data &sys) {
    EnvFields f;
    f.nonPath = sys.non_path;
    f.dataPath = sys.data_path;
    f.delPath = sys.del_path;
    f.csvPath = sys.csv_path;
    f.copyPath = sys.copy_path;
    f.corp = sys.corp;
    f.kolmt = QString::number(sys.kolmt);
    f.ofsx = QString::number(sys.ofsx);
    f.ofsy = QString::number(sys.ofsy);
    f.statNames = sys.stat_name;
    f.userNames = sys.user_name;
    f.fnarule = sys.fnarule;
    f.jita = sys.jita;
    f.seldir = sys.seldir;
    return f;
}

void StoreEnvFields(system_data &sys, const EnvFields &fields) {
    sys.user_name = fields.userNames;
    sys.stat_name = fields.statNames;
    sys.non_path = fields.nonPath;
    sys.data_path = fields.dataPath;
    sys.del_path = fields.delPath;
    sys.csv_path = fields.csvPath;
    sys.copy_path = fields.copyPath;
    sys.corp = fields.corp;
    sys.kolmt = WholeNumberOr(fields.kolmt, 100);
    sys.ofsx = WholeNumberOr(fields.ofsx, 0);
    sys.ofsy = WholeNumberOr(fields.ofsy, 0);
    sys.fnarule = fields.fnarule;
    sys.jita = fields.jita;
    sys.seldir = fields.seldir;
}

int WholeNumberOr(const QString &text, int def) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok, 10);
    return ok ? number : def;
}

QPoint LoadEnvPosition(const system_data &sys) {
    const IniFile ini(SettingsPath(sys));
    return QPoint(ini.readInteger("ENV", "LEFT", 0), ini.readInteger("ENV", "TOP", 0));
}

bool SaveEnvSettings(const system_data &sys, const QPoint &position) {
    IniFile ini(SettingsPath(sys));
    ini.writeInteger("ENV", "LEFT", position.x());
    ini.writeInteger("ENV", "TOP", position.y());
    ini.writeString("SYS", "CORP", sys.corp);
    ini.writeInteger("SYS", "JITA", sys.jita ? 1 : 0);
    ini.writeInteger("SYS", "FNARULE", sys.fnarule ? 1 : 0);
    ini.writeInteger("SYS", "KOLMT", sys.kolmt);
    ini.writeInteger("SYS", "SELDIR", sys.seldir ? 1 : 0);
    ini.writeInteger("PRINT", "OFSX", sys.ofsx);
    ini.writeInteger("PRINT", "OFSY", sys.ofsy);
    return ini.save();
}
