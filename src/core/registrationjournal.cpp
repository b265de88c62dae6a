#include "core/registrationjournal.h"
#include "core/contenthash.h"
#include "core/storedfile.h"
#include "db/dialect.h"
#include "db/document_table.h"
#include "db/session.h"
#include "platform/fileops.h"
#include "settings/system_data.h"
#include <QFile>
#include <QSysInfo>
#include <limits>
#include <sys/stat.h>

namespace {

// The largest number a run can have announced: every move takes the number after the largest
// registered or announced one, so the journal's numbers never reach past the register's largest
// plus the journal's rows.
const QString kReach = QStringLiteral("COALESCE((SELECT MAX(SDID) FROM SD),0)+(SELECT COUNT(*) FROM SD_MOVE)");

bool Exec(sql_data &s, const QString &statement) {
    s.sql = statement;
    return SqlExec(s);
}

// The number in `column` of the result: 0 for none (an empty table).
qint64 NumberRead(sql_data &s, int column) {
    qint64 value = 0;
    if (!s.ok || SqlText(s, column, 0).isEmpty())
        return 0;
    if (!SqlWholeNumber(s, column, 0, value)) {
        SqlFail(s); // a number that cannot be read must not become another row's number
        return 0;
    }
    return value;
}

// The journal table's column names in capitals; none when there is no such table.
QStringList JournalColumns(sql_data &s, bool &ok) {
    ok = Exec(s, DialectOf(s).isPostgres() ? QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                                            "table_schema=current_schema() AND table_name='sd_move';")
                                           : QStringLiteral("SELECT name FROM pragma_table_info('SD_MOVE');"));
    QStringList columns;
    for (int r = 0; ok && r < s.row_count; ++r)
        columns << SqlText(s, 0, r).toUpper();
    return columns;
}

// True when `path` names a regular file (a link is not followed).
bool IsFile(const QString &path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// 1 when a row of SD names the stored file `stored`, 0 when none does, -1 when SD cannot be read.
int RowHolds(sql_data &s, const QString &stored) {
    if (!Exec(s, QStringLiteral("SELECT COUNT(*) FROM SD WHERE SFNA=") + SqlQuote(stored) + QLatin1Char(';')))
        return -1;
    return SqlInt64(s, 0, 0) > 0 ? 1 : 0;
}

bool SameContent(const QString &a, const QString &b) {
    const FileDigest x = DigestFile(a);
    const FileDigest y = DigestFile(b);
    return x.hashed && y.hashed && x.size == y.size && x.hash == y.hash;
}

// Whether the stored file of `move` is a document the register already holds under another row:
// its content (size and SHA-256) recorded for a row of SD that does not name the file. 1 when it
// is, 0 when not (or no file, or a register without the record table), -1 when SD cannot be read.
int FileHeld(sql_data &s, const system_data &sys, const JournalledMove &move) {
    const QString target = StoredFilePath(sys.data_path, move.stored);
    if (target.isEmpty() || !IsFile(target))
        return 0;
    switch (RowHolds(s, move.stored)) {
    case -1:
        return -1;
    case 1:
        return 0; // its own row: registered, which recovery settles
    default:
        break;
    }
    const FileDigest digest = DigestFile(target);
    if (!digest.hashed)
        return 0;
    if (!Exec(s, QStringLiteral("SELECT COUNT(*) FROM SD_FILE F JOIN SD ON SD.SDID=F.SDID WHERE F.FSIZ=") +
                     QString::number(digest.size) + QStringLiteral(" AND F.HASH=") +
                     SqlQuote(QString::fromLatin1(digest.sha256())) + QLatin1Char(';')))
        return 0; // a register older than the record table
    return SqlInt64(s, 0, 0) > 0 ? 1 : 0;
}

enum class Finish { Done, Returned, Removed, Left, Unknown };

// Puts one journalled move right; whether its journal row may go. `returnedAs` receives the name
// a file went back under.
Finish FinishMove(sql_data &s, const system_data &sys, const JournalledMove &move, QString &returnedAs) {
    const QString target = StoredFilePath(sys.data_path, move.stored);
    const QString source = StoredFilePath(sys.non_path, move.source);
    if (target.isEmpty() || source.isEmpty() || !IsFile(target))
        return Finish::Done; // never moved, or moved back already
    switch (RowHolds(s, move.stored)) {
    case -1:
        return Finish::Unknown; // decide nothing on a register that cannot be read
    case 1:
        return Finish::Done; // registered: the file belongs to its row
    default:
        break;
    }
    // A stored file that is a copy of the file still waiting: a move across file systems cut
    // off before the source went (or a second link to it). The waiting file keeps the content.
    const bool waiting = IsFile(source);
    if (waiting && SameContent(source, target))
        return QFile::remove(target) ? Finish::Removed : Finish::Left;
    // Back under its own name; when a file of that name waits there by now, under its stored name.
    const QStringList names = waiting ? QStringList{move.stored} : QStringList{move.source, move.stored};
    for (const QString &name : names) {
        if (platform::moveNoReplace(target, StoredFilePath(sys.non_path, name))) {
            returnedAs = name;
            return Finish::Returned;
        }
    }
    return Finish::Left;
}

} // namespace

QString JournalPc() {
    static const QString name = QSysInfo::machineHostName();
    return name;
}

bool CreateMoveJournal(sql_data &s) {
    bool ok = false;
    const QStringList columns = JournalColumns(s, ok);
    if (!ok)
        return false;
    if (columns.contains(QLatin1String("PC")))
        return true;
    if (!columns.isEmpty()) // made before moves named their PC
        return Exec(s, QStringLiteral("ALTER TABLE SD_MOVE ADD COLUMN PC TEXT;"));
    if (DialectOf(s).isPostgres())
        return Exec(s, QStringLiteral("CREATE TABLE IF NOT EXISTS SD_MOVE (ID BIGINT GENERATED BY DEFAULT AS IDENTITY "
                                      "PRIMARY KEY, SDID BIGINT NOT NULL, SRC TEXT NOT NULL, DST TEXT NOT NULL, "
                                      "PC TEXT);"));
    return Exec(s, QStringLiteral("CREATE TABLE IF NOT EXISTS SD_MOVE (ID INTEGER PRIMARY KEY, SDID INTEGER NOT NULL, "
                                  "SRC TEXT NOT NULL, DST TEXT NOT NULL, PC TEXT);"));
}

qint64 NumberToAnnounce(sql_data &s, bool *following) {
    if (following)
        *following = false;
    if (!DialectOf(s).isPostgres()) {
        const qint64 max = MaxSdid(s);
        if (following)
            *following = true;
        return s.ok && max < std::numeric_limits<qint64>::max() ? max + 1 : 0;
    }
    // A free number is a row without a source. A move announced beyond the numbers a journal of
    // its size can reach was not written by a run (kReach) and reserves nothing.
    if (!Exec(s, QStringLiteral("SELECT (SELECT MIN(SDID) FROM SD_MOVE WHERE SRC='' AND NOT EXISTS (SELECT 1 FROM SD "
                                "WHERE SD.SDID=SD_MOVE.SDID)),GREATEST((SELECT MAX(SDID) FROM SD),"
                                "(SELECT MAX(SDID) FROM SD_MOVE WHERE SRC<>'' AND SDID<=") +
                     kReach + QStringLiteral("));")))
        return 0;
    const qint64 free = NumberRead(s, 0);
    const qint64 last = NumberRead(s, 1);
    if (!s.ok || last == std::numeric_limits<qint64>::max())
        return 0;
    // A free number above the last one taken fills no gap.
    if (free > 0 && free <= last)
        return free;
    if (following)
        *following = true;
    return last + 1;
}

bool NumberStillFree(sql_data &s, const JournalledMove &move) {
    if (!DialectOf(s).isPostgres()) {
        const qint64 max = MaxSdid(s);
        return s.ok && max + 1 == move.sdid;
    }
    return Exec(s, QStringLiteral("SELECT (SELECT COUNT(*) FROM SD WHERE SDID=") + QString::number(move.sdid) +
                       QStringLiteral("),(SELECT COUNT(*) FROM SD_MOVE WHERE ID=") + QString::number(move.id) +
                       QStringLiteral(");")) &&
           SqlInt64(s, 0, 0) == 0 && SqlInt64(s, 1, 0) == 1;
}

bool JournalMove(sql_data &s, JournalledMove &move) {
    if (move.pc.isEmpty())
        move.pc = JournalPc();
    // On a server the move takes the place of its number's free row, if it has one.
    const QString freed = DialectOf(s).isPostgres() ? QStringLiteral("DELETE FROM SD_MOVE WHERE SRC='' AND SDID=") +
                                                          QString::number(move.sdid) + QLatin1Char(';')
                                                    : QString();
    if (!Exec(s, freed + QStringLiteral("INSERT INTO SD_MOVE (SDID, SRC, DST, PC) VALUES (") +
                     QString::number(move.sdid) + QLatin1Char(',') + SqlQuote(move.source) + QLatin1Char(',') +
                     SqlQuote(move.stored) + QLatin1Char(',') + SqlQuote(move.pc) + QStringLiteral(") RETURNING ID;")))
        return false;
    move.id = SqlInt64(s, 0, 0);
    return true;
}

bool ClearJournalledMove(sql_data &s, qint64 id) {
    return Exec(s, QStringLiteral("DELETE FROM SD_MOVE WHERE ID=") + QString::number(id) + QLatin1Char(';'));
}

bool ReleaseJournalledMove(sql_data &s, qint64 id) {
    if (!DialectOf(s).isPostgres())
        return ClearJournalledMove(s, id);
    const QString row = QStringLiteral(" WHERE ID=") + QString::number(id);
    return Exec(s, QStringLiteral("DELETE FROM SD_MOVE") + row +
                       QStringLiteral(" AND EXISTS (SELECT 1 FROM SD WHERE SD.SDID=SD_MOVE.SDID);UPDATE SD_MOVE SET "
                                      "SRC='',DST=''") +
                       row + QLatin1Char(';'));
}

int RegisteredRow(sql_data &s, const JournalledMove &move) {
    if (!Exec(s, QStringLiteral("SELECT COUNT(*) FROM SD WHERE SDID=") + QString::number(move.sdid) +
                     QStringLiteral(" AND SFNA=") + SqlQuote(move.stored) + QLatin1Char(';')))
        return -1;
    return SqlInt64(s, 0, 0) > 0 ? 1 : 0;
}

QList<JournalledMove> JournalledMoves(sql_data &s, bool *ok) {
    QList<JournalledMove> moves;
    bool read = false;
    const QStringList columns = JournalColumns(s, read);
    if (read && !columns.isEmpty()) {
        read = Exec(s, columns.contains(QLatin1String("PC"))
                           ? QStringLiteral("SELECT ID, SDID, SRC, DST, PC FROM SD_MOVE ORDER BY ID;")
                           : QStringLiteral("SELECT ID, SDID, SRC, DST FROM SD_MOVE ORDER BY ID;"));
        for (int r = 0; read && r < s.row_count; ++r)
            if (!SqlText(s, 2, r).isEmpty())
                moves.append(
                    {SqlInt64(s, 0, r), SqlInt64(s, 1, r), SqlText(s, 2, r), SqlText(s, 3, r), SqlText(s, 4, r)});
    }
    SqlClear(s);
    if (ok)
        *ok = read;
    return moves;
}

RecoveryOutcome RecoverCutOffRegistrations(sql_data &s, const system_data &sys) {
    RecoveryOutcome outcome;
    const QList<JournalledMove> moves = JournalledMoves(s, &outcome.read);
    qint64 reach = 0;
    if (!moves.isEmpty() && Exec(s, QStringLiteral("SELECT ") + kReach + QLatin1Char(';')))
        reach = SqlInt64(s, 0, 0);
    else if (!moves.isEmpty())
        return outcome; // decide nothing on a register that cannot be read
    for (const JournalledMove &move : moves) {
        if (move.sdid > reach) {
            outcome.refused << move.stored; // written by no run, whichever PC it names
            continue;
        }
        if (!move.pc.isEmpty() && move.pc != JournalPc())
            continue; // another PC's run, perhaps still going: that PC puts it right
        const int held = FileHeld(s, sys, move);
        if (held < 0)
            continue;
        if (held > 0) {
            outcome.refused << move.stored;
            continue;
        }
        QString returnedAs;
        switch (FinishMove(s, sys, move, returnedAs)) {
        case Finish::Returned:
            outcome.returned << returnedAs;
            break;
        case Finish::Removed:
            outcome.removed << move.stored;
            break;
        case Finish::Left:
            outcome.left << move.stored;
            continue;
        case Finish::Unknown:
            continue;
        case Finish::Done:
            break;
        }
        // The file is where it belongs now; a cut here leaves a row that the next run finds done.
        // A number that no row took is free again.
        ReleaseJournalledMove(s, move.id);
    }
    return outcome;
}
