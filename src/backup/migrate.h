#pragma once
#include "backup/report.h"
#include <QString>

struct sql_data;
struct system_data;

namespace backup {

// migrate CONNINFO: copies the register file (open in `s`) into the empty PostgreSQL database
// that the libpq connection string `conninfo` names, in one transaction there: see
// copyRegisterRows. Refused when the register is on a server already, when a registration was
// cut off (its journal is not empty), or when the database holds tables of a register. Any
// failure leaves the database as it was. The settings file is left alone: the summary tells
// what to set. The stored files stay where they are: every document's file is looked for in the
// folder the settings name for it (`sys`), one line for each that is not there, and the summary
// names those folders and the step of putting them where every PC sees them. Exit status 1 when a
// file was not found (the register is migrated all the same).
int migrate(sql_data &s, const system_data &sys, const QString &conninfo, const Output &out);

// The DBSERVER setting for the PCs after a migration to `conninfo`: the same server and database
// with the program's role in place of the user that migrated ("user=<プログラムのロール>").
QString programServerSetting(const QString &conninfo);

} // namespace backup
