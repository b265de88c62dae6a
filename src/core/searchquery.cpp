#include "core/searchquery.h"
#include "core/textfold.h"
#include "db/session.h"
#include "platform/interaction.h"
#include <QRegularExpression>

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
    // The folded text, or the text itself in a row no reader has folded yet.
    const QLatin1String text("COALESCE(FOLD,BODY)");
    const bool indexed = CharacterCount(folded) >= 3;
    // The trigram index takes a GLOB pattern's trigrams from the runs between its wildcards, so
    // a term holding one of them is looked for by reading the texts through.
    const bool globbed = folded.contains(QRegularExpression(QStringLiteral("[*?\\[\\]]")));
    QString found;
    if (!dialect.isPostgres() && indexed && !globbed) {
        // The index takes the term's trigrams, and each candidate is matched against its
        // folded text.
        found = QLatin1String("SELECT rowid FROM SD_TEXT_INDEX WHERE FOLD GLOB ") +
                SqlQuote(QLatin1Char('*') + folded + QLatin1Char('*'));
    } else if (dialect.isPostgres() && indexed) {
        QString pattern;
        for (const QChar c : folded) {
            if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
                pattern += QLatin1Char('\\');
            pattern += c;
        }
        found = QLatin1String("SELECT SDID FROM SD_TEXT WHERE ") + text + QLatin1String(" LIKE ") +
                SqlQuote(QLatin1Char('%') + pattern + QLatin1Char('%')) + QLatin1String(" ESCAPE '\\'");
    } else if (!dialect.isPostgres() && !globbed) {
        // A term of one or two characters begins trigrams of the index (the folded text ends in
        // two line ends): the rows holding any of those.
        QList<uint> after = folded.toUcs4();
        after.last() = after.last() == 0xD7FF ? 0xE000 : after.last() + 1;
        found = QLatin1String("SELECT rowid FROM SD_TEXT_INDEX WHERE SD_TEXT_INDEX MATCH (SELECT "
                              "COALESCE(group_concat('\"'||replace(term,'\"','\"\"')||'\"',' OR '),'\"\"') FROM "
                              "SD_TEXT_TERMS WHERE term>=") +
                SqlQuote(folded) + QLatin1String(" AND term<") +
                SqlQuote(QString::fromUcs4(reinterpret_cast<const char32_t *>(after.constData()), after.size())) +
                QLatin1Char(')');
    } else {
        found = QLatin1String("SELECT SDID FROM SD_TEXT WHERE ") +
                (dialect.isPostgres() ? QLatin1String("strpos(") : QLatin1String("instr(")) + text + QLatin1Char(',') +
                SqlQuote(folded) + QLatin1String(")>0");
    }
    return QLatin1String(" AND SDID IN (") + found + QLatin1Char(')');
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
