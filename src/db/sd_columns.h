#pragma once
#include "db/den_data.h"
#include "db/dialect.h"
#include <QString>
#include <array>

// Table SD's fifteen columns, declared once: their names, their order and their kind, and the
// field of den_data that holds each. The CREATE TABLE, the INSERT and UPDATE statements, the
// reader of result rows and the CSV files take the columns from here.
namespace sd {

// The columns in table order: the order of CREATE TABLE, of the values of an INSERT and of a
// row of "SELECT *". The first is the key.
enum Column : int { SDID, STAT, FDTE, SFNA, DATE, AITE, TITL, USER, PRIC, JITA, CDTE, FTSP, INVO, CHMM, FDEL };
inline constexpr int kColumnCount = FDEL + 1;

// INTEGER DEFAULT '0' or TEXT DEFAULT ''.
enum class Kind { Integer, Text };

struct ColumnDecl {
    const char *name;
    Kind kind;
    QString den_data::*text; // the record's field of a text column; nullptr for a number
};

inline constexpr std::array<ColumnDecl, kColumnCount> kColumns{{
    {"SDID", Kind::Integer, nullptr},
    {"STAT", Kind::Integer, nullptr},
    {"FDTE", Kind::Text, &den_data::FDTE},
    {"SFNA", Kind::Text, &den_data::SFNA},
    {"DATE", Kind::Text, &den_data::DATE},
    {"AITE", Kind::Text, &den_data::AITE},
    {"TITL", Kind::Text, &den_data::TITL},
    {"USER", Kind::Text, &den_data::USER},
    {"PRIC", Kind::Integer, nullptr},
    {"JITA", Kind::Integer, nullptr},
    {"CDTE", Kind::Text, &den_data::CDTE},
    {"FTSP", Kind::Text, &den_data::FTSP},
    {"INVO", Kind::Integer, nullptr},
    {"CHMM", Kind::Text, &den_data::CHMM},
    {"FDEL", Kind::Integer, nullptr},
}};

// A text column names its field; a number column names none.
inline constexpr bool fieldsMatchKinds() {
    for (const ColumnDecl &c : kColumns)
        if ((c.kind == Kind::Text) != (c.text != nullptr))
            return false;
    return true;
}
static_assert(fieldsMatchKinds());

inline constexpr int textColumnCount() {
    int n = 0;
    for (const ColumnDecl &c : kColumns)
        n += c.kind == Kind::Text ? 1 : 0;
    return n;
}

// The text columns in table order.
inline constexpr std::array<Column, textColumnCount()> textColumns() {
    std::array<Column, textColumnCount()> texts{};
    size_t n = 0;
    for (int c = 0; c < kColumnCount; ++c)
        if (kColumns[size_t(c)].kind == Kind::Text)
            texts[n++] = Column(c);
    return texts;
}
inline constexpr std::array<Column, textColumnCount()> kTextColumns = textColumns();

inline QLatin1String name(Column c) { return QLatin1String(kColumns[size_t(c)].name); }

// "CREATE TABLE [SD] ([SDID] INTEGER DEFAULT '0' UNIQUE,[STAT] INTEGER DEFAULT '0',...,
// PRIMARY KEY([SDID]));", as the register has always been created. On PostgreSQL the same
// columns as BIGINT and TEXT, texts compared and sorted byte by byte (COLLATE "C") as SQLite does.
QString createTableStatement(const SqlDialect &dialect = SqlDialect::sqlite());

// The value of a number column of the record (FDEL as 0 or 1).
qint64 number(const den_data &rec, Column c);

// The value of a column of the record as a statement writes it: a number in decimal, a text
// as an SQL string literal.
QString literal(const den_data &rec, Column c);

} // namespace sd
