#pragma once
#include "db/result_list.h"
#include "ui/currentrowmodel.h"

struct system_data;
class QTableView;

// The look and behaviour of the result grid, as the main window and the benchmarks build it:
// fixed 22 px rows without row header, resizable columns 64 px wide by default, texts clipped
// at the cell edge but the amounts, which are narrowed to fit whole; no editing, grey where no
// row is.
void SetUpResultGrid(QTableView &view);

// The result grid's view of result_list: ten columns, one row per record, and one blank
// grey row while the list is empty. Every cell text and colour comes from the records. Only
// the rows the view paints are made into records, one at a time.
class ResultModel : public CurrentRowModel {
    Q_OBJECT
public:
    ResultModel(const ResultList &list, const system_data &sys, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Column titles; column 4 reads "削除理由" while the deleted list is shown.
    static QString columnTitle(int column, bool deletedList);

    // The list changed as a whole (a new search).
    void reload();
    // Texts or colours of the existing rows changed.
    void refresh();

private:
    // The record of a row, made once while the view asks for its cells one after another.
    const den_data &record(int row) const;

    const ResultList &list_;
    const system_data &sys_;
    mutable int cachedRow_ = -1;
    mutable quint64 cachedVersion_ = 0;
    mutable den_data cached_;
};
