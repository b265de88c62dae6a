#include "core/changecheck.h"
#include "core/context.h"
#include "core/datetext.h"
#include "platform/interaction.h"
#include "db/document_table.h"
#include "platform/filetime.h"
#include "core/storedfile.h"

QString FileTimeStamp(const QString &osPath) {
    const QDateTime written = platform::lastWriteTime(osPath);
    if (!written.isValid())
        return QString();
    // The DOS form keeps seconds in 2-second steps; an odd second counts as the even one below.
    const QTime time = written.time();
    const QTime step(time.hour(), time.minute(), time.second() & ~1);
    return datetext::dateTime(QDateTime(written.date(), step));
}

QString StoredFileStamp(const QString &folder, const QString &name) {
    const QString path = StoredFilePath(folder, name);
    return path.isEmpty() ? QString() : FileTimeStamp(path);
}

void CheckTimeStamps(QList<den_data> &list, const QString &dataPathSetting,
                     const std::function<void(int i, int n)> &progress) {
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        den_data &rec = list[i];
        const QString stamp = StoredFileStamp(dataPathSetting, rec.SFNA);
        if (progress)
            progress(i + 1, n);
        rec.changed = stamp != rec.FTSP;
    }
}

QString CheckProgressText(int i, int n) {
    return QStringLiteral("ﾁｪｯｸ中 ( ") + QString::number(i) + QStringLiteral(" / ") + QString::number(n) +
           QStringLiteral(" )");
}

bool ReleaseChange(ZepContext &ctx, int index, bool deletedListTicked) {
    if (deletedListTicked || index < 0 || index >= ctx.result_list.size())
        return false;
    den_data &rec = ctx.result_list[index];
    if (!rec.changed) {
        ctx.ui->ShowMsg(QStringLiteral("「変更ﾁｪｯｸ」を実行後、赤く表示された行で行ってください"),
                        QStringLiteral("エラー"));
        return false;
    }
    if (ctx.ui->Confirm(rec.SFNA + QStringLiteral("の改変を解除しますか？"))) {
        den_data released = rec;
        released.FTSP = StoredFileStamp(ctx.sys.data_path, rec.SFNA);
        released.CDTE = datetext::today();
        released.changed = false;
        // Only a stored release shows as one: when the write fails the row stays red, so the
        // list never claims what the register does not hold.
        if (UpdateChangeStamp(ctx.sql, released.SDID, released.FTSP, released.CDTE))
            rec = released;
    }
    return true;
}
