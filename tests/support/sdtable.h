#pragma once
// Table SD for the tests, from the program's one declaration of its columns: the statement that
// creates it, for registers laid out by hand, and records compared column by column.
#include "db/sd_columns.h"
#include <QString>
#include <QStringList>

namespace support {

inline const QString kCreateSd = sd::createTableStatement();

// True when the two records hold the same value in every column of SD (the list flags aside).
inline bool sameColumns(const den_data &a, const den_data &b) {
    for (int c = 0; c < sd::kColumnCount; ++c)
        if (sd::literal(a, sd::Column(c)) != sd::literal(b, sd::Column(c)))
            return false;
    return true;
}

// "INSERT INTO SD VALUES(...);" of every column as the record holds it, the change date, reason
// and deletion included (which a registration never writes).
inline QString insertRowStatement(const den_data &rec) {
    QStringList values;
    for (int c = 0; c < sd::kColumnCount; ++c)
        values << sd::literal(rec, sd::Column(c));
    return QStringLiteral("INSERT INTO SD VALUES(") + values.join(QLatin1Char(',')) + QStringLiteral(");");
}

} // namespace support
