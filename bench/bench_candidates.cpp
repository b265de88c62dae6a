// The candidate query against the sqlite3 shell on the same register.
//   bench_candidates <folder> [runs]   "candidates" lines: QueryCandidates filling cand_list,
//                                      against `sqlite3 <file> "<statement>" > /dev/null`
// <folder> holds ZEP_DB.SDB (a copy of one made by bench_generate), opened as the program
// opens it. Two cases: part of a counterparty typed (F1 in 相手先 after "商事"), and F1 in an
// empty 備考 field (no condition, the remarks column with the most distinct values).
#include "core/candidates.h"
#include "core/context.h"
#include "core/searchquery.h"
#include "db/document_table.h"
#include "db/search_indexes.h"
#include "measure.h"
#include "sampledata.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

int tableRows(ZepContext &ctx) {
    ctx.sql.sql = QStringLiteral("SELECT COUNT(*) FROM SD;");
    return SqlExec(ctx.sql) ? SqlInt(ctx.sql, 0, 0) : 0;
}

int compare(ZepContext &ctx, const QString &file, const char *name, int column, const QString &text, int runs) {
    const QString statement = CandidateStatement(column, text, ctx.sys.kolmt);
    const QString shell = QStringLiteral("sqlite3");
    // One untimed round of each, so both start from the same warm file cache.
    if (QueryCandidates(ctx, column, text) == 0 || bench::RunQuietly(shell, {file, statement}).wallMs < 0) {
        std::fprintf(stderr, "bench_candidates: the query or the sqlite3 shell failed\n");
        return 1;
    }
    const bench::Comparison t =
        bench::Interleave(runs, [&] { QueryCandidates(ctx, column, text); }, shell, {file, statement});
    std::printf("%s rows=%d hits=%lld ours_cpu_ms=%s shell_cpu_ms=%s ours_ms=%s shell_ms=%s ratio=%s\n", name,
                tableRows(ctx), static_cast<long long>(ctx.cand_list.size()), qPrintable(bench::Figure(t.oursCpuMs)),
                qPrintable(bench::Figure(t.theirsCpuMs)), qPrintable(bench::Figure(t.oursMs)),
                qPrintable(bench::Figure(t.theirsMs)), qPrintable(bench::Figure(t.oursMs / t.theirsMs)));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1);
    const int runs = args.size() > 2 ? args.value(2).toInt() : 9;
    if (folder.isEmpty() || runs < 1 || !QFileInfo::exists(bench::FolderSetting(folder) + kDatabaseFile)) {
        std::fprintf(stderr, "usage: bench_candidates <folder with ZEP_DB.SDB> [runs]\n");
        return 2;
    }

    bench::AnswerOk ui;
    ZepContext ctx(&ui);
    ctx.sys.db_path = bench::FolderSetting(folder);
    ctx.sys.kolmt = 100; // the setting's default
    if (!OpenDatabase(ctx.sql, ctx.sys, ui) || !EnsureSearchIndexes(ctx.sql)) {
        std::fprintf(stderr, "bench_candidates: cannot open the register in %s\n", qPrintable(folder));
        return 1;
    }
    const QString file = bench::FolderSetting(folder) + kDatabaseFile;
    if (compare(ctx, file, "candidates", kCandidateAite, QStringLiteral("商事"), runs) != 0)
        return 1;
    return compare(ctx, file, "candidates-empty", kCandidateTitl, QString(), runs);
}
