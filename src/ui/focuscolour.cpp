/*
 * Colours a control by its keyboard focus through an event filter that KeepFocusColour installs on
 * it. Each focus event repaints the palette at once.
 */
#include "ui/focuscolour.h"
#include "ui/look.h"
#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace {

void paint(QWidget *control, bool focused) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, focused ? look::kFocus : QColor(Qt::white));
    palette.setColor(QPalette::Text, Qt::black);
    control->setPalette(palette);
}

class FocusColour : public QObject {
public:
    explicit FocusColour(QWidget *control) : QObject(control) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            paint(static_cast<QWidget *>(watched), event->type() == QEvent::FocusIn);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Painted once at the start, as the control may already hold the focus. The filter is the
// control's child and is deleted with it.
void KeepFocusColour(QWidget *control) {
    paint(control, control->hasFocus());
    control->installEventFilter(new FocusColour(control));
}
