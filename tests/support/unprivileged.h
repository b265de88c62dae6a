#pragma once
// Permission refusals tested under root too: CI runs as root, who reads every file, so such a
// check runs in a child process that has given up root (it becomes "nobody").
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

// Lets every user pass through the folders from `root` down to the folder holding `path`
// (search permission only), so that the child below reaches the file itself.
inline bool letOthersThrough(const QString &root, const QString &path) {
    const QString top = QDir(root).absolutePath();
    QString folder = QFileInfo(path).absolutePath();
    while (folder.startsWith(top)) {
        QFile::Permissions p = QFile::permissions(folder);
        if (!QFile::setPermissions(folder, p | QFileDevice::ExeOther | QFileDevice::ExeGroup))
            return false;
        if (folder == top)
            break;
        folder = QFileInfo(folder).absolutePath();
    }
    return true;
}

// Runs `check` in a child process, without root's rights when the test runs as root, and gives
// its result: the value `check` returned (0 to 125), or -1 when the child could not run it.
inline int runUnprivileged(const std::function<int()> &check) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                                 ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(126);
        ::_exit(check());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) < 126 ? WEXITSTATUS(status) : -1;
}

} // namespace support
