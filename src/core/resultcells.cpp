/*
 * Turns one record and the settings into the text a grid cell shows, picking the field by column
 * number. Nothing is kept between calls.
 */
#include "core/resultcells.h"
#include "core/texttools.h"
#include "settings/system_data.h"

QString ResultCellText(const den_data &rec, int column, const system_data &sys) {
    switch (column) {
    case 0: {
        const QString number = QString::number(rec.SDID);
        if (!sys.jita)
            return number;
        // With the mark on, record 12 reads "(自)12" for a nonzero JITA and "(他)12" for zero.
        return (rec.JITA != 0 ? QStringLiteral("(自)") : QStringLiteral("(他)")) + number;
    }
    case 1:
        // A type outside 0 to 9 cannot come from the program's own dialogs; it shows empty.
        return rec.STAT >= 0 && rec.STAT < int(sys.stat_name.size()) ? sys.stat_name[rec.STAT] : QString();
    case 2:
        return rec.DATE;
    case 3:
        return rec.AITE;
    case 4:
        return sys.del_list ? rec.CHMM : rec.TITL;
    case 5:
        // An amount of 1234567 gives "1,234,567" and the blank.
        return GroupedNumber(rec.PRIC) + QLatin1Char(' ');
    case 6:
        return rec.SFNA;
    case 7:
        return rec.USER;
    case 8:
        return rec.FDTE;
    case 9:
        return rec.CDTE;
    // A column outside 0 to 9 gives empty text.
    default:
        return QString();
    }
}

QString ResultCountText(qsizetype count) { return GroupedNumber(count) + QStringLiteral("件"); }
