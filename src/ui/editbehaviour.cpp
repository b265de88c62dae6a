#include "ui/editbehaviour.h"
#include "ui/look.h"
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace {

// True when the control, or an editable combo box's line edit, holds the keyboard focus.
bool holdsFocus(const QWidget *control) {
    if (control->hasFocus())
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(control);
    return combo && combo->lineEdit() && combo->lineEdit()->hasFocus();
}

} // namespace

EditBehaviour::EditBehaviour(QObject *parent) : QObject(parent) {}

void EditBehaviour::setCycle(const QList<QWidget *> &cycle) {
    cycle_.clear();
    for (QWidget *w : cycle) {
        cycle_.append(w);
        w->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
        look::setBackground(w, Qt::white);
    }
}

QWidget *EditBehaviour::next(QWidget *control) const {
    const int n = int(cycle_.size());
    for (int i = 0; i < n; ++i) {
        if (cycle_[i] != control)
            continue;
        // Controls that cannot take the focus (disabled or hidden) are passed over.
        for (int step = 1; step < n; ++step) {
            QWidget *candidate = cycle_[(i + step) % n];
            if (candidate && candidate->isEnabled() && !candidate->isHidden())
                return candidate;
        }
        return nullptr;
    }
    return nullptr;
}

void EditBehaviour::paintFocus() {
    // Painted from where the focus is, not from the event alone: a dialog shown again sends
    // its last focused control a FocusIn of its own while the focus is elsewhere, and no
    // FocusOut follows.
    for (QWidget *control : std::as_const(cycle_))
        if (control)
            look::setBackground(control,
                                holdsFocus(control) ? look::kFocus : restColours_.value(control, QColor(Qt::white)));
}

void EditBehaviour::setRestColour(QWidget *control, const QColor &colour) {
    if (colour.isValid())
        restColours_.insert(control, colour);
    else
        restColours_.remove(control);
    paintFocus();
}

bool EditBehaviour::eventFilter(QObject *watched, QEvent *event) {
    auto *w = qobject_cast<QWidget *>(watched);
    // An editable combo box's inner line edit reports for its combo box.
    if (w && !cycle_.contains(w) && w->parentWidget() && cycle_.contains(w->parentWidget()))
        w = w->parentWidget();
    if (!w || !cycle_.contains(w))
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        paintFocus();
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (QWidget *n = next(w))
                n->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12 && keyHandler_)
            return true; // function keys act on release
        break;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12 && keyHandler_ && !key->isAutoRepeat())
            return keyHandler_(w, key->key());
        break;
    }
    default:
        break;
    }
    return false;
}
