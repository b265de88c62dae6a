#pragma once
#include "ui/currentrowmodel.h"
#include <QStringList>

// The candidate grid's view of cand_list: column 0 the entry's number, column 1 its text; one
// blank row while the list is empty. Colours: number column #3A5775 with white text, the
// current row's text #C0FFC0, other entries #FFFBF0, the blank row #808080.
class CandidateModel : public CurrentRowModel {
    Q_OBJECT
public:
    explicit CandidateModel(const QStringList &list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The list changed as a whole.
    void reload();

private:
    const QStringList &list_;
};
