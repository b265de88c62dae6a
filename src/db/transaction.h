#pragma once

struct sql_data;

// One unit of work on the register: begun with the write lock taken at once (BEGIN IMMEDIATE),
// so no other program writes between our reads and our writes; rolled back when it goes out
// of scope uncommitted.
class SqlTransaction {
public:
    explicit SqlTransaction(sql_data &s);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    // True when the transaction was begun (the register is open and not locked by another program).
    bool active() const { return active_; }
    // Commits; false when it could not be begun or the commit failed (everything is rolled back then).
    bool commit();

private:
    void rollback();

    sql_data &s_;
    bool active_ = false;
};
