#include "db/register_copy.h"
#include "db/session.h"
#include <QFileInfo>
#include <sqlite3.h>

bool CopyRegister(sql_data &s, const QString &osPath) {
    s.ok = false;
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
    return s.ok;
}

QString RegisterCopyProblem(const sql_data &s) {
    switch (s.error_code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("ディスクの空きが足りません");
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("写しを作れません (書き込む権限か空きがありません)");
    default:
        return QString::fromUtf8(sqlite3_errstr(s.error_code));
    }
}
