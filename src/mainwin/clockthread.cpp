/*
 * Waits half a second at a time on a condition, formats the current date and time in the thread
 * and posts the finished strings to the labels. stop() sets a flag under the mutex, wakes the loop
 * and joins the thread; the destructor goes the same way.
 */
#include "mainwin/clockthread.h"
#include "core/datetext.h"
#include <QDateTime>
#include <QLabel>
#include <QMetaObject>

TClockTHD::TClockTHD(QLabel *date, QLabel *time, QObject *parent) : QThread(parent), date_(date), time_(time) {}

TClockTHD::~TClockTHD() { stop(); }

void TClockTHD::stop() {
    {
        QMutexLocker lock(&mutex_);
        stopping_ = true;
        wake_.wakeAll();
    }
    // Outside the lock: run() needs the mutex to return from its own wait, so joining while
    // holding it would hang.
    wait();
}

void TClockTHD::run() {
    QLabel *context = date_.data();
    if (!context)
        return;
    for (;;) {
        {
            QMutexLocker lock(&mutex_);
            // A stop during the posting below has already sent its wake-up; without this check the
            // loop would sleep another 500 ms first.
            if (stopping_)
                return;
            wake_.wait(&mutex_, 500);
            if (stopping_)
                return;
        }
        const QDateTime now = datetext::now();
        const QString date = datetext::shortDate(now.date());
        const QString time = datetext::longTime(now.time());
        QPointer<QLabel> dateLabel = date_, timeLabel = time_;
        // Runs on the user-interface thread; dropped if the label's window is destroyed first.
        QMetaObject::invokeMethod(
            context,
            [dateLabel, timeLabel, date, time] {
                if (timeLabel)
                    timeLabel->setText(time);
                if (dateLabel)
                    dateLabel->setText(date);
            },
            Qt::QueuedConnection);
    }
}
