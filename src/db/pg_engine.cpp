#include "db/engine.h"
#include "db/serversetting.h"
#include "db/session.h"
#include <QTimeZone>
#include <cstdlib>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Seconds to wait for a server to answer a connection, unless the server setting says otherwise.
const char *const kConnectTimeoutSeconds = "10";

// libpq's message of the connection, without its closing line break.
QString connectionMessage(const PGconn *conn) { return QString::fromUtf8(PQerrorMessage(conn)).trimmed(); }

void noteConnectionFailure(sql_data &s, const PGconn *conn) {
    s.error_code = 1;
    s.error_state.clear();
    s.error_text = connectionMessage(conn);
}

// Keeps the server's message of a failed statement with its SQLSTATE, "... (23505)".
void noteFailure(sql_data &s, const PGresult *result) {
    const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    s.error_code = 1;
    s.error_state = state ? QByteArray(state) : QByteArray();
    s.error_text = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    if (!s.error_state.isEmpty())
        s.error_text += QStringLiteral(" (") + QString::fromLatin1(s.error_state) + QLatin1Char(')');
}

bool command(PGconn *conn, const QByteArray &statement) {
    PGresult *result = PQexec(conn, statement.constData());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
}

// Sets a new connection up as the statements expect it: UTF-8, a backslash in a literal as
// a plain character, the times of the audit tables in this computer's zone, and a
// bounded wait for another writer (busy_timeout_ms; 0 waits as long as it takes).
bool setUp(PGconn *conn, const sql_data &s) {
    // The server's notices ("there is no transaction in progress") are no failures.
    PQsetNoticeProcessor(
        conn, [](void *, const char *) {}, nullptr);
    if (PQsetClientEncoding(conn, "UTF8") != 0)
        return false;
    if (qstrcmp(PQparameterStatus(conn, "standard_conforming_strings"), "on") != 0 &&
        !command(conn, "SET standard_conforming_strings=on"))
        return false;
    if (qstrcmp(PQparameterStatus(conn, "standard_conforming_strings"), "on") != 0)
        return false;
    // A zone the server does not know leaves the server's own.
    command(conn, "SET TIME ZONE '" + QTimeZone::systemTimeZoneId().replace('\'', "") + '\'');
    if (s.busy_timeout_ms > 0 && !command(conn, "SET lock_timeout=" + QByteArray::number(s.busy_timeout_ms)))
        return false;
    return s.open_mode != sql_data::OpenMode::ReadOnly || command(conn, "SET default_transaction_read_only=on");
}

class Postgres final : public SqlEngine {
public:
    bool open(sql_data &s) const override {
        const QString refused = ServerSettingRefusal(s.server);
        if (!refused.isEmpty()) {
            s.error_code = 1;
            s.error_state.clear();
            s.error_text = refused;
            return false;
        }
        // A server that does not answer is given up after a while (the setting's own
        // connect_timeout wins); the connection keeps the bound when it is made again.
        const QByteArray server = s.server.toUtf8();
        const char *const keywords[] = {"connect_timeout", "dbname", nullptr};
        const char *const values[] = {kConnectTimeoutSeconds, server.constData(), nullptr};
        PGconn *conn = PQconnectdbParams(keywords, values, 1);
        if (PQstatus(conn) != CONNECTION_OK || !setUp(conn, s)) {
            noteConnectionFailure(s, conn);
            if (s.error_text.isEmpty())
                s.error_text = QStringLiteral("standard_conforming_strings");
            PQfinish(conn);
            return false;
        }
        s.pg = conn;
        s.pg_transaction = false;
        s.pg_lock_wait_ms = s.busy_timeout_ms;
        return true;
    }

    bool close(sql_data &s) const override {
        PQfinish(s.pg);
        s.pg = nullptr;
        return true;
    }

    bool run(sql_data &s, const QByteArray &text, const std::function<void(const SqlRow &)> &each) const override {
        if (!reconnected(s) || !lockWaitApplied(s))
            return false;
        // Inside a transaction only its COMMIT can take effect without its answer (the text is
        // looked at only when an answer was lost).
        const bool idle = PQtransactionStatus(s.pg) == PQTRANS_IDLE;
        if (!PQsendQuery(s.pg, text.constData())) {
            noteConnectionFailure(s, s.pg);
            return false;
        }
        // Rows come one at a time, so a large result is never held whole.
        PQsetSingleRowMode(s.pg);
        bool ok = true;
        while (PGresult *result = PQgetResult(s.pg)) {
            switch (PQresultStatus(result)) {
            case PGRES_SINGLE_TUPLE:
                if (ok)
                    each(SqlRow(result, 0));
                break;
            case PGRES_COMMAND_OK:
                if (ok && *PQcmdTuples(result))
                    s.changes = std::strtoll(PQcmdTuples(result), nullptr, 10);
                break;
            case PGRES_TUPLES_OK:
            case PGRES_EMPTY_QUERY:
                break;
            default:
                if (ok)
                    noteFailure(s, result);
                ok = false;
            }
            PQclear(result);
        }
        if (s.lose_answer && s.lose_answer(text))
            cut(s.pg);
        if (PQstatus(s.pg) != CONNECTION_OK) {
            // The text reached the server; its answer did not (or only the server's reason).
            if (ok)
                noteConnectionFailure(s, s.pg);
            if (s.error_text.isEmpty())
                s.error_text = QStringLiteral("server closed the connection");
            const bool mayTakeEffect = idle || text.trimmed().toUpper().startsWith("COMMIT");
            s.outcome_unknown = mayTakeEffect;
            if (mayTakeEffect)
                s.pg_transaction = false; // a COMMIT ends the transaction, whichever way it went
            return false;
        }
        const PGTransactionStatusType status = PQtransactionStatus(s.pg);
        if (status != PQTRANS_UNKNOWN)
            s.pg_transaction = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
        return ok;
    }

    bool locked(const sql_data &s) const override { return s.error_state == "55P03"; }
    bool waitsPerStatement() const override { return true; } // lock_timeout before a statement

private:
    // Cuts the connection as a network or a stopped server would (the fault seam).
    static void cut(PGconn *conn) {
        ::shutdown(PQsocket(conn), SHUT_RDWR);
        PQconsumeInput(conn); // meets the end of the stream and marks the connection bad
    }

    // A connection lost since the last run is made again before this run, so the action works
    // on its first try. libpq notes a connection the server has closed (a restart) only when it
    // next reads from it, so outside a transaction what has arrived is read first. When the
    // connection was lost inside a transaction, that transaction is gone: this run fails, so
    // the unit of work reports it and takes its own steps back; its rollback then finds a fresh
    // connection.
    static bool reconnected(sql_data &s) {
        const bool ended = !s.pg_transaction && serverEndedSession(s.pg);
        if (PQstatus(s.pg) == CONNECTION_OK && !ended)
            return true;
        const bool lostWork = s.pg_transaction;
        const QString lost = connectionMessage(s.pg);
        PQreset(s.pg);
        if (PQstatus(s.pg) != CONNECTION_OK || !setUp(s.pg, s)) {
            noteConnectionFailure(s, s.pg);
            return false;
        }
        s.pg_transaction = false;
        s.pg_lock_wait_ms = s.busy_timeout_ms;
        if (!lostWork)
            return true;
        s.error_code = 1;
        s.error_state.clear();
        s.error_text = lost.isEmpty() ? QStringLiteral("server closed the connection") : lost;
        return false;
    }

    // Reads and handles what the server sent since the last run, without waiting. A server that
    // shut down sent its farewell (a notice, or an error that ends the session) and closed the
    // connection, which libpq then marks bad. True when an error came while no statement ran:
    // the session is over even if the connection has not been seen closed yet.
    static bool serverEndedSession(PGconn *conn) {
        bool ended = false;
        while (PQstatus(conn) == CONNECTION_OK) {
            pollfd fd{PQsocket(conn), POLLIN, 0};
            if (::poll(&fd, 1, 0) <= 0 || !PQconsumeInput(conn) || PQisBusy(conn))
                break;
            // Not busy: PQgetResult hands over what came without waiting for more.
            while (PGresult *result = PQgetResult(conn)) {
                ended = true;
                PQclear(result);
            }
        }
        return ended;
    }

    // Gives the connection the lock wait the session now asks for (busy_timeout_ms), between
    // transactions; a change inside one waits for its end.
    static bool lockWaitApplied(sql_data &s) {
        if (s.pg_lock_wait_ms == s.busy_timeout_ms || s.pg_transaction)
            return true;
        if (!command(s.pg, "SET lock_timeout=" + QByteArray::number(qMax(0, s.busy_timeout_ms)))) {
            noteConnectionFailure(s, s.pg);
            return false;
        }
        s.pg_lock_wait_ms = s.busy_timeout_ms;
        return true;
    }
};

} // namespace

const SqlEngine &PostgresEngine() {
    static const Postgres engine;
    return engine;
}
