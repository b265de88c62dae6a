#include "db/transaction.h"
#include "db/dialect.h"
#include "db/session.h"

SqlTransaction::SqlTransaction(sql_data &s, Mode mode) : s_(s) {
    const SqlDialect &dialect = DialectOf(s);
    active_ = run(mode == Mode::Write ? dialect.beginWrite() : dialect.beginRead());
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

bool SqlTransaction::commit() {
    if (!active_)
        return false;
    if (!run(QStringLiteral("COMMIT;")))
        return false;
    active_ = false;
    return true;
}

bool SqlTransaction::rollback() {
    if (!active_)
        return false;
    active_ = false;
    return run(QStringLiteral("ROLLBACK;"));
}
