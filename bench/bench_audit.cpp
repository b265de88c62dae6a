// Benchmarks of the audit trail:
//   bench_audit verify-hash <files folder> <count> <zep-audit> [runs]
//     `zep-audit verify --hash` over a register of <count> sample documents whose stored files
//     lie in <files folder> (made by bench_generate files), against sha256sum of the same files.
//   bench_audit history-overhead <rows> [runs]
//     the registration run's inserts (one statement each, as the run makes them) into a
//     register with the history triggers, against the same inserts into one without them.
#include "audit/audit.h"
#include "core/changecheck.h"
#include "db/audit_schema.h"
#include "db/document_table.h"
#include "db/session.h"
#include "measure.h"
#include "sampledata.h"
#include "settings/system_data.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

bool exec(sql_data &s, const QString &sql) {
    s.sql = sql;
    return SqlExec(s);
}

// A register of documents 1 to `count` whose rows match the files exactly (every stamp as the
// file has it, none deleted) and whose hashes are recorded, so verify finds nothing wrong.
bool prepareRegister(const QString &work, const QString &files, int count) {
    QString error;
    if (!bench::WriteSampleRegister(work, count, &error)) {
        std::fprintf(stderr, "bench_audit: %s\n", qPrintable(error));
        return false;
    }
    system_data sys;
    sys.db_path = bench::FolderSetting(work);
    sys.data_path = bench::FolderSetting(files);
    sys.del_path = bench::FolderSetting(work);
    sql_data s;
    bench::AnswerOk ok;
    if (!OpenDatabase(s, sys, ok))
        return false;
    QString updates = QStringLiteral("BEGIN;");
    for (int sdid = 1; sdid <= count; ++sdid) {
        const den_data rec = bench::SampleDocument(sdid, count);
        updates += QStringLiteral("UPDATE SD SET FDEL=0,FTSP=") + SqlQuote(StoredFileStamp(sys.data_path, rec.SFNA)) +
                   QStringLiteral(" WHERE SDID=") + QString::number(sdid) + QLatin1Char(';');
    }
    if (!exec(s, updates + QStringLiteral("COMMIT;")))
        return false;
    audit::Output out;
    out.problem = [](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); };
    out.summary = [](const QString &) {};
    const bool recorded = audit::RecordMissingHashes(s, sys, out) == audit::kOk;
    SqlClose(s);
    QFile ini(work + QStringLiteral("/ZEP_SET.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("[SYS]\r\nDBPATH=" + sys.db_path.toUtf8() + "\r\nDATAPATH=" + sys.data_path.toUtf8() +
              "\r\nDELPATH=" + sys.del_path.toUtf8() + "\r\n");
    return recorded;
}

int verifyHash(const QString &files, int count, const QString &tool, int runs) {
    QTemporaryDir work;
    if (!work.isValid() || !prepareRegister(work.path(), files, count))
        return 1;
    const QStringList toolArgs = {QStringLiteral("--settings"), work.filePath(QStringLiteral("ZEP_SET.ini")),
                                  QStringLiteral("verify"), QStringLiteral("--hash")};
    if (bench::RunQuietly(tool, toolArgs).wallMs < 0) {
        std::fprintf(stderr, "bench_audit: zep-audit verify --hash found problems or failed\n");
        return 1;
    }
    QStringList sumArgs;
    for (int sdid = 1; sdid <= count; ++sdid)
        sumArgs << QDir(files).filePath(bench::SampleDocument(sdid, count).SFNA);
    double toolCpu = 0;
    const bench::Comparison t = bench::Interleave(
        runs, [&] { toolCpu = bench::RunQuietly(tool, toolArgs).cpuMs; }, QStringLiteral("sha256sum"), sumArgs);
    Q_UNUSED(toolCpu);
    std::printf("verify-hash files=%d ours_ms=%s sha256sum_ms=%s ratio=%s\n", count,
                qPrintable(bench::Figure(t.oursMs)), qPrintable(bench::Figure(t.theirsMs)),
                qPrintable(bench::Figure(t.oursMs / t.theirsMs)));
    return 0;
}

// Inserts documents as the registration run does, one statement per document.
double insertRun(sql_data &s, int first, int rows) {
    const double start = bench::NowMs();
    for (int i = 0; i < rows; ++i) {
        den_data rec = bench::SampleDocument(first + i, first + rows);
        if (!InsertDocument(s, rec))
            return -1;
    }
    return bench::NowMs() - start;
}

int historyOverhead(int rows, int runs) {
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    bench::AnswerOk ok;
    sql_data with;
    sql_data without;
    system_data sys;
    for (const char *name : {"with", "without"}) {
        QDir(work.path()).mkdir(QLatin1String(name));
        sys.db_path = bench::FolderSetting(work.filePath(QLatin1String(name)));
        sql_data &s = QLatin1String(name) == QLatin1String("with") ? with : without;
        if (!OpenDatabase(s, sys, ok))
            return 1;
    }
    for (const QString &trigger : audit::TriggerNames())
        exec(without, QStringLiteral("DROP TRIGGER ") + trigger + QLatin1Char(';'));
    QList<double> oursMs;
    QList<double> theirsMs;
    for (int run = 0; run < runs; ++run) {
        const int first = run * rows + 1;
        const bool oursFirst = run % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == oursFirst)
                oursMs << insertRun(with, first, rows);
            else
                theirsMs << insertRun(without, first, rows);
        }
    }
    const double ours = bench::Median(oursMs);
    const double theirs = bench::Median(theirsMs);
    if (ours < 0 || theirs < 0 || oursMs.contains(-1) || theirsMs.contains(-1)) {
        std::fprintf(stderr, "bench_audit: an insert failed\n");
        return 1;
    }
    std::printf("history-overhead rows=%d with_triggers_ms=%s without_ms=%s ratio=%s\n", rows,
                qPrintable(bench::Figure(ours)), qPrintable(bench::Figure(theirs)),
                qPrintable(bench::Figure(ours / theirs)));
    SqlClose(with);
    SqlClose(without);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("verify-hash") && args.size() >= 5)
        return verifyHash(args[2], args[3].toInt(), args[4], args.size() > 5 ? args[5].toInt() : 5);
    if (args.value(1) == QLatin1String("history-overhead") && args.size() >= 3)
        return historyOverhead(args[2].toInt(), args.size() > 3 ? args[3].toInt() : 7);
    std::fprintf(stderr, "usage: bench_audit verify-hash <files folder> <count> <zep-audit> [runs]\n"
                         "       bench_audit history-overhead <rows> [runs]\n");
    return 2;
}
