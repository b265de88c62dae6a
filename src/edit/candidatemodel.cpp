/*
 * Answers a grid's questions straight from a string list it refers to but does not own, so the
 * list must outlive the model and reload() must follow a change to it.
 */
#include "edit/candidatemodel.h"
#include <QBrush>
#include <QColor>

CandidateModel::CandidateModel(const QStringList &list, QObject *parent)
    : CurrentRowModel(parent, 1, {Qt::BackgroundRole}), list_(list) {}

int CandidateModel::rowCount(const QModelIndex &parent) const {
    // The blank row of an empty list counts too: row 0 may then have no entry behind it, which is
    // why data() compares the row with the list's size before calling at().
    return parent.isValid() ? 0 : qMax(1, int(list_.size()));
}

int CandidateModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant CandidateModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row();
    const bool entry = row < list_.size();
    const bool numbers = index.column() == 0;
    switch (role) {
    case Qt::DisplayRole:
        if (!entry)
            return QString();
        return numbers ? QString::number(row + 1) : list_.at(row);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (numbers ? Qt::AlignHCenter : Qt::AlignLeft));
    // The one role here whose answer depends on the current row, and the one named to the base
    // class in the constructor.
    case Qt::BackgroundRole:
        if (numbers)
            return QBrush(QColor(0x3A, 0x57, 0x75));
        if (!entry)
            return QBrush(QColor(0x80, 0x80, 0x80));
        return QBrush(row == currentRow() ? QColor(0xC0, 0xFF, 0xC0) : QColor(0xFF, 0xFB, 0xF0));
    case Qt::ForegroundRole:
        return QBrush(numbers ? QColor(Qt::white) : QColor(Qt::black));
    default:
        return {};
    }
}

QVariant CandidateModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("No") : QStringLiteral("候補名");
}

void CandidateModel::reload() { resetRows(); }
