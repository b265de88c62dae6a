#include "ui/zepwindow.h"
#include <QCloseEvent>
#include <QMetaObject>

ZepWindow::ZepWindow(QWidget *parent, bool hasCloseFlag) : QDialog(parent), hasCloseFlag_(hasCloseFlag) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
}

void ZepWindow::reject() { close(); }

void ZepWindow::keepAtRightEdge(QWidget *button) {
    pinned_ = button;
    if (button->parentWidget())
        button->parentWidget()->installEventFilter(this);
    placePinned();
}

void ZepWindow::placePinned() {
    if (!pinned_ || !pinned_->parentWidget())
        return;
    QWidget *panel = pinned_->parentWidget();
    pinned_->move(panel->contentsRect().width() - pinned_->width() - 8, pinned_->y());
}

void ZepWindow::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    QMetaObject::invokeMethod(this, &ZepWindow::runDeferred, Qt::QueuedConnection);
}

void ZepWindow::runDeferred() {
    const bool first = !initialised_;
    initialised_ = true;
    deferredShow(first);
}

void ZepWindow::closeEvent(QCloseEvent *event) {
    if (hasCloseFlag_ && !closeFlag_) {
        event->ignore();
        return;
    }
    // QDialog's own handler would route through reject(), which comes back here.
    QWidget::closeEvent(event);
}

bool ZepWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && pinned_ && watched == pinned_->parentWidget())
        placePinned();
    return QDialog::eventFilter(watched, event);
}
