#pragma once
#include "db/den_data.h"
#include <QString>

struct sql_data;
struct system_data;
class Interaction;

// File name of the register inside the DBPATH folder.
inline const QString kDatabaseFile = QStringLiteral("ZEP_DB.SDB");

// Opens the register, asking before it creates a missing one; true when it is open.
bool OpenDatabase(sql_data &s, const system_data &sys, Interaction &ui);
// Largest SDID in SD; 0 for an empty table or a failed query.
int MaxSdid(sql_data &s);
// Inserts the record as the next number (rec.SDID is set); true when the row was inserted.
bool InsertDocument(sql_data &s, den_data &rec);
// Writes every column but SDID from the record to its row.
bool UpdateDocument(sql_data &s, const den_data &rec);
// Copies every field, list flags included.
void CopyDocument(const den_data &src, den_data &dst);
