// `zep-audit retention [--years 7|10]`: when the documents' retention periods end, counted from
// the slip date: the business year ends on 31 December of the slip date's year, the filing
// deadline two months later (the end of February), and the period runs the given years from the
// day after it. It only reports: the program never removes a stored file.
#include "audit/audit.h"
#include "backup/openregister.h"
#include "core/datetext.h"
#include "db/result_list.h"
#include "db/session.h"
#include <QMap>

namespace audit {

namespace {

// The documents whose periods end on one day (those of one slip year).
struct EndingTogether {
    qint64 documents = 0;
    qint64 deleted = 0;
};

} // namespace

QDate RetentionEnd(const QDate &slip, int years) {
    // The deadline is the last day of February after the year end; the period ends on the same
    // day `years` years later, so the day before 1 March of that year.
    return QDate(slip.year() + 1 + years, 3, 1).addDays(-1);
}

int Retention(sql_data &s, int years, const Output &out) {
    ResultList rows;
    if (!backup::readAllDocuments(s, rows)) {
        out.summary(SqlLocked(s) ? backup::lockedMessage() : QStringLiteral("台帳を読めません"));
        return kFailed;
    }
    const QDate today = datetext::currentDate();
    QMap<QDate, EndingTogether> ends;
    QStringList deletedInside;
    qint64 undated = 0;
    const qint64 n = rows.size();
    for (qint64 i = 0; i < n; ++i) {
        const den_data rec = rows.at(i);
        if (out.progress)
            out.progress(i + 1, n);
        const QDate slip = QDate::fromString(rec.DATE, QStringLiteral("yyyy/MM/dd"));
        if (!slip.isValid()) {
            ++undated;
            out.problem(backup::documentLabel(rec.SDID, rec.SFNA) + QStringLiteral(": 伝票日が日付ではありません: ") +
                        backup::oneLine(rec.DATE));
            continue;
        }
        const QDate end = RetentionEnd(slip, years);
        EndingTogether &together = ends[end];
        ++together.documents;
        if (!rec.FDEL)
            continue;
        ++together.deleted;
        if (end >= today)
            deletedInside << QStringLiteral("削除済みで保存期間内: ") + backup::documentLabel(rec.SDID, rec.SFNA) +
                                 QStringLiteral(" 伝票日 ") + rec.DATE + QStringLiteral("、削除日 ") + rec.CDTE +
                                 QStringLiteral("、保存期限 ") + datetext::shortDate(end);
    }

    qint64 ended = 0;
    for (auto it = ends.cbegin(); it != ends.cend(); ++it) {
        QString line = datetext::shortDate(it.key()) + QStringLiteral(" に満了: ") + QString::number(it->documents) +
                       QStringLiteral(" 件 (伝票日 ") + QString::number(it.key().year() - 1 - years) +
                       QStringLiteral(" 年、うち削除済み ") + QString::number(it->deleted) + QStringLiteral(" 件)");
        if (it.key() < today) {
            line += QStringLiteral(" 満了済み");
            ended += it->documents;
        }
        out.problem(line);
    }
    for (const QString &line : std::as_const(deletedInside))
        out.problem(line);

    QString summary = QStringLiteral("保存期間 ") + QString::number(years) + QStringLiteral(" 年 (") +
                      datetext::today() + QStringLiteral(" 現在): 文書 ") + QString::number(n) +
                      QStringLiteral(" 件、満了済み ") + QString::number(ended) +
                      QStringLiteral(" 件、削除済みで保存期間内 ") + QString::number(deletedInside.size()) +
                      QStringLiteral(" 件");
    if (undated > 0)
        summary += QStringLiteral("、伝票日が日付でないもの ") + QString::number(undated) + QStringLiteral(" 件");
    out.summary(summary);
    return undated == 0 ? kOk : kProblems;
}

} // namespace audit
