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

    // True when this process now holds the lock; false when another process holds it, or when
    // the lock file cannot be opened or belongs to another user (a warning is logged then).
    bool tryLock();
    QString lockFilePath() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
};

} // namespace platform
