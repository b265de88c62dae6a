/*
 * Turns marked documents, or a finished report text, into a CP932 CSV file under a name not yet
 * taken. ExportCsv builds lines with appendLine, which sends text through appendText for the
 * formula guard and quoting, and writes them in pieces to a platform::NewFile. WriteCsvReport
 * writes its text in one go. Both end in commitFirstFreeName, which gives the file its name and
 * fills the result that CsvExportMessage words for the user.
 */
#include "core/csvexport.h"
#include "db/sd_columns.h"
#include "platform/cp932.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "settings/system_data.h"
#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace {

const QString kJisha = QStringLiteral("自社");
const QString kTasha = QStringLiteral("他社");

// The file's columns: their headings and the columns of table SD they show.
struct CsvColumn {
    const char *heading; // UTF-8
    sd::Column column;
};
// CsvHeading and appendLine both walk this table, so its order sets headings and fields alike and
// a column added here appears in both.
constexpr CsvColumn kCsvColumns[] = {
    {"No", sd::SDID},     {"発行", sd::JITA},   {"種別", sd::STAT},       {"日付", sd::DATE},
    {"相手先", sd::AITE}, {"金額", sd::PRIC},   {"備考", sd::TITL},       {"処理者", sd::USER},
    {"登録日", sd::FDTE}, {"変更日", sd::CDTE}, {"ファイル名", sd::SFNA},
};

bool needsQuotes(const QString &value) {
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\r' || u == u'\n')
            return true;
    }
    return false;
}

// An empty text is no number, so "-5." and "-.5" both fail in isPlainNumber.
bool allDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A number as a spreadsheet reads one: an optional sign, digits (plain, or in groups of three
// after commas) and an optional decimal part: "-500", "+1,234.5".
bool isPlainNumber(QStringView value) {
    if (value.startsWith(u'-') || value.startsWith(u'+'))
        value = value.mid(1);
    const qsizetype point = value.indexOf(u'.');
    if (point >= 0 && !allDigits(value.mid(point + 1)))
        return false;
    // "+1,234.5" has lost its sign by now and its decimals "5" have passed; the groups "1" and
    // "234" remain and it counts as a number. "-1234,567" fails on its first group and "-12,34" on
    // its second. Without a comma there is one group, which may have any length.
    const QList<QStringView> groups = (point >= 0 ? value.left(point) : value).split(u',');
    if (groups.size() > 1 && groups.front().size() > 3)
        return false;
    for (qsizetype i = 0; i < groups.size(); ++i)
        if (!allDigits(groups[i]) || (i > 0 && groups[i].size() != 3))
            return false;
    return true;
}

// A text that a spreadsheet would take for a formula.
bool looksLikeFormula(const QString &value) {
    if (value.isEmpty())
        return false;
    const char16_t first = value.front().unicode();
    const bool formulaStart =
        first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
    return formulaStart && !isPlainNumber(value);
}

void appendText(QString &line, const QString &text) {
    // The apostrophe is added before the quoting test, so it ends up inside the quotes: =SUM(1,2)
    // is written as "'=SUM(1,2)".
    const QString value = looksLikeFormula(text) ? QLatin1Char('\'') + text : text;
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
    bool first = true;
    for (const CsvColumn &column : kCsvColumns) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        switch (column.column) {
        case sd::JITA:
            out += doc.JITA != 0 ? kJisha : kTasha;
            break;
        case sd::STAT:
            // The range test also guards the index into the ten type names.
            appendText(out, doc.STAT >= 0 && doc.STAT <= 9 ? typeNames[size_t(doc.STAT)] : QString());
            break;
        default:
            // A null member pointer marks a column without a text member; its number is written
            // directly, so a negative one gets no apostrophe.
            if (QString den_data::*text = sd::kColumns[size_t(column.column)].text)
                appendText(out, doc.*text);
            else
                out += QString::number(sd::number(doc, column.column));
        }
    }
    out += QLatin1String("\r\n");
}

// The folder that holds the file at an OS path.
QString folderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "a.csv" gives ".", "/a.csv" gives "/" and "/x/a.csv" gives "/x".
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString absolutePath(const QString &setting) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(platform::osPath(setting)).absoluteFilePath()));
}

} // namespace

QString CsvHeading() {
    QStringList headings;
    for (const CsvColumn &column : kCsvColumns)
        headings << QString::fromUtf8(column.heading);
    return headings.join(QLatin1Char(','));
}

QString CsvField(const QString &value) {
    QString field;
    appendText(field, value);
    return field;
}

QString CsvLine(const den_data &doc, const std::array<QString, 10> &typeNames) {
    QString line;
    appendLine(line, doc, typeNames);
    return line;
}

namespace {

// Names the written file (`written` false when writing failed) with the first free name of
// <prefix>...csv, <prefix>..._2.csv, ...: an earlier export is never replaced.
void commitFirstFreeName(platform::NewFile &file, bool written, const system_data &sys, const QDateTime &now,
                         const QString &prefix, CsvExportResult &result) {
    for (int copy = 1; written && copy <= 9999; ++copy) {
        result.path = sys.csv_path + CsvFileName(now, copy, prefix);
        const QString target = platform::osPath(result.path);
        // This test only saves a useless commit. The name can still be taken before the commit,
        // which then reports EEXIST, and the loop goes on to the next number; other errors end it.
        if (QFileInfo::exists(target))
            continue;
        if (file.commit(target)) {
            result.ok = true;
            result.fullPath = absolutePath(result.path);
            return;
        }
        if (file.error() != EEXIST)
            break;
    }
    // A failure is reported under the first-choice name, not the last one tried.
    result.path = sys.csv_path + CsvFileName(now, 1, prefix);
    result.fullPath = absolutePath(result.path);
    // No error code is left when the existence test skipped every name up to copy 9999, so EEXIST
    // stands in as the reason.
    result.reason = platform::fileErrorText(file.error() != 0 ? file.error() : EEXIST);
    result.replaced = 0;
}

} // namespace

QString CsvFileName(const QDateTime &now, int copy, const QString &prefix) {
    QString name = prefix + now.toString(QStringLiteral("yyMMddHHmmss"));
    if (copy > 1)
        name += QLatin1Char('_') + QString::number(copy);
    return name + QStringLiteral(".csv");
}

CsvExportResult ExportCsv(const ResultList &list, const system_data &sys, const QDateTime &now) {
    CsvExportResult result;
    result.path = sys.csv_path + CsvFileName(now);
    // The folder is taken from the complete path because csv_path is only a prefix and may end in
    // the beginning of a file name.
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
        // The size is tested after a whole line, so a piece never ends inside a character made of
        // two UTF-16 units.
        if (text.size() >= kPiece) {
            written = file.write(platform::toCp932(text, &result.replaced));
            text.clear();
        }
    }
    // Writes what is left since the last full piece; with no marked row that is the heading alone.
    written = written && file.write(platform::toCp932(text, &result.replaced));

    commitFirstFreeName(file, written, sys, now, QStringLiteral("ZEP_"), result);
    return result;
}

CsvExportResult WriteCsvReport(const QString &text, const system_data &sys, const QDateTime &now,
                               const QString &prefix) {
    CsvExportResult result;
    // Copy 1 serves only to find the folder here; the final name is chosen at the commit.
    platform::NewFile file(folderOf(platform::osPath(sys.csv_path + CsvFileName(now, 1, prefix))));
    const bool written = file.isOpen() && file.write(platform::toCp932(text, &result.replaced));
    commitFirstFreeName(file, written, sys, now, prefix, result);
    return result;
}

QString CsvExportMessage(const CsvExportResult &result) {
    // On failure fullPath holds the first-choice name and reason the system's error text, both set
    // by commitFirstFreeName.
    if (!result.ok)
        return result.fullPath + QStringLiteral(" を記録できませんでした\n") + result.reason;
    QString text = result.fullPath + QStringLiteral(" を記録しました");
    if (result.replaced > 0)
        text += QStringLiteral("\nShift-JISで表せない%1文字を「?」にしました").arg(result.replaced);
    return text;
}
