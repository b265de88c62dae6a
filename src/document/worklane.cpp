/*
 * Hands tasks to one worker thread through a single waiting slot guarded by the mutex; the turn
 * number, raised by post(), cancel() and the destructor, tells a running task that it is outdated.
 */
#include "document/worklane.h"

WorkLane::~WorkLane() {
    if (!thread_)
        return;
    {
        QMutexLocker lock(&mutex_);
        quitting_ = true;
        ++turn_;
        waiting_ = nullptr;
    }
    wake_.wakeAll();
    thread_->wait();
}

void WorkLane::post(Task task) {
    QMutexLocker lock(&mutex_);
    waitingTurn_ = ++turn_;
    waiting_ = std::move(task);
    wake_.wakeAll();
    if (!thread_) {
        thread_.reset(QThread::create([this] { run(); }));
        thread_->start();
    }
}

void WorkLane::cancel() {
    QMutexLocker lock(&mutex_);
    ++turn_;
    waiting_ = nullptr;
}

void WorkLane::run() {
    for (;;) {
        Task task;
        quint64 turn = 0;
        {
            QMutexLocker lock(&mutex_);
            while (!waiting_ && !quitting_)
                wake_.wait(&mutex_);
            if (quitting_)
                return;
            task = std::move(waiting_);
            waiting_ = nullptr;
            turn = waitingTurn_;
        }
        // Runs without the mutex, so post() and cancel() are not held up; a task of turn 4 is
        // stopped once turn_ is 5.
        task(turn, [this, turn] { return turn_.load() != turn; });
    }
}
