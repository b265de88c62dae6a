#include "settings/windowplacement.h"
#include "settings/inifile.h"
#include "settings/settings.h"

namespace {
QString columnKey(qsizetype column) { return QStringLiteral("CW") + QString::number(column); }
} // namespace

WindowPlacement LoadWindowPlacement(const system_data &sys, const QString &section, const WindowPlacement &defaults) {
    const IniFile ini(SettingsPath(sys));
    WindowPlacement placement;
    placement.left = ini.readInteger(section, QStringLiteral("LEFT"), defaults.left);
    placement.top = ini.readInteger(section, QStringLiteral("TOP"), defaults.top);
    placement.width = ini.readInteger(section, QStringLiteral("WIDTH"), defaults.width);
    placement.height = ini.readInteger(section, QStringLiteral("HEIGHT"), defaults.height);
    for (qsizetype c = 0; c < defaults.columnWidths.size(); ++c)
        placement.columnWidths << ini.readInteger(section, columnKey(c), defaults.columnWidths[c]);
    return placement;
}

bool SaveWindowPlacement(const system_data &sys, const QString &section, const WindowPlacement &placement) {
    IniFile ini(SettingsPath(sys));
    ini.writeInteger(section, QStringLiteral("LEFT"), placement.left);
    ini.writeInteger(section, QStringLiteral("TOP"), placement.top);
    ini.writeInteger(section, QStringLiteral("WIDTH"), placement.width);
    ini.writeInteger(section, QStringLiteral("HEIGHT"), placement.height);
    for (qsizetype c = 0; c < placement.columnWidths.size(); ++c)
        ini.writeInteger(section, columnKey(c), placement.columnWidths[c]);
    return ini.save();
}
