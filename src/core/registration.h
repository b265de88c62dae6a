#pragma once
#include "db/den_data.h"
#include <QString>
#include <functional>

struct ZepContext;

// The registration run: the selected files of the unprocessed folder become stored documents.

// The name a file is stored under as document number `n`. With the file-name rule on:
// slip date as yyyymmdd, amount, counterparty, number and the file's own name joined by "_"
// (20240305_12000_取引先A_17_scan.pdf); with it off: number and name (17_scan.pdf).
QString StoredName(const den_data &rec, qint64 n, bool fnarule);

// Whether a run registers the pending file `rec`: selected, with a real registration date and
// slip date.
bool WillRegister(const den_data &rec);

// What one run did.
struct RegistrationOutcome {
    bool stopped = false; // the pre-check refused the input, or the caller declined: nothing was done
    int registered = 0;   // files moved into the saved folder with their row inserted
    int skipped = 0;      // files left for an invalid date
    int failed = 0;       // files left in the unprocessed folder because a step failed
};

// The points of one file's registration, in order, where a run can be cut off.
enum class RegistrationPoint {
    MoveJournalled, // the journal row of the file's move is written, not yet committed
    BeforeMove,     // that row is committed (on SQLite the write lock taken); the file has not moved
    Moved,          // the file lies under its stored name; its row is not written
    BeforeCommit,   // its row is written, not yet committed
    Committed,      // its row is committed
};

// What the caller adds to a run.
struct RegistrationHooks {
    // The scan at the end of the run (a window wraps it in its model's reset and keeps what
    // was typed); empty: ScanUnprocessed.
    std::function<void()> rescan;
    // Asked once the file-name rule's pre-check has passed, before any file is touched; false
    // stops the run there, with nothing done (no count message, no scan).
    std::function<bool()> proceed;
    // Told when the file `name` (its name in the unprocessed folder) reaches a point; tests cut
    // the run there.
    std::function<void(RegistrationPoint point, const QString &name)> reached;
};

// Registers every selected record of ctx.pending_list in list order. Per file: the dates are
// checked, the next number is taken (read once, under the write lock; on a server one that no
// other PC has announced, NumberToAnnounce), the move is written to the registration journal
// and committed, then, in one write transaction, the file is moved to its stored name in the
// saved folder (never replacing a file), its time stamp and content hash are read from the one
// open file, its row is inserted, and its journal row goes. On a server files go in groups: the
// group's moves are committed to the journal together, its files moved without the write lock
// (the journal reserves their numbers), the saved folder synced once, and its rows committed
// together; a group with a failure goes back and is registered file by file. When the row
// cannot be written the file is moved back to the unprocessed folder under its own name, and
// a run cut off in between leaves the journal for the next start (registrationjournal.h), so a
// file never stays in the saved folder without its row. A name that is not one plain file
// name, and an entry that is no regular file, is never touched. Messages go through ctx.ui
// (each with the file and the reason), the "Rename" line to ctx.log. Unless the pre-check
// (or `proceed`) stopped it, the run ends with the count message and a new scan of the unprocessed folder.
RegistrationOutcome RegisterPending(ZepContext &ctx, const RegistrationHooks &hooks = {});

// At start-up: puts right the files that a registration run cut off by a kill or a power cut
// left behind (RecoverCutOffRegistrations), writes a "Recover" line per file to ctx.log and tells
// the user which files wait again in the unprocessed folder. Does nothing without an open
// register.
void RecoverRegistrations(ZepContext &ctx);
