#pragma once
// Rows of the tax agency's published issuer data in its CSV layout, made up: numbers with valid
// check digits drawn from a counter, names put together from syllables. Never real data.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <zip.h>

namespace support {

// "T" + the check digit + the twelve digits of `body` (0 ≤ body < 10^12).
inline QString issuerNumber(qint64 body) {
    const QString twelve = QStringLiteral("%1").arg(body, 12, 10, QLatin1Char('0'));
    int sum = 0;
    for (int n = 1; n <= 12; ++n)
        sum += twelve[12 - n].digitValue() * (n % 2 ? 1 : 2);
    return QLatin1Char('T') + QString::number(9 - sum % 9) + twelve;
}

// A made-up name for `i`: three syllables and a corporate form.
inline QString madeUpName(qint64 i, bool corporation = true) {
    static const char16_t *const syllables[] = {u"ア", u"カ", u"サ", u"タ", u"ナ", u"ハ", u"マ", u"ヤ",
                                                u"ラ", u"ワ", u"キ", u"シ", u"チ", u"ニ", u"ミ", u"リ"};
    QString name;
    for (int k = 0; k < 3; ++k, i /= 16)
        name += QString::fromUtf16(syllables[i % 16]);
    return corporation ? QStringLiteral("株式会社") + name + QStringLiteral("商会") : name + QStringLiteral(" 太郎");
}

// One row of the published layout (24 columns).
struct IssuerRow {
    qint64 seq = 1;
    QString number;
    QString process = QStringLiteral("01"); // 01 新規, 02 変更, 03 失効, 04 取消, 99 削除
    QString kind = QStringLiteral("2");     // 1 個人, 2 法人
    QString latest = QStringLiteral("1");
    QString registered = QStringLiteral("2023-10-01");
    QString updated = QStringLiteral("2023-10-01");
    QString cancelled;
    QString expired;
    QString name;
    QString tradeName;
    QString popularName;
    QString address = QStringLiteral("東京都架空区見本町1-2-3");
};

// The row as the data writes it: text fields in double quotes, inner quotes doubled, LF after it.
inline QByteArray csvLine(const IssuerRow &r) {
    const auto q = [](const QString &text) {
        QString quoted = text;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    };
    const QStringList fields = {QString::number(r.seq),
                                q(r.number),
                                q(r.process),
                                q(QStringLiteral("0")),
                                q(r.kind),
                                q(QStringLiteral("1")),
                                q(r.latest),
                                r.registered,
                                r.updated,
                                r.cancelled,
                                r.expired,
                                q(r.address),
                                q(QStringLiteral("13")),
                                q(QStringLiteral("101")),
                                q(QString()),
                                q(QString()),
                                q(QString()),
                                q(QStringLiteral("ミホン")),
                                q(r.name),
                                q(QString()),
                                q(QString()),
                                q(QString()),
                                q(r.tradeName),
                                q(r.popularName)};
    return fields.join(QLatin1Char(',')).toUtf8() + '\n';
}

inline QByteArray csvOf(const QList<IssuerRow> &rows) {
    QByteArray csv;
    for (const IssuerRow &r : rows)
        csv += csvLine(r);
    return csv;
}

// Writes a zip file holding the named members; false when that fails.
inline bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &members) {
    int error = 0;
    zip_t *archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto &member : members) {
        zip_source_t *source =
            zip_source_buffer(archive, member.second.constData(), zip_uint64_t(member.second.size()), 0);
        if (!source || zip_file_add(archive, member.first.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0; // the buffers are read here, so `members` must outlive it
}

} // namespace support
