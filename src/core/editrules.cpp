/*
 * Carries a record into the edit dialog's fields and back, and decides whether an edit may be
 * saved. SaveEdit runs CheckEditFields first, stores the fields into a copy of ctx.work_data, and
 * writes that copy to the database row or to the pending list, depending on SDID. Only after that
 * does the copy replace ctx.work_data, so a refused check or a failed update leaves the record in
 * memory as it was.
 */
#include "core/editrules.h"
#include "core/amounttext.h"
#include "core/context.h"
#include "core/datetext.h"
#include "db/document_table.h"
#include "platform/interaction.h"

namespace {

const QString kCaption = QStringLiteral("データ編集");

void setIndex(int index, int &field) {
    if (index >= 0)
        field = index;
}

// A date field's text as it is stored: the stored form when it names a real date.
QString storedDate(const QString &text) {
    const QString date = CheckedDateText(text);
    return date.isEmpty() ? text : date;
}

} // namespace

EditFields EditFieldsOf(const den_data &rec) {
    EditFields f;
    f.fdte = rec.FDTE;
    f.jita = rec.JITA;
    f.stat = rec.STAT;
    f.date = rec.DATE;
    f.aite = rec.AITE;
    f.pric = QString::number(rec.PRIC);
    f.titl = rec.TITL;
    f.user = rec.USER;
    f.invo = rec.INVO;
    f.chmm = rec.CHMM;
    return f;
}

void StoreEditFields(const EditFields &fields, den_data &rec) {
    setIndex(fields.stat, rec.STAT);
    rec.FDTE = storedDate(fields.fdte);
    rec.DATE = storedDate(fields.date);
    rec.AITE = fields.aite;
    rec.PRIC = AmountValue(fields.pric);
    setIndex(fields.jita, rec.JITA);
    rec.TITL = fields.titl;
    rec.USER = fields.user;
    setIndex(fields.invo, rec.INVO);
    rec.CHMM = fields.chmm;
}

bool UsesReasonLayout(const den_data &rec, int delList) { return rec.SDID != 0 && delList != 0; }

EditCheck CheckEditFields(const EditFields &fields, bool fnarule, Interaction &ui) {
    if (!CheckDateText(fields.fdte)) {
        ui.ShowMsg(QStringLiteral("処理日が有効ではありません"), kCaption);
        return EditCheck::Refused;
    }
    if (!CheckDateText(fields.date)) {
        ui.ShowMsg(QStringLiteral("伝票日が有効ではありません"), kCaption);
        return EditCheck::Refused;
    }
    int amount = 0;
    if (!ReadAmount(fields.pric, amount)) {
        ui.ShowMsg(QStringLiteral("金額が有効ではありません"), kCaption);
        return EditCheck::AmountRefused;
    }
    if (fnarule) {
        // Declining the question returns without a further message; agreeing goes on to the
        // counterparty check, which can still refuse the data.
        if (amount == 0 && !ui.Confirm(QStringLiteral("金額を入力しなくて宜しいですか？")))
            return EditCheck::Refused;
        if (fields.aite.isEmpty()) {
            ui.ShowMsg(QStringLiteral("相手先を入力して下さい"), kCaption);
            return EditCheck::Refused;
        }
    }
    return EditCheck::Passed;
}

EditSave SaveEdit(ZepContext &ctx, const EditFields &fields) {
    switch (CheckEditFields(fields, ctx.sys.fnarule, *ctx.ui)) {
    case EditCheck::Refused:
        return EditSave::Rejected;
    case EditCheck::AmountRefused:
        return EditSave::AmountRefused;
    case EditCheck::Passed:
        break;
    }
    // The edit goes into a copy because UpdateDocument also needs ctx.work_data with the values as
    // read, to tell which columns the dialog changed and whether the row changed elsewhere.
    den_data edited;
    CopyDocument(ctx.work_data, edited);
    StoreEditFields(fields, edited);
    if (edited.SDID != 0) {
        switch (UpdateDocument(ctx.sql, edited, ctx.work_data)) {
        case RowWrite::Written:
            break;
        case RowWrite::Changed:
            ctx.ui->ShowMsg(ChangedElsewhereText(), kCaption);
            return EditSave::ChangedElsewhere;
        case RowWrite::Failed:
            ctx.ui->ShowMsg(SqlFailureText(ctx.sql.outcome_unknown
                                               ? QStringLiteral("データが更新されたか確かめられませんでした")
                                               : QStringLiteral("データを更新できませんでした"),
                                           ctx.sql),
                            kCaption);
            return EditSave::UpdateFailed;
        }
    } else if (ctx.pending_index >= 0 && ctx.pending_index < ctx.pending_list.size()) {
        // A reference, so the copy below changes the list's own entry.
        den_data &pending = ctx.pending_list[ctx.pending_index];
        CopyDocument(edited, pending);
        // Set after the copy, so the entry ends up marked whatever the copy did to the flag.
        pending.mark = true;
    }
    // Also reached when the pending index is outside the list: the edit is then kept in
    // ctx.work_data alone, and the result is still Saved.
    CopyDocument(edited, ctx.work_data);
    return EditSave::Saved;
}
