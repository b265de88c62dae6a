/*
 * Checks the registration number of each live document in a date range against the local registry
 * of published issuers, as of the slip date. Rows and stored numbers are read together from the
 * register, then each selected document gets a state, a name comparison and a line in a CSV
 * report. A document without a valid registration also gives a problem line. The report is written
 * only after the loop, so a registry lookup that fails on the way leaves no report.
 */
#include "audit/issuers.h"
#include "backup/openregister.h"
#include "backup/report.h"
#include "core/csvexport.h"
#include "core/datetext.h"
#include "core/issuers.h"
#include "db/dialect.h"
#include "db/session.h"
#include "db/transaction.h"
#include "settings/system_data.h"
#include <QHash>

namespace audit {
namespace {

// The registration numbers stored with documents (table SD_TEXT, where the register keeps what
// it read from each document), by SDID; empty when the register has no such table.
bool readStoredNumbers(sql_data &s, QHash<qint64, QString> &numbers) {
    // Selecting from a table that isn't there would fail, so its presence is asked first; without
    // it the function succeeds and `numbers` stays empty.
    s.sql = DialectOf(s).countTables(QLatin1String("SD_TEXT"));
    if (!SqlExec(s))
        return false;
    if (SqlInt(s, 0, 0) == 0)
        return true;
    s.sql = QStringLiteral("SELECT SDID, REGNO FROM SD_TEXT WHERE REGNO <> '';");
    return SqlSelect(s, [&numbers](const SqlRow &row) {
        qint64 sdid = 0;
        if (row.wholeNumber(0, sdid))
            numbers.insert(sdid, QString::fromUtf8(row.bytes(1)));
    });
}

const char kHeading[] = "管理No,伝票日,相手先,金額,登録番号,状態,公表名称,名称,公表データの日付";

} // namespace

int InvoiceCheck(sql_data &s, const system_data &sys, const QDate &from, const QDate &to, const Output &out) {
    ResultList rows;
    QHash<qint64, QString> numbers;
    {
        // One read transaction covers both reads, so the numbers belong to the same state of the
        // register as the rows. It ends with this block, before the registry is opened.
        SqlTransaction reading(s, SqlTransaction::Mode::Read);
        if (!backup::readAllDocuments(s, rows) || !readStoredNumbers(s, numbers) || !reading.commit()) {
            out.summary(SqlLocked(s) ? backup::lockedMessage() : QStringLiteral("台帳を読めません"));
            return kFailed;
        }
    }
    issuers::Registry registry;
    QString error;
    if (!registry.open(issuers::RegistryPath(sys), &error)) {
        out.summary(error + QStringLiteral("\n(zep-audit issuers import で公表データを取り込んでください)"));
        return kFailed;
    }
    const QString dataDate = registry.dataDate().isValid() ? datetext::shortDate(registry.dataDate()) : QString();
    // An invalid date leaves its limit empty, which means no limit on that side. Both limits are
    // inclusive: from 2024/04/01, a slip of 2024/03/31 is passed over and one of 2024/04/01 is
    // checked.
    const QString fromText = from.isValid() ? datetext::shortDate(from) : QString();
    const QString toText = to.isValid() ? datetext::shortDate(to) : QString();

    QString report = QString::fromUtf8(kHeading) + QLatin1String("\r\n");
    qint64 checked = 0, valid = 0, noNumber = 0, different = 0, unknownName = 0;
    const qint64 n = rows.size();
    for (qint64 i = 0; i < n; ++i) {
        if (out.progress)
            out.progress(i + 1, n);
        const den_data doc = rows.at(i);
        // Empty when nothing is stored. A document with INVO other than 1 is still checked if it
        // has a number, and one with INVO 1 is checked even without.
        const QString number = numbers.value(doc.SDID);
        // Dates compare as their yyyy/MM/dd text does.
        if (doc.FDEL || (doc.INVO != 1 && number.isEmpty()) || (!fromText.isEmpty() && doc.DATE < fromText) ||
            (!toText.isEmpty() && doc.DATE > toText))
            continue;
        ++checked;
        const QDate date = QDate::fromString(doc.DATE, QStringLiteral("yyyy/MM/dd"));
        // Stays as constructed when there is no usable number or date, since the lookup is then
        // not made; the name comparison and the report line below still use it.
        issuers::Issuer issuer;
        QString state;
        QString reason;
        // Text that isn't shaped like a number is counted here along with empty text, and the
        // report line still shows it as stored.
        if (!issuers::isNumberText(number)) {
            state = QStringLiteral("番号なし");
            reason = QStringLiteral("登録番号がありません");
            ++noNumber;
        } else if (!date.isValid()) {
            state = QStringLiteral("日付なし");
            reason = number + QStringLiteral(" の伝票日が読めません");
        } else {
            if (!registry.lookup(number, issuer, &error)) {
                out.summary(error);
                return kFailed;
            }
            const issuers::Status status = issuers::StatusOn(issuer, date);
            state = issuers::StatusText(status);
            if (status == issuers::Status::Registered)
                ++valid;
            else
                reason = issuers::NotValidReason(issuer, date);
        }
        // Names are only counted and reported: a different name adds no problem line and doesn't
        // change the exit status.
        const issuers::NameMatch match = issuers::CompareName(issuer, doc.AITE);
        if (match == issuers::NameMatch::Different)
            ++different;
        else if (match == issuers::NameMatch::Unknown)
            ++unknownName;
        if (!reason.isEmpty())
            out.problem(backup::documentLabel(doc.SDID, doc.SFNA) + QStringLiteral(": ") + reason);
        const QStringList fields = {QString::number(doc.SDID),
                                    CsvField(doc.DATE),
                                    CsvField(doc.AITE),
                                    QString::number(doc.PRIC),
                                    CsvField(number),
                                    CsvField(state),
                                    CsvField(issuers::DisplayName(issuer)),
                                    CsvField(issuers::NameMatchText(match)),
                                    CsvField(dataDate)};
        report += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    const CsvExportResult written = WriteCsvReport(report, sys, datetext::now(), QStringLiteral("ZEP_INV_"));
    if (!written.ok) {
        out.summary(CsvExportMessage(written));
        return kFailed;
    }
    // Not valid is whatever was checked and not Registered on its date. With 10 checked, 7 valid
    // and 2 without a number, it prints 3 not valid, 2 of them without a number; the third has an
    // unreadable date or another status. The path is filled in last, so a % in it isn't taken for
    // a placeholder.
    out.summary(QStringLiteral(
                    "インボイス確認: %1 件、有効 %2 件、有効でない %3 件(うち番号なし %4 件); 名称 相違 %5 件・不明 %6 "
                    "件; 公表データの日付 %7; 報告 %8")
                    .arg(checked)
                    .arg(valid)
                    .arg(checked - valid)
                    .arg(noNumber)
                    .arg(different)
                    .arg(unknownName)
                    .arg(dataDate, written.fullPath));
    // Also kOk when no document was selected, as both counts are then 0.
    return valid == checked ? kOk : kProblems;
}

} // namespace audit
