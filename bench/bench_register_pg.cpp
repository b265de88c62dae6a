// The registration run on a PostgreSQL register, on a throwaway server this program starts:
//   bench_register_pg <rows> <scratch folder> [files] [runs]
// The server syncs its writes, as an office's does. It gets a sample register of <rows> documents (with the program's
// tables and indexes); before every timed run, untimed, a fresh copy of that database and <files> waiting files are
// laid out.
//  - register-pg: our run over all of them, against psql executing the same INSERT statements,
//    one transaction each, then one `mv` of the same files into the saved folder.
//  - register-4pc: four registrar processes, each with a quarter of the files in a folder of its
//    own, started together on one register, against one registrar process with all of them.
#include "core/changecheck.h"
#include "core/searchquery.h"
#include "db/document_table.h"
#include "db/search_indexes.h"
#include "registerwork.h"
#include "support/pgserver.h"
#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kBase = QStringLiteral("base");

QString psql() { return support::PgServer::binDir() + QStringLiteral("/psql"); }

// Runs the statements of `file` through psql on the database of `conninfo`.
bench::Timing runPsql(const QString &conninfo, const QString &file) {
    return bench::RunQuietly(psql(), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                      QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), conninfo,
                                      QStringLiteral("-f"), file});
}

// The sample register, as the program lays it out on an empty database, rows through psql in one
// transaction; false on failure.
bool makeBase(support::PgServer &server, const QString &scratch, int rows) {
    if (!server.execute(QStringLiteral("CREATE DATABASE ") + kBase + QLatin1Char(';')))
        return false;
    bench::AnswerOk ui;
    ZepContext ctx(&ui);
    ctx.sys.db_server = server.connInfo(kBase);
    if (!OpenDatabase(ctx.sql, ctx.sys, ui))
        return false;
    SqlClose(ctx.sql);
    QFile sql(scratch + QStringLiteral("/base.sql"));
    if (!sql.open(QIODevice::WriteOnly))
        return false;
    sql.write("BEGIN;\n");
    for (int i = 1; i <= rows; ++i)
        sql.write(bench::InsertStatement(bench::SampleDocument(i, rows)).toUtf8() + '\n');
    sql.write("COMMIT;\n");
    sql.close();
    const bool loaded = runPsql(server.connInfo(kBase), sql.fileName()).wallMs >= 0;
    QFile::remove(sql.fileName());
    if (!loaded || !OpenDatabase(ctx.sql, ctx.sys, ui))
        return false;
    const bool indexed = EnsureSearchIndexes(ctx.sql);
    SqlClose(ctx.sql);
    return indexed;
}

// A fresh copy of the sample register and empty folders under `root`; the copy's connection
// string, empty on failure.
QString lay(support::PgServer &server, const QString &root, const QStringList &folders) {
    static int copies = 0;
    const QString name = QStringLiteral("run") + QString::number(++copies);
    QDir(root).removeRecursively();
    for (const QString &folder : folders)
        if (!QDir().mkpath(root + QLatin1Char('/') + folder))
            return QString();
    return server.execute(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" TEMPLATE ") + kBase +
                          QLatin1Char(';'))
               ? server.connInfo(name)
               : QString();
}

// Ours: the run in this process.
bench::Timing ours(const QString &conninfo, const QString &root, int rows, int files) {
    bench::AnswerOk ui;
    ZepContext ctx(&ui);
    bench::SetUpRun(ctx, root + QStringLiteral("/未処理"), root + QStringLiteral("/保存"), root, conninfo);
    if (!bench::WriteWaitingFiles(root + QStringLiteral("/未処理"), 0, files) || !bench::PrepareRun(ctx, rows, files))
        return {};
    return bench::TimedRun(ctx);
}

// psql's run of the same statements, then the same moves.
bench::Timing theirs(const QString &conninfo, const QString &root, int rows, int files) {
    const QString unprocessed = root + QStringLiteral("/未処理");
    if (!bench::WriteWaitingFiles(unprocessed, 0, files))
        return {};
    QFile sql(root + QStringLiteral("/inserts.sql"));
    if (!sql.open(QIODevice::WriteOnly))
        return {};
    for (int i = 0; i < files; ++i) {
        den_data rec = bench::TypedFor(i, rows, files);
        rec.SDID = rows + 1 + i;
        rec.FTSP = FileTimeStamp(unprocessed + QLatin1Char('/') + rec.SFNA);
        rec.SFNA = StoredName(rec, rec.SDID, true);
        sql.write(bench::InsertStatement(rec).toUtf8() + '\n');
    }
    sql.close();
    const QString script = QStringLiteral("\"$1\" -X -q -v ON_ERROR_STOP=1 -d \"$2\" -f \"$3\" && cd \"$4\" && "
                                          "exec mv -t \"$5\" -- *");
    return bench::RunQuietly(QStringLiteral("sh"),
                             {QStringLiteral("-c"), script, QStringLiteral("sh"), psql(), conninfo, sql.fileName(),
                              unprocessed, root + QStringLiteral("/保存")});
}

// One registrar process: prepares its run, says "ready", runs when told to, exits 0 when every
// file was registered.
int registrar(const QString &conninfo, const QString &root, const QString &folder, int rows, int files) {
    bench::AnswerOk ui;
    ZepContext ctx(&ui);
    bench::SetUpRun(ctx, root + QLatin1Char('/') + folder, root + QStringLiteral("/保存"), root, conninfo);
    if (!bench::PrepareRun(ctx, rows, files))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    if (std::getchar() == EOF)
        return 1;
    return bench::TimedRun(ctx).wallMs >= 0 ? 0 : 1;
}

// `count` registrar processes with `files` waiting files between them, timed from the moment
// all are ready to the end of the last; -1 on failure.
double registrars(support::PgServer &server, const QString &root, int rows, int files, int count) {
    QStringList folders{QStringLiteral("保存")};
    for (int p = 0; p < count; ++p)
        folders << QStringLiteral("pc") + QString::number(p);
    const QString conninfo = lay(server, root, folders);
    if (conninfo.isEmpty())
        return -1;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int p = 0; p < count; ++p) {
        const int share = files / count;
        if (!bench::WriteWaitingFiles(root + QLatin1Char('/') + folders[p + 1], p * share, share))
            return -1;
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--registrar"), conninfo, root, folders[p + 1], QString::number(rows),
                        QString::number(files)});
        processes.push_back(std::move(process));
    }
    for (auto &process : processes)
        if (!process->waitForReadyRead(60000) || !process->readAll().startsWith("ready"))
            return -1;
    const double start = bench::NowMs();
    for (auto &process : processes)
        process->write("go\n");
    bool ok = true;
    for (auto &process : processes)
        ok = process->waitForFinished(600000) && process->exitStatus() == QProcess::NormalExit &&
             process->exitCode() == 0 && ok;
    const double ms = bench::NowMs() - start;
    return ok ? ms : -1;
}

int fail(const char *what) {
    std::fprintf(stderr, "bench_register_pg: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 7 && args[1] == QLatin1String("--registrar"))
        return registrar(args[2], args[3], args[4], args[5].toInt(), args[6].toInt());
    const int rows = args.value(1).toInt();
    const QString scratch = args.value(2);
    const int files = args.size() > 3 ? args[3].toInt() : 1000;
    const int runs = args.size() > 4 ? args[4].toInt() : 3;
    if (rows < 1 || scratch.isEmpty() || files < 4 || files > 9999 || files % 4 != 0 || runs < 1) {
        std::fprintf(stderr, "usage: bench_register_pg <rows> <scratch folder> [files, a multiple of 4] [runs]\n");
        return 2;
    }
    if (!support::PgServer::available())
        return fail("PostgreSQL is not installed (apt-get install postgresql)");
    support::PgServer server(true); // it syncs its commits, as the SQLite benchmark's side do
    if (!server.started())
        return fail(qPrintable(server.failure()));
    if (!QDir().mkpath(scratch) || !makeBase(server, scratch, rows))
        return fail("cannot lay out the sample register");

    const QString root = scratch + QStringLiteral("/run");
    QList<double> oursMs, oursCpu, theirsMs, theirsCpu;
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (run + turn) % 2 == 0;
            const QString conninfo = lay(server, root, {QStringLiteral("未処理"), QStringLiteral("保存")});
            if (conninfo.isEmpty())
                return fail("cannot lay out a run");
            const bench::Timing t = oursNow ? ours(conninfo, root, rows, files) : theirs(conninfo, root, rows, files);
            if (t.wallMs < 0)
                return fail(oursNow ? "the run failed" : "psql failed");
            (oursNow ? oursMs : theirsMs) << t.wallMs;
            (oursNow ? oursCpu : theirsCpu) << t.cpuMs;
        }
    }
    const double o = bench::Median(oursMs);
    const double s = bench::Median(theirsMs);
    std::printf("register-pg files=%d rows=%d ours_cpu_ms=%s psql_cpu_ms=%s ours_ms=%s psql_ms=%s ratio=%s\n", files,
                rows, qPrintable(bench::Figure(bench::Median(oursCpu))),
                qPrintable(bench::Figure(bench::Median(theirsCpu))), qPrintable(bench::Figure(o)),
                qPrintable(bench::Figure(s)), qPrintable(bench::Figure(o / s)));
    std::fflush(stdout);

    QList<double> oneMs, fourMs;
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const int count = (run + turn) % 2 == 0 ? 4 : 1;
            const double ms = registrars(server, root, rows, files, count);
            if (ms < 0)
                return fail("a registrar failed");
            (count == 4 ? fourMs : oneMs) << ms;
        }
    }
    QDir(root).removeRecursively();
    const double four = bench::Median(fourMs);
    const double one = bench::Median(oneMs);
    std::printf("register-4pc files=%d rows=%d four_docs_s=%s one_docs_s=%s four_ms=%s one_ms=%s ratio=%s\n", files,
                rows, qPrintable(bench::Figure(files * 1000.0 / four)), qPrintable(bench::Figure(files * 1000.0 / one)),
                qPrintable(bench::Figure(four)), qPrintable(bench::Figure(one)), qPrintable(bench::Figure(four / one)));
    return 0;
}
