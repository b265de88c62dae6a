#pragma once
#include "ui/zepwindow.h"

struct ZepContext;

// The edit dialog (データ編集) for the current document.
class TfmEdit : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmEdit(ZepContext &ctx, QWidget *parent = nullptr);

protected:
    void deferredShow(bool first) override;

private:
    ZepContext &ctx_;
};
