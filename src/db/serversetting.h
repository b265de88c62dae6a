#pragma once
#include <QString>

// Why `text` cannot be the register's server ([SYS] DBSERVER), or the empty text when it can:
// a connection string that libpq cannot read, or one that holds a password. Passwords never go
// into the settings file; libpq finds them in ~/.pgpass, a service file or PGPASSWORD. The
// empty text (the register file of DBPATH) can always be.
QString ServerSettingRefusal(const QString &text);
