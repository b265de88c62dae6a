/*
 * Loads the position kept in section ENV and saves it together with a fixed set of SYS and PRINT
 * values, using the same settings path for both.
 */
#include "settings/envsettings.h"
#include "settings/inifile.h"
#include "settings/settings.h"

QPoint LoadEnvPosition(const system_data &sys) {
    const IniFile ini(SettingsPath(sys));
    return QPoint(ini.readInteger("ENV", "LEFT", 0), ini.readInteger("ENV", "TOP", 0));
}

bool SaveEnvSettings(const system_data &sys, const QPoint &position) {
    // Reads the current file first, so keys not written below keep what is on disk.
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
