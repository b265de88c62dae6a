#pragma once
#include <QString>

// What the register's statements write differently on PostgreSQL. On SQLite every statement
// is written exactly as it always has been; a statement builder asks this object only where
// the engines differ.
class SqlDialect {
public:
    enum class Engine { Sqlite, Postgres };
    static const SqlDialect &sqlite();
    static const SqlDialect &postgres();

    bool isPostgres() const { return engine_ == Engine::Postgres; }
    // A column name as a statement writes it: USER is reserved on PostgreSQL and quoted there.
    QString column(QLatin1String name) const;
    // "<column> LIKE <pattern>" with SQLite's case rule: ASCII letters match either case, no
    // other letter does (full-width letters keep their case), and no escape character.
    QString like(QLatin1String column, const QString &pattern) const;
    // The order of a list grouped by `column`, newest first: SQLite takes SDID of the group as
    // it stands, PostgreSQL needs an aggregate and takes MIN(SDID), which lists the same.
    QString groupNewestFirst() const;
    // The statement that opens a write transaction. Writers take turns: SQLite's IMMEDIATE
    // lock, on PostgreSQL one advisory lock held until the transaction ends. The register's
    // next number is read and taken under it.
    QString beginWrite() const;
    // The statement that opens a write transaction whose numbers are already reserved (on the
    // journal of a server): no writers' lock there; on SQLite the same as beginWrite().
    QString beginReserved() const;
    // The statement that opens a read transaction: every read inside sees one state of the
    // register.
    QString beginRead() const;
    // SQL expression of the current local time as the audit tables record it,
    // "yyyy/mm/dd hh:mm:ss".
    QString now() const;
    // A statement whose one value counts the tables named `table` (0 or 1).
    QString countTables(QLatin1String table) const;
    // Whether a text value may hold a NUL byte inside (SQLite keeps one, PostgreSQL refuses it).
    bool textMayHoldNul() const { return engine_ == Engine::Sqlite; }

private:
    explicit SqlDialect(Engine engine) : engine_(engine) {}
    Engine engine_;
};
