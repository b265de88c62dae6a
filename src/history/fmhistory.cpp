/*
 * Shows one document's change history in a read-only grid under a heading. The constructor only
 * builds the controls. showDocument does the loading: it reads the rows, gives them to the model,
 * writes the heading and puts the current cell at the top.
 */
#include "history/fmhistory.h"
#include "db/audit_records.h"
#include "history/historymodel.h"
#include "ui/look.h"
#include "ui/panelbutton.h"
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

TfmHistory::TfmHistory(sql_data &sql, QWidget *parent) : ZepWindow(parent, true), sql_(sql) {
    setObjectName(QStringLiteral("fmHistory"));
    setWindowTitle(QStringLiteral("変更履歴"));
    setWindowModality(Qt::ApplicationModal);
    resize(720, 360);
    look::setBackground(this, look::kWindow);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setFixedHeight(45);
    lbDoc = new QLabel(top);
    lbDoc->setObjectName(QStringLiteral("lbDoc"));
    lbDoc->setGeometry(8, 6, 560, 33);
    lbDoc->setFont(look::meiryo(14));
    look::setForeground(lbDoc, Qt::white);
    pbtClose = new PanelButton(QStringLiteral("閉じる"), 81, 33, top, false);
    pbtClose->setObjectName(QStringLiteral("pbtClose"));
    pbtClose->move(0, 6);
    keepAtRightEdge(pbtClose);

    model = new HistoryModel(this);
    sgH = new QTableView(this);
    sgH->setObjectName(QStringLiteral("sgH"));
    sgH->setModel(model);
    look::setUpGrid(*sgH);
    sgH->horizontalHeader()->setSectionsClickable(false);
    sgH->horizontalHeader()->setStretchLastSection(true);
    // The first four columns take 140 + 80 + 60 + 200 = 480 pixels; the last gets the rest of the
    // grid's width.
    sgH->setColumnWidth(0, 140);
    sgH->setColumnWidth(1, 80);
    sgH->setColumnWidth(2, 60);
    sgH->setColumnWidth(3, 200);
    sgH->setSelectionMode(QAbstractItemView::NoSelection);
    sgH->setEditTriggers(QAbstractItemView::NoEditTriggers);
    look::setBackground(sgH, QColor(128, 128, 128));
    // Without a current cell the index is invalid and its row is -1; row 0 stands in for it.
    connect(sgH->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { model->setCurrentRow(current.isValid() ? current.row() : 0); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(sgH, 1);

    connect(pbtClose, &PanelButton::clicked, this, &TfmHistory::pbtCloseClick);
}

void TfmHistory::showDocument(qint64 sdid, const QString &name) {
    bool ok = false;
    const QList<history_row> rows = ReadHistory(sql_, sdid, &ok);
    model->setRows(rows);
    QString text = QStringLiteral("管理No ") + QString::number(sdid) + QStringLiteral("  ") + name;
    // With ok true and no rows the grid shows its blank row without this note.
    if (!ok)
        text += QStringLiteral("  (この台帳には変更履歴がありません)");
    lbDoc->setText(text);
    // The model has at least one row, so index(0, 0) is valid even without history. This has to
    // follow setRows, as the index belongs to the new contents.
    sgH->setCurrentIndex(model->index(0, 0));
}

void TfmHistory::deferredShow(bool) { setCloseFlag(false); }

void TfmHistory::pbtCloseClick() {
    setCloseFlag(true);
    close();
}
