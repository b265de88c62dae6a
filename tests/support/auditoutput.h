#pragma once
// What a command on the register reports, kept for the test to read.
#include "backup/report.h"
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

} // namespace support
