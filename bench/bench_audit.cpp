// Benchmarks of the audit trail:
//   bench_audit verify-hash <files folder> <count> <zep-audit> [runs]
//     `zep-audit verify --hash` over a register of <count> sample documents whose stored files
//     lie in <files folder> (made by bench_generate files), against sha256sum of the same files.
//   bench_audit history-overhead <rows> [runs]
//     the registration run's inserts (one statement each, as the run makes them) into a
//     register with the history triggers, against the same inserts into one without them.
//   bench_audit backup <files folder> <count> <zep-audit> [runs]
//     backup: `zep-audit backup` making the first generation of a register of <count> sample
//     documents and their stored files (grown to 20-120 KB each, as real documents), against `cp -a` of the same
//     folders and register (and shown beside it, `cp -a` followed by `sync -f`). backup-again: the second generation
//     after 10 files changed, against the first.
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
// file has it, none deleted) and whose hashes are recorded, so verify finds nothing wrong. Its
// settings file (ZEP_SET.ini in `work`) names `deletedFolder` as the deleted folder.
bool prepareRegister(const QString &work, const QString &files, int count, const QString &deletedFolder) {
    QString error;
    if (!bench::WriteSampleRegister(work, count, &error)) {
        std::fprintf(stderr, "bench_audit: %s\n", qPrintable(error));
        return false;
    }
    system_data sys;
    sys.db_path = bench::FolderSetting(work);
    sys.data_path = bench::FolderSetting(files);
    sys.del_path = bench::FolderSetting(deletedFolder);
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
    if (!work.isValid() || !prepareRegister(work.path(), files, count, work.path()))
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

// Times `tool` with `args` once; the median of the runs so far is what counts. False, with a
// message, when it fails.
bool timeRun(const QString &tool, const QStringList &args, QList<double> &ms) {
    const double wall = bench::RunQuietly(tool, args).wallMs;
    if (wall < 0) {
        std::fprintf(stderr, "bench_audit: %s %s failed\n", qPrintable(tool), qPrintable(args.join(QLatin1Char(' '))));
        return false;
    }
    ms << wall;
    return true;
}

// Gives a file new content and the time of now, as a document saved again.
bool change(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::Append) && file.write("% saved again\n") > 0;
}

// Grows every file of `folder` to the size of a real document, 20 to 120 KB (70 KB on
// average: a one- or two-page invoice PDF), so that a copy and a link weigh what they do in a
// user's saved folder; the sample files themselves hold only a few bytes.
bool growToDocumentSizes(const QString &folder) {
    constexpr qint64 kSmallest = 20 * 1024, kSpread = 100 * 1024;
    QByteArray filler(kSmallest + kSpread, Qt::Uninitialized);
    quint32 state = 2463534242u; // xorshift: content that does not compress, like a PDF's streams
    for (char &c : filler) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = char(state);
    }
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile file(QDir(folder).filePath(names[i]));
        const qint64 target = kSmallest + (i * 7919) % kSpread;
        if (!file.open(QIODevice::Append) ||
            (file.size() < target && file.write(filler.constData(), target - file.size()) < 0))
            return false;
    }
    return true;
}

int backupScenario(const QString &files, int count, const QString &tool, int runs) {
    QTemporaryDir work;
    const QString saved = work.filePath(QStringLiteral("saved"));
    const QString deleted = work.filePath(QStringLiteral("deleted"));
    const QString out = work.filePath(QStringLiteral("out"));
    const QString ref = work.filePath(QStringLiteral("ref"));
    // A copy of the stored files of its own, which backup-again changes.
    if (!work.isValid() || bench::RunQuietly(QStringLiteral("cp"), {QStringLiteral("-a"), files, saved}).wallMs < 0 ||
        !growToDocumentSizes(saved) || !QDir().mkdir(deleted) || !prepareRegister(work.path(), saved, count, deleted))
        return 1;
    const QStringList toolArgs = {QStringLiteral("--settings"), work.filePath(QStringLiteral("ZEP_SET.ini")),
                                  QStringLiteral("backup"), out};
    const QStringList cpArgs = {QStringLiteral("-a"), saved, deleted, work.filePath(QStringLiteral("ZEP_DB.SDB")), ref};

    // cp -a leaves its copies to the kernel to write out later, while a generation is on disk
    // before it takes its name; `sync -f` after cp -a is shown too, for the same end state.
    QList<double> oursMs, cpMs, cpSyncMs;
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool ours = (run + turn) % 2 == 0;
            QDir(ours ? out : ref).removeRecursively();
            if (ours) {
                if (!timeRun(tool, toolArgs, oursMs))
                    return 1;
                continue;
            }
            QList<double> syncMs;
            if (!QDir().mkdir(ref) || !timeRun(QStringLiteral("cp"), cpArgs, cpMs) ||
                !timeRun(QStringLiteral("sync"), {QStringLiteral("-f"), ref}, syncMs))
                return 1;
            cpSyncMs << cpMs.last() + syncMs.last();
        }
    }
    std::printf("backup files=%d ours_ms=%s cp_then_sync_ms=%s cp_ms=%s ratio=%s\n", count,
                qPrintable(bench::Figure(bench::Median(oursMs))), qPrintable(bench::Figure(bench::Median(cpSyncMs))),
                qPrintable(bench::Figure(bench::Median(cpMs))),
                qPrintable(bench::Figure(bench::Median(oursMs) / bench::Median(cpMs))));
    std::fflush(stdout);

    constexpr int kChanged = 10;
    QList<double> firstMs, againMs;
    for (int run = 0; run < runs; ++run) {
        QDir(out).removeRecursively();
        if (!timeRun(tool, toolArgs, firstMs))
            return 1;
        // The first generation gets an earlier name, so the second has one of its own in the
        // same second.
        const QString first = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
        if (!QDir(out).rename(first, QStringLiteral("20000101-000000")))
            return 1;
        for (int k = 0; k < kChanged; ++k)
            if (!change(QDir(saved).filePath(bench::SampleDocument(1 + k * count / kChanged, count).SFNA)))
                return 1;
        if (!timeRun(tool, toolArgs, againMs))
            return 1;
    }
    std::printf("backup-again files=%d changed=%d first_ms=%s again_ms=%s ratio=%s\n", count, kChanged,
                qPrintable(bench::Figure(bench::Median(firstMs))), qPrintable(bench::Figure(bench::Median(againMs))),
                qPrintable(bench::Figure(bench::Median(againMs) / bench::Median(firstMs))));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("verify-hash") && args.size() >= 5)
        return verifyHash(args[2], args[3].toInt(), args[4], args.size() > 5 ? args[5].toInt() : 5);
    if (args.value(1) == QLatin1String("backup") && args.size() >= 5)
        return backupScenario(args[2], args[3].toInt(), args[4], args.size() > 5 ? args[5].toInt() : 5);
    if (args.value(1) == QLatin1String("history-overhead") && args.size() >= 3)
        return historyOverhead(args[2].toInt(), args.size() > 3 ? args[3].toInt() : 7);
    std::fprintf(stderr, "usage: bench_audit verify-hash <files folder> <count> <zep-audit> [runs]\n"
                         "       bench_audit history-overhead <rows> [runs]\n"
                         "       bench_audit backup <files folder> <count> <zep-audit> [runs]\n");
    return 2;
}
