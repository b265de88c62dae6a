#include "core/searchquery.h"
#include "db/session.h"
#include <array>
#include <climits>

namespace {

QString number(int value) { return QString::number(value); }

// Direction of the sort list: index 1 ascending, anything else descending.
QLatin1String direction(int sortType) { return sortType == 1 ? QLatin1String(" ASC") : QLatin1String(" DESC"); }

QLatin1String sortColumn(int sortKey) {
    static const char *const columns[] = {"DATE", "FDTE", "AITE", "PRIC", "TITL", "STAT"};
    if (sortKey < 0 || sortKey >= int(std::size(columns)))
        sortKey = 0;
    return QLatin1String(columns[sortKey]);
}

// " AND <column> LIKE '%%text%%'": the doubled percent signs match like single ones.
QString likeCondition(QLatin1String column, const QString &text) {
    return QLatin1String(" AND ") + column + QLatin1String(" LIKE ") +
           SqlQuote(QLatin1String("%%") + text + QLatin1String("%%"));
}

// The text fields of den_data by column of SD; integer columns have none.
using TextField = QString den_data::*;
constexpr TextField kTextFields[15] = {nullptr,         nullptr,         &den_data::FDTE, &den_data::SFNA,
                                       &den_data::DATE, &den_data::AITE, &den_data::TITL, &den_data::USER,
                                       nullptr,         nullptr,         &den_data::CDTE, &den_data::FTSP,
                                       nullptr,         &den_data::CHMM, nullptr};

// Reads the session's result rows (every value followed by a NUL byte) into records, walking
// each row once. Consecutive rows often repeat a text (the sort column, the operator, an
// empty reason): such a value shares the text of the row above instead of getting its own
// copy, which saves most of the time and memory of a large result.
class RowReader {
public:
    void read(const QByteArray &row, den_data &rec) {
        SqlRowWalk walk(row);
        for (int column = 0; column < 15; ++column) {
            const QByteArrayView value = walk.next();
            if (const TextField field = kTextFields[column]) {
                if (!previousRow.isNull() && value == previousValue[column]) {
                    rec.*field = previousText[column];
                } else {
                    rec.*field = QString::fromUtf8(value);
                    previousText[column] = rec.*field;
                }
                previousValue[column] = value;
            } else {
                qint64 number = 0;
                const bool readable = ReadWholeNumber(value, number);
                const int small = number >= INT_MIN && number <= INT_MAX ? int(number) : 0;
                switch (column) {
                case 0:
                    rec.SDID = readable ? number : kNoSdid;
                    break;
                case 1:
                    rec.STAT = small;
                    break;
                case 8:
                    rec.PRIC = number;
                    break;
                case 9:
                    rec.JITA = small;
                    break;
                case 12:
                    rec.INVO = small;
                    break;
                default:
                    rec.FDEL = number != 0;
                    break;
                }
            }
        }
        previousRow = row; // keeps the bytes that previousValue points into
        rec.mark = true;
        rec.changed = false;
    }

private:
    QByteArray previousRow;
    std::array<QByteArrayView, 15> previousValue;
    std::array<QString, 15> previousText;
};

} // namespace

int AmountValue(const QString &text) {
    // A character outside Latin-1 becomes "?", which like every non-digit makes it no number.
    return ReadWholeInt(text.toLatin1(), 0);
}

QString BuildSearchStatement(const SearchConditions &c) {
    QString sql = QStringLiteral("SELECT * FROM SD WHERE ");
    sql += c.dateKind == 1 ? QLatin1String("FDTE ") : QLatin1String("DATE ");
    sql += QLatin1String("BETWEEN ") + SqlQuote(c.start) + QLatin1String(" AND ") + SqlQuote(c.end);
    if (c.useStat)
        sql += QLatin1String(" AND STAT=") + number(c.stat);
    if (c.useJita && c.jita == 1)
        sql += QLatin1String(" AND JITA=0");
    if (c.useJita && c.jita == 2)
        sql += QLatin1String(" AND JITA=1");
    if (c.useSfna)
        sql += likeCondition(QLatin1String("SFNA"), c.sfna);
    if (c.useAite)
        sql += likeCondition(QLatin1String("AITE"), c.aite);
    if (c.useTitl)
        sql += likeCondition(QLatin1String("TITL"), c.titl);
    if (c.usePric)
        sql += QLatin1String(" AND PRIC BETWEEN ") + number(AmountValue(c.pricSt)) + QLatin1String(" AND ") +
               number(AmountValue(c.pricEn));
    sql += c.incDel ? QLatin1String(" AND FDEL=1") : QLatin1String(" AND FDEL=0");
    if (c.invo)
        sql += QLatin1String(" AND INVO=1");
    sql += QLatin1String(" ORDER BY ") + sortColumn(c.sortKey) + direction(c.sortType);
    sql += QLatin1String(",SDID") + direction(c.sortType) + QLatin1Char(';');
    return sql;
}

den_data DocumentFromRow(const sql_data &s, int row) {
    den_data rec;
    if (row >= 0 && row < s.rows.size())
        RowReader().read(s.rows.at(row), rec);
    return rec;
}

bool RunSearch(sql_data &s, const SearchConditions &c, ResultList &list) {
    s.sql = BuildSearchStatement(c);
    // The rows go into a list of their own, so a search that fails halfway leaves the shown
    // list as it was; the old list's storage is freed once the new one stands.
    ResultList found;
    if (!SqlSelect(s, [&found](const SqlRow &row) { found.appendRow(row); }))
        return false;
    list = std::move(found);
    return true;
}

bool EnsureSearchIndexes(sql_data &s) {
    // Only the deleted list gets indexes: its few rows are found at once, in date order. The
    // live list is served best by a table scan and a sort: an index on FDEL and the date
    // would be used for every search and fetches each hit of a year or more through it, which
    // is slower than reading the table through. The partial indexes below are never chosen
    // for live searches, and deleted rows are few, so they cost little to keep.
    s.sql = QStringLiteral("CREATE INDEX IF NOT EXISTS SD_DELETED_DATE ON SD(DATE) WHERE FDEL=1;"
                           "CREATE INDEX IF NOT EXISTS SD_DELETED_FDTE ON SD(FDTE) WHERE FDEL=1;");
    const bool ok = SqlExec(s);
    SqlClear(s);
    return ok;
}
