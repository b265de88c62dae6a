#pragma once
#include "ui/zepwindow.h"

struct ZepContext;

// The candidate list (候補一覧) of past counterparties and remarks.
class TfmList : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmList(ZepContext &ctx, QWidget *parent = nullptr);

protected:
    void deferredShow(bool first) override;

private:
    ZepContext &ctx_;
};
