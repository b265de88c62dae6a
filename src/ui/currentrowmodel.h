#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <functional>

// A grid model whose current row is painted in a colour of its own: the subclass asks
// currentRow() when it paints a cell, and setCurrentRow repaints the row that loses the colour
// (while it still exists) and the row that gets it.
class CurrentRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A row outside the grid is ignored: the current row keeps its colour.
    void setCurrentRow(int row);
    int currentRow() const { return currentRow_; }

protected:
    // Only the cells from column `firstColumn` on change with the current row, and only in
    // `roles` (empty: every role).
    explicit CurrentRowModel(QObject *parent, int firstColumn = 0, const QList<int> &roles = {});

    // Runs `change`, which rebuilds the rows (it may be empty when they were rebuilt elsewhere),
    // as one reset of the model; the first row becomes the current one.
    void resetRows(const std::function<void()> &change = {});

private:
    void repaintRow(int row);

    const int firstColumn_;
    const QList<int> roles_;
    int currentRow_ = 0;
};
