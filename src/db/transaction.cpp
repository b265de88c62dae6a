#include "db/transaction.h"
#include "db/session.h"
#include <sqlite3.h>

SqlTransaction::SqlTransaction(sql_data &s) : s_(s) {
    s_.sql = QStringLiteral("BEGIN IMMEDIATE;");
    active_ = SqlExec(s_);
}

SqlTransaction::~SqlTransaction() { rollback(); }

bool SqlTransaction::commit() {
    if (!active_)
        return false;
    s_.sql = QStringLiteral("COMMIT;");
    if (SqlExec(s_)) {
        active_ = false;
        return true;
    }
    rollback();
    return false;
}

void SqlTransaction::rollback() {
    if (!active_)
        return;
    active_ = false;
    // A failed COMMIT may already have ended the transaction; a ROLLBACK then has nothing to do.
    if (s_.opened && !sqlite3_get_autocommit(s_.db)) {
        s_.sql = QStringLiteral("ROLLBACK;");
        const bool ok = s_.ok;
        SqlExec(s_);
        s_.ok = ok;
    }
}
