#pragma once
#include "db/audit_records.h"
#include "ui/currentrowmodel.h"
#include <QList>

// The history grid's view of one document's history rows (newest first): columns 日時, 操作,
// 項目, 変更前, 変更後; one blank grey row while there are none.
class HistoryModel : public CurrentRowModel {
    Q_OBJECT
public:
    explicit HistoryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setRows(const QList<history_row> &rows);
    const QList<history_row> &rows() const { return rows_; }

private:
    QList<history_row> rows_;
};
