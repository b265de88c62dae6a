#pragma once
#include <QDeadlineTimer>
#include <functional>

// Asked now and then during long work (drawing a page, reading its text, OCR): true stops the
// work. An empty check never stops it.
using StopCheck = std::function<bool()>;

// A stop check with a time limit: stops when `outer` says so or when `deadline` has passed,
// and remembers which of the two it was.
class BoundedStop {
public:
    BoundedStop(StopCheck outer, qint64 limitMs) : outer_(std::move(outer)), deadline_(limitMs) {}
    bool operator()() {
        if (outer_ && outer_())
            stopped_ = true;
        else if (deadline_.hasExpired())
            timedOut_ = true;
        return stopped_ || timedOut_;
    }
    bool stopped() const { return stopped_; }   // the caller asked to stop
    bool timedOut() const { return timedOut_; } // the time limit passed first
    qint64 remainingMs() const { return deadline_.remainingTime(); }

private:
    StopCheck outer_;
    QDeadlineTimer deadline_;
    bool stopped_ = false;
    bool timedOut_ = false;
};
