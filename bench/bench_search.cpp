// The main window's search against the sqlite3 shell on the same register.
//   bench_search <folder> [runs]   "search" line: the search until the grid's model is ready,
//                                  against `sqlite3 <file> "<statement>" > /dev/null`
//   bench_search --memory <folder> "search-memory" line: peak resident size of one search
//                                  above the size of the process with the register open
// <folder> holds ZEP_DB.SDB (a copy of one made by bench_generate). It is opened as the
// program opens it, which makes the program's indexes; the shell runs after that.
//   bench_search --pg <rows> [runs]
//                                  "search-pg" line: the same search on a register of <rows>
//                                  sample documents on a throwaway PostgreSQL server, against
//                                  `psql -X -q -A -t -c "<statement>" > /dev/null` on it
#include "core/context.h"
#include "core/resultcells.h"
#include "core/searchquery.h"
#include "db/document_table.h"
#include "db/search_indexes.h"
#include "mainwin/resultmodel.h"
#include "measure.h"
#include "sampledata.h"
#include "support/pgserver.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Rows of the first screen of the grid: what the view asks for before anything shows.
const int kScreenRows = 40;

// The search conditions of a user who looks at the whole register: every box clear, the
// slip-date range over all ten years, default sort (slip date, descending).
SearchConditions wholeRange() {
    SearchConditions c;
    c.start = bench::kFirstDay;
    c.end = bench::kLastDay;
    return c;
}

// Opens the register the way the main window does at start-up.
bool openRegister(ZepContext &ctx, const QString &folder) {
    ctx.sys.db_path = bench::FolderSetting(folder);
    ctx.sys.stat_name = bench::SampleTypeNames();
    ctx.sys.jita = true;
    return OpenDatabase(ctx.sql, ctx.sys, *ctx.ui) && EnsureSearchIndexes(ctx.sql);
}

// What the 検索 button does: the search into result_list, then the grid's model reset and
// filled, and the first screen of cells read as the view reads them. False when the
// search fails.
bool searchUntilModelReady(ZepContext &ctx, ResultModel &model) {
    const SearchConditions c = wholeRange();
    ctx.sys.del_list = c.incDel ? 1 : 0;
    if (!RunSearch(ctx.sql, c, ctx.result_list))
        return false;
    model.reload();
    model.refresh();
    const QString count = ResultCountText(ctx.result_list.size());
    const int rows = qMin(model.rowCount(), kScreenRows);
    int touched = count.size();
    for (int column = 0; column < model.columnCount(); ++column)
        touched += model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().size();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            touched += model.data(index, Qt::DisplayRole).toString().size();
            touched += model.data(index, Qt::TextAlignmentRole).toInt();
            touched += model.data(index, Qt::BackgroundRole).isValid();
            touched += model.data(index, Qt::ForegroundRole).isValid();
        }
    }
    return touched > 0;
}

int tableRows(ZepContext &ctx) {
    ctx.sql.sql = QStringLiteral("SELECT COUNT(*) FROM SD;");
    return SqlExec(ctx.sql) ? SqlInt(ctx.sql, 0, 0) : 0;
}

int speed(ZepContext &ctx, const QString &folder, int runs) {
    ResultModel model(ctx.result_list, ctx.sys);
    const QString file = bench::FolderSetting(folder) + kDatabaseFile;
    const QString statement = BuildSearchStatement(wholeRange());
    const QString shell = QStringLiteral("sqlite3");
    const int rows = tableRows(ctx);

    // One untimed round of each, so both start from the same warm file cache.
    if (!searchUntilModelReady(ctx, model) || bench::RunQuietly(shell, {file, statement}).wallMs < 0) {
        std::fprintf(stderr, "bench_search: the search or the sqlite3 shell failed\n");
        return 1;
    }
    const bench::Comparison t =
        bench::Interleave(runs, [&] { searchUntilModelReady(ctx, model); }, shell, {file, statement});
    std::printf("search rows=%d hits=%lld ours_cpu_ms=%s shell_cpu_ms=%s ours_ms=%s shell_ms=%s ratio=%s\n", rows,
                static_cast<long long>(ctx.result_list.size()), qPrintable(bench::Figure(t.oursCpuMs)),
                qPrintable(bench::Figure(t.theirsCpuMs)), qPrintable(bench::Figure(t.oursMs)),
                qPrintable(bench::Figure(t.theirsMs)), qPrintable(bench::Figure(t.oursMs / t.theirsMs)));
    return 0;
}

// The search on a register on a throwaway PostgreSQL server, against psql running the same
// statement on it.
int postgres(int total, int runs) {
    support::PgServer server;
    if (!server.started()) {
        std::fprintf(stderr, "bench_search: the PostgreSQL server did not start\n%s\n", qPrintable(server.failure()));
        return 1;
    }
    bench::AnswerOk ui;
    ZepContext ctx(&ui);
    QTemporaryDir dir; // the folder setting; the register itself is on the server
    ctx.sys.db_path = bench::FolderSetting(dir.path());
    ctx.sys.db_server = server.freshDatabase();
    ctx.sys.stat_name = bench::SampleTypeNames();
    ctx.sys.jita = true;
    QString error;
    if (!OpenDatabase(ctx.sql, ctx.sys, ui) || !bench::WriteSamplePgRows(ctx.sql, total, &error) ||
        !EnsureSearchIndexes(ctx.sql)) {
        std::fprintf(stderr, "bench_search: cannot lay out the register on the server: %s\n", qPrintable(error));
        return 1;
    }
    ResultModel model(ctx.result_list, ctx.sys);
    const QString psql = support::PgServer::binDir() + QStringLiteral("/psql");
    const QStringList args{QStringLiteral("-X"), QStringLiteral("-q"),
                           QStringLiteral("-A"), QStringLiteral("-t"),
                           QStringLiteral("-d"), ctx.sys.db_server,
                           QStringLiteral("-c"), BuildSearchStatement(wholeRange(), DialectOf(ctx.sql))};
    // One untimed round of each, so both start from the same warm cache.
    if (!searchUntilModelReady(ctx, model) || bench::RunQuietly(psql, args).wallMs < 0) {
        std::fprintf(stderr, "bench_search: the search or psql failed\n");
        return 1;
    }
    const bench::Comparison t = bench::Interleave(
        runs, [&] { searchUntilModelReady(ctx, model); }, psql, args);
    std::printf("search-pg rows=%d hits=%lld ours_cpu_ms=%s psql_cpu_ms=%s ours_ms=%s psql_ms=%s ratio=%s\n",
                tableRows(ctx), static_cast<long long>(ctx.result_list.size()), qPrintable(bench::Figure(t.oursCpuMs)),
                qPrintable(bench::Figure(t.theirsCpuMs)), qPrintable(bench::Figure(t.oursMs)),
                qPrintable(bench::Figure(t.theirsMs)), qPrintable(bench::Figure(t.oursMs / t.theirsMs)));
    return 0;
}

int memory(ZepContext &ctx) {
    ResultModel model(ctx.result_list, ctx.sys);
    const double idle = bench::PeakResidentMb();
    if (!searchUntilModelReady(ctx, model)) {
        std::fprintf(stderr, "bench_search: the search failed\n");
        return 1;
    }
    const double peak = bench::PeakResidentMb();
    const double delta = peak - idle;
    const int rows = tableRows(ctx); // after the figures: counting reads the whole table
    std::printf("search-memory rows=%d hits=%lld idle_mb=%s peak_mb=%s delta_mb=%s ratio=%s\n", rows,
                static_cast<long long>(ctx.result_list.size()), qPrintable(bench::Figure(idle)),
                qPrintable(bench::Figure(peak)), qPrintable(bench::Figure(delta)),
                qPrintable(bench::Figure(delta / 100.0)));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (!args.isEmpty() && args.first() == QLatin1String("--pg")) {
        const int total = args.value(1).toInt();
        const int runs = args.size() > 2 ? args.value(2).toInt() : 7;
        if (total < 1 || runs < 1) {
            std::fprintf(stderr, "usage: bench_search --pg <rows> [runs]\n");
            return 2;
        }
        return postgres(total, runs);
    }
    const bool memoryRun = !args.isEmpty() && args.first() == QLatin1String("--memory");
    if (memoryRun)
        args.removeFirst();
    const QString folder = args.value(0);
    const int runs = args.size() > 1 ? args.value(1).toInt() : 7;
    if (folder.isEmpty() || runs < 1 || !QFileInfo::exists(bench::FolderSetting(folder) + kDatabaseFile)) {
        std::fprintf(stderr, "usage: bench_search [--memory] <folder with ZEP_DB.SDB> [runs]\n");
        return 2;
    }

    bench::AnswerOk ui;
    ZepContext ctx(&ui);
    if (!openRegister(ctx, folder)) {
        std::fprintf(stderr, "bench_search: cannot open the register in %s\n", qPrintable(folder));
        return 1;
    }
    return memoryRun ? memory(ctx) : speed(ctx, folder, runs);
}
