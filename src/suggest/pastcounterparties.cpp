#include "suggest/pastcounterparties.h"
#include "db/session.h"
#include "settings/system_data.h"
#include "suggest/suggestion.h"

QStringList PastCounterparties(sql_data &s, int limit) {
    QStringList names;
    s.sql = QStringLiteral("SELECT AITE FROM SD WHERE AITE <> '' GROUP BY AITE ORDER BY MAX(SDID) DESC LIMIT ") +
            QString::number(limit) + QLatin1Char(';');
    if (!SqlSelect(s, [&names](const SqlRow &row) { names.append(QString::fromUtf8(row.bytes(0))); }))
        return {};
    return names;
}

SuggestContext MakeSuggestContext(const system_data &sys, const QStringList &past) {
    SuggestContext context;
    context.ownCompany = sys.corp;
    context.typeNames = sys.stat_name;
    context.pastCounterparties = past;
    return context;
}
