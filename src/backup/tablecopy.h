#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct sql_data;

// A register copied from one session into another, on either engine: migrate's copy of a
// register file into a PostgreSQL database, and backup's copy of a server register into a file.
namespace backup {

// What copyRegisterRows did.
struct RowTransfer {
    qint64 documents = 0; // rows of SD copied
    qint64 files = 0;     // rows of SD_FILE
    qint64 history = 0;   // rows of SD_HISTORY
    qint64 texts = 0;     // rows of SD_TEXT
    QStringList problems; // a value that cannot be copied, a row that differs afterwards
    QString failure;      // why it stopped when a statement failed; empty otherwise
    bool ok() const { return problems.isEmpty() && failure.isEmpty(); }
};

// Copies the register open in `from` into `to`, which holds none of its tables yet. The caller
// holds a read transaction on `from` and a write transaction on `to`, and commits `to` only
// when the result is ok():
//  - table SD and the audit tables are laid out on `to` without their triggers;
//  - every row of SD, SD_FILE and SD_HISTORY is copied as it is (history numbers kept); an audit
//    table that `from` lacks (a register older than the audit trail) stays empty;
//  - the history's numbering goes on after the numbers `from` has given out;
//  - the triggers come last, so that none fires for a copied row;
//  - the documents' texts (SD_TEXT, where `from` has it: a typed registration number lives only
//    there) after them, as the table's own triggers keep its search index and stand on the
//    audit trail's;
//  - both sides are read back and compared: the count of every table, and every row's values
//    as text in column order (NULL told apart from ''); a difference names table and key.
// A text that is not valid UTF-8 is a problem: PostgreSQL refuses such text, and a copy for an
// audit must not change a value to make it fit. `progress` gets rows copied so far and in all.
RowTransfer copyRegisterRows(sql_data &from, sql_data &to, const std::function<void(qint64, qint64)> &progress);

} // namespace backup
