#pragma once
// What a command of the audit tool reports, kept for the test to read.
#include "audit/audit.h"
#include <QStringList>

namespace support {

struct CollectedOutput {
    QStringList problems;
    QString summary;
    // An output that fills this object; it must outlive the command.
    audit::Output output() {
        audit::Output out;
        out.problem = [this](const QString &line) { problems << line; };
        out.summary = [this](const QString &line) { summary = line; };
        return out;
    }
};

} // namespace support
