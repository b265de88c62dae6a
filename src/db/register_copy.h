#pragma once
#include <QString>

struct sql_data;

// Copies the open register into the new file `osPath` through SQLite's online backup, in one
// step, so the copy is the register as one read transaction sees it, whatever other programs
// write meanwhile; inside a read transaction of the session (SqlTransaction::Mode::Read) it is
// the register as the reads of that transaction saw it. The copy is written without a journal
// and not forced to disk: it is meant for a folder that is renamed into place once whole, and
// the caller syncs it (and removes it on failure). `osPath` must not exist. False on failure,
// with the session's `error_code` and `error_text` set, so SqlLocked tells a register that
// stayed locked.
bool CopyRegister(sql_data &s, const QString &osPath);
