// CSV出力 of a whole search against the sqlite3 shell writing the same columns of the same rows
// as CSV, piped through iconv into CP932:
//   bench_csv <folder> [runs]
// <folder> holds ZEP_DB.SDB (a copy of one made by bench_generate); the files are written into
// <folder>/csv. Every listed row is marked, as after a search.
#include "core/context.h"
#include "core/csvexport.h"
#include "core/searchquery.h"
#include "db/document_table.h"
#include "db/search_indexes.h"
#include "measure.h"
#include "sampledata.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

SearchConditions wholeRange() {
    SearchConditions c;
    c.start = bench::kFirstDay;
    c.end = bench::kLastDay;
    return c;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1);
    const int runs = args.size() > 2 ? args[2].toInt() : 7;
    const QString file = bench::FolderSetting(folder) + kDatabaseFile;
    if (folder.isEmpty() || runs < 1 || !QFileInfo::exists(file)) {
        std::fprintf(stderr, "usage: bench_csv <folder with ZEP_DB.SDB> [runs]\n");
        return 2;
    }

    bench::AnswerOk ui;
    ZepContext ctx(&ui);
    ctx.sys.db_path = bench::FolderSetting(folder);
    ctx.sys.stat_name = bench::SampleTypeNames();
    const QString out = QDir(folder).filePath(QStringLiteral("csv"));
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    ctx.sys.csv_path = bench::FolderSetting(out);
    if (!OpenDatabase(ctx.sql, ctx.sys, ui) || !EnsureSearchIndexes(ctx.sql) ||
        !RunSearch(ctx.sql, wholeRange(), ctx.result_list)) {
        std::fprintf(stderr, "bench_csv: cannot search the register in %s\n", qPrintable(folder));
        return 1;
    }

    // The same rows and columns from the shell, converted as the file is.
    QString statement = BuildSearchStatement(wholeRange());
    statement.replace(QStringLiteral("SELECT * "),
                      QStringLiteral("SELECT SDID,JITA,STAT,DATE,AITE,PRIC,TITL,USER,FDTE,CDTE,SFNA "));
    const QString theirsFile = QDir(out).filePath(QStringLiteral("shell.csv"));
    const QStringList shell = {QStringLiteral("-c"),
                               QStringLiteral("sqlite3 -csv \"$1\" \"$2\" | iconv -f UTF-8 -t CP932 > \"$3\""),
                               QStringLiteral("sh"),
                               file,
                               statement,
                               theirsFile};

    const QDateTime now = QDateTime::currentDateTime();
    qint64 bytes = 0;
    bool ok = true;
    auto exportOnce = [&] {
        // Each run writes a new file; the one before goes first, as the shell's ">" empties its own.
        QFile::remove(QDir(out).filePath(CsvFileName(now)));
        const CsvExportResult r = ExportCsv(ctx.result_list, ctx.sys, now);
        ok = ok && r.ok;
        bytes = QFileInfo(QDir(out).filePath(CsvFileName(now))).size();
    };
    exportOnce();
    if (!ok || bench::RunQuietly(QStringLiteral("sh"), shell).wallMs < 0) {
        std::fprintf(stderr, "bench_csv: the export or the shell pipeline failed\n");
        return 1;
    }
    const bench::Comparison t = bench::Interleave(runs, exportOnce, QStringLiteral("sh"), shell);
    std::printf("csv rows=%lld bytes=%lld shell_bytes=%lld ours_cpu_ms=%s shell_cpu_ms=%s ours_ms=%s shell_ms=%s "
                "ratio=%s\n",
                static_cast<long long>(ctx.result_list.size()), static_cast<long long>(bytes),
                static_cast<long long>(QFileInfo(theirsFile).size()), qPrintable(bench::Figure(t.oursCpuMs)),
                qPrintable(bench::Figure(t.theirsCpuMs)), qPrintable(bench::Figure(t.oursMs)),
                qPrintable(bench::Figure(t.theirsMs)), qPrintable(bench::Figure(t.oursMs / t.theirsMs)));
    QDir(out).removeRecursively();
    return ok ? 0 : 1;
}
