#pragma once
#include <QStyledItemDelegate>

// The in-place editor of a name cell looks like the cell it edits: the cell's background
// (light green on the current row) and text colour, not the dark colours of the dialog.
class NameCellEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
