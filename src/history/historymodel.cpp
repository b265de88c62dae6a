/*
 * Serves history rows to the grid as five text columns, with the current row in a colour of its
 * own. The list is replaced as a whole by setRows and not edited cell by cell. rowCount and data
 * must agree on one case: an empty list still counts as one row, which data paints in the empty
 * colour without text.
 */
#include "history/historymodel.h"
#include "ui/look.h"
#include <QColor>

namespace {
constexpr int kColumns = 5;
const char *const kTitles[kColumns] = {"日時", "操作", "項目", "変更前", "変更後"};
} // namespace

HistoryModel::HistoryModel(QObject *parent) : CurrentRowModel(parent) {}

int HistoryModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(qMax<qsizetype>(1, rows_.size()));
}

int HistoryModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // kTitles is indexed by section below, so sections outside 0 to 4 must stop here.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return QVariant();
    return look::headerCell(role, QString::fromUtf8(kTitles[section]));
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    // Reached with an empty list: rowCount gives 1, so row 0 arrives here while rows_.size() is 0,
    // and rows_[0] would be out of range.
    if (row >= rows_.size()) {
        if (role == Qt::BackgroundRole)
            return look::kGridEmpty;
        return QVariant();
    }
    const history_row &h = rows_[row];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        QString text;
        switch (index.column()) {
        case 0:
            text = h.HTIM;
            break;
        case 1:
            text = h.ACTN;
            break;
        case 2:
            text = h.COLN;
            break;
        case 3:
            text = h.BVAL;
            break;
        default:
            text = h.AVAL;
        }
        // A cell is one line; the tooltip shows a value with line breaks as it is stored.
        if (role == Qt::DisplayRole)
            text.replace(QLatin1Char('\n'), QChar(0x21B5));
        return text;
    }
    case Qt::TextAlignmentRole:
        return int(index.column() >= 3 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    case Qt::BackgroundRole:
        return row == currentRow() ? look::kGridCurrent : look::kGridCell;
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    default:
        return QVariant();
    }
}

void HistoryModel::setRows(const QList<history_row> &rows) {
    // The number of rows may change, so the list is swapped inside resetRows rather than announced
    // as changed data.
    resetRows([&] { rows_ = rows; });
}
