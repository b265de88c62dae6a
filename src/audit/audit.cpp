/*
 * Records content hashes for documents that have no record yet, and lists the change history of a
 * document. RecordMissingHashes works in three stages: it reads documents and existing records in
 * one read transaction, digests the files after that has ended, and stores the new records in one
 * write transaction. Both entry points report through the callbacks of Output, and their return
 * value tells a failure of the register (kFailed) from findings about the documents (kProblems).
 */
#include "audit/audit.h"
#include "backup/openregister.h"
#include "core/changecheck.h"
#include "core/contenthash.h"
#include "core/searchquery.h"
#include "core/storedfile.h"
#include "db/audit_schema.h"
#include "db/dialect.h"
#include "db/document_table.h"
#include "db/result_list.h"
#include "db/sd_columns.h"
#include "db/session.h"
#include "db/transaction.h"
#include "platform/paths.h"
#include "settings/system_data.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace audit {

namespace {

QString labelOf(const den_data &rec) { return backup::documentLabel(rec.SDID, rec.SFNA); }

// The progress callback may be left empty; summary and problem are called without such a check, so
// a caller must set them.
void progress(const Output &out, qint64 i, qint64 n) {
    if (out.progress)
        out.progress(i, n);
}

// A document's file as record-hashes read it.
struct FoundDigest {
    qint64 sdid;
    FileDigest digest;
    // The file's stamp made here is the recorded one: this machine's offset is the one it was made in.
    bool stampMatches;
};

// Records every digest in one write transaction: all of them, or none.
bool storeFileRecords(sql_data &s, const QList<FoundDigest> &found) {
    SqlTransaction transaction(s);
    if (!transaction.active())
        return false;
    // The UTC offset goes in only where the file's stamp agrees with the recorded one; otherwise
    // the record is stored without an offset. The first failure leaves before the commit.
    for (const FoundDigest &f : found)
        if (!StoreFileRecord(s, f.sdid, f.digest.size, QString::fromLatin1(f.digest.sha256()), true,
                             f.stampMatches ? std::optional<int>(f.digest.utcOffset) : std::nullopt))
            return false;
    return transaction.commit();
}

} // namespace

int RecordMissingHashes(sql_data &s, const system_data &sys, const Output &out) {
    if (!CreateAuditObjects(s)) {
        out.summary(SqlLocked(s) ? backup::lockedMessage()
                                 : QStringLiteral("監査用の表を作れません (台帳に書き込めません)"));
        return kFailed;
    }
    // The rows and their records as of one moment.
    SqlTransaction reading(s, SqlTransaction::Mode::Read);
    // Tells a failed read from a register that simply has no records yet, since both can give an
    // empty hash.
    bool read = false;
    const QHash<qint64, file_record> records = ReadFileRecords(s, &read);
    ResultList rows;
    if (!read || !backup::readAllDocuments(s, rows) || !reading.commit()) {
        out.summary(SqlLocked(s) ? backup::lockedMessage() : QStringLiteral("台帳を読めません"));
        return kFailed;
    }

    // The files are read first, without holding the register; the records then go in as one
    // transaction, so the running program is kept waiting only for a moment.
    QList<FoundDigest> found;
    qint64 problems = 0;
    const qint64 n = rows.size();
    for (qint64 i = 0; i < n; ++i) {
        const den_data rec = rows.at(i);
        progress(out, i + 1, n);
        if (records.contains(rec.SDID))
            continue;
        const QString path = DocumentFilePath(sys, rec);
        // Without a path nothing is opened, and the message below names the file name as the cause
        // instead of a digest status.
        const FileDigest digest = path.isEmpty() ? FileDigest() : DigestFile(path);
        // An unreadable file is reported and counted but does not stop the run: the others are
        // still recorded, and the result is kProblems.
        if (!digest.ok()) {
            ++problems;
            out.problem(labelOf(rec) + QStringLiteral(": ") +
                        (path.isEmpty() ? QStringLiteral("ファイル名が一つの名前ではありません")
                                        : DigestProblem(digest.status) + QStringLiteral(": ") + backup::oneLine(path)));
            continue;
        }
        found.append({rec.SDID, digest, digest.stamp.matches(rec.FTSP.toUtf8())});
    }

    if (!storeFileRecords(s, found)) {
        out.summary(SqlLocked(s) ? backup::lockedMessage()
                                 : QStringLiteral("ハッシュを記録できません (台帳に書き込めません)"));
        return kFailed;
    }
    // The number already recorded is what remains: of 10 documents with 6 new hashes and 1
    // unreadable file, 10 - 6 - 1 = 3 had a record before.
    out.summary(QStringLiteral("ハッシュを記録しました: ") + QString::number(found.size()) +
                QStringLiteral(" 件 (記録済み ") + QString::number(n - found.size() - problems) +
                QStringLiteral(" 件、読めないファイル ") + QString::number(problems) + QStringLiteral(" 件)"));
    return problems == 0 ? kOk : kProblems;
}

QString HistoryLine(const history_row &row) {
    // A null value is shown as a bare dash and text in quotes, so a text that is itself a dash can
    // be told from null. Quotes inside the text get a backslash.
    auto value = [](const QString &text, bool null) {
        return null ? QStringLiteral("-")
                    : QLatin1Char('"') + backup::oneLine(text).replace(QLatin1Char('"'), QLatin1String("\\\"")) +
                          QLatin1Char('"');
    };
    return row.HTIM + QLatin1Char('\t') + row.ACTN + QLatin1Char('\t') + row.COLN + QLatin1Char('\t') +
           value(row.BVAL, row.beforeNull) + QStringLiteral(" → ") + value(row.AVAL, row.afterNull);
}

int History(sql_data &s, qint64 sdid, const Output &out) {
    bool read = false;
    const QList<history_row> rows = ReadHistory(s, sdid, &read);
    if (!read) {
        if (SqlLocked(s))
            out.summary(backup::lockedMessage());
        else
            out.summary(QStringLiteral("この台帳には変更履歴の表がありません"));
        return kFailed;
    }
    for (const history_row &row : rows)
        out.problem(HistoryLine(row));
    out.summary(QStringLiteral("管理No ") + QString::number(sdid) + QStringLiteral(": 変更履歴 ") +
                QString::number(rows.size()) + QStringLiteral(" 件"));
    // A document without history rows gives kProblems, although the read itself succeeded.
    return rows.isEmpty() ? kProblems : kOk;
}

} // namespace audit
