#include "ui/dateedit.h"
#include "core/datetext.h"
#include <QFocusEvent>
#include <QLineEdit>

namespace {

// Takes the focus back when it would leave a changed date field within its window before the
// day digits are filled.
class DayDigitsHold : public QObject {
public:
    explicit DayDigitsHold(QLineEdit *edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != edit_ || event->type() != QEvent::FocusOut || !mustStay(static_cast<QFocusEvent *>(event)))
            return false;
        // Qt sends no FocusIn to the control that was to get the focus once it has moved on
        // again, so that control never looks focused.
        edit_->setFocus(Qt::OtherFocusReason);
        return true;
    }

private:
    bool mustStay(const QFocusEvent *event) const {
        switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            break;
        default:
            return false; // the window lost the focus: a message box, another window, a popup
        }
        // The mask's required positions are the day digits.
        return edit_->isModified() && !edit_->hasAcceptableInput() && edit_->isVisible() && edit_->isEnabled();
    }

    QLineEdit *edit_;
};

} // namespace

void MakeDateField(QLineEdit *edit) {
    // Qt's mask letters are the other way round from the form's "9999/99/00": 0 is an
    // optional digit here, 9 a required one.
    edit->setInputMask(QStringLiteral("0000/00/99; "));
    edit->setMaxLength(10);
}

void HoldFocusUntilDayFilled(QLineEdit *edit) { new DayDigitsHold(edit); }

void ShowCheckedDate(QLineEdit *edit) {
    const QString date = CheckedDateText(edit->displayText());
    if (!date.isEmpty() && date != edit->displayText())
        edit->setText(date);
}
