#include "mainwin/bodysearchrow.h"
#include "ui/focuscolour.h"
#include "ui/look.h"
#include "ui/zepwindow.h"
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>

namespace {
constexpr int kCheckWidth = 48;
constexpr int kHeight = 19;
} // namespace

BodySearchRow::BodySearchRow(QWidget *window) : QObject(window), window_(window) {
    check =
        ZepWindow::newCheck(QStringLiteral("本文"), window, QRect(kLeft, kTop, kCheckWidth, kHeight), look::kButton);
    check->setObjectName(QStringLiteral("chbBody"));
    check->setToolTip(QStringLiteral("書類の本文に含まれる語で探します"));
    field = new QLineEdit(window);
    field->setObjectName(QStringLiteral("edBody"));
    field->setFont(look::meiryo(12)); // a low field, under the clock
    field->setTextMargins(0, 0, 0, 0);
    field->setAcceptDrops(false); // a drop on the window is a file for the unprocessed folder
    field->setToolTip(check->toolTip());
    KeepFocusColour(field);
    window->installEventFilter(this);
    place();
}

void BodySearchRow::place() {
    const int left = kLeft + kCheckWidth;
    // Under the clock's time (its label's lower margin, below the digits), above the grid (which
    // begins at 121).
    field->setGeometry(left, 104, qMax(40, window_->width() - left - 4), 17);
}

bool BodySearchRow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        place();
        // Above the panels, which the window makes after the search panel's controls.
        check->raise();
        field->raise();
    }
    return QObject::eventFilter(watched, event);
}
