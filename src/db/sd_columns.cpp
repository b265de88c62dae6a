/*
 * Builds the CREATE TABLE statement of SD for either dialect and reads a record's values by
 * column, both led by kColumns. The statements end every column with a comma, so the PRIMARY KEY
 * clause can follow the loop directly. A text value is reached through the column's field pointer,
 * a number through number().
 */
#include "db/sd_columns.h"
#include "db/session.h"

namespace sd {

namespace {

QString postgresTable() {
    QString sql = QStringLiteral("CREATE TABLE SD (");
    for (int c = 0; c < kColumnCount; ++c) {
        sql += SqlDialect::postgres().column(name(Column(c)));
        sql += kColumns[size_t(c)].kind == Kind::Text ? QLatin1String(" TEXT COLLATE \"C\" DEFAULT ''")
                                                      : QLatin1String(" BIGINT DEFAULT 0");
        sql += QLatin1Char(',');
    }
    return sql + QStringLiteral("PRIMARY KEY(SDID));");
}

} // namespace

QString createTableStatement(const SqlDialect &dialect) {
    if (dialect.isPostgres())
        return postgresTable();
    QString sql = QStringLiteral("CREATE TABLE [SD] (");
    for (int c = 0; c < kColumnCount; ++c) {
        const bool text = kColumns[size_t(c)].kind == Kind::Text;
        sql += QLatin1Char('[') + name(Column(c)) + QLatin1Char(']');
        sql += text ? QLatin1String(" TEXT DEFAULT ''") : QLatin1String(" INTEGER DEFAULT '0'");
        if (c == SDID)
            sql += QLatin1String(" UNIQUE");
        sql += QLatin1Char(',');
    }
    return sql + QStringLiteral("PRIMARY KEY([") + name(SDID) + QStringLiteral("]));");
}

qint64 number(const den_data &rec, Column c) {
    // kColumns names no field for a number column, so each needs its case here; without one it
    // would read as 0.
    switch (c) {
    case SDID:
        return rec.SDID;
    case STAT:
        return rec.STAT;
    case PRIC:
        return rec.PRIC;
    case JITA:
        return rec.JITA;
    case INVO:
        return rec.INVO;
    case FDEL:
        return rec.FDEL ? 1 : 0;
    default:
        return 0; // a text column
    }
}

QString literal(const den_data &rec, Column c) {
    // Null for a number column, which fieldsMatchKinds() ensures at compile time.
    if (QString den_data::*text = kColumns[size_t(c)].text)
        return SqlQuote(rec.*text);
    return QString::number(number(rec, c));
}

} // namespace sd
