#pragma once
#include "ui/zepwindow.h"

struct ZepContext;

// The registration window (ファイル登録) over the files waiting in the unprocessed folder.
class TfmAddFile : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmAddFile(ZepContext &ctx, QWidget *parent = nullptr);

protected:
    void deferredShow(bool first) override;

private:
    ZepContext &ctx_;
};
