/*
 * Finds listed documents whose stored file no longer matches the register, and lets the user
 * accept such a file as it now is. RecordedSizesOf supplies the sizes that CheckTimeStamps
 * compares along with the stamps, and the outcome is kept in each row's changed flag.
 * ReleaseChange depends on that flag, so a check has to run first; it then writes the new stamp,
 * updates the list row and records the content hash, in that order.
 */
#include "core/changecheck.h"
#include "core/contenthash.h"
#include "core/context.h"
#include "core/datetext.h"
#include "core/filestamp.h"
#include "core/storedfile.h"
#include "db/audit_records.h"
#include "db/document_table.h"
#include "platform/filetime.h"
#include "platform/interaction.h"

void CheckTimeStamps(ResultList &list, const QString &dataPathSetting, const QHash<qint64, qint64> &recordedSizes,
                     const std::function<void(int i, int n)> &progress) {
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        platform::FileState state;
        // With an empty path the state stays as constructed, and the row is still judged and
        // counted in the progress.
        const QString path = StoredFilePath(dataPathSetting, list.text(i, &den_data::SFNA));
        if (!path.isEmpty())
            state = platform::fileState(path);
        if (progress)
            progress(i + 1, n);
        bool changed = StampText(state.written) != list.text(i, &den_data::FTSP);
        // The size matters only when the stamps agree: 1200 recorded against 1300 now marks the
        // row changed despite equal stamps. A negative size is not compared.
        if (!changed && state.size >= 0) {
            const auto recorded = recordedSizes.constFind(list.sdid(i));
            changed = recorded != recordedSizes.cend() && *recorded != state.size;
        }
        list.setChanged(i, changed);
    }
}

void CheckTimeStamps(ResultList &list, const QString &dataPathSetting,
                     const std::function<void(int i, int n)> &progress) {
    CheckTimeStamps(list, dataPathSetting, {}, progress);
}

QHash<qint64, qint64> RecordedSizesOf(sql_data &s, const ResultList &list) {
    if (list.isEmpty())
        return {};
    // The list need not be in SDID order, so both ends are searched: 7, 3, 9 gives the range 3 to
    // 9. Documents in between that are not listed do no harm, because the check looks sizes up by
    // SDID.
    qint64 first = list.sdid(0);
    qint64 last = first;
    for (qsizetype i = 1; i < list.size(); ++i) {
        first = qMin(first, list.sdid(i));
        last = qMax(last, list.sdid(i));
    }
    return RecordedSizes(s, first, last);
}

QString CheckProgressText(int i, int n) {
    return QStringLiteral("ﾁｪｯｸ中 ( ") + QString::number(i) + QStringLiteral(" / ") + QString::number(n) +
           QStringLiteral(" )");
}

bool ReleaseChange(ZepContext &ctx, int index, bool deletedListTicked) {
    if (deletedListTicked || index < 0 || index >= ctx.result_list.size())
        return false;
    const den_data rec = ctx.result_list.at(index);
    if (!rec.changed) {
        ctx.ui->ShowMsg(QStringLiteral("「変更ﾁｪｯｸ」を実行後、赤く表示された行で行ってください"),
                        QStringLiteral("エラー"));
        return false;
    }
    if (ctx.ui->Confirm(rec.SFNA + QStringLiteral("の改変を解除しますか？"))) {
        // The new values go into a second copy, because the update needs the row as it was listed
        // next to the new stamp and date.
        den_data released = rec;
        released.FTSP = StoredFileStamp(ctx.sys.data_path, rec.SFNA);
        released.CDTE = datetext::today();
        released.changed = false;
        // Only a stored release shows as one: when the write fails the row stays red, so the
        // list never claims what the register does not hold, and the user is told.
        switch (UpdateChangeStamp(ctx.sql, rec, released.FTSP, released.CDTE)) {
        case RowWrite::Written:
            ctx.result_list.replace(index, released);
            // The release accepts the file as it now is: its content becomes the recorded one.
            RecordStoredFileHash(ctx.sql, released.SDID, ctx.sys.data_path, released.SFNA);
            break;
        case RowWrite::Changed:
            ctx.ui->ShowMsg(ChangedElsewhereText(), QStringLiteral("変更解除"));
            break;
        case RowWrite::Failed:
            ctx.ui->ShowMsg(SqlFailureText(QStringLiteral("変更を解除できませんでした"), ctx.sql),
                            QStringLiteral("変更解除"));
            break;
        }
    }
    return true;
}
