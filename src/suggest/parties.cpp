#include "suggest/parties.h"
#include "suggest/labels.h"
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace suggest {
namespace {

// Legal forms of Japanese companies and bodies, and their bracketed abbreviations.
const QRegularExpression &japaneseForms() {
    static const QRegularExpression re(QStringLiteral(
        "株式会社|有限会社|合同会社|合資会社|合名会社|一般社団法人|一般財団法人|公益社団法人|公益財団法人|"
        "特定非営利活動法人|NPO法人|医療法人社団|医療法人財団|医療法人|社会福祉法人|学校法人|宗教法人|税理士法人|"
        "弁護士法人|司法書士法人|行政書士法人|監査法人|社会保険労務士法人|独立行政法人|国立大学法人|協同組合|"
        "\\((?:株|有|同|合|資|名|社|財|医|福|学)\\)"));
    return re;
}

// A Latin company name with its legal form: "Example, Inc.", "Example Co., Ltd.".
const QRegularExpression &latinCompany() {
    static const QRegularExpression re(
        QStringLiteral("(?<![A-Za-z0-9])[A-Z][A-Za-z0-9&'.-]*(?: [A-Z0-9&][A-Za-z0-9&'.-]*)*,? ?"
                       "(?:Inc\\.?|Co\\., ?Ltd\\.?|Co\\. Ltd\\.?|Ltd\\.?|LLC|L\\.L\\.C\\.|Corporation|Corp\\.|"
                       "K\\.K\\.|GmbH|Limited|LLP)(?![A-Za-z])"));
    return re;
}

const QRegularExpression &latinForms() {
    static const QRegularExpression re(QStringLiteral(",? ?(?:Inc\\.?|Co\\., ?Ltd\\.?|Co\\. Ltd\\.?|Ltd\\.?|LLC|"
                                                      "L\\.L\\.C\\.|Corporation|Corp\\.|K\\.K\\.|GmbH|Limited|LLP)"
                                                      "(?![A-Za-z])"));
    return re;
}

bool hiragana(QChar c) { return c.unicode() >= 0x3041 && c.unicode() <= 0x309F; }

bool nameChar(QChar c) {
    return c.isLetterOrNumber() || c == QChar(0x30FB) || c == QChar(0x30FC) || c == QLatin1Char('&') ||
           c == QLatin1Char('\'') || c == QLatin1Char('-');
}

// Words that end a name written after its legal form ("株式会社テラ 代表取締役 …").
const QRegularExpression &stopAfter() {
    static const QRegularExpression re(QStringLiteral(
        "代表取締役|代表者|代表|取締役|担当|御中|様|殿|宛|TEL|Tel|FAX|Fax|電話|〒|登録|住所|所在地|印$"));
    return re;
}

// Labels that stand before a name written before its legal form ("口座名義 テラ株式会社").
const QRegularExpression &labelBeforeName() {
    static const QRegularExpression re(
        QStringLiteral("請求先|宛先|送付先|発行者|発行元|請求元|差出人|名義|社名|会社名|氏名|商号|欄|御中|様|殿|宛"));
    return re;
}

// A name shorter than this without its legal form is taken for a name cut short (a seal over
// it, letters OCR could not read).
constexpr int kShortestKey = 2;

struct Span {
    int from = 0;
    int length = 0;
};

// The name after a legal form ending at `end`, perhaps in the next cell ("株式会社   テラ").
Span nameAfter(const QString &text, int end) {
    if (end + 1 < text.size() && (text[end] == kCellBreak || text[end] == QLatin1Char(' ')) && nameChar(text[end + 1]))
        ++end;
    int j = end;
    while (j < text.size()) {
        const QChar c = text[j];
        const bool latinBlank = c == QLatin1Char(' ') && j > end && j + 1 < text.size() &&
                                text[j - 1].unicode() < 0x80 && text[j + 1].unicode() < 0x80 &&
                                text[j + 1].isLetterOrNumber();
        if (!(nameChar(c) || latinBlank) || (hiragana(c) && j > end && !hiragana(text[end])))
            break;
        ++j;
    }
    QString run = text.mid(end, j - end);
    const QRegularExpressionMatch stop = stopAfter().match(run);
    if (stop.hasMatch())
        run.truncate(stop.capturedStart());
    const QRegularExpressionMatch form = japaneseForms().match(run);
    if (form.hasMatch())
        run.truncate(form.capturedStart());
    return {end, int(run.size())};
}

// A blank between two Latin letters or digits: part of a Latin name ("Blue Harbor Works").
bool latinBlankAt(const QString &text, int i) {
    return text[i] == QLatin1Char(' ') && i > 0 && i + 1 < text.size() && text[i - 1].unicode() < 0x80 &&
           text[i - 1].isLetterOrNumber() && text[i + 1].unicode() < 0x80 && text[i + 1].isLetterOrNumber();
}

// The name before a legal form starting at `start`.
Span nameBefore(const QString &text, int start) {
    int k = start;
    while (k > 0 && ((nameChar(text[k - 1]) && !hiragana(text[k - 1])) || latinBlankAt(text, k - 1)))
        --k;
    const QString run = text.mid(k, start - k);
    int cut = 0;
    for (const QRegularExpression *re : {&labelBeforeName(), &japaneseForms()}) {
        auto it = re->globalMatch(run);
        while (it.hasNext())
            cut = std::max(cut, int(it.next().capturedEnd()));
    }
    return {k + cut, start - k - cut};
}

// A name that spans two cells, written as one run of text.
QString oneRun(QString name) {
    const int at = int(name.indexOf(kCellBreak));
    if (at > 0 && at + 1 < name.size() && name[at - 1].unicode() < 0x80 && name[at + 1].unicode() < 0x80)
        name[at] = QLatin1Char(' ');
    name.remove(kCellBreak);
    return name;
}

struct Hit {
    QString name;
    QString key;
    int line = 0;
    int from = 0;
    int length = 0;
    double score = 0;
    double bonus = 0;       // of the score, what being a past counterparty adds: it ranks, never enables
    bool addressed = false; // followed by 御中, 様 …: this name is the addressee wherever it stands
    bool recipient = false; // addressed, or under a recipient's label here
};

// Company names of a line, with their legal forms.
QVector<Span> companyNames(const QString &text) {
    QVector<Span> names;
    auto it = japaneseForms().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int start = int(m.capturedStart());
        const int end = int(m.capturedEnd());
        const Span before = nameBefore(text, start);
        const Span after = nameAfter(text, end);
        if (before.length > 0)
            names.append({before.from, end - before.from});
        else if (after.length > 0)
            names.append({start, after.from + after.length - start});
    }
    auto latin = latinCompany().globalMatch(text);
    while (latin.hasNext()) {
        const QRegularExpressionMatch m = latin.next();
        names.append({int(m.capturedStart()), int(m.capturedLength())});
    }
    return names;
}

// A label that names someone other than the issuer: a member of staff (担当, 作成者 …) or the
// recipient. A person's name after it is not the party; after 氏名 or 発行者 it is.
bool staffOrRecipient(const QString &label) {
    static const QRegularExpression staff(QStringLiteral("担当|作成|責任者|受付|営業|承認|検印|連絡|窓口"));
    return staff.match(label).hasMatch() || recipientLabel(label);
}

// A bank account's label: the name after it is the account holder's, spelt in kana.
bool bankLine(const QString &label) {
    static const QRegularExpression re(QStringLiteral("名義|口座|振込|銀行"));
    return re.match(label).hasMatch();
}

// The titles that stand before a person's name.
const QRegularExpression &titleBefore() {
    static const QRegularExpression re(
        QStringLiteral("^(?:代表取締役社長|代表取締役|取締役社長|代表社員|代表者|代表|社長|店主|店長|院長|所長|園長|"
                       "税理士|行政書士|司法書士|弁護士|社会保険労務士)[ ]?"));
    return re;
}

// A person's or a shop's name alone in its cell: kanji and katakana only.
bool nameLikeCell(const QString &cell) {
    static const QRegularExpression re(QStringLiteral("^[\\p{Han}\\p{Katakana}ー・]{2,10}$"));
    static const QRegularExpression notName(QStringLiteral("(部|課|係|室|店|所|社|局|署|院|館|校|会|書|ビル|階)$"));
    const bool letters = std::all_of(cell.begin(), cell.end(), [](QChar c) {
        return c.isLetter() || c == QChar(0x30FC) || c == QChar(0x30FB); // not the brackets Han's script takes in
    });
    return letters && re.match(cell).hasMatch() && !notName.match(cell).hasMatch() && !labelWord(cell);
}

enum class Mark { Registration, Address, Phone, Seal };

struct Marker {
    Mark kind;
    int line;
    QRectF box;
};

QVector<Marker> markers(const Layout &layout) {
    static const QRegularExpression registration(QStringLiteral("T ?-?(?:\\d[ -]?){12}\\d"));
    static const QRegularExpression address(QStringLiteral(
        "〒|(東京都|北海道|大阪府|京都府|\\p{Han}{2,3}県)\\p{Han}{1,6}?[市区町村郡]|\\p{Han}{1,4}[市区]\\p{Han}{1,6}?["
        "町村丁]|"
        "\\d+( [A-Z][a-z]+)+ (Street|St\\.|Avenue|Ave\\.|Road|Rd\\.|Drive|Dr\\.|Boulevard|Blvd\\.)|[A-Z][a-z]+,? "
        "[A-Z]{2} \\d{5}"));
    static const QRegularExpression phone(QStringLiteral("TEL|Tel|FAX|Fax|電話|携帯|E-?mail|@|(?<!\\d)0\\d{1,4}[-(]\\d{"
                                                         "1,4}[-)]\\d{3,4}(?!\\d)|(?<!\\d)0\\d{9,10}(?!\\d)"));
    static const QRegularExpression seal(QStringLiteral("^印$|\\(印\\)"));
    const std::pair<const QRegularExpression *, Mark> kinds[] = {
        {&registration, Mark::Registration}, {&address, Mark::Address}, {&phone, Mark::Phone}, {&seal, Mark::Seal}};
    QVector<Marker> out;
    for (int i = 0; i < layout.lines.size(); ++i) {
        const TextLine &line = layout.lines[i];
        for (int start = 0; start < line.text.size();) {
            const int end = cellEnd(line, start);
            const QString cell = line.text.mid(start, end - start);
            for (const auto &[re, kind] : kinds) {
                const QRegularExpressionMatch m = re->match(cell);
                if (m.hasMatch())
                    out.append({kind, i, boxOf(line, start + int(m.capturedStart()), end - start)});
            }
            start = end + 1;
        }
    }
    return out;
}

bool near(const Layout &layout, const Marker &m, int index, const QRectF &box) {
    const TextLine &line = layout.lines[index];
    const TextLine &at = layout.lines[m.line];
    if (at.page != line.page || m.line < index - 3 || m.line > index + 6)
        return false;
    const double reach = 0.1 * layout.pageSizes.value(line.page - 1).width();
    return m.box.left() < box.right() + reach && box.left() - reach < m.box.right();
}

// Which lines are the body of an item table: those below a header line that names two or more
// of a table's columns (品名, 数量, 単価, 金額 …), down to its totals (小計, 合計) or the page's end.
// A name there describes an item, a place or a person of the work, never a party.
QVector<bool> tableBody(const Layout &layout) {
    static const QRegularExpression header(
        QStringLiteral("品名|品目|品番|詳細|摘要|明細|内容|項目|数量|単価|単位|金額|価格|備考|"
                       "Description|Qty|Quantity|Unit price|Amount"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression end(QStringLiteral("小計|合計|総計|以下余白|Subtotal|Total"),
                                        QRegularExpression::CaseInsensitiveOption);
    QVector<bool> body(layout.lines.size(), false);
    int page = 0;
    bool inside = false;
    for (int i = 0; i < layout.lines.size(); ++i) {
        const TextLine &line = layout.lines[i];
        if (line.page != page) {
            page = line.page;
            inside = false;
        }
        if (inside && end.match(line.text).hasMatch()) {
            inside = false;
            continue;
        }
        body[i] = inside;
        if (!inside) {
            // Two cells or more that are each a column's name alone.
            int columns = 0;
            for (int start = 0; start < line.text.size();) {
                const int stop = cellEnd(line, start);
                const QRegularExpressionMatch m = header.match(line.text.mid(start, stop - start).trimmed());
                if (m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == stop - start)
                    ++columns;
                start = stop + 1;
            }
            inside = columns >= 2;
        }
    }
    return body;
}

// The label heading the block a name stands in: the nearest block label (請求先, 請求元, 発行者
// …) at its left, or above it in its column or at the left of a line above, with no wide gap
// between the lines on the way ("請求先" over "〒…" over the name). Empty when there is none.
QString blockLabel(const Layout &layout, int index, const QRectF &box) {
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]【】()<>《》:]"));
    const TextLine &line = layout.lines[index];
    const double width = layout.pageSizes.value(line.page - 1).width();
    double top = line.box.top();
    for (int i = index; i >= 0 && i >= index - 6; --i) {
        const TextLine &up = layout.lines[i];
        if (up.page != line.page || top - up.box.bottom() > 2.5 * line.box.height())
            break;
        top = up.box.top();
        for (int start = 0; start < up.text.size();) {
            const int end = cellEnd(up, start);
            const QRectF cell = boxOf(up, start, end - start);
            QString text = up.text.mid(start, end - start);
            text.remove(brackets);
            text = text.trimmed();
            const bool column = i == index ? cell.right() <= box.left() : cell.left() <= box.right();
            if (column && cell.left() >= box.left() - width / 4 && text.size() <= 12 &&
                !std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) &&
                (recipientLabel(text) || issuerLabel(text)))
                return text;
            start = end + 1;
        }
    }
    return QString();
}

// The honorific that makes a name the addressee.
bool addressee(const Layout &layout, int index, int from, int length, const QRectF &box) {
    static const QRegularExpression honorific(QStringLiteral("^[ \\t]*(御中|様|殿|宛|さま|各位)"));
    const TextLine &line = layout.lines[index];
    if (honorific.match(line.text.mid(from + length, 8)).hasMatch())
        return true;
    // A honorific alone on the next line, under the name's end ("宛名 … 様" on a form).
    if (index + 1 < layout.lines.size()) {
        const TextLine &next = layout.lines[index + 1];
        const QString text = next.text.trimmed();
        if (next.page == line.page && next.box.top() - line.box.bottom() < line.box.height() &&
            (text == QStringLiteral("様") || text == QStringLiteral("御中")) && next.box.left() > box.left())
            return true;
    }
    return false;
}

double evidence(const Layout &layout, const QVector<Marker> &marks, int index, int from, int length,
                const QRectF &box) {
    const TextLine &line = layout.lines[index];
    bool kinds[4] = {false, false, false, false};
    for (const Marker &m : marks)
        if (near(layout, m, index, box))
            kinds[int(m.kind)] = true;
    double score = (kinds[0] ? 3 : 0) + (kinds[1] ? 2 : 0) + (kinds[2] ? 1 : 0) + (kinds[3] ? 1 : 0);
    if (issuerLabel(labelLeft(layout, index, 0, from)) || issuerLabel(labelAbove(layout, index, box)) ||
        issuerLabel(blockLabel(layout, index, box)))
        score += 3;
    const double width = layout.pageSizes.value(line.page - 1).width();
    if (width > 0 && box.center().x() > width / 2)
        score += 1;
    const double height = layout.pageSizes.value(line.page - 1).height();
    if (line.page == 1 && height > 0 && box.top() < height / 3)
        score += 1;
    if (line.text.mid(from + length, 2).startsWith(QStringLiteral("印")))
        score += 1;
    if (line.text.contains(QStringLiteral("名義")))
        score += 1;
    const int start = cellStart(line, from);
    const int end = cellEnd(line, from);
    if (line.text.mid(start, end - start).contains(QChar(0x3002)) || end - start > length + 20)
        score -= 2; // a name mentioned in a sentence
    return score;
}

// A letter as company keys have it: none for blanks and dots, small kana read as large ones
// (OCR and habit confuse them: "キャノン", "キヤノン"), Latin letters in lower case.
QChar keyChar(QChar c) {
    static const QString dropped = QStringLiteral(" \t.,・");
    static const QString small = QStringLiteral("ァィゥェォッャュョヮ");
    static const QString large = QStringLiteral("アイウエオツヤユヨワ");
    if (dropped.contains(c))
        return QChar();
    const int at = int(small.indexOf(c));
    return at >= 0 ? large[at] : c.toLower();
}

// companyKey() of a normalised name.
QString keyOf(const QString &normalized) {
    QString key = normalized;
    // The legal forms hold one of these; most names are spared the patterns.
    if (key.contains(QChar(0x793E)) || key.contains(QStringLiteral("法人")) || key.contains(QStringLiteral("組合")) ||
        key.contains(QLatin1Char('(')))
        key.remove(japaneseForms());
    if (std::any_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); }))
        key.remove(latinForms());
    QString out;
    out.reserve(key.size());
    for (const QChar c : std::as_const(key)) {
        const QChar k = keyChar(c);
        if (!k.isNull())
            out.append(k);
    }
    return out;
}

// The page's lines in the form of company keys, to find a known name however it is written.
class KeyedPage {
public:
    explicit KeyedPage(const Layout &layout) {
        for (const TextLine &line : layout.lines) {
            Keyed keyed;
            for (int i = 0; i < line.text.size(); ++i) {
                const QChar c = keyChar(line.text[i]);
                if (c.isNull())
                    continue;
                if (!keyed.text.isEmpty())
                    pairs_.insert(pair(keyed.text.back(), c));
                keyed.text.append(c);
                keyed.at.append(i);
            }
            lines_.append(keyed);
        }
    }
    // False when the page cannot hold `key`: some two letters of it stand together nowhere.
    bool mayHold(const QString &key) const {
        for (int i = 1; i < key.size(); ++i)
            if (!pairs_.contains(pair(key[i - 1], key[i])))
                return false;
        return true;
    }
    // Where `key` stands in line `index` of the layout; from -1 when it does not.
    Span find(int index, const QString &key) const {
        const Keyed &line = lines_[index];
        const int at = int(line.text.indexOf(key));
        if (at < 0)
            return {-1, 0};
        return {line.at[at], line.at[at + int(key.size()) - 1] - line.at[at] + 1};
    }

private:
    struct Keyed {
        QString text;
        QVector<int> at; // position of each letter in the line's text
    };
    static quint32 pair(QChar a, QChar b) { return quint32(a.unicode()) << 16 | b.unicode(); }
    QVector<Keyed> lines_;
    QSet<quint32> pairs_;
};

// The past counterparties in the forms they are matched in.
struct Known {
    QString spelling; // as the register holds it
    QString written;  // normalised
    QString key;      // companyKey()
};

QVector<Known> knownNames(const QStringList &past) {
    QVector<Known> known;
    known.reserve(past.size());
    for (const QString &name : past)
        if (!name.trimmed().isEmpty()) {
            const QString written = normalize(name);
            known.append({name, written, keyOf(written)});
        }
    return known;
}

// Levenshtein distance, or limit + 1 when it exceeds `limit`.
int editDistance(const QString &a, const QString &b, int limit) {
    if (std::abs(int(a.size()) - int(b.size())) > limit)
        return limit + 1;
    QVector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        int smallest = row[0];
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
            smallest = std::min(smallest, row[j]);
        }
        if (smallest > limit)
            return limit + 1;
    }
    return row[b.size()];
}

// The register's spelling of a name found on the page: the same company (same key), else the
// one company whose key differs by a misread letter or two (OCR), else the page's spelling.
QString registerSpelling(const QVector<Known> &known, const Hit &hit) {
    const Known *same = nullptr;
    for (const Known &k : known)
        if (k.key == hit.key && (!same || k.written == hit.name))
            same = &k;
    if (same)
        return same->spelling;
    const int limit = hit.key.size() >= 8 ? 2 : hit.key.size() >= 3 ? 1 : 0;
    const Known *near = nullptr;
    for (const Known &k : known)
        if (limit > 0 && editDistance(k.key, hit.key, limit) <= limit) {
            if (near && near->key != k.key)
                return hit.name; // two companies alike: no guess
            near = &k;
        }
    return near ? near->spelling : hit.name;
}

} // namespace

QString companyKey(const QString &name) { return keyOf(normalize(name)); }

Suggested<QString> findCounterparty(const Layout &layout, const QString &ownCompany, const QStringList &past,
                                    PartyNotes *notes) {
    const QVector<Marker> marks = markers(layout);
    const QVector<bool> inTable = tableBody(layout);
    QVector<Hit> hits;
    auto add = [&](int index, int from, int length, double bonus) {
        if (inTable[index])
            return;
        const TextLine &line = layout.lines[index];
        const QString name = oneRun(line.text.mid(from, length));
        const QRectF box = boxOf(line, from, length);
        Hit hit{name, keyOf(name), index, from, length, 0, 0, false};
        if (hit.key.isEmpty())
            return;
        hit.addressed = addressee(layout, index, from, length, box);
        hit.recipient = hit.addressed || recipientLabel(labelLeft(layout, index, 0, from)) ||
                        recipientLabel(labelAbove(layout, index, box)) ||
                        recipientLabel(blockLabel(layout, index, box));
        hit.score = evidence(layout, marks, index, from, length, box) + bonus;
        hit.bonus = bonus;
        hits.append(hit);
    };
    for (int i = 0; i < layout.lines.size(); ++i) {
        const QString &text = layout.lines[i].text;
        for (const Span &s : companyNames(text))
            add(i, s.from, s.length, 0);
    }
    // A known counterparty written on the page, however it is written.
    const QVector<Known> known = knownNames(past);
    const KeyedPage page(layout);
    for (const Known &k : known) {
        const bool byKey = k.key.size() >= 3; // a shorter key alone matches too much
        if (k.key.size() < 2 || !page.mayHold(byKey ? k.key : keyOf(k.written)))
            continue;
        for (int i = 0; i < layout.lines.size(); ++i) {
            const Span at =
                byKey ? page.find(i, k.key) : Span{int(layout.lines[i].text.indexOf(k.written)), int(k.written.size())};
            if (at.from >= 0)
                add(i, at.from, at.length, 1);
        }
    }
    // People and shops that sign with a name beside their registration number, address or seal,
    // when no company but the own one shows an issuer's evidence.
    const QString own = ownCompany.trimmed().isEmpty() ? QString() : companyKey(ownCompany);
    bool company = std::any_of(hits.begin(), hits.end(),
                               [&](const Hit &h) { return !h.recipient && h.score - h.bonus >= 2 && h.key != own; });
    for (int i = 0; !company && i < layout.lines.size(); ++i) {
        const TextLine &line = layout.lines[i];
        for (int cell = 0; cell < line.text.size();) {
            const int end = cellEnd(line, cell);
            // A title before the name is no part of it ("代表 山田 太郎").
            const QRegularExpressionMatch title = titleBefore().match(line.text.mid(cell, end - cell));
            const int start = cell + (title.hasMatch() ? int(title.capturedLength()) : 0);
            if (nameLikeCell(line.text.mid(start, end - start))) {
                const QRectF box = boxOf(line, start, end - start);
                // Beside a mark, not one itself (an address alone in its cell is no name).
                const bool isMark = std::any_of(marks.begin(), marks.end(),
                                                [&](const Marker &m) { return m.line == i && m.box.intersects(box); });
                const bool signs = std::any_of(marks.begin(), marks.end(), [&](const Marker &m) {
                    return m.kind != Mark::Phone && m.line >= i && m.line <= i + 2 && near(layout, m, i, box);
                });
                const QString label = labelLeft(layout, i, 0, cell);
                if (signs && !isMark && !staffOrRecipient(label) && !bankLine(label))
                    add(i, start, end - start, 0);
            }
            cell = end + 1;
        }
    }

    // One entry per company: its best place, and whether it is ever addressed.
    QHash<QString, int> best;
    QSet<QString> addressed;
    for (int h = 0; h < hits.size(); ++h) {
        if (hits[h].addressed && notes && !addressed.contains(hits[h].key))
            notes->addressees.append(hits[h].name);
        if (hits[h].addressed)
            addressed.insert(hits[h].key);
        if (hits[h].recipient)
            continue;
        const auto it = best.find(hits[h].key);
        if (it == best.end() || hits[h].score > hits[it.value()].score)
            best.insert(hits[h].key, h);
    }
    const Hit *issuer = nullptr;
    double runnerUp = 0; // the best score of another company that could be the issuer
    for (const int h : std::as_const(best))
        if (!addressed.contains(hits[h].key) && hits[h].score - hits[h].bonus >= 2 &&
            hits[h].key.size() >= kShortestKey) {
            if (!issuer || hits[h].score > issuer->score ||
                (hits[h].score == issuer->score && h < issuer - hits.data())) {
                if (issuer)
                    runnerUp = std::max(runnerUp, issuer->score);
                issuer = &hits[h];
            } else {
                runnerUp = std::max(runnerUp, hits[h].score);
            }
        }
    // Two blocks alike, neither labelled nor addressed: which one issued the page is a guess.
    if (issuer && runnerUp > 0 && issuer->score - runnerUp < 1 && issuer->key != own)
        issuer = nullptr;
    const Hit *chosen = issuer;
    if (issuer && !own.isEmpty() && issuer->key == own) {
        // The own company issued it: the counterparty is the addressee.
        if (notes) {
            const TextLine &line = layout.lines[issuer->line];
            notes->issuedBy = {{line.page, boxOf(line, issuer->from, issuer->length)}, 1, {}};
        }
        chosen = nullptr;
        for (const Hit &hit : hits)
            if (hit.recipient && hit.key != own) {
                chosen = &hit;
                break;
            }
    }
    Suggested<QString> out;
    if (!chosen)
        return out;
    out.value = registerSpelling(known, *chosen);
    const TextLine &line = layout.lines[chosen->line];
    out.page = line.page;
    out.box = boxOf(line, chosen->from, chosen->length);
    return out;
}

} // namespace suggest
