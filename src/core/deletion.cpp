#include "core/deletion.h"
#include "core/context.h"
#include "core/storedfile.h"
#include "db/session.h"
#include "db/transaction.h"
#include "platform/fileops.h"
#include "platform/interaction.h"

QString DeleteStatement(qint64 sdid, const QString &day) {
    return QStringLiteral("UPDATE SD SET FDEL=1,CDTE=") + SqlQuote(day.left(10)) + QStringLiteral(" WHERE SDID=") +
           QString::number(sdid) + QLatin1Char(';');
}

DeleteOutcome DeleteDocument(ZepContext &ctx, const den_data &rec, const QString &day) {
    const QString caption = QStringLiteral("データの削除");
    if (!ctx.ui->Confirm(rec.SFNA + QStringLiteral("を削除しますか？")))
        return DeleteOutcome::Declined;

    SqlTransaction transaction(ctx.sql);
    bool updated = transaction.active();
    if (updated) {
        ctx.sql.sql = DeleteStatement(rec.SDID, day);
        updated = SqlExec(ctx.sql);
    }
    if (!updated) {
        ctx.ui->ShowMsg(SqlFailureText(QStringLiteral("削除できませんでした"), ctx.sql), caption);
        return DeleteOutcome::UpdateFailed;
    }

    const QString from = StoredFilePath(ctx.sys.data_path, rec.SFNA);
    const QString to = StoredFilePath(ctx.sys.del_path, rec.SFNA);
    int error = platform::kNameRefused;
    if (from.isEmpty() || to.isEmpty() || !platform::moveNoReplace(from, to, &error)) {
        transaction.rollback();
        ctx.ui->ShowMsg(QStringLiteral("データの移動に失敗しました\n") + rec.SFNA + QLatin1Char('\n') +
                            platform::fileErrorText(error),
                        caption);
        return DeleteOutcome::MoveFailed;
    }
    if (!transaction.commit()) {
        platform::moveNoReplace(to, from); // the row stays live, so its file goes back too
        transaction.rollback();
        ctx.ui->ShowMsg(SqlFailureText(QStringLiteral("削除できませんでした"), ctx.sql), caption);
        return DeleteOutcome::UpdateFailed;
    }
    ctx.ui->ShowMsg(QStringLiteral("データ削除完了"), caption);
    return DeleteOutcome::Deleted;
}
