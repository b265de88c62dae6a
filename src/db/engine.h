#pragma once
#include <QByteArray>
#include <functional>

struct sql_data;
class SqlRow;

// The database engine behind a session: SQLite for a register file, PostgreSQL (libpq) for a
// register on a server. An engine keeps no state of its own; the connection lives in the
// session. It reports a failure through the session's error_code and error_text.
class SqlEngine {
public:
    virtual ~SqlEngine() = default;
    // Connects the session; false (and error_text set) when that fails.
    virtual bool open(sql_data &s) const = 0;
    // Disconnects; false when the engine refuses (statements still pending).
    virtual bool close(sql_data &s) const = 0;
    // Runs the statements of `text` (UTF-8) in order and hands every result row to `each`
    // while it stands on it; stops at the first failure.
    virtual bool run(sql_data &s, const QByteArray &text, const std::function<void(const SqlRow &)> &each) const = 0;
    // True when the last failure was the register being held by another connection.
    virtual bool locked(const sql_data &s) const = 0;
    // True when busy_timeout_ms is taken anew for every statement; false when the wait is the
    // one the connection was opened with.
    virtual bool waitsPerStatement() const = 0;
};

const SqlEngine &SqliteEngine();
const SqlEngine &PostgresEngine();
