#include "core/registrationjournal.h"
#include "core/contenthash.h"
#include "core/storedfile.h"
#include "db/session.h"
#include "platform/fileops.h"
#include "settings/system_data.h"
#include <QFile>
#include <sys/stat.h>

namespace {

bool Exec(sql_data &s, const QString &statement) {
    s.sql = statement;
    return SqlExec(s);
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

bool CreateMoveJournal(sql_data &s) {
    return Exec(s, QStringLiteral("CREATE TABLE IF NOT EXISTS SD_MOVE (ID INTEGER PRIMARY KEY, SDID INTEGER NOT NULL, "
                                  "SRC TEXT NOT NULL, DST TEXT NOT NULL);"));
}

bool JournalMove(sql_data &s, JournalledMove &move) {
    if (!Exec(s, QStringLiteral("INSERT INTO SD_MOVE (SDID, SRC, DST) VALUES (") + QString::number(move.sdid) +
                     QLatin1Char(',') + SqlQuote(move.source) + QLatin1Char(',') + SqlQuote(move.stored) +
                     QStringLiteral(") RETURNING ID;")))
        return false;
    move.id = SqlInt64(s, 0, 0);
    return true;
}

bool ClearJournalledMove(sql_data &s, qint64 id) {
    return Exec(s, QStringLiteral("DELETE FROM SD_MOVE WHERE ID=") + QString::number(id) + QLatin1Char(';'));
}

QList<JournalledMove> JournalledMoves(sql_data &s, bool *ok) {
    QList<JournalledMove> moves;
    bool read = Exec(s, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='SD_MOVE';"));
    if (read && SqlInt64(s, 0, 0) > 0) {
        read = Exec(s, QStringLiteral("SELECT ID, SDID, SRC, DST FROM SD_MOVE ORDER BY ID;"));
        for (int r = 0; read && r < s.row_count; ++r)
            moves.append({SqlInt64(s, 0, r), SqlInt64(s, 1, r), SqlText(s, 2, r), SqlText(s, 3, r)});
    }
    SqlClear(s);
    if (ok)
        *ok = read;
    return moves;
}

RecoveryOutcome RecoverCutOffRegistrations(sql_data &s, const system_data &sys) {
    RecoveryOutcome outcome;
    const QList<JournalledMove> moves = JournalledMoves(s, &outcome.read);
    for (const JournalledMove &move : moves) {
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
        ClearJournalledMove(s, move.id);
    }
    return outcome;
}
