#pragma once
#include <QString>
#include <functional>

// What a command on the register reports, the backup's and the audit tool's alike: one line per
// problem, a progress call per document or file, one summary line at the end, and its exit
// status.
namespace backup {

enum Status { kOk = 0, kProblems = 1, kFailed = 2 };

struct Output {
    std::function<void(const QString &line)> problem;
    std::function<void(qint64 i, qint64 n)> progress; // may be empty
    std::function<void(const QString &line)> summary;
};

// A text on one line: backslash, line breaks and tabs written as \\, \n, \r, \t.
QString oneLine(const QString &text);

// How a problem line names a document: "管理No SDID (name)", the name on one line.
QString documentLabel(qint64 sdid, const QString &name);

// What a problem line says of a file whose size or SHA-256 is not the recorded one:
// "サイズが違います: 記録 7 / ファイル 15", "SHA-256 が違います: 記録 … / ファイル …".
QString sizeMismatch(qint64 recorded, qint64 file);
QString hashMismatch(const QString &recorded, const QString &file);

} // namespace backup
