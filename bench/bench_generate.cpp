// Makes the cached sample data of the benchmarks:
//   bench_generate register <folder> <rows>   register ZEP_DB.SDB of <rows> documents
//   bench_generate files <folder> <count>     <count> stored files named by their SFNA
// A folder that exists is taken as done. The data is made in "<folder>.part" and renamed
// when complete, so an interrupted run never leaves a half-made cache behind.
#include "measure.h"
#include "sampledata.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString kind = args.value(1);
    const QString folder = QDir::cleanPath(QFileInfo(args.value(2)).absoluteFilePath());
    bool numeric = false;
    const int count = args.value(3).toInt(&numeric);
    if ((kind != QLatin1String("register") && kind != QLatin1String("files")) || args.value(2).isEmpty() || !numeric ||
        count < 1) {
        std::fprintf(stderr, "usage: bench_generate register|files <folder> <count>\n");
        return 2;
    }
    if (QFileInfo(folder).isDir())
        return 0;

    const QString part = folder + QStringLiteral(".part");
    QDir(part).removeRecursively();
    if (!QDir().mkpath(part)) {
        std::fprintf(stderr, "bench_generate: cannot create %s\n", qPrintable(part));
        return 1;
    }
    const double start = bench::NowMs();
    QString error;
    const bool ok = kind == QLatin1String("register") ? bench::WriteSampleRegister(part, count, &error)
                                                      : bench::WriteSampleFiles(part, count, &error);
    if (!ok || !QDir().rename(part, folder)) {
        std::fprintf(stderr, "bench_generate: %s\n", qPrintable(ok ? QStringLiteral("cannot rename ") + part : error));
        return 1;
    }
    std::fprintf(stderr, "generated %s %s (%d) in %.1f s\n", qPrintable(kind), qPrintable(folder), count,
                 (bench::NowMs() - start) / 1000.0);
    return 0;
}
