/*
 * Derives the layout of a generation from the program's default settings, and tells finished
 * generations from unfinished ones by folder name alone. The default folder settings are turned
 * into relative paths once, on first use, and kept in function statics that later calls share.
 */
#include "audit/generation.h"
#include "platform/paths.h"
#include "settings/settingkeys.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace audit {

namespace {

// The settings of a settings file that names nothing: the program's default folders.
system_data defaultSettings() {
    system_data defaults;
    // Each field takes its key's fallback, as if a settings file had been read that set none of
    // them.
    ForEachSettingKey(defaults, [](const QString &, const QString &, auto &field, const auto &fallback, SettingWriter) {
        field = fallback;
    });
    return defaults;
}

} // namespace

const std::array<StoredPart, 2> &StoredParts() {
    static const std::array<StoredPart, 2> parts = [] {
        const system_data defaults = defaultSettings();
        // ".\Data\保存\" is the folder "Data/保存" of the working folder.
        const auto part = [](const QString &setting, bool deleted) {
            return StoredPart{QFile::encodeName(QDir::cleanPath(platform::osPath(setting))), setting, deleted};
        };
        // Saved first, deleted second: StoredPartOf indexes by this order.
        return std::array<StoredPart, 2>{part(defaults.data_path, false), part(defaults.del_path, true)};
    }();
    return parts;
}

const QString &RegisterFolderSetting() {
    static const QString setting = defaultSettings().db_path;
    return setting;
}

const StoredPart &StoredPartOf(bool deleted) { return StoredParts()[deleted ? 1 : 0]; }

QString GenerationName(const QDateTime &at) { return at.toString(QStringLiteral("yyyyMMdd-HHmmss")); }

bool IsGenerationName(const QString &name) {
    // Checks the shape only, eight digits, a hyphen and six digits, so a name starting with
    // kUnfinishedPrefix can't match.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{8}-[0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

QStringList ListGenerations(const QString &dir) {
    QStringList names = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    names.removeIf([](const QString &name) { return !IsGenerationName(name); });
    return names;
}

void RemoveUnfinished(const QString &dir) {
    const QDir folder(dir);
    // The prefix starts with a dot, so without QDir::Hidden these folders would not be listed on
    // Unix.
    const QStringList names = folder.entryList({kUnfinishedPrefix + QLatin1Char('*')},
                                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names)
        QDir(folder.filePath(name)).removeRecursively();
}

} // namespace audit
