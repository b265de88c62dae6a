#include "print/fmprint.h"
#include "core/context.h"

TfmPrint::TfmPrint(ZepContext &ctx, QWidget *parent) : ZepWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("fmPrint"));
    setWindowTitle(QStringLiteral("一覧印刷"));
}

void TfmPrint::deferredShow(bool) {}
