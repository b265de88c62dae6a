#pragma once
// Documents drawn by the tests themselves: PDF pages with Japanese text placed in points, the
// same pages as a scan (image-only PDF), and image files.
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QVector>

namespace support {

// A text placed on a page: the top-left corner of its line box and its size, in points.
struct PlacedText {
    QString text;
    QPointF at;
    double size = 10;
};
using DrawnPage = QVector<PlacedText>;

// The font every drawn document uses (fonts-noto-cjk). Unshaped: Qt's PDF writer leaves glyphs
// that shaping substitutes (the digits of "T1234567890123") out of the text layer.
inline QFont documentFont(double size) {
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPointSizeF(size);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Draws the texts of `page` with `painter`, whose units are points.
inline void drawTexts(QPainter &painter, const DrawnPage &page) {
    for (const PlacedText &placed : page) {
        painter.setFont(documentFont(placed.size));
        painter.drawText(QRectF(placed.at, QSizeF(2000, placed.size * 3)), Qt::AlignLeft | Qt::AlignTop, placed.text);
    }
}

// An invoice in 和暦 with the recipient (御中) above the issuer, 小計 / 消費税 / 合計 and a
// registration number, under `title` drawn at `titleX` points from the left.
inline DrawnPage reiwaInvoicePage(const QString &title = QStringLiteral("請求書"), double titleX = 250) {
    return {{title, {titleX, 40}, 22},
            {QStringLiteral("請求日 令和6年11月5日"), {400, 90}, 10},
            {QStringLiteral("株式会社テスト商事 御中"), {50, 120}, 12},
            {QStringLiteral("有限会社サンプル工房"), {360, 150}, 11},
            {QStringLiteral("〒100-0001 東京都千代田区千代田1-1"), {360, 166}, 9},
            {QStringLiteral("TEL 03-0000-0000"), {360, 180}, 9},
            {QStringLiteral("登録番号 T7123456789012"), {360, 194}, 9},
            {QStringLiteral("小計"), {300, 300}, 10},
            {QStringLiteral("100,000"), {450, 300}, 10},
            {QStringLiteral("消費税(10%)"), {300, 316}, 10},
            {QStringLiteral("10,000"), {455, 316}, 10},
            {QStringLiteral("合計"), {300, 332}, 10},
            {QStringLiteral("110,000"), {450, 332}, 10}};
}

// Writes a PDF with one page of `pageSize` for each of `pages` (painter units are points, the
// origin is the page's top-left corner); false when that fails.
inline bool drawPdf(const QString &path, const QVector<DrawnPage> &pages,
                    const QPageSize &pageSize = QPageSize(QPageSize::A4)) {
    QPdfWriter writer(path);
    writer.setPageSize(pageSize);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0 && !writer.newPage())
            return false;
        drawTexts(painter, pages[i]);
    }
    return painter.end();
}

// `page` as a scanner would give it: an A4 image at `dpi`, white, with the texts in black.
inline QImage drawPageImage(const DrawnPage &page, double dpi = 200) {
    const QSizeF points = QPageSize(QPageSize::A4).size(QPageSize::Point);
    QImage image((points * dpi / 72.0).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(dpi / 72.0, dpi / 72.0);
    drawTexts(painter, page);
    return image;
}

// Writes a PDF whose A4 pages hold nothing but `images`, each filling its page (a scan).
inline bool drawImagePdf(const QString &path, const QVector<QImage> &images) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QRectF whole(QPointF(0, 0), QPageSize(QPageSize::A4).size(QPageSize::Point));
    for (qsizetype i = 0; i < images.size(); ++i) {
        if (i > 0 && !writer.newPage())
            return false;
        painter.drawImage(whole, images[i]);
    }
    return painter.end();
}

} // namespace support
