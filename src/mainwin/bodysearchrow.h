#pragma once
#include <QObject>

class QCheckBox;
class QLineEdit;
class QWidget;

// The 本文 condition of the main window: its check box and field, in the free corner under the
// clock, right of ｲﾝﾎﾞｲｽ有, so that no control of the search panel moves. The field reaches to
// the window's right edge and follows it when the window is resized.
class BodySearchRow : public QObject {
    Q_OBJECT
public:
    // Creates the two controls on `window` (chbBody, edBody).
    explicit BodySearchRow(QWidget *window);

    QCheckBox *check;
    QLineEdit *field;

    // Where they stand, in the window's coordinates.
    static constexpr int kLeft = 722;
    static constexpr int kTop = 100;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    QWidget *window_;
};
