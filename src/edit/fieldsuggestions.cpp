/*
 * Fills form fields with suggested values and keeps two sets: the fields the user has changed and
 * those whose value is still only suggested. User changes arrive through textEdited and activated,
 * which setText() and setCurrentIndex() do not emit, so filling a field in apply() does not count
 * as typing. reset() clears both sets for a new opening.
 */
#include "edit/fieldsuggestions.h"
#include "suggest/suggestion.h"
#include "ui/editbehaviour.h"
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// The slashes of an unfilled date do not count as input, so "  /  /  " is empty, while a date with
// only its year is not.
bool isEmptyDate(const QLineEdit *edit) { return edit->displayText().remove(QLatin1Char('/')).trimmed().isEmpty(); }

bool isEmptyAmount(const QLineEdit *edit) {
    const QString text = edit->text().trimmed();
    return text.isEmpty() || text == QLatin1String("0");
}

} // namespace

FieldSuggestions::FieldSuggestions(const Fields &fields, EditBehaviour *colours, QObject *parent)
    : QObject(parent), f_(fields), colours_(colours) {
    for (QLineEdit *edit : {f_.date, f_.counterparty, f_.amount}) {
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { typed(edit); });
        watch(edit);
    }
    for (QComboBox *combo : {f_.type, f_.invoice}) {
        connect(combo, &QComboBox::activated, this, [this, combo] { typed(combo); });
        watch(combo);
    }
}

void FieldSuggestions::watch(QWidget *field) { field->installEventFilter(this); }

bool FieldSuggestions::fieldsEmpty() const {
    return isEmptyDate(f_.date) && f_.counterparty->text().isEmpty() && isEmptyAmount(f_.amount);
}

void FieldSuggestions::reset() {
    typed_.clear();
    for (const QWidget *field : std::as_const(marked_))
        if (colours_)
            colours_->setRestColour(const_cast<QWidget *>(field), {});
    marked_.clear();
}

// Being empty is not enough for a field to be filled: one the user typed in and cleared again is
// empty too, but typed_ keeps it as it is.
QVector<DocMark> FieldSuggestions::apply(const DocSuggestion &s) {
    QVector<DocMark> marks;
    if (s.date.found() && !isTyped(f_.date) && isEmptyDate(f_.date)) {
        f_.date->setText(s.date.value);
        f_.date->setCursorPosition(0);
        mark(f_.date);
        marks << s.date;
    }
    if (s.counterparty.found() && !isTyped(f_.counterparty) && f_.counterparty->text().isEmpty()) {
        f_.counterparty->setText(s.counterparty.value);
        f_.counterparty->setCursorPosition(0);
        mark(f_.counterparty);
        marks << s.counterparty;
    }
    if (s.amount.found() && !isTyped(f_.amount) && isEmptyAmount(f_.amount)) {
        f_.amount->setText(QString::number(s.amount.value));
        mark(f_.amount);
        marks << s.amount;
    }
    // Index 0 and -1 (no entry chosen) count as empty; a list already at 1 is neither set nor
    // marked.
    if (s.invoice() && !isTyped(f_.invoice) && f_.invoice->currentIndex() <= 0) {
        f_.invoice->setCurrentIndex(1);
        mark(f_.invoice);
        marks << s.registration;
    }
    // The count test skips a type number beyond the list: with 5 entries, 4 is the last one
    // accepted.
    if (s.type.found() && !isTyped(f_.type) && f_.type->currentIndex() <= 0 && s.type.value < f_.type->count()) {
        f_.type->setCurrentIndex(s.type.value);
        mark(f_.type);
        marks << s.type;
    }
    return marks;
}

bool FieldSuggestions::isSuggested(const QWidget *field) const { return marked_.contains(field); }

void FieldSuggestions::mark(QWidget *field) {
    marked_.insert(field);
    if (colours_)
        colours_->setRestColour(field, kSuggested);
}

// A field without a mark is left alone, so further typing or another Enter does not touch its
// colour.
void FieldSuggestions::settle(QWidget *field) {
    if (!marked_.remove(field))
        return;
    if (colours_)
        colours_->setRestColour(field, {});
}

void FieldSuggestions::typed(QWidget *field) {
    typed_.insert(field);
    settle(field);
}

bool FieldSuggestions::eventFilter(QObject *watched, QEvent *event) {
    // Enter in a suggested field takes its value as the user's own.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            settle(static_cast<QWidget *>(watched));
    }
    // Returning false lets Enter go on to the field after it has confirmed the value.
    return false;
}
