// The auditor's folder that `zep-audit export DIR` writes:
//   register.csv  every row of SD, deleted ones included, in the columns of the program's CSV
//                 export followed by 削除 (FDEL), 削除理由 (CHMM), サイズ and SHA-256 as recorded
//   history.csv   every row of SD_HISTORY, oldest first
//   files/saved/, files/deleted/   the stored files, with their last-write times kept
//   SHA256SUMS    the SHA-256 of every file above, as `sha256sum -c` checks it
// Both CSV files are CP932 with CR LF, as the program's export; a field holding a comma, a
// double quote or a line break is quoted (RFC 4180), so every value reads back whole.
#include "audit/audit.h"
#include "core/contenthash.h"
#include "core/csvexport.h"
#include "core/storedfile.h"
#include "db/audit_schema.h"
#include "db/session.h"
#include "platform/cp932.h"
#include "platform/fileops.h"
#include "settings/system_data.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace audit {

namespace {

QString csvLine(const QStringList &fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString &field : fields)
        out << CsvField(field);
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

// A register.csv line: the program's CSV line of the document, then the audit columns.
QString registerLine(const den_data &rec, const system_data &sys, const file_record *recorded) {
    QString line = CsvLine(rec, sys.stat_name);
    line.chop(2); // CR LF
    const QStringList extra = {QString::number(rec.FDEL ? 1 : 0), rec.CHMM,
                               recorded ? QString::number(recorded->FSIZ) : QString(),
                               recorded ? recorded->HASH : QString()};
    for (const QString &field : extra)
        line += QLatin1Char(',') + CsvField(field);
    return line + QStringLiteral("\r\n");
}

// A line of SHA256SUMS. A name with a backslash or a line break is written as sha256sum
// writes it: the line starts with "\" and those characters are escaped.
QByteArray sumsLine(const QByteArray &hex, const QByteArray &name) {
    if (!name.contains('\\') && !name.contains('\n') && !name.contains('\r'))
        return hex + "  " + name + '\n';
    QByteArray escaped;
    for (const char c : name) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return '\\' + hex + "  " + escaped + '\n';
}

// Writes `data` as the file `path` (complete or not at all); adds its line to `sums`.
bool writeFile(const QString &path, const QByteArray &data, const QByteArray &name, QByteArray *sums) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return false;
    if (sums)
        *sums += sumsLine(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(), name);
    return true;
}

void syncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

int Export(sql_data &s, const system_data &sys, const QString &dir, const Output &out) {
    const QString target = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
    const QFileInfo info(target);
    if (info.exists() && !info.isDir()) {
        out.summary(QStringLiteral("書き出し先はフォルダではありません: ") + target);
        return kFailed;
    }
    if (info.isDir() && !QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        out.summary(QStringLiteral("空でないフォルダには書き出しません: ") + target);
        return kFailed;
    }
    const QString parent = info.absolutePath();
    if (!QFileInfo(parent).isDir()) {
        out.summary(QStringLiteral("書き出し先の親フォルダがありません: ") + parent);
        return kFailed;
    }

    // Everything is built beside the target under a temporary name, which goes away on any
    // failure; only a complete export is renamed into place.
    QTemporaryDir work(parent + QStringLiteral("/.") + info.fileName() + QStringLiteral(".partial-XXXXXX"));
    const auto failed = [&](const QString &what) {
        out.summary(QStringLiteral("書き出しに失敗しました (何も残していません): ") + what);
        return kFailed;
    };
    if (!work.isValid())
        return failed(QStringLiteral("作業フォルダを作れません: ") + parent);
    const QString root = work.path();
    const QString savedPart = QStringLiteral("files/saved/");
    const QString deletedPart = QStringLiteral("files/deleted/");
    if (!QDir(root).mkpath(savedPart) || !QDir(root).mkpath(deletedPart))
        return failed(root);

    // One read transaction, so the rows, hashes and history are of one moment.
    s.sql = QStringLiteral("BEGIN;");
    SqlExec(s);
    ResultList rows;
    const bool haveRows = ReadAllDocuments(s, rows);
    bool haveFiles = false;
    const QHash<qint64, file_record> records = ReadFileRecords(s, &haveFiles);
    bool haveHistory = false;
    const QList<history_row> history = ReadHistory(s, kAllHistory, &haveHistory);
    s.sql = QStringLiteral("COMMIT;");
    SqlExec(s);
    if (!haveRows)
        return failed(QStringLiteral("台帳を読めません"));
    if (!haveFiles || !haveHistory) {
        if (SqlLocked(s))
            return failed(LockedMessage());
        out.problem(QStringLiteral("監査用の表がありません: サイズ・SHA-256 と変更履歴は空のまま書き出します"));
    }

    qint64 problems = haveFiles && haveHistory ? 0 : 1;
    qint64 copied = 0;
    QByteArray sums;
    QString registerCsv = CsvHeading() + QStringLiteral(",削除,削除理由,サイズ,SHA-256\r\n");
    const qint64 n = rows.size();
    for (qint64 i = 0; i < n; ++i) {
        const den_data rec = rows.at(i);
        if (out.progress)
            out.progress(i + 1, n);
        const auto recorded = records.constFind(rec.SDID);
        registerCsv += registerLine(rec, sys, recorded != records.cend() ? &*recorded : nullptr);

        const QString label = QStringLiteral("管理No ") + QString::number(rec.SDID) + QStringLiteral(": ");
        const QString from = StoredFilePath(rec.FDEL ? sys.del_path : sys.data_path, rec.SFNA);
        if (from.isEmpty()) {
            ++problems;
            out.problem(label + QStringLiteral("ファイル名が一つの名前ではありません: ") + OneLine(rec.SFNA));
            continue;
        }
        const FileDigest source = DigestFile(from, false);
        if (!source.ok()) {
            ++problems;
            out.problem(label + DigestProblem(source.status) + QStringLiteral(": ") + OneLine(from));
            continue;
        }
        const QString part = (rec.FDEL ? deletedPart : savedPart) + rec.SFNA;
        const QString to = root + QLatin1Char('/') + part;
        if (QFileInfo::exists(to)) {
            ++problems;
            out.problem(label + QStringLiteral("同じ名前のファイルが既に書き出されています: ") + OneLine(part));
            continue;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!platform::copyNoReplace(from, to, [&hash](QByteArrayView block) { hash.addData(block); }))
            return failed(QStringLiteral("ファイルを書き出せません: ") + OneLine(from) + QStringLiteral(" → ") +
                          OneLine(part));
        sums += sumsLine(hash.result().toHex(), QFile::encodeName(part));
        ++copied;
    }

    QString historyCsv =
        csvLine({QStringLiteral("番号"), QStringLiteral("管理No"), QStringLiteral("日時"), QStringLiteral("操作"),
                 QStringLiteral("項目"), QStringLiteral("変更前"), QStringLiteral("変更後")});
    for (const history_row &h : history)
        historyCsv +=
            csvLine({QString::number(h.HSID), QString::number(h.SDID), h.HTIM, h.ACTN, h.COLN, h.BVAL, h.AVAL});

    if (!writeFile(root + QStringLiteral("/register.csv"), platform::toCp932(registerCsv), "register.csv", &sums) ||
        !writeFile(root + QStringLiteral("/history.csv"), platform::toCp932(historyCsv), "history.csv", &sums) ||
        !writeFile(root + QStringLiteral("/SHA256SUMS"), sums, QByteArray(), nullptr))
        return failed(QStringLiteral("一覧を書けません: ") + root);

    // rename(2) replaces an empty folder in one step and refuses one that is not empty.
    syncFolder(root);
    if (::rename(QFile::encodeName(root).constData(), QFile::encodeName(target).constData()) != 0)
        return failed(QStringLiteral("書き出し先に名前を変えられません: ") + target);
    work.setAutoRemove(false);
    syncFolder(parent);

    out.summary(QStringLiteral("書き出しました: ") + target + QStringLiteral(" (台帳 ") + QString::number(n) +
                QStringLiteral(" 行、ファイル ") + QString::number(copied) + QStringLiteral(" 件、変更履歴 ") +
                QString::number(history.size()) + QStringLiteral(" 行、問題 ") + QString::number(problems) +
                QStringLiteral(" 件)"));
    return problems == 0 ? kOk : kProblems;
}

} // namespace audit
