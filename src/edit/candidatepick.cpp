/*
 * Runs one pick from query to field: cand_ok is cleared before the modal list opens, and
 * cand_value is read only when it comes back set.
 */
#include "edit/candidatepick.h"
#include "core/candidates.h"
#include "core/context.h"
#include <QDialog>
#include <QLineEdit>

bool PickCandidate(ZepContext &ctx, QDialog *list, int column, QLineEdit *field) {
    if (!list || QueryCandidates(ctx, column, field->text()) == 0)
        return false;
    ctx.sys.cand_ok = false; // the title-bar close leaves it clear
    list->exec();
    if (!ctx.sys.cand_ok)
        return false;
    field->setText(ctx.sys.cand_value);
    return true;
}
