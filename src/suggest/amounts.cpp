#include "suggest/amounts.h"
#include "suggest/labels.h"
#include <QRegularExpression>

namespace suggest {
namespace {

constexpr qint64 kLargestAmount = 999999999999; // twelve digits

// A line of a bank account: its numbers are never the amount.
bool bankLine(const QString &text) {
    static const QRegularExpression re(QStringLiteral("口座|普通|当座|銀行|支店|振込先|名義|account|bank"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

// What follows a number makes it no sum of yen: a unit, a percentage, a bound ("以上"), a
// rate ("円/月"), the rest of a date, a code or a decimal fraction. After the yen sign only a
// rate, a percentage or a bound does.
bool unitFollows(const QString &after, bool yenSign) {
    static const QRegularExpression rate(QStringLiteral("^ ?(円 ?)?(/|%|以上|以下|未満|超)"));
    static const QRegularExpression yen(QStringLiteral("^ ?(円|JPY|YEN|-(?!\\d))"));
    static const QRegularExpression unit(QStringLiteral(
        "^ ?(人|件|個|時間|単位|式|枚|日|月|年|回|本|台|名|歳|才|分|秒|点|箇所|ヶ|か月|ケ月|カ月|ドル|USD|EUR|"
        "[:.$€]|-\\d|,\\d)|^[a-zA-Z]"));
    if (rate.match(after).hasMatch())
        return true;
    return !yenSign && !yen.match(after).hasMatch() && unit.match(after).hasMatch();
}

// A number that continues one before it: a date, a time, a code, a decimal.
bool partOfLonger(const QString &text, int start) {
    if (start == 0)
        return false;
    const QChar c = text[start - 1];
    const bool time = c == QLatin1Char(':') && start > 1 && text[start - 2].isDigit();
    return c.isDigit() || time || QStringLiteral(",./-").contains(c);
}

// Another currency or a minus sign before the number.
bool foreignBefore(const QString &before) {
    static const QRegularExpression re(QStringLiteral("(\\$|USD|US|€|EUR|-|[A-Za-z#])[ ]?$"));
    return re.match(before).hasMatch();
}

// The first character of the value of a labelled cell: the first digit or yen sign.
int valueStart(const QString &text, int from, int to) {
    for (int i = from; i < to; ++i)
        if (text[i].isDigit() || text[i] == QChar(0x00A5))
            return i;
    return to;
}

struct Candidate {
    qint64 value = 0;
    int line = -1;
    MoneyMatch at;
};

// The value a label at cell [start, end) of line `index` leads to: after it in its cell, in
// the cells to its right up to the next label, or in the cell below it.
Candidate valueAfterLabel(const Layout &layout, int index, int labelEnd) {
    const TextLine &line = layout.lines[index];
    int from = labelEnd;
    while (from < line.text.size()) {
        const int end = cellEnd(line, from);
        const MoneyMatch m = findMoney(line.text, from, end);
        if (m.value > 0)
            return {m.value, index, m};
        const QString rest = line.text.mid(from, end - from);
        if (from != labelEnd && hasLetter(rest) && valueStart(line.text, from, end) == end)
            break; // another label before any value
        from = end + 1;
    }
    const QRectF labelBox = boxOf(line, cellStart(line, labelEnd), labelEnd - cellStart(line, labelEnd));
    for (int i = index + 1; i < layout.lines.size(); ++i) {
        const TextLine &below = layout.lines[i];
        if (below.page != line.page || below.box.top() - line.box.bottom() > 2 * line.box.height())
            break;
        if (bankLine(below.text))
            continue;
        for (int start = 0; start < below.text.size();) {
            const int end = cellEnd(below, start);
            const QRectF cell = boxOf(below, start, end - start);
            if (cell.left() < labelBox.right() && labelBox.left() < cell.right() &&
                !hasLetter(below.text.mid(start, valueStart(below.text, start, end) - start))) {
                const MoneyMatch m = findMoney(below.text, start, end);
                if (m.value > 0)
                    return {m.value, i, m};
            }
            start = end + 1;
        }
    }
    return {};
}

// Without a label: the value written with the yen sign, when the page holds one such value
// (a receipt's "¥1,234-"), however often.
Candidate onlyYenValue(const Layout &layout) {
    Candidate only;
    for (int i = 0; i < layout.lines.size(); ++i) {
        const TextLine &line = layout.lines[i];
        if (bankLine(line.text))
            continue;
        for (int from = 0; from < line.text.size();) {
            const MoneyMatch m = findMoney(line.text, from, int(line.text.size()));
            if (m.value == 0)
                break;
            if (m.yenSign && only.line >= 0 && only.value != m.value)
                return {};
            if (m.yenSign && only.line < 0)
                only = {m.value, i, m};
            from = m.from + m.length;
        }
    }
    return only;
}

// True when line `index` is followed by a receipt's 但し line (what the sum was for) just below.
bool provisoBelow(const Layout &layout, int index) {
    if (index + 1 >= layout.lines.size())
        return false;
    const TextLine &line = layout.lines[index];
    const TextLine &next = layout.lines[index + 1];
    return next.page == line.page && next.box.top() - line.box.bottom() < 2 * line.box.height() &&
           next.text.startsWith(QChar(0x4F46)); // 但
}

// A receipt's or an invoice's headline sum as it is written to stand alone: closed against
// tampering ("¥1,200,000-", "¥4,321※", "12,000円也"), or the yen value just above the 但し
// line. The one value the page writes so, however often.
Candidate onlyClosedValue(const Layout &layout) {
    static const QRegularExpression closed(QStringLiteral("^ ?(-|也|※|=|円也)"));
    Candidate only;
    for (int i = 0; i < layout.lines.size(); ++i) {
        const TextLine &line = layout.lines[i];
        if (bankLine(line.text))
            continue;
        const bool proviso = provisoBelow(layout, i);
        for (int from = 0; from < line.text.size();) {
            const MoneyMatch m = findMoney(line.text, from, int(line.text.size()));
            if (m.value == 0)
                break;
            const QString after = line.text.mid(m.from + m.length, 3);
            const bool isClosed = (closed.match(after).hasMatch() && (m.yenSign || after.contains(QChar(0x4E5F)))) ||
                                  (proviso && m.yenSign);
            if (isClosed && only.line >= 0 && only.value != m.value)
                return {};
            if (isClosed && only.line < 0)
                only = {m.value, i, m};
            from = m.from + m.length;
        }
    }
    return only;
}

} // namespace

MoneyMatch findMoney(const QString &text, int from, int to) {
    // Thousands separated by dots stand for commas that OCR misread, when the yen is written.
    // After the yen sign OCR may put a blank or a cell break after a thousands separator, or
    // for it ("¥12, 345-", "¥12 345-"); there the separator is read past.
    static const QRegularExpression re(
        QStringLiteral("(¥ ?|JPY ?)?(\\d{1,3}(?:,\\d{3})+|\\d{1,3}(?:\\.\\d{3})+(?!\\d)|\\d+)(\\.\\d+)?"));
    static const QRegularExpression cutAfterYen(
        QStringLiteral("^(\\d{1,3}(?:[,.][ \\t]?\\d{3})+|\\d{1,3}(?:[ \\t]\\d{3})+)(?![\\d,.])"));
    static const QRegularExpression separatorLeft(QStringLiteral("^[,.][ \\t]?(\\d|$)"));
    static const QRegularExpression yenAfter(QStringLiteral("^ ?円"));
    const QString part = text.left(to);
    auto it = re.globalMatch(part, from);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int start = int(m.capturedStart());
        const int end = int(m.capturedEnd());
        if (partOfLonger(text, start))
            continue;
        QString digits = m.captured(2);
        int valueEnd = end;
        if (!m.captured(1).isEmpty() && m.captured(3).isEmpty()) {
            const int digitsAt = int(m.capturedStart(2));
            const QRegularExpressionMatch cut = cutAfterYen.match(part.mid(digitsAt));
            if (cut.hasMatch() && cut.capturedLength(1) > digits.size()) {
                digits = cut.captured(1);
                digits.remove(QLatin1Char(' '));
                digits.remove(kCellBreak);
                valueEnd = digitsAt + int(cut.capturedLength(1));
            } else if (digits.size() <= 3 && separatorLeft.match(text.mid(end)).hasMatch()) {
                continue; // "¥12," and the rest unread: no value rather than a wrong one
            }
        }
        const QString after = text.mid(valueEnd, 6);
        const bool yen = !m.captured(1).isEmpty() || yenAfter.match(after).hasMatch();
        const QString fraction = m.captured(3);
        if ((digits.contains(QLatin1Char('.')) && !yen) ||
            (!fraction.isEmpty() && fraction.count(QLatin1Char('0')) != fraction.size() - 1))
            continue;
        if (unitFollows(after, !m.captured(1).isEmpty()) ||
            (m.captured(1).isEmpty() && foreignBefore(text.mid(from, start - from))))
            continue;
        digits.remove(QLatin1Char(','));
        digits.remove(QLatin1Char('.'));
        bool ok = false;
        const qint64 value = digits.size() <= 12 ? digits.toLongLong(&ok) : 0;
        if (ok && value > 0 && value <= kLargestAmount)
            return {value, start, valueEnd - start, !m.captured(1).isEmpty()};
    }
    return {};
}

Suggested<qint64> findAmount(const Layout &layout) {
    Candidate headline;
    Candidate total;
    for (int i = 0; i < layout.lines.size(); ++i) {
        const TextLine &line = layout.lines[i];
        if (bankLine(line.text))
            continue;
        for (int start = 0; start < line.text.size();) {
            const int end = cellEnd(line, start);
            const int labelEnd = valueStart(line.text, start, end);
            const int weight = amountLabelWeight(line.text.mid(start, labelEnd - start));
            if (weight > 0 && !(weight == 2 && headline.line >= 0)) {
                const Candidate c = valueAfterLabel(layout, i, labelEnd);
                if (c.line >= 0 && weight == 2)
                    headline = c;
                else if (c.line >= 0 && c.value > total.value)
                    total = c;
            }
            start = end + 1;
        }
    }
    const Candidate closed = headline.line >= 0 ? Candidate() : onlyClosedValue(layout);
    const Candidate &best = headline.line >= 0 ? headline
                            : closed.line >= 0 ? closed
                            : total.line >= 0  ? total
                                               : onlyYenValue(layout);
    Suggested<qint64> out;
    if (best.line < 0)
        return out;
    const TextLine &line = layout.lines[best.line];
    out.value = best.value;
    out.page = line.page;
    out.box = boxOf(line, best.at.from, best.at.length);
    return out;
}

} // namespace suggest
