#include "edit/fmedit.h"
#include "core/context.h"

TfmEdit::TfmEdit(ZepContext &ctx, QWidget *parent) : ZepWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("fmEdit"));
    setWindowTitle(QStringLiteral("データ編集"));
}

void TfmEdit::deferredShow(bool) {}
