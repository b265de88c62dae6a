#pragma once
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// The shared behaviour of a window's data controls: light green while focused, white
// otherwise, so at most one control looks focused; Enter moves along the window's fixed cycle and makes no beep;
// function keys go to a handler on release.
class EditBehaviour : public QObject {
    Q_OBJECT
public:
    using KeyHandler = std::function<bool(QWidget *control, int key)>;

    explicit EditBehaviour(QObject *parent = nullptr);

    // The controls in the order of the Enter cycle; each gets the focus colours.
    void setCycle(const QList<QWidget *> &cycle);
    // Called on the release of a function key; returns true when it handled (consumed) it.
    void setKeyHandler(KeyHandler handler) { keyHandler_ = std::move(handler); }

    // The control after `control` in the cycle that can take the focus (enabled, not hidden);
    // nullptr when there is none.
    QWidget *next(QWidget *control) const;

    // The colour of `control` while it does not hold the focus (white unless set); an invalid
    // colour puts white back.
    void setRestColour(QWidget *control, const QColor &colour);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Light green for the control that holds the focus, white for every other.
    void paintFocus();

    QList<QPointer<QWidget>> cycle_;
    KeyHandler keyHandler_;
    QHash<const QWidget *, QColor> restColours_;
};
