#pragma once
#include "ui/zepwindow.h"

struct ZepContext;

// The printing window (一覧印刷); it owns the parts of a print job and is never shown.
class TfmPrint : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmPrint(ZepContext &ctx, QWidget *parent = nullptr);

protected:
    void deferredShow(bool first) override;

private:
    ZepContext &ctx_;
};
