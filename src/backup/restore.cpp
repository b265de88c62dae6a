// `zep-audit restore GENERATION TARGET`: a generation laid out as a working folder again, the
// program's default layout (see generation.h): the program started in TARGET with the restored
// settings file beside it shows the documents as they were when the generation was made.
#include "backup/backup.h"
#include "backup/folderbeside.h"
#include "backup/generation.h"
#include "backup/report.h"
#include "backup/sums.h"
#include "core/contenthash.h"
#include "db/document_table.h"
#include "db/session.h"
#include "platform/fileops.h"
#include "platform/folders.h"
#include "platform/sha256.h"
#include "settings/inifile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <vector>

namespace backup {

namespace {

QString partText(const QByteArray &part) { return oneLine(QFile::decodeName(part)); }

// Copies a generation's files into the folder being restored, each checked against SHA256SUMS.
class RestoreCopier {
public:
    RestoreCopier(const QString &from, const QString &to, const SumsList &sums, const Output &out)
        : from_(from), to_(to), sums_(sums), out_(out) {}

    // Copies the files `names` of the generation's folder `folder` ("" for its top); empty, or
    // why the restore cannot go on.
    QString copy(const QByteArray &folder, const std::vector<QByteArray> &names);
    // Names every file SHA256SUMS lists that the generation did not hold.
    void reportUnseen();
    qint64 copied() const { return copied_; }
    qint64 problems() const { return problems_; }
    void problem(const QString &line) {
        ++problems_;
        out_.problem(line);
    }

private:
    QString from_;
    QString to_;
    const SumsList &sums_;
    const Output &out_;
    QSet<QByteArray> seen_; // the files the generation holds, whether copied or not
    qint64 copied_ = 0;
    qint64 problems_ = 0;
};

QString RestoreCopier::copy(const QByteArray &folder, const std::vector<QByteArray> &names) {
    const QString inside = folder.isEmpty() ? QString() : QLatin1Char('/') + QFile::decodeName(folder);
    if (!platform::makePath(to_ + inside))
        return QStringLiteral("フォルダを作れません: ") + to_ + inside;
    const platform::OpenFolder source(from_ + inside);
    const platform::OpenFolder target(to_ + inside);
    for (const QByteArray &name : names) {
        const QByteArray part = folder.isEmpty() ? name : folder + '/' + name;
        seen_.insert(part);
        Sha256 hash;
        const platform::CopyOutcome outcome = platform::copyFileAt(
            source.handle(), name.constData(), target.handle(), [&hash](QByteArrayView block) { hash.addData(block); });
        // A link (never followed), a pipe or a socket in a generation is no copy of a file.
        if (outcome.error == platform::kNotRegularFile) {
            problem(QStringLiteral("通常のファイルではないので復元しません: ") + partText(part));
            continue;
        }
        if (outcome.error)
            return (outcome.sourceFailed ? platform::readErrorText(outcome.error)
                                         : platform::fileErrorText(outcome.error)) +
                   QStringLiteral(": ") + partText(part);
        ++copied_;
        const QByteArray hex = hash.hexResult();
        const SumsList::Entry *listed = sums_.find(part);
        if (!listed)
            problem(kSumsFile + QStringLiteral(" にないファイル: ") + partText(part));
        else if (listed->hex != hex)
            problem(partText(part) + QStringLiteral(": ") +
                    hashMismatch(QString::fromLatin1(listed->hex), QString::fromLatin1(hex)));
    }
    return QString();
}

void RestoreCopier::reportUnseen() {
    for (const SumsList::Entry &entry : sums_.entries()) {
        if (!staysInside(entry.name))
            problem(kSumsFile + QStringLiteral(" の行が世代の外を指しています: ") + partText(entry.name));
        else if (!seen_.contains(entry.name))
            problem(partText(entry.name) + QStringLiteral(": ") + DigestProblem(FileDigest::Status::Missing));
    }
}

// The restored register names only files restored beside it; `problem` hears of each it lacks.
// False when the register cannot be read.
bool checkRestoredRegister(const QString &folder, const std::function<void(const QString &)> &problem) {
    sql_data copy;
    const bool read = openRegisterCopy(copy, folder) && checkDocumentFiles(copy, folder, problem) >= 0;
    SqlClose(copy);
    return read;
}

// The restored settings file names the restored register and stored folders; a register that
// was on a server is the restored file now.
bool pointSettingsHere(const QString &path) {
    IniFile ini(path);
    if (!ini.readString(QStringLiteral("SYS"), QStringLiteral("DBSERVER"), QString()).isEmpty())
        ini.writeString(QStringLiteral("SYS"), QStringLiteral("DBSERVER"), QString());
    ini.writeString(QStringLiteral("SYS"), QStringLiteral("DBPATH"), registerFolderSetting());
    ini.writeString(QStringLiteral("SYS"), QStringLiteral("DATAPATH"), storedPartOf(false).setting);
    ini.writeString(QStringLiteral("SYS"), QStringLiteral("DELPATH"), storedPartOf(true).setting);
    return ini.save();
}

std::vector<QByteArray> fileNames(const QString &folder) {
    std::vector<QByteArray> names;
    platform::forEachFileName(
        folder, [&names](QByteArrayView name) { names.push_back(name.toByteArray()); }, platform::Links::Listed);
    return names;
}

} // namespace

int restoreGeneration(const QString &generation, const QString &target, const Output &out) {
    const QString from = QDir::cleanPath(QDir::current().absoluteFilePath(generation));
    const QFileInfo registerCopy(from + QLatin1Char('/') + kDatabaseFile);
    if (registerCopy.isSymLink() || !registerCopy.isFile()) {
        out.summary(QStringLiteral("世代ではありません (台帳の写しがありません): ") + from);
        return kFailed;
    }
    const QString to = QDir::cleanPath(QDir::current().absoluteFilePath(target));
    const QString refusal = refusedTarget(to);
    if (!refusal.isEmpty()) {
        out.summary(refusal);
        return kFailed;
    }
    FolderBeside work(to);
    const auto failed = [&out](const QString &why) {
        out.summary(QStringLiteral("復元できませんでした (何も残していません): ") + why);
        return kFailed;
    };
    if (!work.error().isEmpty())
        return failed(work.error());

    SumsList sums;
    qint64 problems = 0;
    if (!sums.read(from + QLatin1Char('/') + kSumsFile)) {
        ++problems;
        out.problem(kSumsFile + QStringLiteral(" を読めません: ファイルを照合できません"));
    }
    RestoreCopier copier(from, work.path(), sums, out);
    std::vector<QByteArray> top = {QFile::encodeName(kDatabaseFile)};
    const QFileInfo settings(from + QLatin1Char('/') + kSettingsFile);
    const bool haveSettings = settings.isFile() && !settings.isSymLink();
    if (haveSettings)
        top.push_back(QFile::encodeName(kSettingsFile));
    QString why = copier.copy(QByteArray(), top);
    for (const StoredPart &part : storedParts())
        if (why.isEmpty())
            why = copier.copy(part.path, fileNames(from + QLatin1Char('/') + QFile::decodeName(part.path)));
    if (why.isEmpty()) {
        copier.reportUnseen();
        if (!checkRestoredRegister(work.path(), [&copier](const QString &line) { copier.problem(line); }))
            copier.problem(QStringLiteral("台帳の写しの表 SD を読めません"));
    }
    if (why.isEmpty() && haveSettings && !pointSettingsHere(work.path() + QLatin1Char('/') + kSettingsFile))
        why = QStringLiteral("設定ファイルを書き換えられません");
    if (why.isEmpty())
        why = work.place();
    if (!why.isEmpty())
        return failed(why);

    problems += copier.problems();
    out.summary(QStringLiteral("復元しました: ") + to + QStringLiteral(" (ファイル ") +
                QString::number(copier.copied()) + QStringLiteral(" 件、問題 ") + QString::number(problems) +
                QStringLiteral(" 件)"));
    return problems == 0 ? kOk : kProblems;
}

} // namespace backup
