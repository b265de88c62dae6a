/*
 * Tracks one current row and signals the cells whose colour changes when it moves; a rebuild goes
 * through a model reset instead.
 */
#include "ui/currentrowmodel.h"

CurrentRowModel::CurrentRowModel(QObject *parent, int firstColumn, const QList<int> &roles)
    : QAbstractTableModel(parent), firstColumn_(firstColumn), roles_(roles) {}

void CurrentRowModel::setCurrentRow(int row) {
    if (row == currentRow_ || row < 0 || row >= rowCount())
        return;
    const int old = currentRow_;
    // Changed before either signal, so that views repainting in response read the new row.
    currentRow_ = row;
    if (old < rowCount())
        repaintRow(old);
    repaintRow(row);
}

void CurrentRowModel::resetRows(const std::function<void()> &change) {
    beginResetModel();
    if (change)
        change();
    currentRow_ = 0;
    endResetModel();
}

void CurrentRowModel::repaintRow(int row) {
    emit dataChanged(index(row, firstColumn_), index(row, columnCount() - 1), roles_);
}
