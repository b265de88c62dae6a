/*
 * Holds the fonts, palette changes and grid set-up that give the windows one look. Widgets are
 * coloured through their palettes, while grid headers take a style sheet and per-role cell values.
 */
#include "ui/look.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QTableView>
#include <QWidget>

namespace look {

void installFontSubstitutions() {
    QFont::insertSubstitution(kMeiryo, QStringLiteral("Noto Sans CJK JP"));
    QFont::insertSubstitution(kGothic, QStringLiteral("Noto Sans Mono CJK JP"));
}

QFont meiryo(int pixelSize) {
    QFont font(kMeiryo);
    font.setPixelSize(pixelSize);
    return font;
}

// Roles not listed give an empty QVariant, which leaves the view to its defaults.
QVariant headerCell(int role, const QString &title) {
    switch (role) {
    case Qt::DisplayRole:
        return title;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        return kGridHeader;
    case Qt::ForegroundRole:
        return QColor(Qt::white);
    default:
        return QVariant();
    }
}

QString gridHeaderStyle() {
    // The numbers repeat kGridHeader (0x3A, 0x57, 0x75 is 58, 87, 117), so both must change
    // together.
    return QStringLiteral("QHeaderView::section { background-color: rgb(58, 87, 117); color: white;"
                          " border: 0px; border-right: 1px solid gray; border-bottom: 1px solid gray; }");
}

void setUpGrid(QTableView &view) {
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(22);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.horizontalHeader()->setHighlightSections(false);
    view.horizontalHeader()->setStyleSheet(gridHeaderStyle());
    view.setWordWrap(false);
    view.setTextElideMode(Qt::ElideNone); // texts are clipped at the cell edge
}

// Widgets draw their background from different palette roles: panels from Window, text fields from
// Base, buttons from Button. Setting all three lets one call serve them all, and the automatic
// fill makes plain widgets paint theirs too.
void setBackground(QWidget *widget, const QColor &colour) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Button, colour);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

void setForeground(QWidget *widget, const QColor &colour) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    pal.setColor(QPalette::ButtonText, colour);
    widget->setPalette(pal);
}

} // namespace look

// setAlignment replaces all flags, so the vertical centring has to be given again.
void AlignRight(QLineEdit *edit) { edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter); }
