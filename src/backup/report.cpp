/*
 * Builds the texts of report lines and hands them back as strings, sending nothing itself. The
 * document label passes the name through oneLine, so a line break in a name cannot split a report
 * line in two.
 */
#include "backup/report.h"

namespace backup {

QString oneLine(const QString &text) {
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        // Doubled so that a backslash followed by the letter n comes out as \\n and stays apart
        // from a real line break, \n.
        case '\\':
            line += QLatin1String("\\\\");
            break;
        case '\n':
            line += QLatin1String("\\n");
            break;
        case '\r':
            line += QLatin1String("\\r");
            break;
        case '\t':
            line += QLatin1String("\\t");
            break;
        default:
            line += c;
        }
    }
    return line;
}

QString documentLabel(qint64 sdid, const QString &name) {
    return QStringLiteral("管理No ") + QString::number(sdid) + QStringLiteral(" (") + oneLine(name) +
           QStringLiteral(")");
}

QString sizeMismatch(qint64 recorded, qint64 file) {
    return QStringLiteral("サイズが違います: 記録 ") + QString::number(recorded) + QStringLiteral(" / ファイル ") +
           QString::number(file);
}

QString hashMismatch(const QString &recorded, const QString &file) {
    return QStringLiteral("SHA-256 が違います: 記録 ") + recorded + QStringLiteral(" / ファイル ") + file;
}

} // namespace backup
