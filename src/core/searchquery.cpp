#include "core/searchquery.h"
#include "core/textfold.h"
#include "db/session.h"
#include "db/text_table.h"
#include "platform/interaction.h"

namespace {

// Direction of the sort list: index 1 ascending, anything else descending.
QLatin1String direction(int sortType) { return sortType == 1 ? QLatin1String(" ASC") : QLatin1String(" DESC"); }

QLatin1String sortColumn(int sortKey) {
    static const char *const columns[] = {"DATE", "FDTE", "AITE", "PRIC", "TITL", "STAT"};
    if (sortKey < 0 || sortKey >= int(std::size(columns)))
        sortKey = 0;
    return QLatin1String(columns[sortKey]);
}

// " AND <column> LIKE '%%text%%'": the doubled percent signs match like single ones.
QString likeCondition(const SqlDialect &dialect, QLatin1String column, const QString &text) {
    return QLatin1String(" AND ") + dialect.like(column, QLatin1String("%%") + text + QLatin1String("%%"));
}

// A bound of the date range: a real date in its stored form (yyyy/mm/dd with zeros), anything
// else as typed, which simply finds nothing.
QString periodBound(const QString &text) {
    const QString date = CheckedDateText(text);
    return SqlQuote(date.isEmpty() ? text : date);
}

} // namespace

QString BuildSearchStatement(const SearchConditions &c, const SqlDialect &dialect) {
    QString sql = QStringLiteral("SELECT * FROM SD WHERE ");
    sql += c.dateKind == 1 ? QLatin1String("FDTE ") : QLatin1String("DATE ");
    sql += QLatin1String("BETWEEN ") + periodBound(c.start) + QLatin1String(" AND ") + periodBound(c.end);
    if (c.useStat)
        sql += QLatin1String(" AND STAT=") + QString::number(c.stat);
    if (c.useJita && c.jita == 1)
        sql += QLatin1String(" AND JITA=0");
    if (c.useJita && c.jita == 2)
        sql += QLatin1String(" AND JITA=1");
    if (c.useSfna)
        sql += likeCondition(dialect, QLatin1String("SFNA"), c.sfna);
    if (c.useAite)
        sql += likeCondition(dialect, QLatin1String("AITE"), c.aite);
    if (c.useTitl)
        sql += likeCondition(dialect, QLatin1String("TITL"), c.titl);
    if (c.usePric)
        sql += QLatin1String(" AND PRIC BETWEEN ") + QString::number(AmountValue(c.pricSt)) + QLatin1String(" AND ") +
               QString::number(AmountValue(c.pricEn));
    sql += c.incDel ? QLatin1String(" AND FDEL=1") : QLatin1String(" AND FDEL=0");
    if (c.invo)
        sql += QLatin1String(" AND INVO=1");
    if (c.useBody)
        sql += BodyCondition(c.body, dialect);
    sql += QLatin1String(" ORDER BY ") + sortColumn(c.sortKey) + direction(c.sortType);
    sql += QLatin1String(",SDID") + direction(c.sortType) + QLatin1Char(';');
    return sql;
}

QString BodyCondition(const QString &term, const SqlDialect &dialect) {
    const QString folded = FoldText(term).trimmed();
    if (folded.isEmpty())
        return QString();
    return QLatin1String(" AND SDID IN (") + DocumentsHolding(dialect, folded) + QLatin1Char(')');
}

AmountBound CheckAmountRange(const SearchConditions &c, Interaction &ui) {
    int value = 0;
    if (!c.usePric || (ReadAmount(c.pricSt, value) && ReadAmount(c.pricEn, value)))
        return AmountBound::None;
    if (!ReadAmount(c.pricSt, value)) {
        ui.ShowMsg(QStringLiteral("金額の下限が有効ではありません"), QStringLiteral("検索"));
        return AmountBound::Lower;
    }
    ui.ShowMsg(QStringLiteral("金額の上限が有効ではありません"), QStringLiteral("検索"));
    return AmountBound::Upper;
}

bool RunSearch(sql_data &s, const SearchConditions &c, ResultList &list) {
    s.sql = BuildSearchStatement(c, DialectOf(s));
    // The rows go into a list of their own, so a search that fails halfway leaves the shown
    // list as it was; the old list's storage is freed once the new one stands.
    ResultList found;
    // A search never waits long on a register another PC holds; the next action gets the
    // session's own wait back.
    const int wait = s.busy_timeout_ms;
    if (SqlWaitSetPerStatement(s))
        s.busy_timeout_ms = kSearchLockWaitMs;
    const bool ok = SqlSelect(s, [&found](const SqlRow &row) { found.appendRow(row); });
    s.busy_timeout_ms = wait;
    if (!ok)
        return false;
    list = std::move(found);
    return true;
}

QString SearchFailureText(const sql_data &s) {
    if (!SqlIsOpen(s))
        return QStringLiteral("台帳が開かれていないため、検索できませんでした");
    if (SqlLocked(s)) {
        const QString waited =
            SqlWaitSetPerStatement(s) ? QStringLiteral("(%1秒待ちました)").arg(kSearchLockWaitMs / 1000) : QString();
        return SqlFailureText(
            QStringLiteral("台帳が他のプログラムにロックされているため、検索できませんでした") + waited, s);
    }
    return SqlFailureText(QStringLiteral("検索できませんでした"), s);
}
