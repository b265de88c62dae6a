#pragma once
#include <QString>

struct sql_data;

// Copies the open register into the new file `osPath` through SQLite's online backup, so the
// copy is the register as it stood at one moment, whatever other programs write meanwhile. It
// copies in steps of a bounded number of pages, each under a short read lock, with a pause
// between them, so that a writer waiting its busy time gets in between two steps (a write
// between two steps starts the copy again). Inside a read transaction of the session
// (SqlTransaction::Mode::Read) the lock is the transaction's, and the copy is the register as
// its reads saw it. The copy is written without a journal and not forced to disk: it is meant
// for a folder that is renamed into place once whole, and the caller syncs it (and removes it
// on failure). `osPath` must not exist. False on failure, with the session's `error_code` and
// `error_text` set, so SqlLocked tells a register that stayed locked.
bool CopyRegister(sql_data &s, const QString &osPath);
