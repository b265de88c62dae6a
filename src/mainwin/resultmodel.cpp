#include "mainwin/resultmodel.h"
#include "settings/system_data.h"

namespace {
const char *const kTitles[10] = {"管理No", "種別", "伝票日", "相手先名", "備考",
                                 "金額",   "データ名", "処理者名", "登録日", "変更日"};
}

ResultModel::ResultModel(const QList<den_data> &list, const system_data &sys, QObject *parent)
    : QAbstractTableModel(parent), list_(list), sys_(sys) {}

int ResultModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : qMax<int>(1, list_.size());
}

int ResultModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 10; }

QString ResultModel::columnTitle(int column, bool deletedList) {
    if (column == 4 && deletedList)
        return QStringLiteral("削除理由");
    return QString::fromUtf8(kTitles[column]);
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= 10)
        return QVariant();
    if (role == Qt::DisplayRole)
        return columnTitle(section, sys_.del_list != 0);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

QVariant ResultModel::data(const QModelIndex &, int) const { return QVariant(); }

void ResultModel::reload() {
    beginResetModel();
    currentRow_ = 0;
    endResetModel();
}

void ResultModel::refresh() {
    emit headerDataChanged(Qt::Horizontal, 0, 9);
    emit dataChanged(index(0, 0), index(rowCount() - 1, 9));
}

void ResultModel::setCurrentRow(int row) {
    if (row == currentRow_)
        return;
    const int old = currentRow_;
    currentRow_ = row;
    emit dataChanged(index(old, 0), index(old, 9));
    emit dataChanged(index(row, 0), index(row, 9));
}
