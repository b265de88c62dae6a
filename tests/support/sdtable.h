#pragma once
// Table SD as the register defines it, written out here on its own so the tests can check the
// program's table against it and lay out registers made by an older version or another program.
#include <QString>

namespace support {

inline const QString kCreateSd = QStringLiteral(
    "CREATE TABLE [SD] ([SDID] INTEGER DEFAULT '0' UNIQUE,[STAT] INTEGER DEFAULT '0',[FDTE] TEXT DEFAULT '',"
    "[SFNA] TEXT DEFAULT '',[DATE] TEXT DEFAULT '',[AITE] TEXT DEFAULT '',[TITL] TEXT DEFAULT '',"
    "[USER] TEXT DEFAULT '',[PRIC] INTEGER DEFAULT '0',[JITA] INTEGER DEFAULT '0',[CDTE] TEXT DEFAULT '',"
    "[FTSP] TEXT DEFAULT '',[INVO] INTEGER DEFAULT '0',[CHMM] TEXT DEFAULT '',[FDEL] INTEGER DEFAULT '0',"
    "PRIMARY KEY([SDID]));");

} // namespace support
