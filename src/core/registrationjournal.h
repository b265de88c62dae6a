#pragma once
#include "db/move_journal.h"
#include <QStringList>

struct sql_data;
struct system_data;

// Putting right what a registration run cut off (a kill, a power cut) left between a file's move
// and its row: the journal (db/move_journal.h) names each such file.

// What RecoverCutOffRegistrations did, names as in the folders.
struct RecoveryOutcome {
    QStringList returned; // files moved back into the unprocessed folder (the name they have there)
    QStringList removed;  // copies in the saved folder of files still waiting (a move across file
                          // systems cut off after its copy), removed
    QStringList left;     // stored files that could not be put back; they stay on the journal
    // Journal rows that no run can have written, left alone and on the journal (stored names):
    // a number beyond the register's reach, or a stored file whose content the register holds
    // as another document.
    QStringList refused;
    bool read = true; // false when the journal could not be read (a locked register)
    bool any() const { return !returned.isEmpty() || !removed.isEmpty() || !left.isEmpty() || !refused.isEmpty(); }
};

// Finishes the moves that cut-off registration runs of this PC left on the journal (another
// PC's moves and files are left alone):
//  - a file whose stored name a row of SD holds is registered: the journal row goes;
//  - a stored file without a row goes back into the unprocessed folder under its own name, or,
//    when that name is taken by then, under its stored name; never replacing a file;
//  - a stored file that is an exact copy of the file still waiting (same size and SHA-256)
//    is removed, the waiting file stays;
//  - a move that never happened (no stored file) only leaves the journal.
// Rows are checked against the register first: a number beyond what a run can have announced
// (the register's largest plus the journal's rows), of any PC, or a stored file whose content
// (SD_FILE) the register holds for another row, is refused (RecoveryOutcome::refused) and
// nothing is done for it; numbering ignores the former too (NumberToAnnounce).
// A file that cannot be put back stays where it is and on the journal, for the next try. Safe to
// run again at any point, also after a cut-off recovery. It must not run while a registration
// run is in progress (the program runs one copy at a time; another process holds its instance
// lock first). The register must be open for writing.
RecoveryOutcome RecoverCutOffRegistrations(sql_data &s, const system_data &sys);
