#pragma once
// What the registration benchmarks share: the waiting files, the data typed for them, the
// statement a reference tool runs for each, and the timed run of our registration.
#include "core/context.h"
#include "core/pendingscan.h"
#include "core/registration.h"
#include "db/session.h"
#include "measure.h"
#include "sampledata.h"
#include <QDir>
#include <QFile>

namespace bench {

inline QString WaitingName(int i) { return QStringLiteral("scan_%1.pdf").arg(i, 4, 10, QLatin1Char('0')); }

// Writes waiting files `first` to `first + count - 1` into the existing folder `folder`.
inline bool WriteWaitingFiles(const QString &folder, int first, int count) {
    const QByteArray content = QByteArray("%PDF-1.4\n") + QByteArray(4096, 'x');
    for (int i = first; i < first + count; ++i) {
        QFile file(folder + QLatin1Char('/') + WaitingName(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
    }
    return true;
}

// The data typed for waiting file i: a sample document's.
inline den_data TypedFor(int i, int rows, int files) {
    den_data rec = SampleDocument(rows + 1 + i, rows + files);
    rec.SDID = 0;
    rec.SFNA = WaitingName(i);
    rec.FTSP.clear();
    rec.CDTE.clear();
    rec.CHMM.clear();
    rec.FDEL = false;
    rec.mark = true;
    return rec;
}

// The statement InsertDocument writes for the record.
inline QString InsertStatement(const den_data &r) {
    const QChar c = QLatin1Char(',');
    auto quote = [](const QString &text) { return SqlQuote(text); };
    return QStringLiteral("INSERT INTO SD VALUES(") + QString::number(r.SDID) + c + QString::number(r.STAT) + c +
           quote(r.FDTE) + c + quote(r.SFNA) + c + quote(r.DATE) + c + quote(r.AITE) + c + quote(r.TITL) + c +
           quote(r.USER) + c + QString::number(qint64(r.PRIC)) + c + QString::number(r.JITA) + c + quote(QString()) +
           c + quote(r.FTSP) + c + QString::number(r.INVO) + c + quote(QString()) + c + QLatin1Char('0') +
           QStringLiteral(");");
}

// The settings of a run: waiting files in `unprocessed`, stored into `saved`, the register in
// `databaseFolder` or, when `server` names one, on a server. File-name rule on.
inline void SetUpRun(ZepContext &ctx, const QString &unprocessed, const QString &saved, const QString &databaseFolder,
                     const QString &server = QString()) {
    ctx.sys.non_path = FolderSetting(unprocessed);
    ctx.sys.data_path = FolderSetting(saved);
    ctx.sys.db_path = FolderSetting(databaseFolder);
    ctx.sys.db_server = server;
    ctx.sys.fnarule = true;
}

// Opens the register and fills in every waiting file as the edit dialog leaves it; false when
// the register cannot be opened.
inline bool PrepareRun(ZepContext &ctx, int rows, int files) {
    if (!OpenDatabase(ctx.sql, ctx.sys, *ctx.ui))
        return false;
    ScanUnprocessed(ctx.pending_list, ctx.sys.non_path);
    for (den_data &rec : ctx.pending_list)
        rec = TypedFor(rec.SFNA.mid(5, 4).toInt(), rows, files);
    return true;
}

// The run of a prepared context, timed from the button's press to the end of the rescan;
// failed when not every waiting file was registered.
inline Timing TimedRun(ZepContext &ctx) {
    const qsizetype files = ctx.pending_list.size();
    const double start = NowMs();
    const double startCpu = CpuMs();
    const RegistrationOutcome outcome = RegisterPending(ctx);
    const Timing t{NowMs() - start, CpuMs() - startCpu};
    SqlClose(ctx.sql);
    return outcome.registered == files ? t : Timing{};
}

} // namespace bench
