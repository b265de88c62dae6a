#include "core/searchquery.h"
#include "db/session.h"
#include <array>
#include <charconv>
#include <cstring>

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

// A stored value read as an integer the way SqlInt reads it: the whole value must be a
// decimal number that fits, else 0.
int intValue(const char *begin, const char *end) {
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, 10);
    return error == std::errc() && stop == end ? value : 0;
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
        const char *p = row.constData();
        const char *const end = p + row.size();
        for (int column = 0; column < 15; ++column) {
            const char *stop = p < end ? static_cast<const char *>(std::memchr(p, '\0', size_t(end - p))) : nullptr;
            if (!stop)
                stop = end;
            const QByteArrayView value(p, stop);
            if (const TextField field = kTextFields[column]) {
                if (!previousRow.isNull() && value == previousValue[column]) {
                    rec.*field = previousText[column];
                } else {
                    rec.*field = QString::fromUtf8(value);
                    previousText[column] = rec.*field;
                }
                previousValue[column] = value;
            } else {
                const int number = intValue(p, stop);
                switch (column) {
                case 0:
                    rec.SDID = number;
                    break;
                case 1:
                    rec.STAT = number;
                    break;
                case 8:
                    rec.PRIC = number;
                    break;
                case 9:
                    rec.JITA = number;
                    break;
                case 12:
                    rec.INVO = number;
                    break;
                default:
                    rec.FDEL = number != 0;
                    break;
                }
            }
            p = stop < end ? stop + 1 : end;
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
    const QByteArray bytes = text.toLatin1();
    const char *begin = bytes.constData();
    const char *const end = begin + bytes.size();
    // from_chars takes "-" but not "+"; a "+" is a sign only when a digit follows it.
    if (begin < end && *begin == '+' && begin + 1 < end && begin[1] >= '0' && begin[1] <= '9')
        ++begin;
    return intValue(begin, end);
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

bool RunSearch(sql_data &s, const SearchConditions &c, QList<den_data> &list) {
    s.sql = BuildSearchStatement(c);
    if (!SqlExec(s)) {
        SqlClear(s); // rows delivered before the failure are of no use
        return false;
    }
    // The old records go first, then each row's text is released as soon as its record
    // stands, so a large result is not held twice at any moment.
    list.clear(); // keeps the list's storage for the new records
    const qsizetype n = s.rows.size();
    list.reserve(n);
    RowReader reader;
    for (qsizetype r = 0; r < n; ++r) {
        reader.read(s.rows.at(r), list.emplace_back());
        s.rows[r] = QByteArray();
    }
    if (list.capacity() > 2 * n + 1024)
        list.squeeze(); // a small result does not keep a large search's storage
    SqlClear(s);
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
