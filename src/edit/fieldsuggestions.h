#pragma once
#include "core/doctext.h"
#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

struct DocSuggestion;
class EditBehaviour;
class QComboBox;
class QLineEdit;

// The suggested values of the edit dialog: fills the fields a document suggests where they are
// still empty and the user has not touched them, and marks each filled field with a colour of
// its own until the user edits it or confirms it (Enter in the field). Nothing is stored here:
// the fields are saved by the dialog's own 設定.
class FieldSuggestions : public QObject {
    Q_OBJECT
public:
    // The pale yellow of a suggested value.
    static inline const QColor kSuggested{0xFF, 0xF6, 0xC8};

    struct Fields {
        QComboBox *type = nullptr; // 種別
        QLineEdit *date = nullptr; // 伝票日
        QLineEdit *counterparty = nullptr;
        QLineEdit *amount = nullptr;
        QComboBox *invoice = nullptr;
    };

    FieldSuggestions(const Fields &fields, EditBehaviour *colours, QObject *parent = nullptr);

    // True while 伝票日, 相手先 and 金額 are all empty (an amount of 0 counts as empty).
    bool fieldsEmpty() const;
    // A new opening: nothing is marked or typed.
    void reset();
    // Fills the untouched empty fields from `s`; returns where each filled value was read.
    QVector<DocMark> apply(const DocSuggestion &s);
    // True while `field` holds a suggested value the user has neither edited nor confirmed.
    bool isSuggested(const QWidget *field) const;
    // True once the user has changed `field` in this opening.
    bool isTyped(const QWidget *field) const { return typed_.contains(field); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *field);
    void mark(QWidget *field);
    void settle(QWidget *field);
    void typed(QWidget *field);

    Fields f_;
    QPointer<EditBehaviour> colours_;
    QSet<const QWidget *> typed_;
    QSet<const QWidget *> marked_;
};
