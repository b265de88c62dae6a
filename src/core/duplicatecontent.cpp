/*
 * Finds pending files whose content the register or an earlier file of the same run already has,
 * and puts the matches to the user as one question. ConfirmDuplicateContent drives it:
 * FindDuplicateContent hashes the files and looks all the hashes up through RegisteredWithContent,
 * then DuplicateQuestion words what was found. Content is compared by SHA-256 alone, so a file's
 * name plays no part. A failed lookup does not stop the run; it only leaves the registered copies
 * out of the question.
 */
#include "core/duplicatecontent.h"
#include "core/contenthash.h"
#include "core/context.h"
#include "core/registration.h"
#include "core/storedfile.h"
#include "db/session.h"
#include "platform/interaction.h"
#include <QStringList>

namespace {

constexpr qsizetype kHashesPerQuery = 500;

} // namespace

QString RegisteredCopyText(const RegisteredCopy &copy) {
    return QStringLiteral("管理No ") + QString::number(copy.sdid) + QStringLiteral(" (") + copy.fdte +
           (copy.deleted ? QStringLiteral(" 削除済み") : QString()) + QLatin1Char(')');
}

QHash<QByteArray, QList<RegisteredCopy>> RegisteredWithContent(sql_data &s, const QList<QByteArray> &hashes, bool *ok) {
    QHash<QByteArray, QList<RegisteredCopy>> found;
    bool read = true;
    // With 1,200 hashes the queries carry 500, 500 and 200. An empty list sends no query, so an
    // empty IN () is never built, and it counts as a successful read.
    for (qsizetype first = 0; read && first < hashes.size(); first += kHashesPerQuery) {
        QStringList literals;
        for (const QByteArray &hash : hashes.mid(first, kHashesPerQuery))
            literals << SqlQuote(QString::fromLatin1(hash));
        s.sql = QStringLiteral("SELECT F.HASH,F.SDID,SD.FDTE,SD.FDEL FROM SD_FILE F JOIN SD ON SD.SDID=F.SDID "
                               "WHERE F.HASH IN (") +
                literals.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY F.SDID;");
        read = SqlSelect(s, [&found](const SqlRow &row) {
            RegisteredCopy copy;
            row.wholeNumber(1, copy.sdid);
            copy.fdte = QString::fromUtf8(row.bytes(2));
            qint64 deleted = 0;
            // An FDEL that does not read as a whole number leaves the document shown as live.
            copy.deleted = row.wholeNumber(3, deleted) && deleted != 0;
            found[row.bytes(0).toByteArray()].append(copy);
        });
    }
    if (ok)
        *ok = read;
    // Drops what earlier queries found when a later one fails, so a caller gets the whole answer
    // or none of it.
    if (!read)
        found.clear();
    return found;
}

QString RegisteredContentNote(const QList<RegisteredCopy> &copies) {
    if (copies.isEmpty())
        return QString();
    QStringList named;
    for (const RegisteredCopy &copy : copies)
        named << RegisteredCopyText(copy);
    return QStringLiteral("登録済みと同じ内容: ") + named.join(QStringLiteral("、"));
}

QList<DuplicateFile> FindDuplicateContent(sql_data &s, const QList<den_data> &pending, const QString &nonPath) {
    struct Read {
        QString name;
        QByteArray hash;
    };
    QList<Read> files;
    for (const den_data &rec : pending) {
        if (!WillRegister(rec))
            continue;
        const QString path = StoredFilePath(nonPath, rec.SFNA);
        const FileDigest digest = path.isEmpty() ? FileDigest() : DigestFile(path);
        if (digest.hashed)
            files.append({rec.SFNA, digest.sha256()});
    }
    QList<QByteArray> hashes;
    for (const Read &file : std::as_const(files))
        hashes << file.hash;
    // No `ok` is passed: when the lookup fails, `registered` is empty, but equal files within the
    // run are still found below because that comparison needs only the hashes.
    const QHash<QByteArray, QList<RegisteredCopy>> registered = RegisteredWithContent(s, hashes);

    QList<DuplicateFile> duplicates;
    QHash<QByteArray, QString> firstWith;
    for (const Read &file : std::as_const(files)) {
        DuplicateFile duplicate;
        duplicate.name = file.name;
        duplicate.registered = registered.value(file.hash);
        const auto earlier = firstWith.constFind(file.hash);
        // Only the first file with a hash is entered, so when A, B and C are equal, both B and C
        // name A. A itself is listed only if the register has its content.
        if (earlier != firstWith.cend())
            duplicate.sameAs = *earlier;
        else
            firstWith.insert(file.hash, file.name);
        if (!duplicate.registered.isEmpty() || !duplicate.sameAs.isEmpty())
            duplicates.append(duplicate);
    }
    return duplicates;
}

QString DuplicateQuestion(const QList<DuplicateFile> &duplicates) {
    const QChar newline = QLatin1Char('\n');
    QString text = QStringLiteral("内容が同じファイルがあります") + newline;
    for (qsizetype i = 0; i < duplicates.size() && i < kNamedDuplicates; ++i) {
        const DuplicateFile &d = duplicates[i];
        QStringList what;
        if (!d.registered.isEmpty())
            what << RegisteredContentNote(d.registered);
        if (!d.sameAs.isEmpty())
            what << d.sameAs + QStringLiteral(" と同じ内容");
        text += d.name + QStringLiteral(": ") + what.join(QStringLiteral("、")) + newline;
    }
    // For 23 duplicates the loop writes 20 lines and this adds "ほか 3 件".
    if (duplicates.size() > kNamedDuplicates)
        text += QStringLiteral("ほか ") + QString::number(duplicates.size() - kNamedDuplicates) +
                QStringLiteral(" 件") + newline;
    return text + QStringLiteral("このまま登録しますか？");
}

bool ConfirmDuplicateContent(ZepContext &ctx) {
    const QList<DuplicateFile> duplicates = FindDuplicateContent(ctx.sql, ctx.pending_list, ctx.sys.non_path);
    return duplicates.isEmpty() || ctx.ui->Confirm(DuplicateQuestion(duplicates));
}
