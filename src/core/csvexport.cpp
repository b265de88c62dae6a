#include "core/csvexport.h"
#include "platform/cp932.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "settings/system_data.h"
#include <QFileInfo>
#include <cerrno>

namespace {

const QString kJisha = QStringLiteral("自社");
const QString kTasha = QStringLiteral("他社");

bool needsQuotes(const QString &value) {
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\r' || u == u'\n')
            return true;
    }
    return false;
}

void appendField(QString &line, const QString &value) {
    line += QLatin1Char(',');
    if (!needsQuotes(value)) {
        line += value;
        return;
    }
    line += QLatin1Char('"');
    for (const QChar c : value) {
        if (c == QLatin1Char('"'))
            line += QLatin1Char('"');
        line += c;
    }
    line += QLatin1Char('"');
}

void appendLine(QString &out, const den_data &doc, const std::array<QString, 10> &typeNames) {
    out += QString::number(static_cast<qint64>(doc.SDID));
    out += QLatin1Char(',');
    out += doc.JITA != 0 ? kJisha : kTasha;
    const qint64 stat = doc.STAT;
    appendField(out, stat >= 0 && stat <= 9 ? typeNames[static_cast<size_t>(stat)] : QString());
    appendField(out, doc.DATE);
    appendField(out, doc.AITE);
    out += QLatin1Char(',');
    out += QString::number(static_cast<qint64>(doc.PRIC));
    appendField(out, doc.TITL);
    appendField(out, doc.USER);
    appendField(out, doc.FDTE);
    appendField(out, doc.CDTE);
    appendField(out, doc.SFNA);
    out += QLatin1String("\r\n");
}

// The folder that holds the file at an OS path.
QString folderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

QString CsvHeading() { return QStringLiteral("No,発行,種別,日付,相手先,金額,備考,処理者,登録日,変更日,ファイル名"); }

QString CsvField(const QString &value) {
    QString field;
    appendField(field, value);
    return field.mid(1);
}

QString CsvLine(const den_data &doc, const std::array<QString, 10> &typeNames) {
    QString line;
    appendLine(line, doc, typeNames);
    return line;
}

QString CsvFileName(const QDateTime &now, int copy) {
    QString name = QStringLiteral("ZEP_") + now.toString(QStringLiteral("yyMMddHHmmss"));
    if (copy > 1)
        name += QLatin1Char('_') + QString::number(copy);
    return name + QStringLiteral(".csv");
}

CsvExportResult ExportCsv(const ResultList &list, const system_data &sys, const QDateTime &now) {
    CsvExportResult result;
    result.path = sys.csv_path + CsvFileName(now);
    const QString folder = folderOf(platform::osPath(result.path));

    platform::NewFile file(folder);
    // The text goes out in pieces of about a megabyte: one conversion per piece, not per line.
    const qsizetype kPiece = 512 * 1024;
    QString text = CsvHeading() + QLatin1String("\r\n");
    text.reserve(kPiece + 4096);
    bool written = file.isOpen();
    for (qsizetype i = 0; i < list.size() && written; ++i) {
        if (!list.marked(i))
            continue;
        appendLine(text, list.at(i), sys.stat_name);
        if (text.size() >= kPiece) {
            written = file.write(platform::toCp932(text));
            text.clear();
        }
    }
    written = written && file.write(platform::toCp932(text));

    // Never replace an earlier export: the first free name of ZEP_...csv, ZEP_..._2.csv, ...
    for (int copy = 1; written && copy <= 9999; ++copy) {
        result.path = sys.csv_path + CsvFileName(now, copy);
        const QString target = platform::osPath(result.path);
        if (QFileInfo::exists(target))
            continue;
        if (file.commit(target)) {
            result.ok = true;
            return result;
        }
        if (file.error() != EEXIST)
            break;
    }
    result.path = sys.csv_path + CsvFileName(now);
    result.reason = platform::fileErrorText(file.error() != 0 ? file.error() : EEXIST);
    return result;
}
