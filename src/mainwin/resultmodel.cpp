/*
 * Presents the result list as a table whose texts and colours are worked out whenever the view
 * asks for them. The record of the row being painted is kept, so its ten cells do not each fetch
 * it again, while the mark and change flags are asked of the list every time. A new search needs
 * reload(), which resets the rows; refresh() only announces that existing cells changed. The list
 * and the settings are held by reference and must outlive the model.
 */
#include "mainwin/resultmodel.h"
#include "core/resultcells.h"
#include "settings/settings.h"
#include "settings/system_data.h"
#include "ui/look.h"
#include "ui/wholetext.h"
#include <QColor>
#include <QHeaderView>
#include <QTableView>

namespace {
const char *const kTitles[kResultColumns] = {"管理No", "種別",     "伝票日",   "相手先名", "備考",
                                             "金額",   "データ名", "処理者名", "登録日",   "変更日"};

const QColor kOwn(230, 230, 255);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
} // namespace

ResultModel::ResultModel(const ResultList &list, const system_data &sys, QObject *parent)
    : CurrentRowModel(parent), list_(list), sys_(sys) {}

int ResultModel::rowCount(const QModelIndex &parent) const {
    // Cells have no children, so a valid parent has no rows. At the top level 0 records give 1
    // row, the blank one, and 5 records give 5.
    return parent.isValid() ? 0 : int(qMax<qsizetype>(1, list_.size()));
}

int ResultModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kResultColumns; }

QString ResultModel::columnTitle(int column, bool deletedList) {
    if (column == 4 && deletedList)
        return QStringLiteral("削除理由");
    // The column is not checked here; headerData() rejects sections outside the table before it
    // asks.
    return QString::fromUtf8(kTitles[column]);
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kResultColumns)
        return QVariant();
    return look::headerCell(role, columnTitle(section, sys_.del_list != 0));
}

QVariant ResultModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    // The blank row of an empty list has no record behind it, so it must be answered before
    // record() is called.
    if (list_.isEmpty() || row >= list_.size()) {
        if (role == Qt::BackgroundRole)
            return look::kGridEmpty;
        if (role == Qt::ForegroundRole)
            return QColor(Qt::white);
        return QVariant();
    }
    const den_data &rec = record(row);
    switch (role) {
    case Qt::DisplayRole:
        return ResultCellText(rec, column, sys_);
    case Qt::TextAlignmentRole:
        if (column == 3 || column == 4 || column == 6)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (column == 5)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // The order decides which colour wins: column 0 shows the mark even on the current row,
        // and elsewhere the current row hides the JITA colour.
        if (column == 0)
            return list_.marked(row) ? look::kGridMarked : look::kGridHeader;
        if (row == currentRow())
            return look::kGridCurrent;
        return rec.JITA != 0 ? kOwn : look::kGridCell;
    case Qt::ForegroundRole:
        if (column == 0)
            return QColor(Qt::white);
        // Blue takes precedence over the red of a changed row, but only in column 1 and not on the
        // current row, where the choice below applies.
        if (column == 1 && rec.INVO != 0 && row != currentRow())
            return kBlue;
        return list_.changed(row) ? kRed : QColor(Qt::black);
    default:
        return QVariant();
    }
}

// The reference points to the single cached record, so it holds only until the next call for
// another row or list version.
const den_data &ResultModel::record(int row) const {
    // The flags are read from the list itself, which changes them without a new version.
    if (row != cachedRow_ || list_.version() != cachedVersion_) {
        cached_ = list_.at(row);
        cachedRow_ = row;
        cachedVersion_ = list_.version();
    }
    return cached_;
}

void ResultModel::reload() { resetRows(); }

void ResultModel::refresh() {
    emit headerDataChanged(Qt::Horizontal, 0, 9);
    // The last row is at least 0 thanks to the blank row, so the range is valid for an empty list
    // as well. The 9 is the last of the ten columns and has to follow their number.
    emit dataChanged(index(0, 0), index(rowCount() - 1, 9));
}

void SetUpResultGrid(QTableView &view) {
    look::setUpGrid(view);
    view.horizontalHeader()->setDefaultSectionSize(MainPlacement().columnWidths[0]);
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    // An amount or a date wider than its column is narrowed, never cut to another number or
    // another day: 金額, and 伝票日, 登録日, 変更日.
    auto *whole = new WholeTextDelegate(&view);
    // A view does not take ownership of a column delegate; the one instance shared by these
    // columns is freed through its parent, the view.
    for (const int column : {2, 5, 8, 9})
        view.setItemDelegateForColumn(column, whole);
    look::setBackground(&view, QColor(128, 128, 128));
}
