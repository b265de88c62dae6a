#include "ui/wholetext.h"
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

void DrawWholeText(QPainter &painter, const QRectF &box, int alignment, const QString &text) {
    if (text.isEmpty())
        return;
    const int flags = alignment | Qt::TextSingleLine;
    const qreal width = QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(text);
    if (width <= box.width() || box.width() <= 0) {
        painter.drawText(box, flags, text);
        return;
    }
    // The same glyphs squeezed across: the text drawn at its own width, scaled to the box's.
    painter.save();
    painter.translate(box.left(), 0);
    painter.scale(box.width() / width, 1);
    painter.drawText(QRectF(0, box.top(), width, box.height()), flags, text);
    painter.restore();
}

void WholeTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Where the style draws the text: the text rectangle less its margin on either side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRectF box =
        QRectF(style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)).adjusted(margin, 0, -margin, 0);
    const QString text = opt.text;
    if (text.isEmpty() || QFontMetricsF(opt.font, painter->device()).horizontalAdvance(text) <= box.width()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell (background, focus) without its text, then the text whole.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setFont(opt.font);
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(
        opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    DrawWholeText(*painter, box, int(opt.displayAlignment), text);
    painter->restore();
}
