#include "register/fmaddfile.h"
#include "core/context.h"

TfmAddFile::TfmAddFile(ZepContext &ctx, QWidget *parent) : ZepWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("fmAddFile"));
    setWindowTitle(QStringLiteral("ファイル登録"));
}

void TfmAddFile::deferredShow(bool) {}
