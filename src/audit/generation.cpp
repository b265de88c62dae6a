#include "audit/generation.h"
#include <QDir>
#include <QRegularExpression>

namespace audit {

const std::array<StoredPart, 2> &StoredParts() {
    static const std::array<StoredPart, 2> parts = {
        StoredPart{QByteArray("Data/保存"), QStringLiteral(".\\Data\\保存\\"), false},
        StoredPart{QByteArray("Data/削除"), QStringLiteral(".\\Data\\削除\\"), true},
    };
    return parts;
}

const StoredPart &StoredPartOf(bool deleted) { return StoredParts()[deleted ? 1 : 0]; }

QString GenerationName(const QDateTime &at) { return at.toString(QStringLiteral("yyyyMMdd-HHmmss")); }

bool IsGenerationName(const QString &name) {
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
    const QStringList names = folder.entryList({kUnfinishedPrefix + QLatin1Char('*')},
                                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names)
        QDir(folder.filePath(name)).removeRecursively();
}

} // namespace audit
