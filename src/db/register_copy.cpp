#include "db/register_copy.h"
#include "db/session.h"
#include <QElapsedTimer>
#include <QFileInfo>
#include <chrono>
#include <climits>
#include <sqlite3.h>
#include <thread>

namespace {

// Pages copied under one read lock at first: 4 MiB at the default page size, a few
// milliseconds of copying, so that a writer waits no longer than that for its commit.
constexpr int kFirstStepPages = 1024;
// The pause between two steps, in which a writer that waits for the lock takes it.
constexpr std::chrono::milliseconds kPause(1);

} // namespace

bool CopyRegister(sql_data &s, const QString &osPath) {
    s.ok = false;
    s.error_text.clear();
    if (!s.opened) {
        s.error_code = SQLITE_MISUSE;
        return false;
    }
    const QFileInfo target(osPath);
    if (target.exists() || target.isSymLink()) {
        s.error_code = SQLITE_CANTOPEN;
        return false;
    }
    sqlite3 *copy = nullptr;
    int rc = sqlite3_open_v2(osPath.toUtf8().constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(copy, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(copy, "main", s.db, "main");
        if (!backup) {
            rc = sqlite3_errcode(copy);
        } else {
            // A write by another connection between two steps starts the copy again; each time
            // it does, the steps grow twice as large, so writes that keep coming cannot keep
            // the copy from its end: at worst the rest goes in one step, which a writer then waits
            // out within its busy time. A writer's commit holds the register for a moment: a step
            // is tried again until the session's busy time has passed without one that got through.
            int pages = kFirstStepPages;
            int done = 0;
            QElapsedTimer waiting;
            waiting.start();
            for (;;) {
                rc = sqlite3_backup_step(backup, pages);
                if (rc == SQLITE_OK) {
                    // A step that did not end the copy took `pages` pages after those done before,
                    // unless the copy started again.
                    const int now = sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup);
                    const bool restarted = now != done + pages;
                    done = now;
                    if (restarted)
                        pages = pages > INT_MAX / 2 ? -1 : pages * 2;
                    waiting.restart();
                } else if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waiting.elapsed() >= s.busy_timeout_ms) {
                    break;
                }
                std::this_thread::sleep_for(kPause);
            }
            const int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
        }
    }
    const int closed = sqlite3_close(copy);
    if (rc == SQLITE_OK)
        rc = closed;
    s.error_code = rc;
    s.ok = rc == SQLITE_OK;
    // SQLite's text of the code, as the session keeps the message of a failure.
    s.error_text =
        s.ok ? QString()
             : QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(" (") + QString::number(rc) + QLatin1Char(')');
    return s.ok;
}
