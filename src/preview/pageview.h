#pragma once
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QVector>
#include <QWidget>

// A drawn page with boxes marked on it: the image as the document library drew it, and boxes in
// points on that page (where a suggested value was read), outlined when shown.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    // Shows `image`, page of `pageSize` points; a null image clears the view.
    void setPage(const QImage &image, const QSizeF &pageSize);
    const QImage &image() const { return image_; }
    // The boxes outlined on the page while marks are shown.
    void setMarks(const QVector<QRectF> &boxes);
    void setMarksShown(bool shown);
    bool marksShown() const { return marksShown_; }
    const QVector<QRectF> &marks() const { return marks_; }
    // A box in points as it stands on the drawn image, in pixels.
    QRectF toImage(const QRectF &box) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    QSizeF pageSize_;
    QVector<QRectF> marks_;
    bool marksShown_ = false;
};
