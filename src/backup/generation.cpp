/*
 * Fixes how a backup generation is named and laid out, and checks folders against that. The layout
 * comes from the default settings: storedParts() turns them into paths that the wholeness check
 * and the document check both use. Names carry the order of the generations, while the checksum
 * list decides whether one is whole. For the document check, openRegisterCopy comes first and its
 * open register is passed to checkDocumentFiles.
 */
#include "backup/generation.h"
#include "backup/folderbeside.h"
#include "backup/openregister.h"
#include "backup/report.h"
#include "backup/sums.h"
#include "core/storedfile.h"
#include "db/document_table.h"
#include "db/result_list.h"
#include "db/session.h"
#include "platform/paths.h"
#include "settings/settingkeys.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace backup {

namespace {

// The settings of a settings file that names nothing: the program's default folders.
system_data defaultSettings() {
    system_data defaults;
    ForEachSettingKey(defaults, [](const QString &, const QString &, auto &field, const auto &fallback, SettingWriter) {
        field = fallback;
    });
    return defaults;
}

// Only the digits are checked, not whether they form a real date. The suffixes "-2" and "-999"
// match; "-1", "-02" and "-1000" do not, so each number has one spelling.
const QRegularExpression &namePattern() {
    // The time, then the number of a later generation of the same second (2 to 999).
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{8}-[0-9]{6})(?:-([2-9]|[1-9][0-9]{1,2}))?$"));
    return pattern;
}

// The number of a generation within its second: 1 for the first, which has none in its name.
int numberInSecond(const QString &name) {
    const QString number = namePattern().match(name).captured(2);
    return number.isEmpty() ? 1 : number.toInt();
}

} // namespace

const std::array<StoredPart, 2> &storedParts() {
    // Built once, on first use. The saved folder must stay at index 0 and the deleted one at 1, as
    // storedPartOf picks by index.
    static const std::array<StoredPart, 2> parts = [] {
        const system_data defaults = defaultSettings();
        // ".\Data\保存\" is the folder "Data/保存" of the working folder.
        const auto part = [](const QString &setting, bool deleted) {
            // The path is kept as file system bytes without a trailing slash, the form in which
            // isWholeGeneration looks names up in the checksum list.
            return StoredPart{QFile::encodeName(QDir::cleanPath(platform::osPath(setting))), setting, deleted};
        };
        return std::array<StoredPart, 2>{part(defaults.data_path, false), part(defaults.del_path, true)};
    }();
    return parts;
}

const QString &registerFolderSetting() {
    static const QString setting = defaultSettings().db_path;
    return setting;
}

const StoredPart &storedPartOf(bool deleted) { return storedParts()[deleted ? 1 : 0]; }

QString generationName(const QDateTime &at) { return at.toString(QStringLiteral("yyyyMMdd-HHmmss")); }

bool isGenerationName(const QString &name) { return namePattern().match(name).hasMatch(); }

QString freeGenerationName(const QString &dir, const QDateTime &at) {
    const QString base = generationName(at);
    // Stops at 999, the highest number namePattern accepts; a higher one would give a folder that
    // listGenerations passes over.
    for (int n = 1; n <= 999; ++n) {
        const QString name = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        const QString path = dir + QLatin1Char('/') + name;
        const QString unfinished = dir + QLatin1Char('/') + kUnfinishedPrefix + name;
        // exists() follows links and is false for a dangling one, so links are asked for
        // separately. The unfinished name counts as taken too.
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink() && !QFileInfo(unfinished).exists() &&
            !QFileInfo(unfinished).isSymLink())
            return name;
    }
    return QString();
}

QStringList listGenerations(const QString &dir) {
    QStringList names = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    names.removeIf([](const QString &name) { return !isGenerationName(name); });
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // The first 15 characters are the time: 8 digits, a hyphen and 6 digits. Numbers are
        // compared as integers, so "-10" comes after "-9", which plain text order would reverse.
        const QStringView timeA = QStringView(a).left(15), timeB = QStringView(b).left(15);
        return timeA != timeB ? timeA < timeB : numberInSecond(a) < numberInSecond(b);
    });
    return names;
}

// Compares names only and hashes no content. Each file found must have a line in the list, and the
// final count shows that no line is left without a file.
bool isWholeGeneration(const QString &path) {
    const QFileInfo folder(path);
    const QFileInfo sumsFile(path + QLatin1Char('/') + kSumsFile);
    if (folder.isSymLink() || !folder.isDir() || sumsFile.isSymLink() || !sumsFile.isFile())
        return false;
    SumsList sums;
    if (!sums.read(sumsFile.filePath()) || sums.unreadableLines() > 0 || !sums.find(QFile::encodeName(kDatabaseFile)))
        return false;
    // The folders of the layout: the stored parts and the folders above them.
    QSet<QByteArray> folders{QByteArray()};
    // Climbs from each part to the top: "Data/保存" is added, then "Data"; with no slash left the
    // length becomes 0 and the loop ends.
    for (const StoredPart &part : storedParts())
        for (QByteArray above = part.path; !above.isEmpty();
             above.truncate(std::max(above.lastIndexOf('/'), qsizetype(0))))
            folders.insert(above);
    const QByteArray sumsName = QFile::encodeName(kSumsFile);
    qsizetype files = 0;
    for (const QByteArray &inside : std::as_const(folders)) {
        const QDir here(inside.isEmpty() ? path : path + QLatin1Char('/') + QFile::decodeName(inside));
        // Hidden and system entries are included so that strays show up; an unfinished mark that
        // is not in the list makes the generation not whole.
        const QFileInfoList found =
            here.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : found) {
            const QByteArray name = QFile::encodeName(entry.fileName());
            const QByteArray part = inside.isEmpty() ? name : inside + '/' + name;
            if (entry.isSymLink())
                return false;
            if (entry.isDir()) {
                // A layout folder is not entered here, as it has its own turn in the outer loop;
                // any other folder, even an empty one, fails the check.
                if (!folders.contains(part))
                    return false;
                continue;
            }
            // The list is left out of the count, which is compared with the number of its lines.
            if (part == sumsName)
                continue;
            if (!entry.isFile() || !sums.find(part))
                return false;
            ++files;
        }
    }
    // Every line named a file that is there (names are unique in the list).
    return files == sums.entries().size();
}

void removeUnfinished(const QString &dir) {
    const QDir folder(dir);
    const QStringList names = folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        // An unfinished run's folder, or a generation whose removal died before its rename.
        const bool ours = name.startsWith(kUnfinishedPrefix) || isGenerationName(name);
        // The name alone is not enough: a finished generation matches it too, and only the mark
        // tells that it may be removed.
        if (ours && isMarkedUnfinished(folder.filePath(name)))
            QDir(folder.filePath(name)).removeRecursively();
    }
}

bool openRegisterCopy(sql_data &copy, const QString &folder) {
    copy.db_dir = folder + QLatin1Char('/');
    copy.db_file = kDatabaseFile;
    // Read-only, because the copy has to stay as SHA256SUMS recorded it.
    copy.open_mode = sql_data::OpenMode::ReadOnly;
    return SqlOpen(copy);
}

qint64 checkDocumentFiles(sql_data &copy, const QString &folder, const std::function<void(const QString &)> &problem) {
    ResultList rows;
    // -1 keeps an unreadable table apart from a register without documents, which gives 0.
    if (!readAllDocuments(copy, rows))
        return -1;
    const qint64 n = rows.size();
    for (qint64 i = 0; i < n; ++i) {
        const den_data rec = rows.at(i);
        const StoredPart &part = storedPartOf(rec.FDEL);
        const QString file =
            StoredFilePath(folder + QLatin1Char('/') + QFile::decodeName(part.path) + QLatin1Char('/'), rec.SFNA);
        // A link counts as missing even when it leads to a file, since the generation has to hold
        // the file itself.
        const QFileInfo there(file);
        if (file.isEmpty())
            problem(documentLabel(rec.SDID, rec.SFNA) + QStringLiteral(": ファイル名が一つの名前ではありません"));
        else if (there.isSymLink() || !there.isFile())
            problem(documentLabel(rec.SDID, rec.SFNA) + QStringLiteral(": 世代にファイルがありません: ") +
                    oneLine(QFile::decodeName(part.path + '/' + QFile::encodeName(rec.SFNA))));
    }
    // Counts documents with problems too; the caller learns of those only through the callback.
    return n;
}

} // namespace backup
