#pragma once
#include "db/den_data.h"
#include "ui/currentrowmodel.h"
#include <QList>
#include <functional>

struct system_data;

// The registration grid's view of pending_list: nine columns, one row per waiting file, and
// one blank grey row while the list is empty. Texts and colours come from the records, so a
// changed mark only needs a repaint.
class PendingModel : public CurrentRowModel {
    Q_OBJECT
public:
    PendingModel(const QList<den_data> &list, const system_data &sys, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString columnTitle(int column);
    // The text of one cell of the record in row `row`.
    static QString cellText(const den_data &rec, int row, int column, const system_data &sys);

    // Runs `change`, which rebuilds the list, as one reset of the model (`change` may be empty
    // when the list was rebuilt elsewhere).
    void reload(const std::function<void()> &change = {});
    // Texts or marks of the existing rows changed.
    void refresh();

private:
    const QList<den_data> &list_;
    const system_data &sys_;
};
