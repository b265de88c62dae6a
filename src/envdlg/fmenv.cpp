#include "envdlg/fmenv.h"
#include "core/context.h"

TfmEnv::TfmEnv(ZepContext &ctx, QWidget *parent) : ZepWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("fmEnv"));
    setWindowTitle(QStringLiteral("環境設定"));
}

void TfmEnv::deferredShow(bool) {}
