// The registry of published invoice issuers:
//   bench_issuers import <folder> <rows> [runs]
//     `issuers import` of a whole file (zip) of <rows> made-up rows into a new registry, against
//     `unzip -p` of the same zip and the sqlite3 shell's `.import` of the CSV into a table keyed
//     by number; prints the registry's size per million rows.
//   bench_issuers lookup <folder> <rows> [lookups] [runs]
//     <lookups> numbers (one in ten unpublished) looked up with their state on a date in the
//     registry of <rows> rows, against the same SELECTs run by one sqlite3 shell.
// The zip file and the registry are kept in <folder> for the next run of the same size.
#include "core/issuerimport.h"
#include "core/issuers.h"
#include "measure.h"
#include "support/issuerrows.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// A whole file of `rows` made-up rows: mostly corporations, one in five a person with a trade
// name, some expired or cancelled.
bool writeWholeFile(const QString &path, qint64 rows) {
    QByteArray csv;
    // Reserves about 260 bytes a row up front, so the appends below seldom have to move the
    // buffer. The whole CSV stays in memory until it is zipped.
    csv.reserve(rows * 260);
    for (qint64 i = 0; i < rows; ++i) {
        support::IssuerRow r;
        r.seq = i + 1;
        // Bodies run without gaps from 100000000000. Lookup mode draws its numbers from the same
        // base, so the two must change together or its lookups would miss.
        r.number = support::issuerNumber(100000000000 + i);
        const bool person = i % 5 == 4;
        r.kind = person ? QStringLiteral("1") : QStringLiteral("2");
        r.name = support::madeUpName(i, !person);
        // The integer division lets neighbouring persons share a trade name: rows 14 and 19 both
        // use name 2.
        if (person)
            r.tradeName = support::madeUpName(i / 7) + QStringLiteral("屋");
        r.address = QStringLiteral("東京都架空区見本町%1丁目%2番").arg(i % 9 + 1).arg(i % 40 + 1);
        r.registered = QStringLiteral("2023-10-01");
        r.updated = QStringLiteral("2024-02-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        // A row that meets both conditions, the first being i = 3107, is only expired. Both dates
        // lie before the 2024-05-01 that lookup mode asks about.
        if (i % 50 == 7) {
            r.process = QStringLiteral("03");
            r.expired = QStringLiteral("2024-03-31");
        } else if (i % 97 == 3) {
            r.process = QStringLiteral("04");
            r.cancelled = QStringLiteral("2024-01-15");
        }
        csv += support::csvLine(r);
    }
    // The CSV is the zip's only entry, so `unzip -p` writes out just these rows.
    return support::writeZip(path, {{QStringLiteral("zenken_20240331.csv"), csv}});
}

int usage() {
    std::fprintf(stderr, "usage: bench_issuers import <folder> <rows> [runs]\n"
                         "       bench_issuers lookup <folder> <rows> [lookups] [runs]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const QString folder = args.value(2);
    // Missing or non-numeric text converts to 0, which the check for rows < 1 then refuses.
    const qint64 rows = args.value(3).toLongLong();
    if ((mode != QLatin1String("import") && mode != QLatin1String("lookup")) || folder.isEmpty() || rows < 1)
        return usage();
    QDir().mkpath(folder);
    // The row count in the name keeps caches of different sizes apart. A zip that exists is used
    // as it is, so after a change to writeWholeFile the old ones must be deleted by hand.
    const QString zip = QDir(folder).filePath(QStringLiteral("zenken-%1_20240331.zip").arg(rows));
    if (!QFileInfo::exists(zip) && !writeWholeFile(zip, rows)) {
        std::fprintf(stderr, "bench_issuers: cannot write %s\n", qPrintable(zip));
        return 1;
    }
    const QString registry = QDir(folder).filePath(QStringLiteral("ZEP_NTA-%1.SDB").arg(rows));

    if (mode == QLatin1String("import")) {
        const int runs = args.size() > 4 ? args[4].toInt() : 3;
        const QString csv = QDir(folder).filePath(QStringLiteral("shell.csv"));
        const QString shellDb = QDir(folder).filePath(QStringLiteral("shell.db"));
        QStringList columns;
        for (int c = 1; c <= 24; ++c)
            columns << QStringLiteral("c%1 TEXT").arg(c);
        // Because the table exists before `.import` runs, sqlite3 takes the CSV's first line as
        // data and not as column names. The key on c2 makes the shell build an index too.
        const QString create =
            QStringLiteral("CREATE TABLE t(") + columns.join(QLatin1Char(',')) + QStringLiteral(", PRIMARY KEY(c2))");
        // The words after the script become its parameters: "sh" is $0, the zip $1, the database
        // $2, the CSV $3 and the CREATE statement $4. The old database is removed first, since
        // CREATE TABLE would fail on the second run.
        const QStringList shell = {QStringLiteral("-c"),
                                   QStringLiteral("rm -f \"$2\" && unzip -p \"$1\" > \"$3\" && "
                                                  "sqlite3 \"$2\" \"$4\" \".import --csv $3 t\""),
                                   QStringLiteral("sh"),
                                   zip,
                                   shellDb,
                                   csv,
                                   create};
        bool ok = true;
        // Each run starts without a registry, so it measures a full import and not an update.
        // ImportIssuers stands left of &&, so it still runs after an earlier failure, and one
        // failure keeps ok false.
        const auto importOnce = [&] {
            QFile::remove(registry);
            ok = issuers::ImportIssuers(registry, {zip}).ok && ok;
        };
        // One untimed round of each side shows that both work, and warms the file caches before
        // the timing starts.
        importOnce();
        if (!ok || bench::RunQuietly(QStringLiteral("sh"), shell).wallMs < 0) {
            std::fprintf(stderr, "bench_issuers: the import or the shell's failed\n");
            return 1;
        }
        const bench::Comparison t = bench::Interleave(runs, importOnce, QStringLiteral("sh"), shell);
        // Scales the size of the last imported registry to a million rows: 20 MB for 50,000 rows
        // gives 400.
        const double mbPerMillion = double(QFileInfo(registry).size()) / (1024.0 * 1024.0) * 1e6 / double(rows);
        std::printf("issuers-import rows=%lld zip_mb=%s registry_mb_per_million=%s shell_db_mb_per_million=%s "
                    "ours_cpu_ms=%s shell_cpu_ms=%s ours_ms=%s shell_ms=%s ratio=%s\n",
                    static_cast<long long>(rows), qPrintable(bench::Figure(QFileInfo(zip).size() / 1048576.0)),
                    qPrintable(bench::Figure(mbPerMillion)),
                    qPrintable(bench::Figure(double(QFileInfo(shellDb).size()) / 1048576.0 * 1e6 / double(rows))),
                    qPrintable(bench::Figure(t.oursCpuMs)), qPrintable(bench::Figure(t.theirsCpuMs)),
                    qPrintable(bench::Figure(t.oursMs)), qPrintable(bench::Figure(t.theirsMs)),
                    qPrintable(bench::Figure(t.oursMs / t.theirsMs)));
        // The shell's files go only now, because the line above still reads the database's size.
        // The zip and the registry stay for the next run.
        QFile::remove(csv);
        QFile::remove(shellDb);
        return ok ? 0 : 1;
    }

    const int lookups = args.size() > 4 ? args[4].toInt() : 10000;
    const int runs = args.size() > 5 ? args[5].toInt() : 5;
    // The temporary Registry only tests whether the file opens. It is destroyed before the body
    // runs, so it no longer holds the file when that is removed and imported again.
    if (!issuers::Registry().open(registry)) {
        QFile::remove(registry);
        if (!issuers::ImportIssuers(registry, {zip}).ok) {
            std::fprintf(stderr, "bench_issuers: cannot import %s\n", qPrintable(zip));
            return 1;
        }
    }
    // The fixed seed draws the same numbers on every run with the same arguments, so results can
    // be compared.
    QRandomGenerator random(42);
    QStringList numbers;
    QByteArray script;
    for (int i = 0; i < lookups; ++i) {
        // Published offsets are 0 to rows - 1, and the draw reaches rows / 9 further. With 900,000
        // rows the bound is 1,000,000, so one draw in ten is unpublished; below 9 rows none is.
        const qint64 body = 100000000000 + random.bounded(rows + rows / 9);
        numbers << support::issuerNumber(body);
        script += "SELECT PROCESS, KIND, REGISTERED, UPDATED, CANCELLED, EXPIRED, ADDRESS, KANA, NAME, TRADE_NAME,"
                  " POPULAR_NAME FROM ISSUER WHERE NUMBER = '" +
                  numbers.back().toLatin1() + "';\n";
    }
    const QString scriptPath = QDir(folder).filePath(QStringLiteral("lookups.sql"));
    QFile file(scriptPath);
    // A short write counts as failure, as the shell would otherwise run fewer lookups than ours.
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return 1;
    // Closing flushes the buffered text, which must be on disk before the shell reads the script.
    file.close();
    const QStringList shell = {QStringLiteral("-c"), QStringLiteral("sqlite3 \"$1\" < \"$2\""), QStringLiteral("sh"),
                               registry, scriptPath};
    const QDate date(2024, 5, 1);
    int valid = 0;
    bool ok = true;
    // Opens the registry inside the timed part, because the sqlite3 process also opens it once per
    // run. valid restarts at 0, so the printed count is that of one run and not the sum of all.
    const auto lookupAll = [&] {
        issuers::Registry reg;
        ok = reg.open(registry) && ok;
        valid = 0;
        issuers::Issuer issuer;
        for (const QString &number : numbers) {
            // The lookup comes before && so that it is still carried out, and timed, after a
            // failure. A single false result makes the exit code 1, though the figures are still
            // printed.
            ok = reg.lookup(number, issuer) && ok;
            valid += issuers::StatusOn(issuer, date) == issuers::Status::Registered;
        }
    };
    const bench::Comparison t = bench::Interleave(runs, lookupAll, QStringLiteral("sh"), shell);
    std::printf("issuers-lookup rows=%lld lookups=%d valid=%d ours_cpu_ms=%s shell_cpu_ms=%s ours_ms=%s shell_ms=%s "
                "ratio=%s\n",
                static_cast<long long>(rows), lookups, valid, qPrintable(bench::Figure(t.oursCpuMs)),
                qPrintable(bench::Figure(t.theirsCpuMs)), qPrintable(bench::Figure(t.oursMs)),
                qPrintable(bench::Figure(t.theirsMs)), qPrintable(bench::Figure(t.oursMs / t.theirsMs)));
    QFile::remove(scriptPath);
    return ok ? 0 : 1;
}
