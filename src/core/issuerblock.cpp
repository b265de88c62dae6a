#include "core/issuerblock.h"
#include "core/textfold.h"
#include <QRegularExpression>
#include <QSet>
#include <QVector>

namespace {

// The addressee's line: its name followed by an honorific (not 仕様, a table's heading).
bool namesAddressee(const QString &line) {
    static const QRegularExpression honorific(QStringLiteral("(御中|(?<!仕)様|殿)(\\s|$)"));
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

// A dash of any width, as pages and OCR write the one between digits (ー, －, ‐, −, —).
QString dash() { return QStringLiteral("[-‐‑‒–—―−ーｰ－]"); }

const QRegularExpression &placeName() {
    static const QRegularExpression place(QStringLiteral("[都道府県市区町村郡]"));
    return place;
}

// The house number of an address line: the numbers after its prefecture, city or town, joined by
// hyphens (2丁目27番12号, 2-27-12 and 2 ー 27 ー 12 all give 2-27-12). A floor or room written
// after it (3f, 5階, 401号室) and a building's name end it. Empty when the line names no place
// or no number follows it. A line that `continues` an address whose city stands on the line
// above may name no place: its town is then the text the line begins with (大字上田1234).
QString houseNumber(const QString &line, bool continues = false) {
    // Digits and what divides them: 丁目, 番地(の), 番, 号, の, 条 (北1条西2丁目), a dash of any
    // width, blanks around each, or any one kanji right between two numbers (OCR reads 番 as 益
    // and a dash as 一). A number followed by a floor or room mark is no part of it.
    static const QRegularExpression number(
        QStringLiteral("\\d++(?!\\s*(?:f|階|号室))(?:(?:\\s*(?:丁目|番地の?|番の?|号|の|条[東西南北]?|") + dash() +
        QStringLiteral(")\\s*|\\p{Han})\\d++(?!\\s*(?:f|階|号室)))*"));
    // A town's name at the start of a line, right before its number: no amount, date or label.
    static const QRegularExpression town(QStringLiteral("^\\s*[\\p{Han}\\p{Hiragana}\\p{Katakana}ー]+(?=\\d)"));
    // A 丁目 alone is a district, not a house.
    static const QRegularExpression districtOnly(QStringLiteral("\\G\\s*丁目?(?!\\s*\\d)"));
    qsizetype start = line.indexOf(placeName());
    if (start < 0 && continues) {
        const auto t = town.match(line);
        start = t.hasMatch() ? t.capturedEnd() - 1 : -1;
    }
    if (start < 0)
        return QString();
    const auto m = number.match(line, start + 1);
    if (!m.hasMatch() || districtOnly.match(line, m.capturedEnd()).hasMatch())
        return QString();
    static const QRegularExpression apart(QStringLiteral("\\D+"));
    return m.captured().split(apart, Qt::SkipEmptyParts).join(QLatin1Char('-'));
}

const QRegularExpression &postalCode() {
    static const QRegularExpression zip(QStringLiteral("〒\\s*(\\d{3})\\s*") + dash() +
                                        QStringLiteral("?\\s*(\\d{4})"));
    return zip;
}

// The address key of each postal code on line `at`: the code with the house number of the
// address after it on the same line or on one of the two lines below (an address set under its
// code), which the issuer writes the same way on every document and a neighbour on the same code
// does not. Lines of the addressee (`left out`) and another postal code end the search.
void addAddressKeys(const QStringList &lines, const QVector<bool> &leftOut, qsizetype at, QSet<QString> &keys) {
    for (auto it = postalCode().globalMatch(lines[at]); it.hasNext();) {
        const auto m = it.next();
        const QString rest = lines[at].mid(m.capturedEnd());
        QString house = houseNumber(rest);
        bool placeNamed = rest.contains(placeName());
        for (qsizetype next = at + 1; house.isEmpty() && next <= at + 2 && next < lines.size(); ++next) {
            if (leftOut[next] || postalCode().match(lines[next]).hasMatch())
                break;
            house = houseNumber(lines[next], placeNamed);
            placeNamed = placeNamed || lines[next].contains(placeName());
        }
        if (!house.isEmpty())
            keys.insert(QStringLiteral("addr:") + m.captured(1) + m.captured(2) + QLatin1Char('/') + house);
    }
}

void addKeys(const QString &line, QSet<QString> &keys) {
    const QRegularExpression &zip = postalCode();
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
    // The addressee's name, and its postal code and address just above it.
    QVector<bool> leftOut(lines.size(), false);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (namesAddressee(lines[i])) {
            leftOut[i] = true;
            continue;
        }
        for (qsizetype next = i + 1; next <= i + 2 && next < lines.size(); ++next)
            if (namesAddressee(lines[next]))
                leftOut[i] = !lines[i].contains(QStringLiteral("tel")) && !lines[i].contains(QStringLiteral("fax"));
    }
    QSet<QString> keys;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (leftOut[i])
            continue;
        addKeys(lines[i], keys);
        addAddressKeys(lines, leftOut, i, keys);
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
