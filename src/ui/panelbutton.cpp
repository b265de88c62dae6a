/*
 * Turns a label into a button by tracking mouse presses itself. A press marks it held, and the
 * release of the last button ends the hold, restores the colour and may emit the click.
 */
#include "ui/panelbutton.h"
#include "ui/look.h"
#include <QMouseEvent>

PanelButton::PanelButton(const QString &caption, int width, int height, QWidget *parent, bool pressedLook,
                         int fontPixels)
    : QLabel(caption, parent), pressedLook_(pressedLook) {
    setFixedSize(width, height);
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFont(look::meiryo(fontPixels));
    look::setForeground(this, Qt::white);
    setColour(look::kButton);
    setCursor(Qt::PointingHandCursor);
}

QColor PanelButton::colour() const { return palette().color(QPalette::Window); }

void PanelButton::setColour(const QColor &colour) { look::setBackground(this, colour); }

void PanelButton::mousePressEvent(QMouseEvent *event) {
    // A second button pressed during the hold must not store the red as the colour to restore.
    if (pressedLook_ && !held_) {
        remembered_ = colour();
        setColour(look::kPressed);
    }
    held_ = true;
    event->accept();
}

void PanelButton::mouseReleaseEvent(QMouseEvent *event) {
    if (!held_)
        return;
    if (event->buttons() != Qt::NoButton)
        return; // another button is still held
    held_ = false;
    if (pressedLook_)
        setColour(remembered_);
    // With two buttons held, the last one released decides: left then right gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
