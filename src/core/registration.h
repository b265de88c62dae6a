#pragma once
#include "db/den_data.h"
#include <QString>

struct ZepContext;

// The registration run: the selected files of the unprocessed folder become stored documents.

// The name a file is stored under as document number `n`. With the file-name rule on:
// slip date as yyyymmdd, amount, counterparty, number and the file's own name joined by "_"
// (20240305_12000_取引先A_17_scan.pdf); with it off: number and name (17_scan.pdf).
QString StoredName(const den_data &rec, qint64 n, bool fnarule);

// What one run did.
struct RegistrationOutcome {
    bool stopped = false; // the file-name rule's pre-check refused the input; nothing was done
    int registered = 0;   // files moved into the saved folder with their row inserted
    int skipped = 0;      // files left for an invalid date
    int failed = 0;       // files left in the unprocessed folder because a step failed
};

// Registers every selected record of ctx.pending_list in list order. Per file: the dates are
// checked, the next number is taken, the file is moved to its stored name in the saved folder
// (never replacing a file), its time stamp is recorded and its row inserted, all under one
// transaction of the register. When the row cannot be written the file is moved back to the
// unprocessed folder under its own name, so a file never lies in the saved folder without its
// row. A name that is not one plain file name, and an entry that is no regular file, is
// never touched. Messages go through ctx.ui, the "Rename" line to ctx.log. Unless the pre-check
// stopped it, the run ends with the count message and a new scan of the unprocessed folder.
RegistrationOutcome RegisterPending(ZepContext &ctx);
