/*
 * Processes pending non-input events during long loops; copies of the callback share one timer,
 * restarted after the processing.
 */
#include "ui/keeppainted.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

std::function<void()> KeepPainted() {
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    return [since] {
        if (since->elapsed() < 100)
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        since->restart();
    };
}
