#pragma once
#include <QString>

namespace platform {

// A per-user named lock held for the life of the process, standing in for a named
// mutex. It lives on an flock()ed file in the user's runtime folder, so the kernel
// releases it when the holder exits or crashes.
class InstanceLock {
public:
    explicit InstanceLock(const QString &name);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    enum class Result {
        Locked,   // this process now holds the lock
        Held,     // another process holds it
        Unusable, // the lock file cannot be opened or locked, is no regular file or belongs to
                  // another user: nothing is known about other copies
    };
    Result lock();
    // True when this process now holds the lock.
    bool tryLock() { return lock() == Result::Locked; }
    QString lockFilePath() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
};

} // namespace platform
