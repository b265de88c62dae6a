/*
 * Makes the standard in-place editor and repaints it with the colours the model gives for the
 * cell.
 */
#include "envdlg/namecelleditor.h"

QWidget *NameCellEditor::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const {
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (!editor)
        return nullptr;
    QPalette pal = editor->palette();
    const QVariant background = index.data(Qt::BackgroundRole);
    const QVariant text = index.data(Qt::ForegroundRole);
    // A role the model leaves unset gives an invalid QVariant, which does not convert, so the
    // editor keeps its own colour.
    if (background.canConvert<QColor>())
        pal.setColor(QPalette::Base, background.value<QColor>());
    if (text.canConvert<QColor>())
        pal.setColor(QPalette::Text, text.value<QColor>());
    editor->setPalette(pal);
    editor->setAutoFillBackground(true);
    return editor;
}
