#include "db/transaction.h"
#include "db/session.h"

SqlTransaction::SqlTransaction(sql_data &s, Mode mode) : s_(s) {
    active_ = run(mode == Mode::Write ? "BEGIN IMMEDIATE;" : "BEGIN;");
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

bool SqlTransaction::run(const char *statement) {
    s_.sql = QString::fromLatin1(statement);
    return SqlExec(s_);
}

bool SqlTransaction::commit() {
    if (!active_)
        return false;
    if (!run("COMMIT;"))
        return false;
    active_ = false;
    return true;
}

bool SqlTransaction::rollback() {
    if (!active_)
        return false;
    active_ = false;
    return run("ROLLBACK;");
}
