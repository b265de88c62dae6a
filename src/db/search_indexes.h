#pragma once

struct sql_data;

// Creates, when missing, the indexes that serve the search: a partial index of the live rows
// in the usual order (DATE DESC, SDID DESC), and partial indexes on DATE and FDTE over the
// deleted rows (FDEL=1). Table SD itself is left as it is. True when all exist afterwards.
bool EnsureSearchIndexes(sql_data &s);
