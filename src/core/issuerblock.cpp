#include "core/issuerblock.h"
#include "core/textfold.h"
#include <QRegularExpression>
#include <QSet>

namespace {

// The addressee's line: its name followed by an honorific.
bool namesAddressee(const QString &line) {
    static const QRegularExpression honorific(QStringLiteral("(御中|様|殿)\\s*$|(御中|様|殿)\\s"));
    return honorific.match(line).hasMatch();
}

// Digits alone, of a number written with blanks, hyphens or brackets between them.
QString digitsOf(const QString &text) {
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}

void addKeys(const QString &line, QSet<QString> &keys) {
    static const QRegularExpression zip(QStringLiteral("〒\\s*(\\d{3})\\s*[-ｰー−]?\\s*(\\d{4})"));
    static const QRegularExpression phone(
        QStringLiteral("(tel|電話|℡|fax|ファックス|ファクス)[^0-9+]{0,6}(\\+?[0-9][0-9()\\- ]{8,16}[0-9])"));
    // Bank and branch, each perhaps with its code in brackets, then the kind of account and its
    // number.
    static const QRegularExpression bank(QStringLiteral(
        "(?:お?振込(?:先|口座)[\\s:]*)?([^\\s:()]+?(?:銀行|信用金庫|信金|信用組合|労働金庫|農協))(?:\\(\\d+\\))?[\\s:]*"
        "([^\\s:()]+?(?:支店|出張所|営業部|本店))(?:\\(\\d+\\))?"
        "[\\s:・/]*(?:口座)?[\\s:・/]*(?:普通|当座|貯蓄)?(?:預金)?[\\s:・/]*(?:口座番号)?[\\s:・/no.]*(\\d{6,8})"));
    for (auto it = zip.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        keys.insert(QStringLiteral("zip:") + m.captured(1) + m.captured(2));
    }
    for (auto it = phone.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        const QString digits = digitsOf(m.captured(2));
        if (digits.size() < 10 || digits.size() > 12)
            continue;
        const bool fax = m.captured(1) == QLatin1String("fax") || m.captured(1).startsWith(QStringLiteral("ファ"));
        keys.insert((fax ? QStringLiteral("fax:") : QStringLiteral("tel:")) + digits);
    }
    for (auto it = bank.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        keys.insert(QStringLiteral("bank:") + m.captured(1) + QLatin1Char('/') + m.captured(2) + QLatin1Char('/') +
                    m.captured(3));
    }
}

} // namespace

QString IssuerBlock(const QString &body) {
    // Folded: full-width digits and letters as ASCII, labels in lower case.
    const QStringList lines = FoldText(body).split(QRegularExpression(QStringLiteral("[\n\f]")));
    QSet<QString> keys;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (namesAddressee(lines[i]))
            continue;
        // The addressee's postal code and address stand just above its name.
        bool aboveAddressee = false;
        for (qsizetype next = i + 1; next <= i + 2 && next < lines.size(); ++next)
            if (namesAddressee(lines[next]))
                aboveAddressee = !lines[i].contains(QStringLiteral("tel")) && !lines[i].contains(QStringLiteral("fax"));
        if (!aboveAddressee)
            addKeys(lines[i], keys);
    }
    QStringList sorted(keys.begin(), keys.end());
    sorted.sort();
    return sorted.join(QLatin1Char(' '));
}

QStringList IssuerKeys(const QString &block) { return block.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

bool SameIssuer(const QString &block, const QString &other) {
    const QStringList mine = IssuerKeys(block);
    const QStringList theirs = IssuerKeys(other);
    for (const QString &key : mine)
        if (!key.startsWith(QLatin1String("zip:")) && theirs.contains(key))
            return true;
    return false;
}
