#include "db/transaction.h"
#include "db/dialect.h"
#include "db/session.h"

SqlTransaction::SqlTransaction(sql_data &s, Mode mode) : s_(s) {
    const SqlDialect &dialect = DialectOf(s);
    switch (mode) {
    case Mode::Write:
        active_ = run(dialect.beginWrite());
        break;
    case Mode::Reserved:
        active_ = run(dialect.beginReserved());
        break;
    case Mode::Read:
        active_ = run(dialect.beginRead());
        break;
    }
    if (!active_ && s.outcome_unknown) {
        // A BEGIN whose answer was lost may have opened the transaction: take it back.
        active_ = true;
        rollbackAfterLostAnswer();
    }
}

SqlTransaction::~SqlTransaction() {
    if (!active_)
        return;
    // The rollback's own success must not hide why the work failed.
    const bool failed = !s_.ok;
    const int code = s_.error_code;
    rollback();
    if (failed) {
        s_.ok = false;
        s_.error_code = code;
    }
}

bool SqlTransaction::run(const QString &statement) {
    s_.sql = statement;
    return SqlExec(s_);
}

bool SqlTransaction::commit() { return commitOutcome() == Outcome::Committed; }

SqlTransaction::Outcome SqlTransaction::commitOutcome() {
    if (!active_)
        return Outcome::Failed;
    if (run(QStringLiteral("COMMIT;"))) {
        active_ = false;
        return Outcome::Committed;
    }
    if (!s_.outcome_unknown)
        return Outcome::Failed;
    // A transaction SQLite still holds after the error is not committed: take it back, so the
    // reads that follow see only what the file holds. The server's ended with its connection.
    rollbackAfterLostAnswer();
    return Outcome::Unknown;
}

void SqlTransaction::rollbackAfterLostAnswer() {
    const int code = s_.error_code;
    const QByteArray state = s_.error_state;
    const QString text = s_.error_text;
    rollback();
    s_.ok = false;
    s_.error_code = code;
    s_.error_state = state;
    s_.error_text = text;
    s_.outcome_unknown = true;
}

bool SqlTransaction::rollback() {
    if (!active_)
        return false;
    active_ = false;
    return run(QStringLiteral("ROLLBACK;"));
}
