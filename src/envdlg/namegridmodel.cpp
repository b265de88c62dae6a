/*
 * Holds ten names in a fixed array and serves them as a two-column table whose first column is
 * only the row number. Edits arrive through setData and whole sets through setNames; both announce
 * the change so that the view repaints, and names() hands the array back. The inherited
 * currentRow() decides the background of the name cells.
 */
#include "envdlg/namegridmodel.h"
#include "ui/look.h"
#include <QColor>

NameGridModel::NameGridModel(const QString &nameTitle, QObject *parent)
    : CurrentRowModel(parent, 1, {Qt::BackgroundRole}), nameTitle_(nameTitle) {}

// A valid parent is a cell, and the cells of a table have no children.
int NameGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 10; }

int NameGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant NameGridModel::data(const QModelIndex &index, int role) const {
    // Row 9 is the last one in names_; the array is indexed below without a further check.
    if (!index.isValid() || index.row() >= 10)
        return QVariant();
    const bool number = index.column() == 0;
    switch (role) {
    case Qt::DisplayRole:
        return number ? QVariant(QString::number(index.row() + 1)) : QVariant(names_[static_cast<size_t>(index.row())]);
    case Qt::EditRole:
        return number ? QVariant() : QVariant(names_[static_cast<size_t>(index.row())]);
    case Qt::BackgroundRole:
        return number ? look::kGridHeader : index.row() == currentRow() ? look::kFocus : look::kGridCell;
    case Qt::ForegroundRole:
        return number ? QColor(Qt::white) : QColor(Qt::black);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(number ? Qt::Alignment(Qt::AlignCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return QVariant();
    }
}

QVariant NameGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? QStringLiteral("No") : nameTitle_;
}

Qt::ItemFlags NameGridModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 1)
        f |= Qt::ItemIsEditable;
    return f;
}

bool NameGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || index.column() != 1 || role != Qt::EditRole)
        return false;
    names_[static_cast<size_t>(index.row())] = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void NameGridModel::setNames(const std::array<QString, 10> &names) {
    names_ = names;
    // Announced as changed data, not as a reset, so the view keeps its current cell. The numbers
    // stay the same and are left out.
    emit dataChanged(index(0, 1), index(9, 1), {Qt::DisplayRole, Qt::EditRole});
}
