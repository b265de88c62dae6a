#include "core/deletion.h"
#include "core/context.h"
#include "core/storedfile.h"
#include "db/document_table.h"
#include "db/session.h"
#include "db/transaction.h"
#include "platform/fileops.h"
#include "platform/interaction.h"

namespace {

QString deleteWhere(const QString &condition, const QString &day) {
    return QStringLiteral("UPDATE SD SET FDEL=1,CDTE=") + SqlQuote(day.left(10)) + QStringLiteral(" WHERE ") +
           condition + QLatin1Char(';');
}

// 1 when row `sdid` is marked deleted on `day`, 0 when it is live, -1 when it cannot be read.
int RowDeleted(sql_data &s, qint64 sdid, const QString &day) {
    s.sql = QStringLiteral("SELECT COUNT(*) FROM SD WHERE SDID=") + QString::number(sdid) +
            QStringLiteral(" AND FDEL=1 AND CDTE=") + SqlQuote(day.left(10)) + QLatin1Char(';');
    if (!SqlExec(s))
        return -1;
    return SqlInt64(s, 0, 0) > 0 ? 1 : 0;
}

} // namespace

QString DeleteStatement(qint64 sdid, const QString &day) {
    return deleteWhere(QStringLiteral("SDID=") + QString::number(sdid), day);
}

QString DeleteStatement(const SqlDialect &dialect, const den_data &read, const QString &day) {
    return deleteWhere(RowAsRead(dialect, read), day);
}

DeleteOutcome DeleteDocument(ZepContext &ctx, const den_data &rec, const QString &day) {
    const QString caption = QStringLiteral("データの削除");
    if (!ctx.ui->Confirm(rec.SFNA + QStringLiteral("を削除しますか？")))
        return DeleteOutcome::Declined;

    SqlTransaction transaction(ctx.sql);
    RowWrite write = RowWrite::Failed;
    if (transaction.active()) {
        ctx.sql.sql = DeleteStatement(DialectOf(ctx.sql), rec, day);
        write = WriteReadRow(ctx.sql);
    }
    if (write != RowWrite::Written)
        transaction.rollback(); // before the message, so no other PC waits on it
    if (write == RowWrite::Changed) {
        ctx.ui->ShowMsg(ChangedElsewhereText(), caption);
        return DeleteOutcome::ChangedElsewhere;
    }
    if (write == RowWrite::Failed) {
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
    SqlTransaction::Outcome committed = transaction.commitOutcome();
    const QString failure = SqlFailureText(QStringLiteral("削除できませんでした"), ctx.sql);
    if (committed == SqlTransaction::Outcome::Unknown) {
        // The commit's answer was lost: the row tells whether the deletion is in the register.
        committed = SqlTransaction::settledBy(RowDeleted(ctx.sql, rec.SDID, day));
        if (committed == SqlTransaction::Outcome::Unknown) {
            // Neither is known: the file stays in the deleted folder, where a deleted row wants
            // it (the likelier outcome of a commit that was sent), and the user is told.
            ctx.ui->ShowMsg(QStringLiteral("削除されたか確かめられませんでした\n") + rec.SFNA + QLatin1Char('\n') +
                                QStringLiteral("ファイルは削除フォルダにあります") + QLatin1Char('\n') +
                                ctx.sql.error_text,
                            caption, Interaction::Icon::Warning);
            return DeleteOutcome::Unsettled;
        }
    }
    if (committed != SqlTransaction::Outcome::Committed) {
        platform::moveNoReplace(to, from); // the row stays live, so its file goes back too
        transaction.rollback();
        ctx.ui->ShowMsg(failure, caption);
        return DeleteOutcome::UpdateFailed;
    }
    ctx.ui->ShowMsg(QStringLiteral("データ削除完了"), caption);
    return DeleteOutcome::Deleted;
}
