#pragma once
// What a command on the register reports, kept for the test to read.
#include "backup/report.h"
#include <QProcess>
#include <QStringList>

namespace support {

struct CollectedOutput {
    QStringList problems;
    QString summary;
    // An output that fills this object; it must outlive the command.
    backup::Output output() {
        backup::Output out;
        out.problem = [this](const QString &line) { problems << line; };
        out.summary = [this](const QString &line) { summary = line; };
        return out;
    }
};

// What `sha256sum --strict -c SHA256SUMS` says in `folder`, where a command wrote that list.
struct Sha256sumCheck {
    bool started = false; // false when sha256sum is not installed
    bool finished = false;
    int exitCode = -1;
    QByteArray report; // its output and errors
};

inline Sha256sumCheck checkSums(const QString &folder) {
    Sha256sumCheck c;
    QProcess check;
    check.setWorkingDirectory(folder);
    check.start(QStringLiteral("sha256sum"),
                {QStringLiteral("--strict"), QStringLiteral("-c"), QStringLiteral("SHA256SUMS")});
    c.started = check.waitForStarted();
    c.finished = c.started && check.waitForFinished();
    c.exitCode = check.exitCode();
    c.report = check.readAllStandardOutput() + check.readAllStandardError();
    return c;
}

} // namespace support
