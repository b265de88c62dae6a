#pragma once
#include <QList>
#include <QString>

struct sql_data;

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

// Whether the register is shared by several PCs (a server). Then every journal row keeps its
// number for every PC, a run reads the number of each move anew, and the journal is laid out
// when the register is opened (LayOutSharedMoveJournal), by the role that lays out its tables;
// the PCs' own role may not make tables. A register file has one writer at a time: the write
// lock kept through a file's registration keeps its next number, and a run lays out the journal.
bool JournalShared(const sql_data &s);
// Lays out the journal of a shared register at the start (a register file's is laid out by its
// first run); true when nothing was needed or it is laid out.
bool LayOutSharedMoveJournal(sql_data &s);
// The largest number a run can have announced: the register's largest plus the journal's rows
// (every move takes the number after the largest registered or announced one). A journal row
// beyond it was written by no run. -1 when the register cannot be read.
qint64 JournalReach(sql_data &s);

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
