/*
 * Answers a grid view's questions about the pending records: cell texts, alignment, colours and
 * titles. The model keeps references to the caller's list and settings, so both must outlive it.
 * data() reads the record afresh at each call and caches nothing, which is why changed texts or
 * marks need just refresh(), while a rebuilt list has to go through reload().
 */
#include "register/pendingmodel.h"
#include "settings/system_data.h"
#include "ui/look.h"
#include <QColor>

namespace {

// Also bounds the titles below; their order must match the cases of cellText(), so a new column
// needs both.
constexpr int kColumns = 9;
const char *const kTitles[kColumns] = {"No",       "種別", "処理日",   "ファイル名", "伝票日",
                                       "相手先名", "備考", "処理者名", "金額"};

int alignment(int column) {
    switch (column) {
    case 3:
    case 5:
    case 6:
    case 7:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case 8:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return int(Qt::AlignCenter);
    }
}

} // namespace

PendingModel::PendingModel(const QList<den_data> &list, const system_data &sys, QObject *parent)
    : CurrentRowModel(parent), list_(list), sys_(sys) {}

int PendingModel::rowCount(const QModelIndex &parent) const {
    // An empty list still gives 1 row, 5 records give 5. Cells have no children, hence 0 under a
    // valid parent.
    return parent.isValid() ? 0 : int(qMax<qsizetype>(1, list_.size()));
}

int PendingModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumns; }

QString PendingModel::columnTitle(int column) {
    return column >= 0 && column < kColumns ? QString::fromUtf8(kTitles[column]) : QString();
}

QString PendingModel::cellText(const den_data &rec, int row, int column, const system_data &sys) {
    switch (column) {
    case 0:
        return QString::number(row + 1);
    case 1:
        // STAT indexes the type names; a value outside them, such as -1, shows as blank text.
        return rec.STAT >= 0 && rec.STAT < int(sys.stat_name.size()) ? sys.stat_name[size_t(rec.STAT)] : QString();
    case 2:
        return rec.FDTE;
    case 3:
        return rec.SFNA;
    case 4:
        return rec.DATE;
    case 5:
        return rec.AITE;
    case 6:
        return rec.TITL;
    case 7:
        return rec.USER;
    case 8:
        return QString::number(qint64(rec.PRIC));
    default:
        return QString();
    }
}

QVariant PendingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return QVariant();
    return look::headerCell(role, columnTitle(section));
}

QVariant PendingModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.column() >= kColumns)
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    // This test must stay ahead of list_[row]: with no records, row 0 exists in the grid but not
    // in the list.
    if (row >= list_.size()) { // the blank row of an empty list
        if (role == Qt::BackgroundRole)
            return look::kGridEmpty;
        if (role == Qt::ForegroundRole)
            return QColor(Qt::black);
        return QVariant();
    }
    const den_data &rec = list_[row];
    switch (role) {
    case Qt::DisplayRole:
        return cellText(rec, row, column, sys_);
    case Qt::TextAlignmentRole:
        return alignment(column);
    case Qt::BackgroundRole:
        // Column 0 ignores the current row, so a mark stays visible there.
        if (column == 0)
            return rec.mark ? look::kGridMarked : look::kGridHeader;
        return row == currentRow() ? look::kGridCurrent : look::kGridCell;
    case Qt::ForegroundRole:
        return column == 0 ? QColor(Qt::white) : QColor(Qt::black);
    default:
        return QVariant();
    }
}

void PendingModel::reload(const std::function<void()> &change) { resetRows(change); }

// The last index is valid even for an empty list, since rowCount() is at least 1.
void PendingModel::refresh() { emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1)); }
