#include "db/engine.h"
#include "db/session.h"
#include "platform/paths.h"
#include <sqlite3.h>

namespace {

// Keeps SQLite's message of the failure just met, with its code.
void noteFailure(sql_data &s, sqlite3 *db) {
    s.error_text =
        QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" (") + QString::number(s.error_code) + QLatin1Char(')');
}

class Sqlite final : public SqlEngine {
public:
    bool open(sql_data &s) const override {
        const QByteArray path = platform::osPath(s.db_dir, s.db_file).toUtf8();
        sqlite3 *db = nullptr;
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (s.open_mode == sql_data::OpenMode::ReadWrite)
            flags = SQLITE_OPEN_READWRITE;
        else if (s.open_mode == sql_data::OpenMode::ReadOnly)
            flags = SQLITE_OPEN_READONLY;
        // A session is used by one thread at a time, so SQLite need not lock the connection on
        // every call (a million-row search makes tens of millions of them).
        flags |= SQLITE_OPEN_NOMUTEX;
        s.error_code = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
        if (s.error_code != SQLITE_OK) {
            noteFailure(s, db);
            sqlite3_close(db); // SQLite hands out a handle even when opening fails
            return false;
        }
        if (s.busy_timeout_ms > 0)
            sqlite3_busy_timeout(db, s.busy_timeout_ms);
        s.db = db;
        return true;
    }

    bool close(sql_data &s) const override {
        if (sqlite3_close(s.db) != SQLITE_OK)
            return false;
        s.db = nullptr;
        return true;
    }

    bool run(sql_data &s, const QByteArray &text, const std::function<void(const SqlRow &)> &each) const override {
        // A register locked by another program fails once the session's busy time has passed
        // (none: at once).
        const char *next = text.constData();
        s.error_code = SQLITE_OK;
        while (s.error_code == SQLITE_OK && next && *next) {
            sqlite3_stmt *statement = nullptr;
            s.error_code = sqlite3_prepare_v2(s.db, next, -1, &statement, &next);
            if (s.error_code != SQLITE_OK)
                break;
            if (!statement)
                continue; // only blanks, a comment or a lone ";"
            const SqlRow row(statement);
            int step = SQLITE_ROW;
            while ((step = sqlite3_step(statement)) == SQLITE_ROW)
                each(row);
            if (step == SQLITE_DONE && !sqlite3_stmt_readonly(statement))
                s.changes = sqlite3_changes64(s.db);
            s.error_code = sqlite3_finalize(statement);
            if (step != SQLITE_DONE && s.error_code == SQLITE_OK)
                s.error_code = step;
        }
        if (s.error_code == SQLITE_OK && s.lose_answer && s.lose_answer(text)) {
            // The fault seam: the text ran, and the run reports the disk I/O error it might have met.
            s.error_code = SQLITE_IOERR;
            s.error_text = QString::fromUtf8(sqlite3_errstr(SQLITE_IOERR)) + QStringLiteral(" (10)");
            s.outcome_unknown = true;
            return false;
        }
        if (s.error_code == SQLITE_OK)
            return true;
        noteFailure(s, s.db);
        // A disk I/O error may come after a COMMIT reached the file.
        s.outcome_unknown = (s.error_code & 0xff) == SQLITE_IOERR;
        return false;
    }

    bool locked(const sql_data &s) const override { return (s.error_code & 0xff) == SQLITE_BUSY; }
    bool waitsPerStatement() const override { return false; } // sqlite3_busy_timeout at open
};

} // namespace

const SqlEngine &SqliteEngine() {
    static const Sqlite engine;
    return engine;
}
