// The change check over stored files against find(1) reading the same files' times:
//   bench_changecheck <folder> <count> [runs]
// <folder> is the saved folder with the stored files of sample documents 1 to <count>
// (made by bench_generate files); the list holds one record per file, as after a search.
#include "core/changecheck.h"
#include "measure.h"
#include "sampledata.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

// The change check as the 変更ﾁｪｯｸ button runs it; the status text is made as often as the
// window would show it. Returns the number of rows found changed.
int check(ResultList &list, const QString &dataPath, int *shown) {
    QElapsedTimer since;
    since.start();
    CheckTimeStamps(list, dataPath, [&](int i, int n) {
        if (i == 1 || i == n || since.elapsed() >= 100) {
            *shown += int(CheckProgressText(i, n).size() > 0);
            since.restart();
        }
    });
    int changed = 0;
    for (qsizetype i = 0; i < list.size(); ++i)
        changed += list.changed(i) ? 1 : 0;
    return changed;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1);
    const int count = args.value(2).toInt();
    const int runs = args.size() > 3 ? args[3].toInt() : 7;
    if (!QFileInfo(folder).isDir() || count < 1 || runs < 1) {
        std::fprintf(stderr, "usage: bench_changecheck <saved folder> <count> [runs]\n");
        return 2;
    }

    ResultList list;
    for (int sdid = count; sdid >= 1; --sdid)
        list.append(bench::SampleDocument(sdid, count));
    const QString dataPath = bench::FolderSetting(folder);
    const QStringList findArgs = {folder, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-printf"),
                                  QStringLiteral("%TY/%Tm/%Td %TH:%TM:%TS\\n")};

    int shown = 0;
    int changed = check(list, dataPath, &shown);
    if (bench::RunQuietly(QStringLiteral("find"), findArgs).wallMs < 0) {
        std::fprintf(stderr, "bench_changecheck: find failed\n");
        return 1;
    }
    const bench::Comparison t = bench::Interleave(
        runs, [&] { changed = check(list, dataPath, &shown); }, QStringLiteral("find"), findArgs);
    std::printf("change-check files=%d changed=%d ours_cpu_ms=%s find_cpu_ms=%s ours_ms=%s find_ms=%s ratio=%s\n",
                count, changed, qPrintable(bench::Figure(t.oursCpuMs)), qPrintable(bench::Figure(t.theirsCpuMs)),
                qPrintable(bench::Figure(t.oursMs)), qPrintable(bench::Figure(t.theirsMs)),
                qPrintable(bench::Figure(t.oursMs / t.theirsMs)));
    return 0;
}
