/*
 * Reads earlier documents from the register as examples for suggestions: it checks that the text
 * table exists, then turns each row of one joined query into a PastDocument.
 */
#include "suggest/pastdocuments.h"
#include "db/dialect.h"
#include "db/session.h"

QVector<PastDocument> PastDocuments(sql_data &s, int limit) {
    QVector<PastDocument> past;
    // A register of an older version, or one whose text table is not made yet, teaches nothing.
    s.sql = DialectOf(s).countTables(QLatin1String("SD_TEXT"));
    if (!SqlExec(s) || SqlInt(s, 0, 0) == 0)
        return past;
    // Either REGNO or ISSU is enough for a row to count; with the highest SDID first, the limit
    // cuts off the lowest ids.
    s.sql = QStringLiteral("SELECT SD.SDID,SD.DATE,SD.AITE,SD.STAT,SD.JITA,T.REGNO,T.ISSU FROM SD JOIN SD_TEXT T ON "
                           "T.SDID=SD.SDID WHERE SD.FDEL=0 AND SD.AITE<>'' AND (T.REGNO<>'' OR T.ISSU<>'') "
                           "ORDER BY SD.SDID DESC LIMIT ") +
            QString::number(limit) + QLatin1Char(';');
    const auto text = [](const SqlRow &row, int column) { return QString::fromUtf8(row.bytes(column)); };
    const bool ok = SqlSelect(s, [&](const SqlRow &row) {
        PastDocument doc;
        qint64 type = 0, issuedBy = 0;
        row.wholeNumber(0, doc.sdid);
        row.wholeNumber(3, type);
        row.wholeNumber(4, issuedBy);
        doc.date = text(row, 1);
        doc.counterparty = text(row, 2);
        doc.type = int(type);
        doc.issuedBy = issuedBy != 0 ? 1 : 0;
        doc.registration = text(row, 5);
        doc.issuerBlock = text(row, 6);
        past.append(doc);
    });
    // Rows gathered before a failure are dropped, so the caller gets the whole result or an empty
    // list, never part of it.
    return ok ? past : QVector<PastDocument>();
}
