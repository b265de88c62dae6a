#include "db/transaction.h"
#include "db/session.h"

SqlTransaction::SqlTransaction(sql_data &s) : s_(s) { active_ = run("BEGIN IMMEDIATE;"); }

SqlTransaction::~SqlTransaction() {
    if (active_)
        rollback();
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
