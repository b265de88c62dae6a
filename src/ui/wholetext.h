#pragma once
#include <QRectF>
#include <QString>
#include <QStyledItemDelegate>

class QPainter;

// One line of text in `box`, placed by `alignment` (horizontal and vertical flags), never cut:
// a text wider than the box is drawn whole in a narrower font (the same height, squeezed
// across to the box's width). Amounts are drawn so, on screen and on paper, so that no digit
// is lost.
void DrawWholeText(QPainter &painter, const QRectF &box, int alignment, const QString &text);

// A grid column whose texts must never lose characters (the amounts): a cell that is too narrow
// shows its text whole and narrowed by DrawWholeText, instead of cut at the cell's edge.
class WholeTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
