#pragma once
#include "ui/zepwindow.h"

struct ZepContext;

// The settings dialog (環境設定).
class TfmEnv : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmEnv(ZepContext &ctx, QWidget *parent = nullptr);

protected:
    void deferredShow(bool first) override;

private:
    ZepContext &ctx_;
};
