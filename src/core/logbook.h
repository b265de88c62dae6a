#pragma once
#include <QObject>
#include <QStringList>

// The in-memory debug log. Lines collect whether or not the log window is shown;
// nothing is written to a file.
class LogBook : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 2001;
    static inline const QString kHeading = QStringLiteral("*** Debug Log ***");

    // `counter` is the log_count of system_data: lines appended since the last emptying.
    explicit LogBook(int *counter, QObject *parent = nullptr);

    // Appends one line; once more than 2000 lines were appended the log is emptied first.
    void LogLine(const QString &text);
    // Empties the log, heading line included.
    void clear();

    const QStringList &lines() const { return lines_; }

signals:
    void lineAppended(const QString &line);
    void cleared();

private:
    int *counter_;
    QStringList lines_{kHeading};
};
