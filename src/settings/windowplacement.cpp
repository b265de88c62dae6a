/*
 * Keeps a window's place as plain numbers in its own section of the settings file. Loading and
 * saving both open that file afresh, so no state is held between them.
 */
#include "settings/windowplacement.h"
#include "settings/inifile.h"
#include "settings/settings.h"

WindowPlacement LoadWindowPlacement(const system_data &sys, const QString &section, const QSize &defaultSize) {
    const IniFile ini(SettingsPath(sys));
    WindowPlacement p;
    const std::optional<int> left = ini.readNumber(section, QStringLiteral("LEFT"));
    const std::optional<int> top = ini.readNumber(section, QStringLiteral("TOP"));
    // One number alone gives no position: with LEFT 40 but no TOP the optional stays empty,
    // instead of pointing to (40, 0).
    if (left && top)
        p.position = QPoint(*left, *top);
    if (defaultSize.isValid())
        p.size = QSize(ini.readInteger(section, QStringLiteral("WIDTH"), defaultSize.width()),
                       ini.readInteger(section, QStringLiteral("HEIGHT"), defaultSize.height()));
    return p;
}

bool SaveWindowPlacement(const system_data &sys, const QString &section, const QPoint &position, const QSize &size) {
    IniFile ini(SettingsPath(sys));
    ini.writeInteger(section, QStringLiteral("LEFT"), position.x());
    ini.writeInteger(section, QStringLiteral("TOP"), position.y());
    // A default QSize() is invalid and skips this block, but Qt counts 0 x 0 as valid.
    if (size.isValid()) {
        ini.writeInteger(section, QStringLiteral("WIDTH"), size.width());
        ini.writeInteger(section, QStringLiteral("HEIGHT"), size.height());
    }
    return ini.save();
}
