/*
 * Copies a register's rows from one database session to another and checks the copy by reading it
 * back. Copier::run lays out the tables, counts the rows, copies them while keeping a digest of
 * each source row, and at the end compares those digests with the target's rows. The text table
 * goes in a second pass, after the triggers and the table itself are made. A failed statement is
 * told in result_.failure and a bad row in result_.problems; either ends the run early, with
 * nothing undone here, so the caller has to discard what the target already got.
 */
#include "backup/tablecopy.h"
#include "db/audit_schema.h"
#include "db/dialect.h"
#include "db/sd_columns.h"
#include "db/session.h"
#include "db/text_table.h"
#include "platform/sha256.h"
#include <algorithm>
#include <array>
#include <vector>

namespace backup {

namespace {

// One table of the copy; its key is the first column, and rows go in its order.
struct CopiedTable {
    QString name;
    QList<QLatin1String> columns;
    // The counter in RowTransfer that goes up by one for each source row read from this table.
    qint64 RowTransfer::*count;
};

const QString kTextTable = QStringLiteral("SD_TEXT");

// The order of this list is the order of copying within a pass. In each table the key has to stay
// the first column: the rows are sorted by it and digestOf reads it as a number.
QList<CopiedTable> copiedTables() {
    QList<QLatin1String> sdColumns;
    for (const sd::ColumnDecl &column : sd::kColumns)
        sdColumns << QLatin1String(column.name);
    return {
        {QStringLiteral("SD"), sdColumns, &RowTransfer::documents},
        {QStringLiteral("SD_FILE"),
         {QLatin1String("SDID"), QLatin1String("FSIZ"), QLatin1String("HASH"), QLatin1String("RTIM"),
          QLatin1String("LATE")},
         &RowTransfer::files},
        {QStringLiteral("SD_HISTORY"),
         {QLatin1String("HSID"), QLatin1String("SDID"), QLatin1String("HTIM"), QLatin1String("ACTN"),
          QLatin1String("COLN"), QLatin1String("BVAL"), QLatin1String("AVAL")},
         &RowTransfer::history},
        {kTextTable,
         {QLatin1String("SDID"), QLatin1String("REGNO"), QLatin1String("SOURCE"), QLatin1String("VERS"),
          QLatin1String("RTIM"), QLatin1String("ISSU"), QLatin1String("FOLD"), QLatin1String("BODY")},
         &RowTransfer::texts},
    };
}

bool isTextTable(const CopiedTable &table) { return table.name == kTextTable; }

// Each session's dialect spells the names, but their order is the table's on both sides. The
// digests depend on that order, so source and target have to be read with the same list.
QString columnList(const SqlDialect &dialect, const CopiedTable &table) {
    QStringList names;
    for (const QLatin1String column : table.columns)
        names << dialect.column(column);
    return names.join(QLatin1Char(','));
}

// compareTable walks both sides in step and relies on this order by key.
QString selectAll(const SqlDialect &dialect, const CopiedTable &table) {
    return QStringLiteral("SELECT ") + columnList(dialect, table) + QStringLiteral(" FROM ") + table.name +
           QStringLiteral(" ORDER BY ") + table.columns.first() + QLatin1Char(';');
}

// How a line names a row: "SD SDID 12", "SD_HISTORY HSID 7".
QString rowName(const CopiedTable &table, qint64 key) {
    return table.name + QLatin1Char(' ') + table.columns.first() + QLatin1Char(' ') + QString::number(key);
}

// A row's key and the digest of its values as text in column order, NULL apart from ''.
struct RowDigest {
    qint64 key = 0;
    Sha256::Digest digest{};
};

// Each value is hashed behind its length: "ab" as V2:ab, an empty text as V0: and NULL as N. The
// length keeps neighbouring columns apart: "ab","c" gives V2:abV1:c and "a","bc" gives V1:aV2:bc,
// where the bare bytes would be abc for both.
RowDigest digestOf(const SqlRow &row) {
    Sha256 hash;
    for (int c = 0; c < row.columns(); ++c) {
        if (row.isNull(c)) {
            hash.addData(QByteArrayView("N", 1));
            continue;
        }
        const QByteArrayView value = row.bytes(c);
        const QByteArray length = 'V' + QByteArray::number(value.size()) + ':';
        hash.addData(length);
        hash.addData(value);
    }
    RowDigest digest;
    row.wholeNumber(0, digest.key);
    digest.digest = hash.result();
    return digest;
}

// Collects rows into multi-row INSERT statements on the target.
class RowWriter {
public:
    RowWriter(sql_data &to, const CopiedTable &table)
        : to_(to), head_(QStringLiteral("INSERT INTO ") + table.name + QLatin1Char('(') +
                         columnList(DialectOf(to), table) + QStringLiteral(") VALUES")) {}

    // Sends a statement only when the 500th row is in, so the last rows wait for the caller's own
    // flush: 1200 rows go as 500, 500 and, with that flush, 200. False means that a statement
    // failed.
    bool add(const SqlRow &row) {
        values_ += rows_ == 0 ? QStringLiteral("(") : QStringLiteral(",(");
        for (int c = 0; c < row.columns(); ++c) {
            if (c > 0)
                values_ += QLatin1Char(',');
            // Every value goes as text: the target's column type reads a number from it, and
            // a value it would read otherwise shows as a difference afterwards.
            values_ += row.isNull(c) ? QStringLiteral("NULL") : SqlQuote(QString::fromUtf8(row.bytes(c)));
        }
        values_ += QLatin1Char(')');
        return ++rows_ < kRowsPerStatement || flush();
    }

    bool flush() {
        // An empty table, or a row count that is a multiple of 500, leaves nothing to send, and an
        // INSERT without rows would be a syntax error.
        if (rows_ == 0)
            return true;
        to_.sql = head_ + values_ + QLatin1Char(';');
        values_.clear();
        rows_ = 0;
        const bool ok = SqlExec(to_);
        to_.sql.clear();
        return ok;
    }

private:
    static constexpr int kRowsPerStatement = 500;
    sql_data &to_;
    QString head_;
    QString values_;
    int rows_ = 0;
};

// Serves one run: the tables, the counts and the result build up and are not reset. The sessions
// and the progress function are held by reference and have to outlive it.
class Copier {
public:
    Copier(sql_data &from, sql_data &to, const std::function<void(qint64, qint64)> &progress)
        : from_(from), to_(to), progress_(progress) {}

    RowTransfer run();

private:
    bool layOut();
    bool countRows();
    bool findNulBytes(const CopiedTable &table);
    bool copyTable(const CopiedTable &table, std::vector<RowDigest> &digests);
    bool continueNumbering();
    bool compareTable(const CopiedTable &table, const std::vector<RowDigest> &digests);
    bool exec(sql_data &s, const QString &sql) {
        s.sql = sql;
        return SqlExec(s);
    }
    // Returns false in every case, so that a step can end with `return fail(...)`. Pass the
    // session whose statement failed, before it runs another one, as its error text becomes the
    // reason.
    bool fail(const QString &what, const sql_data &s) {
        result_.failure = what + QStringLiteral(": ") + s.error_text;
        return false;
    }

    sql_data &from_;
    sql_data &to_;
    const std::function<void(qint64, qint64)> &progress_;
    QList<CopiedTable> tables_;
    qint64 total_ = 0;
    qint64 done_ = 0;
    RowTransfer result_;
};

RowTransfer Copier::run() {
    if (!layOut() || !countRows())
        return result_;
    // One list per table, at the table's index in tables_. All are held until the comparison, so
    // memory grows with the number of rows.
    std::vector<std::vector<RowDigest>> digests(size_t(tables_.size()));
    const auto copyTables = [&](bool texts) {
        for (qsizetype t = 0; t < tables_.size(); ++t)
            if (isTextTable(tables_[t]) == texts && !copyTable(tables_[t], digests[size_t(t)]))
                return false;
        // copyTable returns true for a table with bad values, so the other tables of the pass are
        // still read and their bad values reported too. The pass as a whole fails here.
        return result_.problems.isEmpty();
    };
    if (!copyTables(false) || !continueNumbering())
        return result_;
    // Made once the first pass is over, so that its inserts do not fire these triggers.
    if (!exec(to_, AuditTriggerStatements(DialectOf(to_)).join(QString()))) {
        fail(QStringLiteral("トリガーを作れません"), to_);
        return result_;
    }
    const bool texts = std::any_of(tables_.cbegin(), tables_.cend(), isTextTable);
    if (texts && !exec(to_, TextTableStatements(DialectOf(to_)).join(QString()))) {
        fail(kTextTable + QStringLiteral(" を作れません"), to_);
        return result_;
    }
    if (!copyTables(true))
        return result_;
    // Comparing waits until both passes are done, so a row that a later step changed shows up as
    // well.
    for (qsizetype t = 0; t < tables_.size(); ++t)
        if (!compareTable(tables_[t], digests[size_t(t)]))
            return result_;
    return result_;
}

// The tables on the target, and which of the audit tables the source has to copy.
bool Copier::layOut() {
    bool read = false;
    // `read` tells a source that cannot be read from one that lacks nothing.
    const QStringList missing = MissingAuditObjects(from_, &read);
    if (!read)
        return fail(QStringLiteral("台帳を読めません"), from_);
    // The UTC offsets of the file records go along where the source keeps them.
    const bool offsets = ReadFileTableAdditions(from_).offsets;
    const bool texts = HasTextTable(from_);
    // Taken by value, as SD_FILE may get one more column. A table the source lacks stays out of
    // tables_ and is then neither counted, copied nor compared.
    for (CopiedTable table : copiedTables()) {
        if (missing.contains(table.name) || (isTextTable(table) && !texts))
            continue;
        if (offsets && table.name == QLatin1String("SD_FILE"))
            table.columns << QLatin1String("TZOF");
        tables_ << table;
    }
    const SqlDialect &dialect = DialectOf(to_);
    // The target gets the audit tables even where the source has none: tables_ limits the copying,
    // not this layout.
    if (!exec(to_, sd::createTableStatement(dialect) + AuditTableStatements(dialect).join(QString())))
        return fail(QStringLiteral("表を作れません"), to_);
    return true;
}

// Runs before the first row is copied, because progress is given the total from its first call on.
bool Copier::countRows() {
    for (const CopiedTable &table : std::as_const(tables_)) {
        if (!exec(from_, QStringLiteral("SELECT COUNT(*) FROM ") + table.name + QLatin1Char(';')))
            return fail(QStringLiteral("台帳を読めません"), from_);
        total_ += SqlInt64(from_, 0, 0);
    }
    SqlClear(from_);
    return true;
}

// SQLite keeps a text with a NUL byte inside, which the session reads only up to that byte,
// so such a value would be copied cut short without a difference to show.
bool Copier::findNulBytes(const CopiedTable &table) {
    if (!DialectOf(from_).textMayHoldNul())
        return true;
    QStringList found;
    for (const QLatin1String column : table.columns)
        found << QStringLiteral("instr(CAST(") + column + QStringLiteral(" AS BLOB),X'00')>0");
    from_.sql = QStringLiteral("SELECT ") + table.columns.first() + QLatin1Char(',') + found.join(QLatin1Char(',')) +
                QStringLiteral(" FROM ") + table.name + QStringLiteral(" WHERE ") + found.join(QStringLiteral(" OR ")) +
                QStringLiteral(" ORDER BY ") + table.columns.first() + QLatin1Char(';');
    const bool read = SqlSelect(from_, [&](const SqlRow &row) {
        qint64 key = 0;
        row.wholeNumber(0, key);
        // Column 0 of the result is the key, so flag c belongs to table column c - 1: in SD_FILE
        // flag 1 is for SDID and flag 2 for FSIZ. A NULL value yields NULL instead of 1 and is not
        // reported.
        for (int c = 1; c < row.columns(); ++c)
            if (row.bytes(c) == "1")
                result_.problems << rowName(table, key) + QStringLiteral(": ") + table.columns[c - 1] +
                                        QStringLiteral(" に NUL 文字があります");
    });
    // Values found are no failure here: they wait in result_.problems, and copyTable goes on to
    // look for other bad values.
    return read || fail(QStringLiteral("台帳を読めません"), from_);
}

bool Copier::copyTable(const CopiedTable &table, std::vector<RowDigest> &digests) {
    if (!findNulBytes(table))
        return false;
    RowWriter writer(to_, table);
    bool written = true;
    from_.sql = selectAll(DialectOf(from_), table);
    const bool read = SqlSelect(from_, [&](const SqlRow &row) {
        // The callback has no result to stop the select with, so after a failed insert the
        // remaining rows are passed over.
        if (!written)
            return;
        // Taken from the source's own bytes, before RowWriter converts them, so that a change made
        // on the way shows in the comparison.
        digests.push_back(digestOf(row));
        ++(result_.*table.count);
        if (progress_)
            progress_(++done_, total_);
        bool valid = true;
        // QString::fromUtf8 puts replacement characters in place of invalid bytes, so such a value
        // would be written changed. The loop goes on after a find: a row with two bad values gives
        // two lines.
        for (int c = 0; c < row.columns(); ++c)
            if (!row.isNull(c) && !row.bytes(c).isValidUtf8()) {
                valid = false;
                result_.problems << rowName(table, digests.back().key) + QStringLiteral(": ") + table.columns[c] +
                                        QStringLiteral(" が UTF-8 の文字列ではありません");
            }
        // Once a value cannot go, nothing more is written: the whole copy is given up.
        if (valid && result_.problems.isEmpty())
            written = writer.add(row);
    });
    if (!read)
        return fail(QStringLiteral("台帳を読めません"), from_);
    // flush is skipped when an earlier batch failed, which leaves that batch's error text in place
    // for the message.
    if (!written || !writer.flush())
        return fail(table.name + QStringLiteral(" を書き込めません"), to_);
    return true;
}

// The next history number follows the highest given out, also by the source's rows taken out
// since (SQLite keeps that number beside the table).
bool Copier::continueNumbering() {
    const auto hasHistory = [](const CopiedTable &table) { return table.name == QLatin1String("SD_HISTORY"); };
    // Without a history table in the source there is no numbering to continue, and that counts as
    // success.
    if (std::none_of(tables_.cbegin(), tables_.cend(), hasHistory) || ContinueHistoryNumbering(from_, to_))
        return true;
    return fail(QStringLiteral("変更履歴の番号を続けられません"), to_);
}

// Walks the target's rows beside the source's (both in key order).
bool Copier::compareTable(const CopiedTable &table, const std::vector<RowDigest> &digests) {
    size_t i = 0;
    qint64 count = 0;
    const auto differs = [&](qint64 key, const QString &how) {
        result_.problems << rowName(table, key) + QStringLiteral(": ") + how;
    };
    to_.sql = selectAll(DialectOf(to_), table);
    const bool read = SqlSelect(to_, [&](const SqlRow &row) {
        ++count;
        const RowDigest copied = digestOf(row);
        // With source keys 1, 2, 4 and target keys 1, 4, 5, target row 4 first reports 2 as
        // missing and then matches 4; row 5 finds the source used up and is reported as extra.
        for (; i < digests.size() && digests[i].key < copied.key; ++i)
            differs(digests[i].key, QStringLiteral("写し先にありません"));
        if (i < digests.size() && digests[i].key == copied.key) {
            if (digests[i].digest != copied.digest)
                differs(copied.key, QStringLiteral("値が一致しません"));
            ++i;
        } else {
            differs(copied.key, QStringLiteral("写し元にない行です"));
        }
    });
    if (!read)
        return fail(table.name + QStringLiteral(" を読み返せません"), to_);
    // What is left are source rows with keys above the target's last one, or all of them when the
    // target's table is empty.
    for (; i < digests.size(); ++i)
        differs(digests[i].key, QStringLiteral("写し先にありません"));
    if (count != qint64(digests.size()))
        result_.problems << table.name + QStringLiteral(": 行数が一致しません: 写し元 ") +
                                QString::number(qint64(digests.size())) + QStringLiteral(" / 写し先 ") +
                                QString::number(count);
    // run gets here only with no problem recorded, so false speaks of this table, and the tables
    // after it are not compared.
    return result_.problems.isEmpty();
}

} // namespace

// Both sessions have to be open already and stay open afterwards; an empty `progress` is allowed.
RowTransfer copyRegisterRows(sql_data &from, sql_data &to, const std::function<void(qint64, qint64)> &progress) {
    return Copier(from, to, progress).run();
}

} // namespace backup
