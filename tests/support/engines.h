#pragma once
// The database tests run on both engines: a register file on SQLite and a database on a
// throwaway PostgreSQL server, which one test program shares (started at its first use,
// stopped when the program ends, also after failed tests).
#include "core/context.h"
#include "db/document_table.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include "support/pgserver.h"
#include <QMetaType>
#include <QTemporaryDir>
#include <QtTest>

namespace support {

enum class Engine { Sqlite, Postgres };

} // namespace support

Q_DECLARE_METATYPE(support::Engine)

namespace support {

inline const Engine kEngines[] = {Engine::Sqlite, Engine::Postgres};
inline const char *engineName(Engine e) { return e == Engine::Sqlite ? "sqlite" : "postgres"; }

inline PgServer &sharedPgServer() {
    static PgServer server;
    return server;
}

// A register of the test's own on `engine`, opened as the program opens it, with a fresh
// context around it. For PostgreSQL it is a new empty database on the shared server.
struct EngineRegister {
    QTemporaryDir dir;
    FakeInteraction ui;
    ZepContext ctx{&ui};
    sql_data &s = ctx.sql;
    bool opened = false;

    explicit EngineRegister(Engine engine) {
        ctx.sys.db_path = dir.path() + QLatin1Char('/');
        if (engine == Engine::Postgres)
            ctx.sys.db_server = sharedPgServer().freshDatabase();
        opened = OpenDatabase(s, ctx.sys, ui);
        ui.messages.clear();
        ui.confirms.clear();
    }
    EngineRegister(const EngineRegister &) = delete;
    EngineRegister &operator=(const EngineRegister &) = delete;

    bool run(const QString &statement) {
        s.sql = statement;
        return SqlExec(s);
    }
    int rowCount() { return run(QStringLiteral("SELECT COUNT(*) FROM SD;")) ? SqlInt(s, 0, 0) : -1; }
};

// The column "engine" of a test that runs once on each engine, with one row per engine.
inline void addEngineColumn() {
    QTest::addColumn<Engine>("engine");
    for (Engine e : kEngines)
        QTest::newRow(engineName(e)) << e;
}

// A row of a table of cases that runs on `engine`: named "<engine>: <name>", the engine its
// first value. The table's first column is "engine".
inline QTestData &engineRow(Engine engine, const char *name) {
    return QTest::addRow("%s: %s", engineName(engine), name) << engine;
}

} // namespace support

// Skips the test when its engine is PostgreSQL and PostgreSQL is not installed; fails it when
// the server does not start.
#define ZEP_NEED_ENGINE(engine)                                                                                        \
    do {                                                                                                               \
        if ((engine) == support::Engine::Postgres) {                                                                   \
            if (!support::PgServer::available())                                                                       \
                QSKIP("PostgreSQL is not installed");                                                                  \
            QVERIFY2(support::sharedPgServer().started(), qPrintable(support::sharedPgServer().failure()));            \
        }                                                                                                              \
    } while (false)
