/*
 * Runs the two registry commands: importing published data files, and looking up numbers as of a
 * given day. Both send their ordinary result lines through out.problem, so a line there doesn't by
 * itself mean a fault; the exit status tells. The import leaves the work to ImportIssuers and
 * reports its result, while the lookup opens the registry and judges each number itself.
 */
#include "audit/issuers.h"
#include "backup/report.h"
#include "core/datetext.h"
#include "core/issuerimport.h"
#include "core/issuers.h"
#include <QFileInfo>
#include <QLocale>

namespace audit {
namespace {

QString dateOrEmpty(const QDate &date) { return date.isValid() ? datetext::shortDate(date) : QString(); }

} // namespace

int IssuersImport(const QString &registryPath, const QStringList &files, const Output &out) {
    issuers::ImportOptions options;
    options.progress = out.progress;
    const issuers::ImportResult result = issuers::ImportIssuers(registryPath, files, options);
    // Printed before the result is tested, so the files listed in the result are shown for a
    // failed import too.
    for (const issuers::ImportedFile &file : result.files)
        out.problem(QFileInfo(file.name).fileName() + QStringLiteral(": ") + QString::number(file.rows) +
                    QStringLiteral(" 行 (データの日付 ") + dateOrEmpty(file.dataDate) + QLatin1Char(')'));
    if (!result.ok) {
        out.summary(QStringLiteral("公表データを取り込めませんでした(登録簿は元のままです): ") + result.error);
        return kFailed;
    }
    // Only a note: those rows are imported and the status stays kOk.
    if (result.badCheckDigits > 0)
        out.problem(QStringLiteral("注意: 検査数字の合わない登録番号が ") + QString::number(result.badCheckDigits) +
                    QStringLiteral(" 件あります(取り込みました)"));
    out.summary(QStringLiteral("公表データを取り込みました: ") + QString::number(result.rows) +
                QStringLiteral(" 行、公表データの日付 ") + dateOrEmpty(result.dataDate) + QStringLiteral(" (") +
                registryPath + QLatin1Char(')'));
    return kOk;
}

int IssuersLookup(const QString &registryPath, const QStringList &numbers, const QDate &date, const Output &out) {
    // All numbers are checked before the registry is opened, so one malformed argument ends the
    // command before any result line is printed.
    for (const QString &number : numbers) {
        if (!issuers::isNumberText(number)) {
            out.summary(QStringLiteral("登録番号は T と 13 桁の数字です: ") + number);
            return kFailed;
        }
    }
    issuers::Registry registry;
    QString error;
    if (!registry.open(registryPath, &error)) {
        out.summary(error);
        return kFailed;
    }
    int valid = 0;
    int checkFailed = 0;
    for (const QString &number : numbers) {
        issuers::Issuer issuer;
        if (!registry.lookup(number, issuer, &error)) {
            out.summary(error);
            return kFailed;
        }
        // mid(1) drops the leading T and leaves the 13 digits. A wrong check digit is counted for
        // the summary, but the number is looked up and judged like the others.
        if (!issuers::checkDigitOk(QStringView(number).mid(1)))
            ++checkFailed;
        const issuers::Status status = issuers::StatusOn(issuer, date);
        if (status == issuers::Status::Registered)
            ++valid;
        // One column holds the end of the registration: the cancellation date if there is one,
        // else the expiry date, and empty when neither is valid.
        const QDate end = issuer.cancelled.isValid() ? issuer.cancelled : issuer.expired;
        const QStringList fields = {number,
                                    issuers::StatusText(status),
                                    backup::oneLine(issuers::DisplayName(issuer)),
                                    issuers::KindText(issuer.kind),
                                    dateOrEmpty(issuer.registered),
                                    dateOrEmpty(end),
                                    dateOrEmpty(registry.dataDate())};
        out.problem(fields.join(QLatin1Char('\t')));
    }
    QString summary = datetext::shortDate(date) + QStringLiteral(" に有効: ") + QString::number(valid) +
                      QStringLiteral(" / ") + QString::number(numbers.size()) + QStringLiteral(" 件");
    if (checkFailed > 0)
        summary += QStringLiteral("(検査数字の合わない番号 ") + QString::number(checkFailed) + QStringLiteral(" 件)");
    out.summary(summary);
    // A number given twice counts twice on both sides. With 3 of 5 registered on `date` the
    // summary shows 3 / 5 and the status is kProblems; check digits play no part in it.
    return valid == numbers.size() ? kOk : kProblems;
}

} // namespace audit
