#pragma once

struct sql_data;

// A write transaction on the session, rolled back unless committed. It begins IMMEDIATE, so
// a register that another program holds, or one that cannot be written, fails at once here
// rather than half-way through the unit of work.
class SqlTransaction {
public:
    explicit SqlTransaction(sql_data &s);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    // True while the transaction is open.
    bool active() const { return active_; }
    // Makes the work permanent; false (and still open, for the destructor to roll back) when
    // the commit fails.
    bool commit();
    // Takes the work back; true when the rollback went through.
    bool rollback();

private:
    bool run(const char *statement);

    sql_data &s_;
    bool active_ = false;
};
