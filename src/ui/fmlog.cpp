/*
 * Shows a log book's lines in a read-only text box and follows it through signals. The clear
 * button empties the book, not the box; the box follows when the book reports it was cleared.
 * Closing works through the close flag of ZepWindow, lowered after each show and raised by the
 * close button.
 */
#include "ui/fmlog.h"
#include "core/logbook.h"
#include "ui/look.h"
#include "ui/panelbutton.h"
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfmLog::TfmLog(LogBook &log, QWidget *parent) : ZepWindow(parent, true), log_(log) {
    setObjectName(QStringLiteral("fmLog"));
    setWindowTitle(QStringLiteral("デバッグログ"));
    resize(484, 366);
    setFirstPlace(FirstPlace::ScreenMiddle);
    look::setBackground(this, look::kWindow);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setFixedHeight(45);
    pbtClear = new PanelButton(QStringLiteral("クリア"), 81, 33, top, false);
    pbtClear->setObjectName(QStringLiteral("pbtClear"));
    pbtClear->move(8, 6);
    pbtClose = new PanelButton(QStringLiteral("閉じる"), 81, 33, top, false);
    pbtClose->setObjectName(QStringLiteral("pbtClose"));
    // Only the height of 6 matters here: keepAtRightEdge replaces the x position.
    pbtClose->move(0, 6);
    keepAtRightEdge(pbtClose);

    mmLog = new QPlainTextEdit(this);
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setReadOnly(true);
    mmLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmLog->setFont(look::meiryo(13));
    look::setBackground(mmLog, Qt::black);
    look::setForeground(mmLog, Qt::white);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(mmLog);

    connect(pbtClear, &PanelButton::clicked, this, &TfmLog::pbtClearClick);
    connect(pbtClose, &PanelButton::clicked, this, &TfmLog::pbtCloseClick);
    connect(&log_, &LogBook::lineAppended, mmLog, &QPlainTextEdit::appendPlainText);
    connect(&log_, &LogBook::cleared, mmLog, &QPlainTextEdit::clear);
    // Lines logged before this window existed sent it no signal, so they are fetched once here.
    reload();
}

void TfmLog::reload() { mmLog->setPlainText(log_.lines().join(QLatin1Char('\n'))); }

// Lowers the flag again on every show, or one use of the close button would leave it raised.
void TfmLog::deferredShow(bool) { setCloseFlag(false); }

void TfmLog::pbtClearClick() { log_.clear(); }

// The flag must be raised before close(), because the close event is refused without it.
void TfmLog::pbtCloseClick() {
    setCloseFlag(true);
    close();
}
