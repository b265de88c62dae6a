#pragma once
#include "ui/zepwindow.h"

struct ZepContext;
class CandidateModel;
class PanelButton;
class QTableView;

// The candidate list (候補一覧): shows cand_list and reports the choice through sys.cand_ok and
// sys.cand_value. Opened modally, only after QueryCandidates found something. Enter, a
// double-click or 設定 choose the current row; Esc, 閉じる or the title-bar close choose
// nothing. Its place and size live in [LIST].
class TfmList : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmList(ZepContext &ctx, QWidget *parent = nullptr);

    QWidget *pnlTop;
    PanelButton *pbtSet, *pbtCancel;
    QTableView *sgL;
    CandidateModel *model;

public slots:
    void pbtSetClick();
    void pbtCancelClick();
    void sgLDblClick();

protected:
    void deferredShow(bool first) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ZepContext &ctx_;
};
