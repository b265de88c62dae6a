#pragma once
#include <QList>
#include <QString>
#include <QStringList>

struct sql_data;
class SqlDialect;

// What the register knows of each document's text: table SD_TEXT beside SD (which never changes
// for it), one row per document, on both engines.
//   SDID   SD's number (the key)
//   REGNO  the qualified-invoice registration number, "T" + 13 digits, or ''
//   SOURCE where the text came from: 'text' (the text layer), 'ocr', or 'typed' (the
//          registration number was typed or corrected by the user)
//   VERS   the version of the reader that made the row; 0 for a row written by hand
//   RTIM   when the text was read, "yyyy/mm/dd hh:mm:ss"
//   ISSU   the issuer block as a line of keys (IssuerBlock); '' when none was made
//   FOLD   BODY folded for searching (FoldText); NULL: not folded yet, BODY stands for it
//   BODY   the text as read, one line of the page per line, pages separated by a form feed
// Every column but SDID has a default, so a row written with SDID, REGNO, SOURCE and BODY alone
// is whole (and found by the search, unfolded, until a reader folds it).
//
// The search index is kept by triggers in plain SQL, so the sqlite3 shell can write the table:
// on SQLite an FTS5 trigram index (SD_TEXT_INDEX, external content, without positions; a term
// is matched against the folded text itself), on PostgreSQL a pg_trgm GIN index on the folded
// text. A row is never deleted (a trigger refuses it), and a change of REGNO leaves a history
// row (更新, column REGNO) as a change of SD's columns does.

// One row of SD_TEXT as written.
struct TextRow {
    QString regno;
    QString source = QStringLiteral("text");
    QString body;
    QString fold;
    QString issuer;
    int version = 0;
};

// The objects of the text table on `dialect`, created if missing, in order.
QStringList TextTableStatements(const SqlDialect &dialect);
// Creates whatever of the text table is missing (the table, its triggers and its index), in one
// write transaction; true when all exist afterwards. On PostgreSQL the trigram index needs the
// extension pg_trgm: where it cannot be made, the table is made without it (a search then reads
// the table through). A role that may not make tables finds them made by the owner. The history
// table (CreateAuditObjects) must exist first: false, and nothing made, without it.
bool CreateTextTable(sql_data &s);
// True when the register has table SD_TEXT.
bool HasTextTable(sql_data &s);

// Writes the text row of document `sdid`, replacing the one it has (a changed REGNO is
// recorded in the history). `read` is the read time; empty: now. True when it was written.
bool WriteTextRow(sql_data &s, qint64 sdid, const TextRow &row, const QString &read = QString());
// Changes only the registration number of `sdid` (and SOURCE to 'typed'); writes a row with an
// empty body when the document has none yet. True when it was written.
bool WriteTypedRegistration(sql_data &s, qint64 sdid, const QString &regno);

// The stored row of `sdid`; `found` false when there is none (or it could not be read).
TextRow ReadTextRow(sql_data &s, qint64 sdid, bool *found = nullptr);

// A document whose text is still to be read: none kept, one kept by an older reader (version
// below `version`), or, with `withOcr`, one read without text (a scan read without OCR).
struct TextToRead {
    qint64 sdid = 0;
    QString name;         // SFNA
    bool deleted = false; // FDEL: its file lies in the deleted folder
};
// Those documents in SDID order (at most `limit`, when above 0); `ok` false when they could not
// be read.
QList<TextToRead> TextsToRead(sql_data &s, int version, bool withOcr, bool *ok = nullptr, int limit = 0);

// A statement selecting the SDID of every document whose text holds `folded`, a non-empty term
// folded as the texts are (FoldText). A term of three or more characters goes through the search
// index; a shorter one through the index's trigrams it begins (SQLite) or a read of the texts; a
// term holding a GLOB wildcard is looked for by reading the texts through.
QString DocumentsHolding(const SqlDialect &dialect, const QString &folded);
