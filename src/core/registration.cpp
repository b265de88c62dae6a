#include "core/registration.h"
#include "core/changecheck.h"
#include "core/contenthash.h"
#include "core/context.h"
#include "core/datetext.h"
#include "core/pendingscan.h"
#include "core/storedfile.h"
#include "db/document_table.h"
#include "db/transaction.h"
#include "platform/fileops.h"
#include "platform/interaction.h"

namespace {

const QString kImport = QStringLiteral("取込実行");

// The pre-check of the file-name rule: every selected record needs a real slip date and a
// counterparty, as both go into the stored name.
bool NamesCanBeFormed(const QList<den_data> &list) {
    for (const den_data &rec : list)
        if (rec.mark && (!CheckDateText(rec.DATE) || rec.AITE.isEmpty()))
            return false;
    return true;
}

enum class Step {
    Registered,  // moved and its row inserted
    NotMoved,    // the file stays where it is: the move was refused
    NotInserted, // the file stays where it is (or was moved back): the row could not be written
    Stranded,    // the row could not be written and the file could not be moved back
};

// Moves one file to its stored name and inserts its row in one transaction of the register.
// `rec` takes the row's SFNA, FTSP and SDID only when both succeeded; `stored` receives the
// stored name once it is formed.
Step RegisterOne(ZepContext &ctx, den_data &rec, const QString &sourceText, QString &stored) {
    const system_data &sys = ctx.sys;
    SqlTransaction transaction(ctx.sql);
    if (!transaction.active())
        return Step::NotInserted; // register locked or read-only: leave the file alone
    const qint64 n = qint64(MaxSdid(ctx.sql)) + 1;
    if (!ctx.sql.ok)
        return Step::NotInserted;

    stored = StoredName(rec, n, sys.fnarule);
    ctx.log.LogLine(QStringLiteral("Rename ") + sourceText + QStringLiteral("→") + sys.data_path + stored);
    // Names from data must stay one path component: an empty path fails like a refused move.
    const QString source = StoredFilePath(sys.non_path, rec.SFNA);
    const QString target = StoredFilePath(sys.data_path, stored);
    if (source.isEmpty() || target.isEmpty() || !platform::moveNoReplace(source, target))
        return Step::NotMoved;

    den_data row = rec;
    row.SFNA = stored;
    row.FTSP = FileTimeStamp(target);
    // InsertDocument numbers the row itself; under the transaction's lock that is n again.
    const bool inserted = InsertDocument(ctx.sql, row) && row.SDID == n;
    // The content hash goes in with the row; a file that cannot be read for it still
    // registers (the audit tool's record-hashes fills the gap later).
    if (inserted)
        RecordStoredFileHash(ctx.sql, n, sys.data_path, stored);
    if (inserted && transaction.commit()) {
        rec = row;
        return Step::Registered;
    }
    return platform::moveNoReplace(target, source) ? Step::NotInserted : Step::Stranded;
}

} // namespace

QString StoredName(const den_data &rec, qint64 n, bool fnarule) {
    const QString number = QString::number(n);
    const QChar sep = QLatin1Char('_');
    if (!fnarule)
        return number + sep + rec.SFNA;
    const QString date = rec.DATE.mid(0, 4) + rec.DATE.mid(5, 2) + rec.DATE.mid(8, 2);
    return date + sep + QString::number(qint64(rec.PRIC)) + sep + rec.AITE + sep + number + sep + rec.SFNA;
}

RegistrationOutcome RegisterPending(ZepContext &ctx) {
    RegistrationOutcome outcome;
    Interaction &ui = *ctx.ui;
    const system_data &sys = ctx.sys;
    if (sys.fnarule && !NamesCanBeFormed(ctx.pending_list)) {
        ui.ShowMsg(QStringLiteral("不正な日付、相手先があります"), QStringLiteral("入力エラー"));
        outcome.stopped = true;
        return outcome;
    }

    for (den_data &rec : ctx.pending_list) {
        if (!rec.mark)
            continue;
        if (!CheckDateText(rec.FDTE) || !CheckDateText(rec.DATE)) {
            ui.ShowMsg(QStringLiteral("有効でない日付のデータがあります"), kImport);
            ++outcome.skipped;
            continue;
        }
        const QString sourceText = sys.non_path + rec.SFNA;
        QString stored;
        switch (RegisterOne(ctx, rec, sourceText, stored)) {
        case Step::Registered:
            ++outcome.registered;
            break;
        case Step::NotMoved:
            ++outcome.failed;
            ui.ShowMsg(sourceText + QStringLiteral(":実行できませんでした"), QStringLiteral("ファイル移動"));
            break;
        case Step::NotInserted:
            ++outcome.failed;
            ui.ShowMsg(SqlFailureText(sourceText + QStringLiteral(":登録できませんでした"), ctx.sql), kImport);
            break;
        case Step::Stranded:
            ++outcome.failed;
            ui.ShowMsg(SqlFailureText(sys.data_path + stored + QStringLiteral(":登録できませんでした"), ctx.sql),
                       kImport);
            break;
        }
    }

    ui.ShowMsg(QString::number(outcome.registered) + QStringLiteral("件取込完了"), kImport);
    ScanUnprocessed(ctx.pending_list, sys.non_path);
    return outcome;
}
