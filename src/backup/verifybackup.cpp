// `zep-audit verify-backup DIR [GENERATION]`: reads every byte of a generation, so a copy that
// rots on the backup disk is found, and checks that the register's copy is sound and names no
// file the generation lacks.
#include "backup/backup.h"
#include "backup/generation.h"
#include "backup/report.h"
#include "backup/sums.h"
#include "core/contenthash.h"
#include "db/document_table.h"
#include "db/session.h"
#include "platform/folders.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace backup {

namespace {

// Checks a generation's files, its register's copy and their agreement.
class GenerationCheck {
public:
    GenerationCheck(const QString &path, const Output &out) : path_(path), out_(out) {}

    void checkSums();
    void checkUnlisted();
    void checkRegister();
    qint64 files() const { return files_; }
    qint64 documents() const { return documents_; }
    qint64 problems() const { return problems_; }

private:
    // Findings of the three checks all pass through here, so the count in the summary equals the
    // number of problem lines printed.
    void problem(const QString &line) {
        ++problems_;
        out_.problem(line);
    }
    void checkDocuments(sql_data &copy);

    QString path_;
    // Held by reference, so the Output must outlive this object.
    const Output &out_;
    // Filled by checkSums() and searched by checkUnlisted(), which therefore has to run second.
    SumsList sums_;
    // Listed entries whose digest was attempted, including those that turn out missing or
    // different.
    qint64 files_ = 0;
    qint64 documents_ = 0;
    qint64 problems_ = 0;
};

QString partText(const QByteArray &part) { return oneLine(QFile::decodeName(part)); }

// Every file SHA256SUMS lists is there and has its sum.
void GenerationCheck::checkSums() {
    if (!sums_.read(path_ + QLatin1Char('/') + kSumsFile)) {
        problem(kSumsFile + QStringLiteral(" を読めません"));
        return;
    }
    // Unreadable lines add one problem however many there are (3 such lines raise the count by 1),
    // and the entries that could be read are still checked.
    if (sums_.unreadableLines() > 0)
        problem(kSumsFile + QStringLiteral(" に読めない行があります: ") + QString::number(sums_.unreadableLines()) +
                QStringLiteral(" 行"));
    const platform::OpenFolder folder(path_);
    const qint64 n = sums_.entries().size();
    for (qint64 i = 0; i < n; ++i) {
        const SumsList::Entry &entry = sums_.entries()[i];
        if (out_.progress)
            out_.progress(i + 1, n);
        // Tested before the file is opened: a name leading out of the generation is reported,
        // neither read nor counted in files_.
        if (!staysInside(entry.name)) {
            problem(kSumsFile + QStringLiteral(" の行が世代の外を指しています: ") + partText(entry.name));
            continue;
        }
        ++files_;
        // The name goes in as the bytes the list holds, relative to the open folder; the content
        // must be read, as the comparison below needs its hash.
        const FileDigest digest = DigestFileAt(folder.handle(), entry.name.constData(), true, false);
        if (!digest.ok())
            problem(partText(entry.name) + QStringLiteral(": ") + DigestProblem(digest.status));
        else if (digest.sha256() != entry.hex)
            problem(partText(entry.name) + QStringLiteral(": ") +
                    hashMismatch(QString::fromLatin1(entry.hex), QString::fromLatin1(digest.sha256())));
    }
}

// Every file of the generation is listed.
void GenerationCheck::checkUnlisted() {
    const auto check = [this](const QByteArray &folder, QByteArrayView name) {
        // Builds the name relative to the generation, as the list is searched by it: file "b" in
        // folder "a" becomes "a/b", a file at the top stays "b".
        const QByteArray part = folder.isEmpty() ? name.toByteArray() : folder + '/' + name.toByteArray();
        // The list is not expected to name itself. The whole relative name is compared, so a file
        // of that name in a subfolder must still be listed.
        if (part != QFile::encodeName(kSumsFile) && !sums_.find(part))
            problem(kSumsFile + QStringLiteral(" にないファイル: ") + partText(part));
    };
    platform::forEachFileName(path_, [&check](QByteArrayView name) { check(QByteArray(), name); });
    for (const StoredPart &part : storedParts())
        platform::forEachFileName(path_ + QLatin1Char('/') + QFile::decodeName(part.path),
                                  [&check, &part](QByteArrayView name) { check(part.path, name); });
}

// The register's copy passes integrity_check and names only files the generation holds.
void GenerationCheck::checkRegister() {
    sql_data copy;
    if (!QFileInfo(path_ + QLatin1Char('/') + kDatabaseFile).isFile() || !openRegisterCopy(copy, path_)) {
        problem(QStringLiteral("台帳の写しがありません: ") + kDatabaseFile);
        return;
    }
    // SQLite answers with a single row "ok" or with rows describing the damage, so one row with
    // another text is enough to fail the copy.
    copy.sql = QStringLiteral("PRAGMA integrity_check;");
    bool sound = SqlExec(copy);
    for (int row = 0; sound && row < copy.row_count; ++row)
        sound = SqlText(copy, 0, row) == QLatin1String("ok");
    if (!sound) {
        // When the statement itself failed there is no row to quote; otherwise the first row tells
        // what is damaged.
        QString what = copy.ok ? SqlText(copy, 0, 0) : QStringLiteral("読めません");
        problem(QStringLiteral("台帳の写しが壊れています: ") + oneLine(what));
    } else {
        // Documents are looked up only in a sound copy; for a damaged one documents() stays 0.
        checkDocuments(copy);
    }
    SqlClose(copy);
}

void GenerationCheck::checkDocuments(sql_data &copy) {
    // The callback sends each finding through problem(), so it is counted here too.
    documents_ = checkDocumentFiles(copy, path_, [this](const QString &line) { problem(line); });
    // A negative result means the table could not be read; it is reset so that the summary does
    // not show a negative count.
    if (documents_ < 0) {
        documents_ = 0;
        problem(QStringLiteral("台帳の写しの表 SD を読めません"));
    }
}

} // namespace

// Returns kFailed when there is no generation to check, kProblems when the checks found something,
// kOk otherwise.
int verifyGeneration(const QString &dir, const QString &generation, const Output &out) {
    const QString root = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
    if (!QFileInfo(root).isDir()) {
        out.summary(QStringLiteral("バックアップ先のフォルダがありません: ") + root);
        return kFailed;
    }
    QString name = generation;
    // Without a name the last listed generation is taken; if there is none, the name stays empty
    // and the next test reports it.
    if (name.isEmpty() && !listGenerations(root).isEmpty())
        name = listGenerations(root).last();
    if (name.isEmpty() || !isGenerationName(name) || !QFileInfo(root + QLatin1Char('/') + name).isDir()) {
        out.summary(QStringLiteral("世代がありません: ") + root +
                    (name.isEmpty() ? QString() : QLatin1Char('/') + oneLine(name)));
        return kFailed;
    }
    // A failed check does not stop the next, so one run reports on the files and the register
    // alike.
    GenerationCheck check(root + QLatin1Char('/') + name, out);
    check.checkSums();
    check.checkUnlisted();
    check.checkRegister();
    out.summary(QStringLiteral("世代 ") + name + QStringLiteral(" を検査しました: ファイル ") +
                QString::number(check.files()) + QStringLiteral(" 件、台帳 ") + QString::number(check.documents()) +
                QStringLiteral(" 件、問題 ") + QString::number(check.problems()) + QStringLiteral(" 件"));
    return check.problems() == 0 ? kOk : kProblems;
}

} // namespace backup
