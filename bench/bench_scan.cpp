// The 登録 button's scan of the unprocessed folder against ls(1) listing the same folder:
//   bench_scan <folder> [runs]
// <folder> holds the waiting files (bench/run passes the 10,000 sample files). Ours is the
// scan into pending_list, the registration grid's model reset, and the first screen of cells
// read as the view reads them; the reference is `ls -f <folder> > /dev/null`.
#include "core/pendingscan.h"
#include "measure.h"
#include "register/pendingmodel.h"
#include "sampledata.h"
#include "settings/system_data.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

const int kScreenRows = 40;

int scanUntilModelReady(QList<den_data> &list, PendingModel &model, const QString &folder) {
    model.reload([&] { ScanUnprocessed(list, bench::FolderSetting(folder)); });
    int touched = 0;
    const int rows = qMin(model.rowCount(), kScreenRows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            touched += int(model.data(index, Qt::DisplayRole).toString().size());
            touched += model.data(index, Qt::TextAlignmentRole).toInt();
            touched += model.data(index, Qt::BackgroundRole).isValid();
        }
    }
    return touched;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1);
    const int runs = args.size() > 2 ? args[2].toInt() : 9;
    if (!QFileInfo(folder).isDir() || runs < 1) {
        std::fprintf(stderr, "usage: bench_scan <folder> [runs]\n");
        return 2;
    }
    system_data sys;
    sys.stat_name = bench::SampleTypeNames();
    QList<den_data> list;
    PendingModel model(list, sys);
    const QStringList lsArgs = {QStringLiteral("-f"), folder};

    // One untimed round of each, so both start from the same warm cache.
    scanUntilModelReady(list, model, folder);
    if (bench::RunQuietly(QStringLiteral("ls"), lsArgs).wallMs < 0) {
        std::fprintf(stderr, "bench_scan: ls failed\n");
        return 1;
    }
    const bench::Comparison t = bench::Interleave(
        runs, [&] { scanUntilModelReady(list, model, folder); }, QStringLiteral("ls"), lsArgs);
    std::printf("scan files=%lld ours_cpu_ms=%s ls_cpu_ms=%s ours_ms=%s ls_ms=%s ratio=%s\n",
                static_cast<long long>(list.size()), qPrintable(bench::Figure(t.oursCpuMs)),
                qPrintable(bench::Figure(t.theirsCpuMs)), qPrintable(bench::Figure(t.oursMs)),
                qPrintable(bench::Figure(t.theirsMs)), qPrintable(bench::Figure(t.oursMs / t.theirsMs)));
    return 0;
}
