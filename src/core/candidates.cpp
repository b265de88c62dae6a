/*
 * Builds and runs the grouped SELECT that offers the distinct values of one SD column.
 * QueryCandidates goes through CandidateValues, which puts the text from CandidateStatement,
 * written for the session's dialect, into s.sql before SqlSelect runs it and hands over the rows
 * one at a time.
 */
#include "core/candidates.h"
#include "core/context.h"
#include "db/session.h"

QString CandidateStatement(int column, const QString &text, int limit, const SqlDialect &dialect,
                           CandidateOrder order) {
    const QLatin1String name = column == kCandidateAite ? QLatin1String("AITE") : QLatin1String("TITL");
    QString sql = QLatin1String("SELECT ") + name + QLatin1String(" FROM SD");
    // The dialect writes the LIKE condition; two adjacent percent signs match just what one does.
    if (!text.isEmpty())
        sql += QLatin1String(" WHERE ") + dialect.like(name, QLatin1String("%%") + text + QLatin1String("%%"));
    const QString newestFirst =
        order == CandidateOrder::LatestUse ? QStringLiteral("ORDER BY MAX(SDID) DESC") : dialect.groupNewestFirst();
    sql += QLatin1String(" GROUP BY ") + name + QLatin1Char(' ') + newestFirst + QLatin1String(" LIMIT ") +
           QString::number(limit) + QLatin1Char(';');
    return sql;
}

QStringList CandidateValues(sql_data &s, int column, const QString &text, int limit, CandidateOrder order) {
    QStringList values;
    s.sql = CandidateStatement(column, text, limit, DialectOf(s), order);
    const bool read = SqlSelect(s, [&values](const SqlRow &row) {
        const QByteArrayView value = row.bytes(0);
        if (!value.isEmpty())
            values.append(QString::fromUtf8(value));
    });
    // Rows may already be collected when the read fails, so a partial list is dropped.
    return read ? values : QStringList();
}

int QueryCandidates(ZepContext &ctx, int column, const QString &text) {
    ctx.cand_list = CandidateValues(ctx.sql, column, text, ctx.sys.kolmt);
    return int(ctx.cand_list.size());
}
