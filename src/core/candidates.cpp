#include "core/candidates.h"
#include "core/context.h"
#include "db/dialect.h"
#include "db/session.h"

QString CandidateStatement(int column, const QString &text, int limit, const SqlDialect &dialect) {
    const QLatin1String name = column == kCandidateAite ? QLatin1String("AITE") : QLatin1String("TITL");
    QString sql = QLatin1String("SELECT ") + name + QLatin1String(" FROM SD");
    if (!text.isEmpty())
        sql += QLatin1String(" WHERE ") + dialect.like(name, QLatin1String("%%") + text + QLatin1String("%%"));
    sql += QLatin1String(" GROUP BY ") + name + QLatin1Char(' ') + dialect.groupNewestFirst() +
           QLatin1String(" LIMIT ") + QString::number(limit) + QLatin1Char(';');
    return sql;
}

int QueryCandidates(ZepContext &ctx, int column, const QString &text) {
    ctx.cand_list.clear();
    ctx.sql.sql = CandidateStatement(column, text, ctx.sys.kolmt, DialectOf(ctx.sql));
    if (!SqlExec(ctx.sql))
        return 0;
    const int rows = int(ctx.sql.rows.size());
    ctx.cand_list.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QString value = SqlText(ctx.sql, 0, r);
        if (!value.isEmpty())
            ctx.cand_list.append(std::move(value));
    }
    SqlClear(ctx.sql);
    return int(ctx.cand_list.size());
}
