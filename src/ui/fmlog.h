#pragma once
#include "ui/zepwindow.h"

class LogBook;
class PanelButton;
class QPlainTextEdit;

// デバッグログ: shows the in-memory log. Closing only hides it, so the log lives on. It opens in
// the middle of the screen, away from the grid.
class TfmLog : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmLog(LogBook &log, QWidget *parent = nullptr);

    QPlainTextEdit *memo() const { return mmLog; }

public slots:
    void pbtClearClick();
    void pbtCloseClick();

protected:
    void deferredShow(bool first) override;

private:
    void reload();

    LogBook &log_;
    PanelButton *pbtClear;
    PanelButton *pbtClose;
    QPlainTextEdit *mmLog;
};
