#include "settings/windowplacement.h"
#include "settings/inifile.h"
#include "settings/settings.h"

WindowPlacement LoadWindowPlacement(const system_data &sys, const QString &section, const WindowPlacement &defaults,
                                    bool withSize) {
    const IniFile ini(SettingsPath(sys));
    WindowPlacement p = defaults;
    p.left = ini.readInteger(section, QStringLiteral("LEFT"), defaults.left);
    p.top = ini.readInteger(section, QStringLiteral("TOP"), defaults.top);
    if (withSize) {
        p.width = ini.readInteger(section, QStringLiteral("WIDTH"), defaults.width);
        p.height = ini.readInteger(section, QStringLiteral("HEIGHT"), defaults.height);
    }
    return p;
}

bool SaveWindowPlacement(const system_data &sys, const QString &section, const WindowPlacement &placement,
                         bool withSize) {
    IniFile ini(SettingsPath(sys));
    ini.writeInteger(section, QStringLiteral("LEFT"), placement.left);
    ini.writeInteger(section, QStringLiteral("TOP"), placement.top);
    if (withSize) {
        ini.writeInteger(section, QStringLiteral("WIDTH"), placement.width);
        ini.writeInteger(section, QStringLiteral("HEIGHT"), placement.height);
    }
    return ini.save();
}
