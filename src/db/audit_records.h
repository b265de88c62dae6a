#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <limits>
#include <optional>

struct sql_data;

// The rows of the audit tables (see db/audit_schema.h) and the statements that read and write them.

// One row of SD_FILE: what was recorded of a document's stored file.
struct file_record {
    qint64 SDID = 0;
    qint64 FSIZ = 0;   // size in bytes
    QString HASH;      // SHA-256, lower-case hex
    QString RTIM;      // when it was recorded, "yyyy/MM/dd HH:mm:ss"
    bool LATE = false; // recorded after the fact, for a register older than the table
};

// One row of SD_HISTORY. A NULL value reads as an empty text with its flag set.
struct history_row {
    qint64 HSID = 0;
    qint64 SDID = 0;
    QString HTIM;
    QString ACTN;
    QString COLN;
    QString BVAL;
    QString AVAL;
    bool beforeNull = false;
    bool afterNull = false;
};

// Records size and SHA-256 of document `sdid`'s file, replacing an earlier record of it; with
// `later` (a record made after the fact) only when it has none yet. `utcOffset` (seconds east of
// UTC of the local time the file's stamp was written in) goes into TZOF where the register has
// that column (s.file_offsets).
bool StoreFileRecord(sql_data &s, qint64 sdid, qint64 size, const QString &sha256, bool later,
                     std::optional<int> utcOffset = std::nullopt);

// The recorded sizes of the documents with SDIDs from `first` to `last`, in one query. Empty
// when the register has no SD_FILE table (an older register, or one another program made).
QHash<qint64, qint64> RecordedSizes(sql_data &s, qint64 first, qint64 last);

// Every row of SD_FILE by SDID; `ok` is false when the table cannot be read.
QHash<qint64, file_record> ReadFileRecords(sql_data &s, bool *ok = nullptr);

// The history of document `sdid`, newest first; every document's history (oldest first) for
// kAllHistory. `ok` is false when the table cannot be read.
inline constexpr qint64 kAllHistory = std::numeric_limits<qint64>::min();
QList<history_row> ReadHistory(sql_data &s, qint64 sdid, bool *ok = nullptr);

// Rows taken out of SD_HISTORY: the numbers given out so far (sqlite_sequence) less the rows
// still there. 0 for an intact table; -1 when it cannot be read. Always 0 on PostgreSQL, whose
// identity leaves gaps of its own (numbers taken by transactions that rolled back).
qint64 MissingHistoryRows(sql_data &s);
