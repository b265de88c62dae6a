#pragma once
#include "ui/zepwindow.h"

struct ZepContext;

// ファイル登録
class TfmAddFile : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmAddFile(ZepContext &ctx, QWidget *parent = nullptr);

protected:
    void deferredShow(bool first) override;

private:
    ZepContext &ctx_;
};
