/*
 * Compares the listed documents' files with what the register recorded, and releases a found
 * change from the current row; the grid is refilled afterwards to show the result.
 */
#include "core/changecheck.h"
#include "core/context.h"
#include "mainwin/mainform.h"
#include "mainwin/resultmodel.h"
#include <QCheckBox>
#include <QElapsedTimer>

void TMainForm::pbtCheckTimeStampClick() {
    QElapsedTimer shown;
    shown.start();
    const QHash<qint64, qint64> sizes = RecordedSizesOf(ctx_->sql, ctx_->result_list);
    // The first and last rows are reported whatever the time, so even a list of one row shows its
    // progress.
    CheckTimeStamps(ctx_->result_list, ctx_->sys.data_path, sizes, [this, &shown](int i, int n) {
        // The progress repaints a few times a second, not on every row.
        if (i == 1 || i == n || shown.elapsed() >= 100) {
            SetStatusText(1, CheckProgressText(i, n));
            shown.restart();
        }
    });
    SetStatusText(1, QString());
    FillResultGrid();
}

void TMainForm::N3Click() {
    const int i = currentRecord();
    if (i < 0)
        return;
    if (ReleaseChange(*ctx_, i, chbIncDel->isChecked()))
        FillResultGrid();
}
