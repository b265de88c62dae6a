/*
 * Finds written dates in a page's text and picks the one that is most likely the document's own.
 * Each line is run through a list of patterns, whose matches become checked Gregorian dates sorted
 * by position. The choice then walks the lines in layout order, weighs every date by the label
 * beside or above it, drops deadlines, periods and unlabelled timestamps, and keeps the first date
 * of the highest weight. The only shared state is constant: the compiled patterns and name lists.
 */
#include "suggest/dates.h"
#include "core/datetext.h"
#include "suggest/labels.h"
#include <QRegularExpression>

namespace suggest {
namespace {

// Holds exactly one capturing group, which shifts the group numbers of the patterns built with it;
// dateOf relies on that. "September" matches whole but captures "Sep".
const QString kMonths = QStringLiteral("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*\\.?");

int monthOf(const QString &name) {
    static const QStringList names = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                      QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                      QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                      QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    // An unknown name gives -1 + 1 = 0, a month that makes the QDate invalid.
    return int(names.indexOf(name.left(3))) + 1;
}

// The Gregorian year of an era year; 0 when the date lies outside the era.
int eraYear(const QString &era, const QString &year, int month, int day) {
    const int y = year == QStringLiteral("元") ? 1 : year.toInt();
    const bool reiwa = era == QStringLiteral("令和") || era == QStringLiteral("R");
    // Year 1 must land on the era's first year: 令和6 is 2018 + 6 = 2024, 平成31 is 1988 + 31 = 2019.
    // 平成31年5月1日 then fails the range check, as that era ends on 2019-04-30.
    const int gregorian = (reiwa ? 2018 : 1988) + y;
    const QDate date(gregorian, month, day);
    const QDate first = reiwa ? QDate(2019, 5, 1) : QDate(1989, 1, 8);
    const QDate last = reiwa ? QDate(2099, 12, 31) : QDate(2019, 4, 30);
    return y >= 1 && date.isValid() && date >= first && date <= last ? gregorian : 0;
}

struct Pattern {
    QRegularExpression re;
    enum Kind { Western, Era, MonthFirst, DayFirst } kind;
};

// Where a separator is captured, the back reference demands the same one again, so "2024/11-05" is
// no date. That extra group is also how dateOf tells the forms apart, so a group added here must
// be matched there.
const QVector<Pattern> &patterns() {
    static const QVector<Pattern> list = {
        // A day without its 日, or a year whose 年 was misread, as OCR gives them.
        {QRegularExpression(QStringLiteral("(?<!\\d)(\\d{4})年(\\d{1,2})月(\\d{1,2})(?!\\d)日?")), Pattern::Western},
        {QRegularExpression(QStringLiteral("(?<!\\d)(\\d{4})[^\\d\\s/.-](\\d{1,2})月(\\d{1,2})日")), Pattern::Western},
        {QRegularExpression(QStringLiteral("(?<![\\d./-])(\\d{4})([/.-])(\\d{1,2})\\2(\\d{1,2})(?!\\d|[/.-]\\d)")),
         Pattern::Western},
        {QRegularExpression(QStringLiteral("(令和|平成|(?<![A-Za-z])[RH]) ?(\\d{1,2}|元)年(\\d{1,2})月(\\d{1,2})日")),
         Pattern::Era},
        {QRegularExpression(QStringLiteral(
             "(令和|平成|(?<![A-Za-z])[RH]) ?(\\d{1,2}|元)([./])(\\d{1,2})\\3(\\d{1,2})(?!\\d|[/.-]\\d)")),
         Pattern::Era},
        {QRegularExpression(QStringLiteral("(?<![A-Za-z])") + kMonths +
                            QStringLiteral(" (\\d{1,2}),? (\\d{4})(?!\\d)")),
         Pattern::MonthFirst},
        {QRegularExpression(QStringLiteral("(?<!\\d)(\\d{1,2}) ") + kMonths + QStringLiteral(",? (\\d{4})(?!\\d)")),
         Pattern::DayFirst},
    };
    return list;
}

QDate dateOf(const QRegularExpressionMatch &m, Pattern::Kind kind) {
    switch (kind) {
    case Pattern::Western: {
        // "2024/11/05" captures 2024, "/", 11, 05 and so has four groups; "2024年11月5日" has three,
        // with the month already in group 2.
        const bool separated = m.lastCapturedIndex() == 4;
        return QDate(m.captured(1).toInt(), m.captured(separated ? 3 : 2).toInt(),
                     m.captured(separated ? 4 : 3).toInt());
    }
    case Pattern::Era: {
        // "R6.11.5" captures R, 6, ".", 11, 5; the form with 年 has no separator group, so month
        // and day sit one lower.
        const bool dotted = m.lastCapturedIndex() == 5;
        const int month = m.captured(dotted ? 4 : 3).toInt();
        const int day = m.captured(dotted ? 5 : 4).toInt();
        const int year = eraYear(m.captured(1), m.captured(2), month, day);
        return year ? QDate(year, month, day) : QDate();
    }
    case Pattern::MonthFirst:
        return QDate(m.captured(3).toInt(), monthOf(m.captured(1)), m.captured(2).toInt());
    case Pattern::DayFirst:
        return QDate(m.captured(3).toInt(), monthOf(m.captured(2)), m.captured(1).toInt());
    }
    return QDate();
}

// A clock time right after a date: a print header or a signature's time, not the document's date.
bool clockFollows(const QString &after) {
    // Allows a short bracketed text such as a weekday in between: "(火) 午後 3:05" matches, as does
    // "10時".
    static const QRegularExpression re(QStringLiteral(
        "^[ \\t]*(\\([^)]{1,4}\\))?[ \\t]*(午前|午後|上午|下午|AM|PM|am|pm)?[ \\t]*\\d{1,2}(:\\d{2}|時)"));
    return re.match(after).hasMatch();
}

// One end of a period ("2024/4/1 〜 2024/4/30") or a limit ("…まで").
bool inPeriod(const QString &before, const QString &after) {
    static const QRegularExpression start(QStringLiteral("^[ \\t]*([~-]|から|より|まで|迄|以降|以前)"));
    static const QRegularExpression end(QStringLiteral("[~-][ \\t]*$"));
    return start.match(after).hasMatch() || end.match(before).hasMatch();
}

struct Candidate {
    QDate date;
    int line = 0;
    int from = 0;
    int length = 0;
    int weight = 0;
};

// The label's weight for the document's date; -1 when it names a deadline or another event.
int labelWeight(const Layout &layout, int index, int from, int pos, const QRectF &box) {
    const QString left = labelLeft(layout, index, from, pos);
    const int weight = dateLabelWeight(left);
    // Text with letters on the left settles the weight even when it is no known label; the line
    // above is asked only when the left holds no letters.
    if (weight != 0 || hasLetter(left))
        return weight;
    return dateLabelWeight(labelAbove(layout, index, box));
}

} // namespace

QVector<DateMatch> findDates(const QString &lineText) {
    QVector<DateMatch> found;
    for (const Pattern &p : patterns()) {
        auto it = p.re.globalMatch(lineText);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QDate date = dateOf(m, p.kind);
            // Digits can form a real but absurd date, such as 1234/5/6; the year range drops
            // those.
            if (date.isValid() && date.year() >= 1950 && date.year() <= 2099)
                found.append({date, int(m.capturedStart()), int(m.capturedLength())});
        }
    }
    // Matches arrive pattern by pattern, while findDocumentDate needs them from left to right to
    // skip overlaps and cut out the text between dates.
    std::sort(found.begin(), found.end(), [](const DateMatch &a, const DateMatch &b) { return a.from < b.from; });
    return found;
}

Suggested<QString> findDocumentDate(const Layout &layout) {
    Candidate best;
    // Below any accepted weight, so an unlabelled date of weight 0 can still win; if it stays -1,
    // nothing was found.
    best.weight = -1;
    for (int i = 0; i < layout.lines.size(); ++i) {
        const TextLine &line = layout.lines[i];
        int previousEnd = 0;
        for (const DateMatch &m : findDates(line.text)) {
            if (m.from < previousEnd)
                continue; // the same text read by a second pattern
            const QString before = line.text.mid(previousEnd, m.from - previousEnd);
            const QString after = line.text.mid(m.from + m.length, 24);
            const QRectF box = boxOf(line, m.from, m.length);
            const int weight = labelWeight(layout, i, previousEnd, m.from, box);
            // Moved on before the date is judged, so a rejected date still bounds the next one: in
            // "支払期限 2024/12/31 発行日 2024/11/05" the second date sees only 発行日.
            previousEnd = m.from + m.length;
            // A clock time rules out only dates of weight 0; one with an issue label stays even
            // when a time follows.
            if (weight < 0 || inPeriod(before, after) || (weight == 0 && clockFollows(after)))
                continue;
            // Strictly greater, so among equal weights the earliest date stays.
            if (weight > best.weight)
                best = {m.date, i, m.from, m.length, weight};
        }
    }
    Suggested<QString> out;
    if (best.weight < 0)
        return out;
    const TextLine &line = layout.lines[best.line];
    out.value = datetext::shortDate(best.date);
    out.page = line.page;
    out.box = boxOf(line, best.from, best.length);
    return out;
}

} // namespace suggest
