#include "core/changecheck.h"
#include "core/contenthash.h"
#include "core/context.h"
#include "core/datetext.h"
#include "core/storedfile.h"
#include "db/audit_records.h"
#include "db/document_table.h"
#include "platform/filetime.h"
#include "platform/interaction.h"

QString StampText(const QDateTime &written) {
    if (!written.isValid())
        return QString();
    return StampText(written.date(), written.time());
}

QString StampText(const QDate &date, const QTime &time) {
    if (!date.isValid() || !time.isValid())
        return QString();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    return FileStamp(year, month, day, time.hour(), time.minute(), time.second()).toString();
}

FileStamp::FileStamp(int year, int month, int day, int hour, int minute, int second) {
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return;
    size_ = datetext::writeShortDate(chars_, year, month, day);
    chars_[size_++] = ' ';
    // The DOS form keeps seconds in 2-second steps; an odd second counts as the even one below.
    size_ += datetext::writeLongTime(chars_ + size_, hour, minute, second & ~1);
}

bool FileStamp::matches(QByteArrayView recorded) const {
    // Equal bytes are equal texts; other bytes may still decode to this text (a leading
    // byte-order mark is dropped when UTF-8 is read), so only those are decoded.
    return recorded == text() || QString::fromUtf8(recorded) == toString();
}

QString FileTimeStamp(const QString &osPath) { return StampText(platform::lastWriteTime(osPath)); }

QString StoredFileStamp(const QString &folder, const QString &name) {
    const QString path = StoredFilePath(folder, name);
    return path.isEmpty() ? QString() : FileTimeStamp(path);
}

void CheckTimeStamps(ResultList &list, const QString &dataPathSetting, const QHash<qint64, qint64> &recordedSizes,
                     const std::function<void(int i, int n)> &progress) {
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        platform::FileState state;
        const QString path = StoredFilePath(dataPathSetting, list.text(i, &den_data::SFNA));
        if (!path.isEmpty())
            state = platform::fileState(path);
        if (progress)
            progress(i + 1, n);
        bool changed = StampText(state.written) != list.text(i, &den_data::FTSP);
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
        den_data released = rec;
        released.FTSP = StoredFileStamp(ctx.sys.data_path, rec.SFNA);
        released.CDTE = datetext::today();
        released.changed = false;
        // Only a stored release shows as one: when the write fails the row stays red, so the
        // list never claims what the register does not hold, and the user is told.
        if (UpdateChangeStamp(ctx.sql, released.SDID, released.FTSP, released.CDTE)) {
            ctx.result_list.replace(index, released);
            // The release accepts the file as it now is: its content becomes the recorded one.
            RecordStoredFileHash(ctx.sql, released.SDID, ctx.sys.data_path, released.SFNA);
        } else {
            ctx.ui->ShowMsg(SqlFailureText(QStringLiteral("変更を解除できませんでした"), ctx.sql),
                            QStringLiteral("変更解除"));
        }
    }
    return true;
}
