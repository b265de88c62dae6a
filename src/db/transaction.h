#pragma once
#include <QString>

struct sql_data;

// A transaction on the session, rolled back unless committed.
//  - Write begins IMMEDIATE, so a register that another program holds, or one that cannot be
//    written, fails at once here rather than half-way through the unit of work. On PostgreSQL
//    writers take turns on one advisory lock instead, held until the transaction ends, so a
//    number read inside is still free when the row is written.
//  - Reserved writes only rows whose keys the caller holds already (on a server, numbers that
//    the registration journal reserves for this PC): the same as Write on SQLite; on PostgreSQL
//    it begins without the writers' lock, so other writers go on meanwhile and commits of
//    several PCs can share the server's log flush.
//  - Read begins deferred and writes nothing: every read inside it sees the register as it was
//    at the first one, so rows read by several statements belong together. It holds other
//    writers off only while it lasts; end it (commit) as soon as the reads are done.
// When the work fails and the guard rolls back, the session still tells why it failed (`ok`
// and the error code of the failed statement), so a caller can tell a locked register.
class SqlTransaction {
public:
    enum class Mode { Write, Reserved, Read };
    explicit SqlTransaction(sql_data &s, Mode mode = Mode::Write);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    // True while the transaction is open.
    bool active() const { return active_; }
    // Makes the work permanent (ends the reads); false (and still open, for the destructor to
    // roll back) when the commit fails.
    bool commit();
    enum class Outcome { Committed, Failed, Unknown };
    // The same, telling a commit whose answer was lost (sql_data::outcome_unknown): Unknown
    // when the work may or may not be in the register. The transaction is over then (whatever
    // was left of it is rolled back), and the caller reads the register to learn which.
    Outcome commitOutcome();
    // What the register said when read after an Unknown commit: `found` 1 (the work is there),
    // 0 (it is not) or anything else (the read failed, still Unknown).
    static Outcome settledBy(int found) {
        return found == 1 ? Outcome::Committed : found == 0 ? Outcome::Failed : Outcome::Unknown;
    }
    // Takes the work back; true when the rollback went through.
    bool rollback();

private:
    bool run(const QString &statement);
    // Rolls back whatever a statement whose answer was lost left open; the session keeps the
    // lost statement's failure.
    void rollbackAfterLostAnswer();

    sql_data &s_;
    bool active_ = false;
};
