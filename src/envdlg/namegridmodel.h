#pragma once
#include "ui/currentrowmodel.h"
#include <array>

// One of the settings dialog's name grids: ten rows of a number (1 to 10, fixed) and a name
// that is edited in place. Number cells: white on (58, 87, 117), centred; name cells: black on
// light green on the current row, on (255, 251, 240) elsewhere, left-aligned.
class NameGridModel : public CurrentRowModel {
    Q_OBJECT
public:
    NameGridModel(const QString &nameTitle, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    const std::array<QString, 10> &names() const { return names_; }
    void setNames(const std::array<QString, 10> &names);

private:
    QString nameTitle_;
    std::array<QString, 10> names_;
};
