#pragma once
#include "ui/zepwindow.h"

struct ZepContext;

// 候補一覧
class TfmList : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmList(ZepContext &ctx, QWidget *parent = nullptr);

protected:
    void deferredShow(bool first) override;

private:
    ZepContext &ctx_;
};
