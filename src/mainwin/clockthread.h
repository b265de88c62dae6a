#pragma once
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

class QLabel;

// The clock of the main window: every 500 ms it has the user-interface thread write the
// date and time labels. The update is queued to the labels' window, so Qt drops it once
// that window is gone, and the thread never waits on the user-interface thread: asking it
// to stop ends it at once, even in the middle of its wait.
class TClockTHD : public QThread {
    Q_OBJECT
public:
    TClockTHD(QLabel *date, QLabel *time, QObject *parent = nullptr);
    ~TClockTHD() override;

    // Asks the loop to stop and waits until it has ended.
    void stop();

protected:
    void run() override;

private:
    QPointer<QLabel> date_;
    QPointer<QLabel> time_;
    QMutex mutex_;
    QWaitCondition wake_;
    bool stopping_ = false;
};
