#pragma once
#include "ui/zepwindow.h"

struct sql_data;
class HistoryModel;
class PanelButton;
class QLabel;
class QTableView;

// 変更履歴: one document's change history (time, action, column, before, after), newest first,
// read from the register when it is shown for a document. Read-only.
class TfmHistory : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmHistory(sql_data &sql, QWidget *parent = nullptr);

    // Loads the history of document `sdid` (stored name `name`, for the heading).
    void showDocument(qint64 sdid, const QString &name);

    HistoryModel *historyModel() const { return model; }
    QTableView *grid() const { return sgH; }
    QLabel *heading() const { return lbDoc; }

public slots:
    void pbtCloseClick();

protected:
    void deferredShow(bool first) override;

private:
    sql_data &sql_;
    HistoryModel *model;
    QTableView *sgH;
    QLabel *lbDoc;
    PanelButton *pbtClose;
};
