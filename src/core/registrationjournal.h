#pragma once
#include <QList>
#include <QString>
#include <QStringList>

struct sql_data;
struct system_data;

// The registration journal: table SD_MOVE of the register, one row per file move that a
// registration run has announced and not yet finished. A run commits the row before it moves
// the file, and takes it off in the same transaction that commits the document's row (or after
// it has moved the file back). So whenever a run is cut off (a kill, a power cut) between the
// move and the commit, the journal names the file that lies in the saved folder without its
// row, and the next start puts it back. Table SD is never changed by the journal.
// Several PCs may register into one register on a server: each row names the PC that wrote it,
// and a PC puts right only its own moves (rows from before the column count as this PC's).

// One announced move: the file `source` of the unprocessed folder becomes document `sdid`,
// stored as `stored` in the saved folder. Names, not paths: the folders come from the settings.
struct JournalledMove {
    qint64 id = 0; // the journal row
    qint64 sdid = 0;
    QString source;
    QString stored;
    QString pc; // the PC that announced it (its host name); JournalMove writes this PC's when empty
};

// This PC's name on the journal: its host name.
QString JournalPc();

// Creates the journal table when it is missing, and adds the PC column to a table made before
// it; true when the table is complete afterwards.
bool CreateMoveJournal(sql_data &s);
// The number the next move is announced under, read under the write lock; 0 when there is
// none (a failed read: `ok` false; or no number left). On SQLite the register's largest SDID + 1
// (one PC registers at a time there). On a server every number on the journal is reserved, so
// that every PC announces a number of its own: the smallest free number below the largest in SD
// or announced (a released move's, whose row JournalMove replaces), else the one after that
// largest. A journal row beyond what a run can have announced (see RecoverCutOffRegistrations)
// counts for nothing.
// `following`, when given, tells whether the number is the one after every number taken or
// announced (no free number below it): then, under the same write lock, the numbers after it
// are the next ones to announce, without reading again.
qint64 NumberToAnnounce(sql_data &s, bool *following = nullptr);
// Whether `move` may still take its number, read under the write lock: on SQLite it must be
// the register's next number; on a server no row may hold it and its journal row must still
// be there. False with `ok` false when that could not be read.
bool NumberStillFree(sql_data &s, const JournalledMove &move);
// Writes the row of an announced move (sets move.id, and move.pc when empty); true when it was
// written.
bool JournalMove(sql_data &s, JournalledMove &move);
// Takes a move off the journal; true when the statement succeeded.
bool ClearJournalledMove(sql_data &s, qint64 id);
// Takes a move that never happened (or was undone) off the journal. On a server its number
// stays there as a free number, unless a row of SD holds it by now: another PC may have taken
// the numbers after it, and no number may be skipped. On SQLite the same as ClearJournalledMove.
bool ReleaseJournalledMove(sql_data &s, qint64 id);
// Whether the row of `move` is in the register (SDID and stored name): 1 when it is, 0 when
// not, -1 when the register cannot be read. Settles a commit whose answer was lost.
int RegisteredRow(sql_data &s, const JournalledMove &move);
// The moves on the journal of every PC, oldest first (free numbers are no moves). Empty when the register has no
// journal table; `ok` is false when the journal could not be read.
QList<JournalledMove> JournalledMoves(sql_data &s, bool *ok = nullptr);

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
