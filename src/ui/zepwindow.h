#pragma once
#include <QDialog>
#include <QPointer>

// What every window of the program shares: its set-up runs after it has appeared (posted
// from the show handler), the once-only part guarded by a flag; a window with a close flag
// refuses every close request (title-bar button, Alt+F4, Esc) until its own buttons set the
// flag; one button can be kept at the right edge of its panel.
class ZepWindow : public QDialog {
    Q_OBJECT
public:
    explicit ZepWindow(QWidget *parent = nullptr, bool hasCloseFlag = false);

    bool closeFlag() const { return closeFlag_; }
    void setCloseFlag(bool on) { closeFlag_ = on; }
    // True once the deferred set-up has run for the first time.
    bool initialised() const { return initialised_; }

    // Esc goes through the close request like every other way of closing.
    void reject() override;

protected:
    // Runs on the posted message after every showing; `first` on the first one only.
    virtual void deferredShow(bool first) = 0;

    // Keeps `button` at the right edge of its parent panel: left := panel width - width - 8.
    void keepAtRightEdge(QWidget *button);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void runDeferred();

private:
    void placePinned();

    bool hasCloseFlag_;
    bool closeFlag_ = false;
    bool initialised_ = false;
    QPointer<QWidget> pinned_;
};
