/*
 * Paints one page image and outlines boxes over it. The boxes stay in page points and are
 * converted at each paint, so they fit the image at whatever size it was drawn.
 */
#include "preview/pageview.h"
#include <QPainter>

PageView::PageView(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void PageView::setPage(const QImage &image, const QSizeF &pageSize) {
    image_ = image;
    pageSize_ = pageSize;
    const qreal ratio = image_.isNull() ? 1.0 : image_.devicePixelRatio();
    // The widget takes the image's logical size: 1200 device pixels at a ratio of 2 make it 600
    // wide.
    resize(image_.isNull() ? QSize(0, 0) : (QSizeF(image_.size()) / ratio).toSize());
    update();
}

void PageView::setMarks(const QVector<QRectF> &boxes) {
    marks_ = boxes;
    update();
}

void PageView::setMarksShown(bool shown) {
    marksShown_ = shown;
    update();
}

QRectF PageView::toImage(const QRectF &box) const {
    if (image_.isNull() || pageSize_.isEmpty())
        return {};
    const qreal ratio = image_.devicePixelRatio();
    // Logical pixels per point: those 600 pixels for a page 300 points wide give 2.
    const qreal sx = image_.width() / ratio / pageSize_.width();
    const qreal sy = image_.height() / ratio / pageSize_.height();
    return QRectF(box.x() * sx, box.y() * sy, box.width() * sx, box.height() * sy);
}

QSize PageView::sizeHint() const { return size(); }

void PageView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (image_.isNull())
        return;
    painter.drawImage(QPointF(0, 0), image_);
    if (!marksShown_)
        return;
    painter.setPen(QPen(QColor(0xE0, 0x40, 0x00), 2));
    painter.setBrush(QColor(0xFF, 0xC0, 0x00, 0x40));
    // Two pixels of margin on each side keep the outline, itself two wide, off the marked text.
    for (const QRectF &box : std::as_const(marks_))
        painter.drawRect(toImage(box).adjusted(-2, -2, 2, 2));
}
