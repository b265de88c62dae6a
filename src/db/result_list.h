#pragma once
#include "db/den_data.h"
#include "platform/blockarena.h"
#include <QList>
#include <QString>
#include <QtGlobal>
#include <initializer_list>

class SqlRow;

// How a row of SD read in place gives its number and its deleted flag: an SDID that is no whole
// number is kNoSdid, so it never stands for another row's number; a row is deleted when FDEL is
// a whole number other than 0.
qint64 ReadSdid(const SqlRow &row, int column);
bool ReadDeleted(const SqlRow &row, int column);

// A text field of den_data, such as &den_data::SFNA.
using DocumentText = QString den_data::*;

// The records of a search (result_list), kept compactly: every row's texts as the register
// gives them, UTF-8 bytes one after another in one buffer, its numbers as numbers and the
// list flags beside them. A record's QStrings are made only when it is read, so a result of
// a million rows costs little more than its bytes, and the grid, the CSV lines and the
// printed rows each make only the texts they show.
//
// Bytes that are no valid UTF-8 (written by another program) are kept as they are and read
// as U+FFFD. Row indexes must lie within 0 .. size()-1.
class ResultList {
public:
    ResultList() = default;
    // A list of the given records, flags included.
    ResultList(std::initializer_list<den_data> records);
    ResultList(ResultList &&) = default;
    ResultList &operator=(ResultList &&) = default;
    ResultList(const ResultList &) = delete;
    ResultList &operator=(const ResultList &) = delete;

    qsizetype size() const { return rows_.size(); }
    bool isEmpty() const { return rows_.isEmpty(); }

    // The whole record of a row, list flags included.
    den_data at(qsizetype row) const;
    // One text field of a row, made without the others.
    QString text(qsizetype row, DocumentText field) const;
    qint64 sdid(qsizetype row) const { return rows_[row]->sdid; }

    bool marked(qsizetype row) const { return rows_[row]->flags & kMark; }
    bool changed(qsizetype row) const { return rows_[row]->flags & kChanged; }
    bool toPrint(qsizetype row) const { return rows_[row]->flags & kToPrint; }
    void setMarked(qsizetype row, bool on) { setFlag(row, kMark, on); }
    void setChanged(qsizetype row, bool on) { setFlag(row, kChanged, on); }
    void setToPrint(qsizetype row, bool on) { setFlag(row, kToPrint, on); }
    void markAll(bool on);
    qsizetype markedCount() const;

    // Adds a record (values and flags) at the end.
    void append(const den_data &rec);
    ResultList &operator<<(const den_data &rec) {
        append(rec);
        return *this;
    }
    // Adds a row of table SD read in place, its columns in SD's order: numbers read as
    // whole numbers (0 when they are none, kNoSdid for an SDID that is none), marked for
    // output, not changed.
    void appendRow(const SqlRow &row);
    // Gives a row the values and flags of `rec`.
    void replace(qsizetype row, const den_data &rec);
    // Empties the list and frees its storage.
    void clear();

    // Changes with every change of the rows' values (not of their flags), and is never the
    // same for two states of any lists, so a reader that keeps a record made from a row can
    // tell when it is out of date.
    quint64 version() const { return version_; }

private:
    enum : quint8 { kMark = 1, kChanged = 2, kToPrint = 4 };
    // The numbers and flags of a row; its text block follows it in the same piece of storage:
    // the nine text lengths as variable-length numbers, then the nine texts, in the order of
    // table SD's columns.
    struct Row {
        qint64 sdid;
        qint64 pric;
        qint32 stat;
        qint32 jita;
        qint32 invo;
        bool fdel;
        quint8 flags;
    };

    void setFlag(qsizetype row, quint8 flag, bool on);
    // Room for a row and its text block of `texts` bytes.
    Row *newRow(qsizetype texts);
    Row *rowOf(const den_data &rec);

    QList<Row *> rows_;
    // The rows point into it: a large result is filled without copying what it already holds.
    platform::BlockArena storage_;
    quint64 version_ = 0;
};
