/*
 * Builds the SQL that writes and reads the audit tables and turns the result rows into plain
 * structs. The functions share the caller's sql_data: each puts its statement into s.sql, runs it
 * with SqlExec and takes what it reads from the results left in s, so a call overwrites the
 * previous statement. The dialect of s decides where SQLite and PostgreSQL need different SQL.
 */
#include "db/audit_records.h"
#include "db/audit_schema.h"
#include "db/dialect.h"
#include "db/session.h"

bool StoreFileRecord(sql_data &s, qint64 sdid, qint64 size, const QString &sha256, bool later,
                     std::optional<int> utcOffset) {
    QString columns = QStringLiteral("SDID,FSIZ,HASH,RTIM,LATE");
    QString values = QString::number(sdid) + QLatin1Char(',') + QString::number(size) + QLatin1Char(',') +
                     SqlQuote(sha256) + QLatin1Char(',') + DialectOf(s).now() + QLatin1Char(',') +
                     QLatin1Char(later ? '1' : '0');
    // The upsert changes an existing row in place, so the update triggers on SD_FILE see the old
    // and the new values and can write the history.
    QString replaced = QStringLiteral("FSIZ=excluded.FSIZ,HASH=excluded.HASH,RTIM=excluded.RTIM,LATE=excluded.LATE");
    // A statement naming TZOF would fail on a table without that column. Without utcOffset, a
    // replaced record's earlier offset becomes NULL.
    if (s.file_offsets) {
        columns += QStringLiteral(",TZOF");
        values += QLatin1Char(',') + (utcOffset ? QString::number(*utcOffset) : QStringLiteral("NULL"));
        replaced += QStringLiteral(",TZOF=excluded.TZOF");
    }
    const QString insert = QStringLiteral("INTO SD_FILE(") + columns + QStringLiteral(") VALUES(") + values;
    if (later) {
        // Fills a gap only: a record the program made meanwhile stays as it is.
        s.sql = DialectOf(s).isPostgres()
                    ? QStringLiteral("INSERT ") + insert + QStringLiteral(") ON CONFLICT DO NOTHING;")
                    : QStringLiteral("INSERT OR IGNORE ") + insert + QStringLiteral(");");
        // Success here means that the statement ran, not that a row was added.
        return SqlExec(s);
    }
    s.sql = QStringLiteral("INSERT ") + insert + QStringLiteral(") ON CONFLICT(SDID) DO UPDATE SET ") + replaced +
            QLatin1Char(';');
    return SqlExec(s);
}

// Both ends of the range are included. A failed query gives an empty hash, just as a range without
// records does.
QHash<qint64, qint64> RecordedSizes(sql_data &s, qint64 first, qint64 last) {
    QHash<qint64, qint64> sizes;
    s.sql = QStringLiteral("SELECT SDID,FSIZ FROM SD_FILE WHERE SDID BETWEEN ") + QString::number(first) +
            QStringLiteral(" AND ") + QString::number(last) + QLatin1Char(';');
    if (!SqlExec(s))
        return sizes;
    sizes.reserve(s.rows.size());
    for (const QByteArray &row : std::as_const(s.rows)) {
        SqlRowWalk walk(row);
        qint64 sdid = 0;
        qint64 size = 0;
        // The walk hands out values in column order, so SDID must be read before FSIZ. A row where
        // either is not a whole number is left out.
        if (ReadWholeNumber(walk.next(), sdid) && ReadWholeNumber(walk.next(), size))
            sizes.insert(sdid, size);
    }
    s.rows.clear();
    return sizes;
}

QHash<qint64, file_record> ReadFileRecords(sql_data &s, bool *ok) {
    QHash<qint64, file_record> records;
    // TZOF is not asked for, so the query also suits a table without it. The indexes below follow
    // this column order.
    s.sql = QStringLiteral("SELECT SDID,FSIZ,HASH,RTIM,LATE FROM SD_FILE;");
    const bool read = SqlExec(s);
    if (ok)
        *ok = read;
    for (int r = 0; r < s.row_count; ++r) {
        file_record rec;
        rec.SDID = SqlInt64(s, 0, r);
        rec.FSIZ = SqlInt64(s, 1, r);
        rec.HASH = SqlText(s, 2, r);
        rec.RTIM = SqlText(s, 3, r);
        rec.LATE = SqlInt64(s, 4, r) != 0;
        records.insert(rec.SDID, rec);
    }
    s.rows.clear();
    return records;
}

QList<history_row> ReadHistory(sql_data &s, qint64 sdid, bool *ok) {
    // The NULL flags ride along, as the session gives NULL and '' alike as an empty value; the
    // server gives a truth value as t or f, so there they are asked for as numbers.
    const QString columns =
        DialectOf(s).isPostgres()
            ? QStringLiteral("SELECT HSID,SDID,HTIM,ACTN,COLN,BVAL,AVAL,(BVAL IS NULL)::int,(AVAL IS NULL)::int "
                             "FROM SD_HISTORY")
            : QStringLiteral("SELECT HSID,SDID,HTIM,ACTN,COLN,BVAL,AVAL,BVAL IS NULL,AVAL IS NULL FROM SD_HISTORY");
    // HSID counts up, so it stands for the order of events, which HTIM could not settle for rows
    // written within the same second.
    s.sql = sdid == kAllHistory ? columns + QStringLiteral(" ORDER BY HSID;")
                                : columns + QStringLiteral(" WHERE SDID=") + QString::number(sdid) +
                                      QStringLiteral(" ORDER BY HSID DESC;");
    const bool read = SqlExec(s);
    if (ok)
        *ok = read;
    QList<history_row> rows;
    rows.reserve(s.row_count);
    for (int r = 0; r < s.row_count; ++r) {
        history_row h;
        h.HSID = SqlInt64(s, 0, r);
        h.SDID = SqlInt64(s, 1, r);
        h.HTIM = SqlText(s, 2, r);
        h.ACTN = SqlText(s, 3, r);
        h.COLN = SqlText(s, 4, r);
        h.BVAL = SqlText(s, 5, r);
        h.AVAL = SqlText(s, 6, r);
        // A registration row has a NULL BVAL, which reads as an empty text with beforeNull set.
        h.beforeNull = SqlInt64(s, 7, r) != 0;
        h.afterNull = SqlInt64(s, 8, r) != 0;
        rows.append(h);
    }
    s.rows.clear();
    return rows;
}

qint64 MissingHistoryRows(sql_data &s) {
    // A sequence on PostgreSQL also hands numbers to transactions that roll back, so a gap
    // there tells nothing; its history is kept by the triggers and the role's rights alone.
    if (DialectOf(s).isPostgres())
        return 0;
    // sqlite_sequence rolls back with its transaction, so an undone insert leaves no gap here.
    // With 120 numbers given out and 117 rows kept, the result is 3.
    s.sql = QStringLiteral("SELECT (SELECT seq FROM sqlite_sequence WHERE name='SD_HISTORY'),"
                           "(SELECT COUNT(*) FROM SD_HISTORY);");
    if (!SqlExec(s))
        return -1;
    const qint64 given = SqlInt64(s, 0, 0);
    const qint64 kept = SqlInt64(s, 1, 0);
    return given > kept ? given - kept : 0;
}
