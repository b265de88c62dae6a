#pragma once
#include "document/stopcheck.h"
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>

// One worker thread that runs the latest task given to it. A new task, or cancel(), stops the
// task in progress (its stop check turns true) and replaces one still waiting, so a lane never
// works on what nobody waits for any more. Tasks run one after another on the lane's thread,
// which starts with the first task: a lane never used holds no thread.
class WorkLane {
public:
    // A task gets its turn number and the stop check of that turn.
    using Task = std::function<void(quint64 turn, const StopCheck &stop)>;

    WorkLane() = default;
    ~WorkLane(); // stops the task in progress and waits for the thread
    WorkLane(const WorkLane &) = delete;
    WorkLane &operator=(const WorkLane &) = delete;

    // Gives the lane `task`. Its turn stays current() until the next post() or cancel().
    void post(Task task);
    // Stops the task in progress and drops the waiting one.
    void cancel();
    // The turn whose results are still wanted.
    quint64 current() const { return turn_.load(); }

private:
    void run();

    std::atomic<quint64> turn_{0};
    QMutex mutex_;
    QWaitCondition wake_;
    Task waiting_;
    quint64 waitingTurn_ = 0;
    bool quitting_ = false;
    std::unique_ptr<QThread> thread_;
};
