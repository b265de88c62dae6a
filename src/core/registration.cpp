#include "core/registration.h"
#include "core/contenthash.h"
#include "core/context.h"
#include "core/datetext.h"
#include "core/pendingscan.h"
#include "core/registrationjournal.h"
#include "core/storedfile.h"
#include "core/textrecord.h"
#include "db/document_table.h"
#include "db/move_journal.h"
#include "db/session.h"
#include "db/transaction.h"
#include "platform/fileops.h"
#include "platform/interaction.h"
#include <QMap>
#include <limits>
#include <optional>

namespace {

const QString kImport = QStringLiteral("取込実行");

// The pre-check of the file-name rule: the first selected record without a real slip date or
// without a counterparty (both go into the stored name); -1 when there is none.
qsizetype FirstUnnamable(const QList<den_data> &list) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].mark && (!CheckDateText(list[i].DATE) || list[i].AITE.isEmpty()))
            return i;
    return -1;
}

// Why the register refused a step, for the message.
QString RegisterProblem(const sql_data &s) {
    if (!SqlIsOpen(s))
        return QStringLiteral("台帳が開かれていません");
    // SQLite's own words follow ours, so a refusal by the history triggers says what refused it.
    return SqlFailureText(SqlLocked(s) ? QStringLiteral("台帳が他のプログラムに使われています")
                                       : QStringLiteral("台帳に書き込めませんでした"),
                          s);
}

enum class Step {
    Registered,  // moved and its row inserted
    NotMoved,    // the file stays where it is: the move was refused
    NotInserted, // the file stays where it is (or was moved back): the row could not be written
    Stranded,    // the row could not be written and the file could not be moved back
    Unsettled,   // the commit's answer was lost and the register cannot be read: the file stays
                 // in the saved folder, on the journal, for the next start to settle
};

struct FileResult {
    Step step = Step::NotInserted;
    QString reason; // why it failed, for the message
    QString stored; // the stored name, once formed
};

// Files registered together on a server, at most this many.
constexpr int kGroupSize = 32;

// A file of a group: its announced move and what its stored file reads.
struct Member {
    int index = -1;
    JournalledMove move;
    FileDigest digest;
};

// One run over the pending list. Every move is on the journal, committed, before the file
// moves.
//  - On SQLite, one file at a time under the write lock: the first file's move is announced in a
//    transaction of its own, every later one's in the transaction that finishes the file before
//    it. So a run of n files commits n + 1 times.
//  - On a server, in groups: the moves of a group are announced in one transaction under the
//    write lock, which reserves their numbers for every PC; the files move without the lock,
//    the saved folder is synced once, and the group's rows are written and committed in one
//    transaction that needs no lock either (their numbers are reserved). So other PCs use the
//    lock while this one moves files and writes rows, and a commit and a sync serve a whole
//    group. When anything of a group fails, its moved files go back and its files
//    are registered one at a time as on SQLite, so numbers, messages and counts are those of a
//    run that registers one file after another.
class Run {
public:
    Run(ZepContext &ctx, const RegistrationHooks &hooks)
        : ctx_(ctx), sql_(ctx.sql), sys_(ctx.sys), list_(ctx.pending_list), hooks_(hooks) {}

    FileResult registerFile(int index);
    // Takes the journal rows of moves undone or never made off the journal.
    void finish();

private:
    bool grouped() const { return JournalShared(sql_); }
    FileResult registerSingly(int index);
    void registerGroup(int index);
    QList<int> candidates(int from) const;
    // A file this run registers that nothing has settled yet.
    bool waiting(int index) const { return WillRegister(list_[index]) && !done_.contains(index); }
    bool announceGroup(const QList<int> &files, QList<Member> &group);
    bool announceMembers(const QList<int> &files, QList<Member> &group);
    void finishGroup(QList<Member> &group);
    void fallBack(const QList<Member> &group, qsizetype moved, const QString &reason);
    bool describe(int index, qint64 n, JournalledMove &move) const;
    bool announceAlone(int index, FileResult &result);
    std::optional<FileResult> moveAndInsert(int index);
    void announceNext(int after, qint64 n);
    qint64 nextNumber(qint64 single);
    bool releaseStaleOnServer();
    bool recordText(int index, qint64 sdid);
    void takeNext();
    int nextSelected(int after) const;
    void reached(RegistrationPoint point, const JournalledMove &move) const {
        if (hooks_.reached)
            hooks_.reached(point, move.source);
    }

    ZepContext &ctx_;
    sql_data &sql_;
    const system_data &sys_;
    QList<den_data> &list_;
    const RegistrationHooks &hooks_;
    JournalledMove announced_; // committed to the journal, for the record at announcedIndex_
    int announcedIndex_ = -1;
    JournalledMove next_; // written in the open transaction: announced once it commits
    int nextIndex_ = -1;
    QList<qint64> stale_;
    QMap<int, FileResult> done_; // files settled by a group, by index, until registerFile hands them out
    int singleUntil_ = -1;       // files up to this index are registered one at a time
};

// The text the edit dialog read of the file goes in with its row; a file registered without
// a reading gets its text later from the background reader.
bool Run::recordText(int index, qint64 sdid) {
    const auto it = ctx_.pending_text.constFind(list_[index].SFNA);
    if (it == ctx_.pending_text.cend() || !sql_.text_table)
        return true;
    return RecordDocumentText(sql_, sdid, *it);
}

FileResult Run::registerFile(int index) {
    if (grouped() && index > singleUntil_ && !done_.contains(index))
        registerGroup(index);
    if (const auto it = done_.constFind(index); it != done_.cend()) {
        const FileResult result = *it;
        done_.erase(it);
        return result;
    }
    return registerSingly(index);
}

// The files still waiting from `from` on, at most a group.
QList<int> Run::candidates(int from) const {
    QList<int> indexes;
    for (int i = from; i >= 0 && i < list_.size() && indexes.size() < kGroupSize; ++i)
        if (waiting(i))
            indexes << i;
    return indexes;
}

// Announces the moves of `files`, in the open transaction. A name that cannot be stored settles
// its file at once and takes no number. False when a statement failed.
bool Run::announceMembers(const QList<int> &files, QList<Member> &group) {
    qint64 n = 0;
    bool following = false;
    for (const int index : files) {
        if (!following || n == std::numeric_limits<qint64>::max())
            n = NumberToAnnounce(sql_, &following);
        if (n <= 0)
            return false;
        Member member;
        member.index = index;
        if (!describe(index, n, member.move)) {
            done_[index] = {Step::NotMoved, platform::fileErrorText(platform::kNameRefused), member.move.stored};
            continue;
        }
        if (!JournalMove(sql_, member.move))
            return false;
        reached(RegistrationPoint::MoveJournalled, member.move);
        group << member;
        if (following)
            ++n;
    }
    return true;
}

bool Run::announceGroup(const QList<int> &files, QList<Member> &group) {
    SqlTransaction transaction(sql_);
    const bool announced =
        transaction.active() && CreateMoveJournal(sql_) && releaseStaleOnServer() && announceMembers(files, group);
    if (!announced || !transaction.commit()) {
        if (announced && sql_.outcome_unknown)
            for (const Member &member : std::as_const(group))
                stale_ << member.move.id; // perhaps on the journal after all; no file moves under them
        group.clear();
        return false;
    }
    stale_.clear(); // cleared with this commit
    return true;
}

void Run::registerGroup(int index) {
    QList<Member> group;
    const QList<int> files = candidates(index);
    if (!announceGroup(files, group)) {
        singleUntil_ = files.constLast(); // each announces its move itself
        return;
    }
    if (group.isEmpty())
        return; // no name could be stored: settled

    // The numbers are reserved on the journal: the files move without the write lock.
    qsizetype moved = 0;
    for (const Member &member : std::as_const(group)) {
        reached(RegistrationPoint::BeforeMove, member.move);
        ctx_.log.LogLine(QStringLiteral("Rename ") + sys_.non_path + member.move.source + QStringLiteral("→") +
                         sys_.data_path + member.move.stored);
        if (!platform::moveNoReplaceUnsynced(StoredFilePath(sys_.non_path, member.move.source),
                                             StoredFilePath(sys_.data_path, member.move.stored)))
            break;
        ++moved;
        reached(RegistrationPoint::Moved, member.move);
    }
    if (moved < group.size()) {
        fallBack(group, moved, QString());
        return;
    }
    // Every stored name is on disk before a row names it.
    platform::syncFolderHolding(StoredFilePath(sys_.data_path, group.constFirst().move.stored));
    for (Member &member : group)
        member.digest = DigestFile(StoredFilePath(sys_.data_path, member.move.stored));
    finishGroup(group);
}

// Writes and commits the rows of a moved group.
void Run::finishGroup(QList<Member> &group) {
    SqlTransaction transaction(sql_, SqlTransaction::Mode::Reserved);
    bool written = transaction.active();
    QList<den_data> rows;
    for (const Member &member : std::as_const(group)) {
        if (!written)
            break;
        den_data row = list_[member.index];
        row.SDID = member.move.sdid;
        row.SFNA = member.move.stored;
        row.FTSP = member.digest.stamp.toString();
        // A number that another program has taken meanwhile refuses the row (SDID is the key),
        // and a move no longer on the journal takes no row: then the group goes singly.
        written = InsertDocumentAs(sql_, row);
        // As with one file: a file that cannot be read for its hash still registers.
        if (written)
            RecordFileDigest(sql_, row.SDID, member.digest);
        written = written && recordText(member.index, row.SDID);
        written = written && ClearJournalledMove(sql_, member.move.id) && sql_.changes == 1;
        rows << row;
    }
    for (const Member &member : std::as_const(group))
        reached(RegistrationPoint::BeforeCommit, member.move);
    SqlTransaction::Outcome committed = written ? transaction.commitOutcome() : SqlTransaction::Outcome::Failed;
    QString reason;
    if (committed == SqlTransaction::Outcome::Unknown) {
        // The commit's answer was lost: the register tells whether the group's rows are there.
        reason = RegisterProblem(sql_);
        committed = SqlTransaction::settledBy(RegisteredRow(sql_, group.constFirst().move));
        if (committed == SqlTransaction::Outcome::Unknown) {
            // The files stay in the saved folder, on the journal, for the next start to settle.
            for (const Member &member : std::as_const(group))
                done_[member.index] = {Step::Unsettled, reason, member.move.stored};
            return;
        }
    }
    if (committed == SqlTransaction::Outcome::Committed) {
        for (qsizetype i = 0; i < group.size(); ++i) {
            list_[group[i].index] = rows[i];
            reached(RegistrationPoint::Committed, group[i].move);
            done_[group[i].index] = {Step::Registered, QString(), group[i].move.stored};
        }
        return;
    }
    if (reason.isEmpty())
        reason = RegisterProblem(sql_);
    fallBack(group, group.size(), reason);
    transaction.rollback();
}

// Undoes a group that could not be registered whole: its first `moved` files go back to the
// unprocessed folder and every file is registered again one at a time; a file that cannot go
// back stays on the journal for the next start.
void Run::fallBack(const QList<Member> &group, qsizetype moved, const QString &reason) {
    for (qsizetype i = 0; i < group.size(); ++i) {
        const Member &member = group[i];
        if (i < moved && !platform::moveNoReplace(StoredFilePath(sys_.data_path, member.move.stored),
                                                  StoredFilePath(sys_.non_path, member.move.source))) {
            done_[member.index] = {Step::Stranded, reason.isEmpty() ? RegisterProblem(sql_) : reason,
                                   member.move.stored};
            continue;
        }
        stale_ << member.move.id;
    }
    singleUntil_ = group.constLast().index;
}

FileResult Run::registerSingly(int index) {
    // Another program may take the announced number before the write lock is ours: then the
    // move is announced again under the next free number.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FileResult result;
        if (announcedIndex_ != index && !announceAlone(index, result))
            return result;
        if (std::optional<FileResult> done = moveAndInsert(index))
            return *done;
    }
    return {Step::NotInserted, QStringLiteral("台帳が他のプログラムに書き換えられています"), QString()};
}

bool Run::describe(int index, qint64 n, JournalledMove &move) const {
    const den_data &rec = list_[index];
    move.sdid = n;
    move.source = rec.SFNA;
    move.stored = StoredName(rec, n, sys_.fnarule);
    // Names from data must stay one path component.
    return !StoredFilePath(sys_.non_path, move.source).isEmpty() &&
           !StoredFilePath(sys_.data_path, move.stored).isEmpty();
}

bool Run::announceAlone(int index, FileResult &result) {
    SqlTransaction transaction(sql_);
    // The journal table is made (or given its PC column) with the first announcement that
    // commits, and again after one that was rolled back.
    const bool journal = transaction.active() && CreateMoveJournal(sql_) && releaseStaleOnServer();
    const qint64 n = journal ? NumberToAnnounce(sql_) : 0;
    if (n <= 0) {
        result.reason = RegisterProblem(sql_); // register locked or read-only: leave the file alone
        return false;
    }
    JournalledMove move;
    if (!describe(index, n, move)) {
        result = {Step::NotMoved, platform::fileErrorText(platform::kNameRefused), move.stored};
        return false;
    }
    const bool written = JournalMove(sql_, move);
    if (written)
        reached(RegistrationPoint::MoveJournalled, move);
    if (!written || !transaction.commit()) {
        result.reason = RegisterProblem(sql_);
        if (written && sql_.outcome_unknown)
            stale_ << move.id; // perhaps on the journal after all; no file moves under it
        return false;
    }
    if (JournalShared(sql_))
        stale_.clear(); // cleared with this commit
    announced_ = move;
    announcedIndex_ = index;
    return true;
}

std::optional<FileResult> Run::moveAndInsert(int index) {
    const JournalledMove move = announced_;
    announcedIndex_ = -1; // used up, whatever happens
    FileResult result;
    result.stored = move.stored;
    SqlTransaction transaction(sql_);
    const bool free = transaction.active() && NumberStillFree(sql_, move);
    if (!transaction.active() || !sql_.ok) {
        stale_ << move.id;
        result.reason = RegisterProblem(sql_);
        return result;
    }
    if (!free) {
        stale_ << move.id;
        return std::nullopt;
    }
    reached(RegistrationPoint::BeforeMove, move);

    ctx_.log.LogLine(QStringLiteral("Rename ") + sys_.non_path + move.source + QStringLiteral("→") + sys_.data_path +
                     move.stored);
    const QString source = StoredFilePath(sys_.non_path, move.source);
    const QString target = StoredFilePath(sys_.data_path, move.stored);
    int error = 0;
    if (!platform::moveNoReplace(source, target, &error)) {
        // Its number goes to the next file.
        const bool cleared = ReleaseJournalledMove(sql_, move.id);
        announceNext(index, nextNumber(move.sdid));
        if (cleared && transaction.commit())
            takeNext();
        else
            stale_ << move.id;
        nextIndex_ = -1;
        return FileResult{Step::NotMoved, platform::fileErrorText(error), move.stored};
    }
    reached(RegistrationPoint::Moved, move);

    // One open of the stored file gives its stamp and its content hash.
    const FileDigest digest = DigestFile(target);
    den_data row = list_[index];
    row.SDID = move.sdid;
    row.SFNA = move.stored;
    row.FTSP = digest.stamp.toString();
    bool written = InsertDocumentAs(sql_, row);
    // The content hash goes in with the row; a file that cannot be read for it still
    // registers (the audit tool's record-hashes fills the gap later).
    if (written)
        RecordFileDigest(sql_, row.SDID, digest);
    written = written && recordText(index, row.SDID) && ClearJournalledMove(sql_, move.id);
    if (written)
        announceNext(index, nextNumber(row.SDID + 1));
    reached(RegistrationPoint::BeforeCommit, move);
    SqlTransaction::Outcome committed = written ? transaction.commitOutcome() : SqlTransaction::Outcome::Failed;
    if (committed == SqlTransaction::Outcome::Unknown) {
        // The commit's answer was lost: the register tells whether the row is there.
        result.reason = RegisterProblem(sql_);
        committed = SqlTransaction::settledBy(RegisteredRow(sql_, move));
        if (committed == SqlTransaction::Outcome::Unknown) {
            nextIndex_ = -1;
            result.step = Step::Unsettled;
            return result;
        }
    }
    if (committed == SqlTransaction::Outcome::Committed) {
        takeNext();
        list_[index] = row;
        reached(RegistrationPoint::Committed, move);
        result.step = Step::Registered;
        return result;
    }
    nextIndex_ = -1;
    if (result.reason.isEmpty())
        result.reason = RegisterProblem(sql_);
    // Back while the write lock is still held; when that fails the journal keeps the move for
    // the next start.
    const bool back = platform::moveNoReplace(target, source);
    transaction.rollback();
    if (back)
        stale_ << move.id;
    result.step = back ? Step::NotInserted : Step::Stranded;
    return result;
}

// The number of the next file's move, in the transaction that finishes this one: `single` on
// SQLite, where the write lock keeps the register's next number as it was read; on a server
// the number to announce, as other PCs may have announced the numbers after this file's.
qint64 Run::nextNumber(qint64 single) { return JournalShared(sql_) ? NumberToAnnounce(sql_) : single; }

// On a server a journal row reserves its number for every PC: the moves of this run that never
// happened free their numbers before the next number is read, so it can be that number (they are
// gone once the transaction commits; until then finish() still has them). True unless a
// statement failed.
bool Run::releaseStaleOnServer() {
    if (!JournalShared(sql_))
        return true;
    for (const qint64 id : std::as_const(stale_))
        if (!ReleaseJournalledMove(sql_, id))
            return false;
    return true;
}

int Run::nextSelected(int after) const {
    for (int i = after + 1; i < list_.size(); ++i)
        if (waiting(i))
            return i;
    return -1;
}

void Run::announceNext(int after, qint64 n) {
    nextIndex_ = -1;
    const int index = nextSelected(after);
    // On a server the files after those that go singly are announced as a group.
    if (n <= 0 || index < 0 || (grouped() && index > singleUntil_) || !describe(index, n, next_) ||
        !JournalMove(sql_, next_))
        return; // that file announces its move itself
    nextIndex_ = index;
    reached(RegistrationPoint::MoveJournalled, next_);
}

void Run::takeNext() {
    if (nextIndex_ >= 0) {
        announced_ = next_;
        announcedIndex_ = nextIndex_;
    }
    nextIndex_ = -1;
}

void Run::finish() {
    if (announcedIndex_ >= 0)
        stale_ << announced_.id;
    announcedIndex_ = -1;
    if (stale_.isEmpty())
        return;
    // Rows left here only name moves that never happened; the next start would clear them too.
    SqlTransaction transaction(sql_);
    if (!transaction.active())
        return;
    for (const qint64 id : std::as_const(stale_))
        ReleaseJournalledMove(sql_, id);
    if (transaction.commit())
        stale_.clear();
}

} // namespace

bool WillRegister(const den_data &rec) { return rec.mark && CheckDateText(rec.FDTE) && CheckDateText(rec.DATE); }

QString StoredName(const den_data &rec, qint64 n, bool fnarule) {
    const QString number = QString::number(n);
    const QChar sep = QLatin1Char('_');
    if (!fnarule)
        return number + sep + rec.SFNA;
    const QString date = rec.DATE.mid(0, 4) + rec.DATE.mid(5, 2) + rec.DATE.mid(8, 2);
    return date + sep + QString::number(qint64(rec.PRIC)) + sep + rec.AITE + sep + number + sep + rec.SFNA;
}

RegistrationOutcome RegisterPending(ZepContext &ctx, const RegistrationHooks &hooks) {
    RegistrationOutcome outcome;
    Interaction &ui = *ctx.ui;
    const system_data &sys = ctx.sys;
    const QChar newline = QLatin1Char('\n');
    if (sys.fnarule) {
        const qsizetype unnamable = FirstUnnamable(ctx.pending_list);
        if (unnamable >= 0) {
            ui.ShowMsg(QStringLiteral("不正な日付、相手先があります") + newline + ctx.pending_list[unnamable].SFNA,
                       QStringLiteral("入力エラー"));
            outcome.stopped = true;
            return outcome;
        }
    }

    if (hooks.proceed && !hooks.proceed()) {
        outcome.stopped = true;
        return outcome;
    }

    Run run(ctx, hooks);
    for (int i = 0; i < ctx.pending_list.size(); ++i) {
        const den_data &rec = ctx.pending_list[i];
        if (!rec.mark)
            continue;
        if (!WillRegister(rec)) {
            ui.ShowMsg(QStringLiteral("有効でない日付のデータがあります") + newline + rec.SFNA, kImport);
            ++outcome.skipped;
            continue;
        }
        const QString name = rec.SFNA; // the record holds the stored name once registered
        const QString sourceText = sys.non_path + name;
        const FileResult result = run.registerFile(i);
        switch (result.step) {
        case Step::Registered:
            ++outcome.registered;
            ctx.pending_text.remove(name);
            break;
        case Step::NotMoved:
            ++outcome.failed;
            ui.ShowMsg(sourceText + QStringLiteral(":実行できませんでした") + newline + result.reason,
                       QStringLiteral("ファイル移動"));
            break;
        case Step::NotInserted:
            ++outcome.failed;
            ui.ShowMsg(sourceText + QStringLiteral(":登録できませんでした") + newline + result.reason, kImport);
            break;
        case Step::Unsettled:
            ++outcome.failed;
            ui.ShowMsg(sys.data_path + result.stored + QStringLiteral(":登録を確かめられませんでした") + newline +
                           result.reason + newline + QStringLiteral("次に起動したときに確かめます"),
                       kImport);
            break;
        case Step::Stranded:
            ++outcome.failed;
            ui.ShowMsg(sys.data_path + result.stored + QStringLiteral(":登録できませんでした") + newline +
                           result.reason + newline + QStringLiteral("次に起動したときに未処理フォルダへ戻します"),
                       kImport);
            break;
        }
    }
    run.finish();

    ui.ShowMsg(QString::number(outcome.registered) + QStringLiteral("件取込完了"), kImport);
    if (hooks.rescan)
        hooks.rescan();
    else
        ScanUnprocessed(ctx.pending_list, sys.non_path);
    return outcome;
}

void RecoverRegistrations(ZepContext &ctx) {
    if (!SqlIsOpen(ctx.sql))
        return;
    // A server's journal is laid out at the first start, by the role that lays out the register,
    // so the role of every PC, which may only read and write rows, finds it there.
    LayOutSharedMoveJournal(ctx.sql);
    const RecoveryOutcome outcome = RecoverCutOffRegistrations(ctx.sql, ctx.sys);
    const QString recover = QStringLiteral("Recover ");
    for (const QString &name : outcome.returned)
        ctx.log.LogLine(recover + ctx.sys.non_path + name);
    for (const QString &name : outcome.removed)
        ctx.log.LogLine(recover + QStringLiteral("removed copy ") + ctx.sys.data_path + name);
    for (const QString &name : outcome.left)
        ctx.log.LogLine(recover + QStringLiteral("left ") + ctx.sys.data_path + name);
    const QChar newline = QLatin1Char('\n');
    if (!outcome.returned.isEmpty())
        ctx.ui->ShowMsg(QStringLiteral("登録の途中で終了したファイルを未処理フォルダに戻しました") + newline +
                            outcome.returned.join(newline),
                        kImport);
    for (const QString &name : outcome.refused)
        ctx.log.LogLine(recover + QStringLiteral("refused ") + ctx.sys.data_path + name);
    if (!outcome.refused.isEmpty())
        ctx.ui->ShowMsg(QStringLiteral("登録の途中経過の記録に台帳と合わない行があります(処理しませんでした)") +
                            newline + outcome.refused.join(newline),
                        kImport, Interaction::Icon::Warning);
    if (!outcome.left.isEmpty())
        ctx.ui->ShowMsg(QStringLiteral("登録の途中で終了したファイルを未処理フォルダに戻せませんでした") + newline +
                            outcome.left.join(newline),
                        kImport, Interaction::Icon::Warning);
}
