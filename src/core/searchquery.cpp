#include "core/searchquery.h"
#include "db/session.h"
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

// Fills `rec` from one result row of the session: every value followed by a NUL byte.
// The row is walked once instead of once per column.
void fillFromRow(const QByteArray &row, den_data &rec) {
    const char *p = row.constData();
    const char *const end = p + row.size();
    for (int column = 0; column < 15; ++column) {
        const char *stop = p < end ? static_cast<const char *>(std::memchr(p, '\0', size_t(end - p))) : nullptr;
        if (!stop)
            stop = end;
        switch (column) {
        case 0: rec.SDID = intValue(p, stop); break;
        case 1: rec.STAT = intValue(p, stop); break;
        case 2: rec.FDTE = QString::fromUtf8(p, stop - p); break;
        case 3: rec.SFNA = QString::fromUtf8(p, stop - p); break;
        case 4: rec.DATE = QString::fromUtf8(p, stop - p); break;
        case 5: rec.AITE = QString::fromUtf8(p, stop - p); break;
        case 6: rec.TITL = QString::fromUtf8(p, stop - p); break;
        case 7: rec.USER = QString::fromUtf8(p, stop - p); break;
        case 8: rec.PRIC = intValue(p, stop); break;
        case 9: rec.JITA = intValue(p, stop); break;
        case 10: rec.CDTE = QString::fromUtf8(p, stop - p); break;
        case 11: rec.FTSP = QString::fromUtf8(p, stop - p); break;
        case 12: rec.INVO = intValue(p, stop); break;
        case 13: rec.CHMM = QString::fromUtf8(p, stop - p); break;
        case 14: rec.FDEL = intValue(p, stop) != 0; break;
        }
        p = stop < end ? stop + 1 : end;
    }
    rec.mark = true;
    rec.changed = false;
}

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
        fillFromRow(s.rows.at(row), rec);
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
    list = QList<den_data>();
    const qsizetype n = s.rows.size();
    list.reserve(n);
    for (qsizetype r = 0; r < n; ++r) {
        fillFromRow(s.rows.at(r), list.emplace_back());
        s.rows[r] = QByteArray();
    }
    SqlClear(s);
    return true;
}

bool EnsureSearchIndexes(sql_data &s) {
    // FDEL first: every search asks for one of its two values, then a range of one date
    // column. The rowid (SDID) ends every index, so the default order DATE, SDID in either
    // direction is read straight from the index without a sort.
    s.sql = QStringLiteral("CREATE INDEX IF NOT EXISTS SD_FDEL_DATE ON SD(FDEL,DATE);"
                           "CREATE INDEX IF NOT EXISTS SD_FDEL_FDTE ON SD(FDEL,FDTE);");
    const bool ok = SqlExec(s);
    SqlClear(s);
    return ok;
}
