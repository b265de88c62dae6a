// The registration run against the sqlite3 shell and mv(1) doing the same work:
//   bench_register <register folder> <scratch folder> [files] [runs]
// <register folder> holds a sample ZEP_DB.SDB (made by bench_generate). Before every timed
// run, untimed, a fresh copy of it (with the program's indexes) and <files> waiting files are
// laid out in <scratch folder>. Ours: the run over all of them, selected and filled in as the
// edit dialog leaves them (file-name rule on; messages answered by the test seam). The
// reference: `sqlite3 <copy> < inserts.sql` with the same INSERT statements, one transaction
// each, then one `mv` of the same files into the saved folder.
#include "core/changecheck.h"
#include "core/searchquery.h"
#include "db/document_table.h"
#include "db/search_indexes.h"
#include "registerwork.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cstdio>

namespace {

struct Layout {
    QString root;        // the scratch folder of one run
    QString unprocessed; // OS paths
    QString saved;
    QString database;
};

Layout layoutOf(const QString &scratch) {
    const QString root = scratch + QStringLiteral("/run");
    return {root, root + QStringLiteral("/未処理"), root + QStringLiteral("/保存"),
            root + QLatin1Char('/') + kDatabaseFile};
}

// A fresh copy of the register and the waiting files.
bool lay(const Layout &l, const QString &base, int files) {
    QDir(l.root).removeRecursively();
    return QDir().mkpath(l.unprocessed) && QDir().mkpath(l.saved) && QFile::copy(base, l.database) &&
           bench::WriteWaitingFiles(l.unprocessed, 0, files);
}

// Our run, timed from the button's press to the end of the rescan; -1 when not every file
// was registered.
bench::Timing ours(const Layout &l, int rows, int files) {
    bench::AnswerOk ui;
    ZepContext ctx(&ui);
    bench::SetUpRun(ctx, l.unprocessed, l.saved, l.root);
    return bench::PrepareRun(ctx, rows, files) ? bench::TimedRun(ctx) : bench::Timing{};
}

// The shell's run of the same statements and moves.
bench::Timing theirs(const Layout &l, int rows, int files) {
    QFile sql(l.root + QStringLiteral("/inserts.sql"));
    if (!sql.open(QIODevice::WriteOnly))
        return {};
    for (int i = 0; i < files; ++i) {
        den_data rec = bench::TypedFor(i, rows, files);
        rec.SDID = rows + 1 + i;
        rec.FTSP = FileTimeStamp(l.unprocessed + QLatin1Char('/') + rec.SFNA);
        rec.SFNA = StoredName(rec, rec.SDID, true);
        sql.write(bench::InsertStatement(rec).toUtf8() + '\n');
    }
    sql.close();
    const QString script = QStringLiteral("sqlite3 -bail \"$1\" < \"$2\" && cd \"$3\" && exec mv -t \"$4\" -- *");
    return bench::RunQuietly(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), l.database,
                                                    sql.fileName(), l.unprocessed, l.saved});
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString registerFolder = args.value(1);
    const QString scratch = args.value(2);
    const int files = args.size() > 3 ? args[3].toInt() : 1000;
    const int runs = args.size() > 4 ? args[4].toInt() : 3;
    const QString cached = bench::FolderSetting(registerFolder) + kDatabaseFile;
    if (!QFileInfo::exists(cached) || scratch.isEmpty() || files < 1 || files > 9999 || runs < 1) {
        std::fprintf(stderr, "usage: bench_register <folder with ZEP_DB.SDB> <scratch folder> [files] [runs]\n");
        return 2;
    }

    // The register as the program leaves it after opening it: with its indexes.
    const QString base = scratch + QStringLiteral("/base.SDB");
    QDir().mkpath(scratch);
    QFile::remove(base);
    int rows = 0;
    {
        bench::AnswerOk ui;
        ZepContext ctx(&ui);
        if (!QFile::copy(cached, base)) {
            std::fprintf(stderr, "bench_register: cannot copy the register\n");
            return 1;
        }
        ctx.sql.db_dir = bench::FolderSetting(scratch);
        ctx.sql.db_file = QStringLiteral("base.SDB");
        if (!SqlOpen(ctx.sql) || !EnsureSearchIndexes(ctx.sql)) {
            std::fprintf(stderr, "bench_register: cannot open the register\n");
            return 1;
        }
        rows = int(MaxSdid(ctx.sql));
        SqlClose(ctx.sql);
    }

    const Layout l = layoutOf(scratch);
    QList<double> oursMs, oursCpu, theirsMs, theirsCpu;
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (run + turn) % 2 == 0;
            if (!lay(l, base, files)) {
                std::fprintf(stderr, "bench_register: cannot lay out %s\n", qPrintable(l.root));
                return 1;
            }
            const bench::Timing t = oursNow ? ours(l, rows, files) : theirs(l, rows, files);
            if (t.wallMs < 0) {
                std::fprintf(stderr, "bench_register: %s failed\n", oursNow ? "the run" : "the shell");
                return 1;
            }
            (oursNow ? oursMs : theirsMs) << t.wallMs;
            (oursNow ? oursCpu : theirsCpu) << t.cpuMs;
        }
    }
    QDir(l.root).removeRecursively();
    QFile::remove(base);

    const double o = bench::Median(oursMs);
    const double s = bench::Median(theirsMs);
    std::printf("register files=%d rows=%d ours_cpu_ms=%s shell_cpu_ms=%s ours_ms=%s shell_ms=%s ratio=%s\n", files,
                rows, qPrintable(bench::Figure(bench::Median(oursCpu))),
                qPrintable(bench::Figure(bench::Median(theirsCpu))), qPrintable(bench::Figure(o)),
                qPrintable(bench::Figure(s)), qPrintable(bench::Figure(o / s)));
    return 0;
}
