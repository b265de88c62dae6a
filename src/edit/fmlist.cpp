#include "edit/fmlist.h"
#include "core/context.h"

TfmList::TfmList(ZepContext &ctx, QWidget *parent) : ZepWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("fmList"));
    setWindowTitle(QStringLiteral("候補一覧"));
}

void TfmList::deferredShow(bool) {}
