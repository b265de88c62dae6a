/*
 * Stores a grid's column widths under numbered keys, one section per caller, so grids with
 * different section names stay apart.
 */
#include "settings/columnwidths.h"
#include "settings/inifile.h"
#include "settings/settings.h"

namespace {
QString columnKey(qsizetype column) { return QStringLiteral("CW") + QString::number(column); }
} // namespace

QList<int> LoadColumnWidths(const system_data &sys, const QString &section, int columns, int defaultWidth) {
    const IniFile ini(SettingsPath(sys));
    QList<int> widths;
    for (int c = 0; c < columns; ++c)
        widths << ini.readInteger(section, columnKey(c), defaultWidth);
    return widths;
}

bool SaveColumnWidths(const system_data &sys, const QString &section, const QList<int> &widths) {
    IniFile ini(SettingsPath(sys));
    for (qsizetype c = 0; c < widths.size(); ++c)
        ini.writeInteger(section, columnKey(c), widths[c]);
    // The loop changed lines in memory; the file is written here, once, and stays untouched if no
    // width differs.
    return ini.save();
}
