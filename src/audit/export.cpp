// The auditor's folder that `zep-audit export DIR` writes:
//   register.csv  every row of SD, deleted ones included, in the columns of the program's CSV
//                 export followed by 削除 (FDEL), 削除理由 (CHMM), サイズ and SHA-256 as recorded
//                 (SD_FILE), ファイルのサイズ and ファイルのSHA-256 of the file as exported (as
//                 SHA256SUMS lists it), and 照合: 一致, 相違 (size or SHA-256 differs from the
//                 record), 未記録 (no record), or empty when the file could not be exported
//   history.csv   every row of SD_HISTORY, oldest first
//   files/saved/, files/deleted/   the stored files, with their last-write times kept
//   SHA256SUMS    the SHA-256 of every file above, as `sha256sum -c` checks it
// Both CSV files are CP932 with CR LF, as the program's export; a field holding a comma, a
// double quote or a line break is quoted (RFC 4180), so every value reads back whole.
// A file that is missing, unreadable, or differs from its record is a problem line, as verify
// --hash reports it.
#include "audit/audit.h"
#include "backup/folderbeside.h"
#include "backup/openregister.h"
#include "backup/sums.h"
#include "core/contenthash.h"
#include "core/csvexport.h"
#include "core/storedfile.h"
#include "db/audit_schema.h"
#include "db/result_list.h"
#include "db/session.h"
#include "db/transaction.h"
#include "platform/cp932.h"
#include "platform/fileops.h"
#include "platform/sha256.h"
#include "settings/system_data.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace audit {

namespace {

const QString kSavedPart = QStringLiteral("files/saved/");
const QString kDeletedPart = QStringLiteral("files/deleted/");

QString csvLine(const QStringList &fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString &field : fields)
        out << CsvField(field);
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

// What the export made of one document's stored file.
struct ExportedFile {
    bool copied = false;
    QString part; // its path inside the export
    qint64 size = 0;
    QByteArray sha256; // lower-case hex

    bool sameSize(const file_record &recorded) const { return recorded.FSIZ == size; }
    bool sameHash(const file_record &recorded) const { return recorded.HASH == QLatin1String(sha256); }
};

// What register.csv says of the file beside its record.
QString comparison(const file_record *recorded, const ExportedFile &file) {
    if (!file.copied)
        return QString();
    if (!recorded)
        return QStringLiteral("未記録");
    return file.sameSize(*recorded) && file.sameHash(*recorded) ? QStringLiteral("一致") : QStringLiteral("相違");
}

QString registerHeading() {
    return CsvHeading() + QStringLiteral(",削除,削除理由,サイズ,SHA-256,ファイルのサイズ,ファイルのSHA-256,照合\r\n");
}

// A register.csv line: the program's CSV line of the document, then the audit columns.
QString registerLine(const den_data &rec, const system_data &sys, const file_record *recorded,
                     const ExportedFile &file) {
    QString line = CsvLine(rec, sys.stat_name);
    line.chop(2); // CR LF
    const QStringList extra = {QString::number(rec.FDEL ? 1 : 0),
                               rec.CHMM,
                               recorded ? QString::number(recorded->FSIZ) : QString(),
                               recorded ? recorded->HASH : QString(),
                               file.copied ? QString::number(file.size) : QString(),
                               QString::fromLatin1(file.sha256),
                               comparison(recorded, file)};
    for (const QString &field : extra)
        line += QLatin1Char(',') + CsvField(field);
    return line + QStringLiteral("\r\n");
}

// Writes `data` as the file `path` (complete or not at all); adds its line to `sums`.
bool writeFile(const QString &path, const QByteArray &data, const QByteArray &name, QByteArray *sums) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return false;
    if (sums)
        *sums += backup::sumsLine(Sha256::hex(data), name);
    return true;
}

// What the export reads of the register.
struct Snapshot {
    ResultList rows;
    QHash<qint64, file_record> records;
    QList<history_row> history;
    bool haveAuditTables = false;
};

// Reads the rows, their records and the history in one read transaction, so that they are of
// one moment. False, with `why` set, when the rows cannot be read; a register without the
// audit tables is read with them empty.
bool readSnapshot(sql_data &s, Snapshot &snap, QString *why) {
    SqlTransaction reading(s, SqlTransaction::Mode::Read);
    if (!backup::readAllDocuments(s, snap.rows)) {
        *why = SqlLocked(s) ? backup::lockedMessage() : QStringLiteral("台帳を読めません");
        return false;
    }
    bool haveFiles = false;
    bool haveHistory = false;
    snap.records = ReadFileRecords(s, &haveFiles);
    if (haveFiles || !SqlLocked(s))
        snap.history = ReadHistory(s, kAllHistory, &haveHistory);
    if (SqlLocked(s)) {
        *why = backup::lockedMessage();
        return false;
    }
    snap.haveAuditTables = haveFiles && haveHistory;
    reading.commit();
    return true;
}

enum class Copy { Done, Skipped, Failed };

// Copies the document's stored file into the export (files/saved/ or files/deleted/ under
// `root`), hashing it on the way. Skipped, with `trouble` the problem line, for a file that
// cannot be taken; Failed, with `trouble` saying why, when writing the copy fails.
Copy copyStoredFile(const den_data &rec, const system_data &sys, const QString &root, ExportedFile &file,
                    QString &trouble) {
    const auto label = [&rec] { return backup::documentLabel(rec.SDID, rec.SFNA) + QStringLiteral(": "); };
    const QString from = DocumentFilePath(sys, rec);
    if (from.isEmpty()) {
        trouble = label() + QStringLiteral("ファイル名が一つの名前ではありません");
        return Copy::Skipped;
    }
    const FileDigest source = DigestFile(from, false);
    if (!source.ok()) {
        trouble = label() + DigestProblem(source.status) + QStringLiteral(": ") + backup::oneLine(from);
        return Copy::Skipped;
    }
    const QString part = (rec.FDEL ? kDeletedPart : kSavedPart) + rec.SFNA;
    const QString to = root + QLatin1Char('/') + part;
    if (QFileInfo::exists(to)) {
        trouble = label() + QStringLiteral("同じ名前のファイルが既に書き出されています: ") + backup::oneLine(part);
        return Copy::Skipped;
    }
    Sha256 hash;
    qint64 size = 0;
    const auto sink = [&hash, &size](QByteArrayView block) {
        hash.addData(block);
        size += block.size();
    };
    if (!platform::copyNoReplace(from, to, sink)) {
        trouble = QStringLiteral("ファイルを書き出せません: ") + backup::oneLine(from) + QStringLiteral(" → ") +
                  backup::oneLine(part);
        return Copy::Failed;
    }
    file.copied = true;
    file.part = part;
    file.size = size;
    file.sha256 = hash.hexResult();
    return Copy::Done;
}

// The problem lines of an exported file whose size or SHA-256 is not the recorded one.
QStringList mismatches(const den_data &rec, const file_record &recorded, const ExportedFile &file) {
    const QString label = backup::documentLabel(rec.SDID, rec.SFNA) + QStringLiteral(": ");
    QStringList lines;
    if (!file.sameSize(recorded))
        lines << label + backup::sizeMismatch(recorded.FSIZ, file.size);
    if (!file.sameHash(recorded))
        lines << label + backup::hashMismatch(recorded.HASH, QString::fromLatin1(file.sha256));
    return lines;
}

QString historyCsv(const QList<history_row> &history) {
    QString csv =
        csvLine({QStringLiteral("番号"), QStringLiteral("管理No"), QStringLiteral("日時"), QStringLiteral("操作"),
                 QStringLiteral("項目"), QStringLiteral("変更前"), QStringLiteral("変更後")});
    for (const history_row &h : history)
        csv += csvLine({QString::number(h.HSID), QString::number(h.SDID), h.HTIM, h.ACTN, h.COLN, h.BVAL, h.AVAL});
    return csv;
}

} // namespace

int Export(sql_data &s, const system_data &sys, const QString &dir, const Output &out) {
    const QString target = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
    const QString refusal = backup::refusedTarget(target);
    if (!refusal.isEmpty()) {
        out.summary(refusal);
        return kFailed;
    }
    // Everything is built beside the target under a temporary name, which goes away on any
    // failure; only a complete export is renamed into place.
    backup::FolderBeside work(target);
    const auto failed = [&](const QString &what) {
        out.summary(QStringLiteral("書き出しに失敗しました (何も残していません): ") + what);
        return kFailed;
    };
    if (!work.error().isEmpty())
        return failed(work.error());
    const QString root = work.path();
    if (!QDir(root).mkpath(kSavedPart) || !QDir(root).mkpath(kDeletedPart))
        return failed(root);

    Snapshot snap;
    QString why;
    if (!readSnapshot(s, snap, &why))
        return failed(why);
    qint64 problems = 0;
    const auto problem = [&](const QString &line) {
        ++problems;
        out.problem(line);
    };
    if (!snap.haveAuditTables)
        problem(QStringLiteral("監査用の表がありません: サイズ・SHA-256 と変更履歴は空のまま書き出します"));

    qint64 copied = 0;
    QByteArray sums;
    QString registerCsv = registerHeading();
    const qint64 n = snap.rows.size();
    for (qint64 i = 0; i < n; ++i) {
        const den_data rec = snap.rows.at(i);
        if (out.progress)
            out.progress(i + 1, n);
        const auto found = snap.records.constFind(rec.SDID);
        const file_record *recorded = found != snap.records.cend() ? &*found : nullptr;
        ExportedFile file;
        QString trouble;
        switch (copyStoredFile(rec, sys, root, file, trouble)) {
        case Copy::Failed:
            return failed(trouble);
        case Copy::Skipped:
            problem(trouble);
            break;
        case Copy::Done:
            ++copied;
            sums += backup::sumsLine(file.sha256, QFile::encodeName(file.part));
            if (recorded)
                for (const QString &line : mismatches(rec, *recorded, file))
                    problem(line);
            break;
        }
        registerCsv += registerLine(rec, sys, recorded, file);
    }

    if (!writeFile(root + QStringLiteral("/register.csv"), platform::toCp932(registerCsv), "register.csv", &sums) ||
        !writeFile(root + QStringLiteral("/history.csv"), platform::toCp932(historyCsv(snap.history)), "history.csv",
                   &sums) ||
        !writeFile(root + QStringLiteral("/SHA256SUMS"), sums, QByteArray(), nullptr))
        return failed(QStringLiteral("一覧を書けません: ") + root);

    // An empty target folder is replaced in one step; one that is not empty was refused.
    const QString placed = work.place();
    if (!placed.isEmpty())
        return failed(placed);

    out.summary(QStringLiteral("書き出しました: ") + target + QStringLiteral(" (台帳 ") + QString::number(n) +
                QStringLiteral(" 行、ファイル ") + QString::number(copied) + QStringLiteral(" 件、変更履歴 ") +
                QString::number(snap.history.size()) + QStringLiteral(" 行、問題 ") + QString::number(problems) +
                QStringLiteral(" 件)"));
    return problems == 0 ? kOk : kProblems;
}

} // namespace audit
