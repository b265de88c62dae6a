#pragma once
#include "ui/zepwindow.h"

struct ZepContext;

// 一覧印刷
class TfmPrint : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmPrint(ZepContext &ctx, QWidget *parent = nullptr);

protected:
    void deferredShow(bool first) override;

private:
    ZepContext &ctx_;
};
