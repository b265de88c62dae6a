#include "db/register_copy.h"
#include "db/session.h"
#include <QFileInfo>
#include <sqlite3.h>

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
            // -1: every page in one step, under one read lock of the register.
            rc = sqlite3_backup_step(backup, -1);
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
