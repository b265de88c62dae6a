#pragma once
#include "db/document_table.h"
#include <QString>

struct sql_data;
struct system_data;
class ResultList;

// The register as a command opens and reads it, away from the program's own session: the audit
// tool's commands, and 終了's backup on its thread.
namespace backup {

// How long a command waits for a register that another program is writing.
inline constexpr int kBusyTimeoutMs = kToolLockWaitMs;

// Opens the register named by the settings: read-only unless `write`, never creating a missing
// file, waiting up to `busyMs` for a lock. False with `error` set when it is missing, cannot be
// opened, holds no table SD or stays locked. With [SYS] DBSERVER set it connects to the server
// instead: there readers never wait, and a writer waits up to `busyMs` for the writers' lock
// (lock_timeout).
bool openRegister(sql_data &s, const system_data &sys, bool write, QString *error, int busyMs = kBusyTimeoutMs);

// The message for a register that stayed locked.
QString lockedMessage();

// The message for a server that cannot be reached, with libpq's reason.
QString unreachableMessage(const sql_data &s);

// Every row of SD in SDID order, read as a search reads its rows; false when they cannot be read.
bool readAllDocuments(sql_data &s, ResultList &rows);

} // namespace backup
