#include "core/registrationjournal.h"
#include "core/contenthash.h"
#include "core/storedfile.h"
#include "db/session.h"
#include "platform/fileops.h"
#include "settings/system_data.h"
#include <QFile>

namespace {

bool Exec(sql_data &s, const QString &statement) {
    s.sql = statement;
    return SqlExec(s);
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
    if (target.isEmpty() || !platform::isRegularFile(target))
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
    if (target.isEmpty() || source.isEmpty() || !platform::isRegularFile(target))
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
    const bool waiting = platform::isRegularFile(source);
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

RecoveryOutcome RecoverCutOffRegistrations(sql_data &s, const system_data &sys) {
    RecoveryOutcome outcome;
    const QList<JournalledMove> moves = JournalledMoves(s, &outcome.read);
    const qint64 reach = moves.isEmpty() ? 0 : JournalReach(s);
    if (reach < 0)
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
