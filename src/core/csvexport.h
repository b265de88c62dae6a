#pragma once
#include "db/result_list.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>

struct system_data;

// The CSV file of the marked documents: CP932 without BOM, CR LF after every line, the heading
// and eleven fields a line. A text field that holds a comma, a double quote, CR or LF is put in
// double quotes with its inner quotes doubled; every other field is written bare. A text that a
// spreadsheet would run as a formula (it begins with "=", "+", "-", "@", TAB or CR) is written
// with a leading apostrophe, unless it is a plain number such as "-500"; the numbers of the
// No and 金額 columns are written as they are.

// "No,発行,種別,日付,相手先,金額,備考,処理者,登録日,変更日,ファイル名"
QString CsvHeading();

// One text field as it stands in the file.
QString CsvField(const QString &value);

// The line of one document, CR LF included. A type number outside 0-9 gives an empty 種別.
QString CsvLine(const den_data &doc, const std::array<QString, 10> &typeNames);

// "ZEP_YYMMDDHHNNSS.csv" for the time; `copy` 2 and up gives "ZEP_YYMMDDHHNNSS_2.csv" and so on.
// Another report names itself with its own `prefix` in place of "ZEP_".
QString CsvFileName(const QDateTime &now, int copy = 1, const QString &prefix = QStringLiteral("ZEP_"));

struct CsvExportResult {
    bool ok = false;
    QString path;         // the CSV folder setting followed by the file name, as the settings give it
    QString fullPath;     // the same file's absolute path
    QString reason;       // why it failed, for the message
    qsizetype replaced{}; // characters that CP932 cannot hold, written as "?"
};

// Writes the marked records of `list`, in list order, to a new file in the CSV folder
// (sys.csv_path, a prefix the name is glued onto). An existing export is never replaced: the
// name takes _2, _3, ... instead. The file appears under its name only when complete; a
// failure leaves no file.
CsvExportResult ExportCsv(const ResultList &list, const system_data &sys, const QDateTime &now);

// Writes `text` (lines with CR LF, CSV fields made by CsvField) as a new CP932 file in the CSV
// folder named CsvFileName(now, copy, prefix), never replacing one, as ExportCsv does.
CsvExportResult WriteCsvReport(const QString &text, const system_data &sys, const QDateTime &now,
                               const QString &prefix);

// The closing message of an export: "<full path> を記録しました", and how many characters became
// "?" when any did; or "<full path> を記録できませんでした" and the reason.
QString CsvExportMessage(const CsvExportResult &result);
