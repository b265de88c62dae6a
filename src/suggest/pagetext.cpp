/*
 * Turns a document's lines into normalised text with one box per character, and finds the place
 * and the label of a span in it. makeLayout sends each line through makeLine, where Builder
 * normalises the words and compact then drops needless blanks; normalize runs the same two steps
 * on a bare string, so patterns and page text share one form. Text and boxes must grow and shrink
 * together, because boxOf uses text positions as indices into the boxes. The label functions work
 * on finished lines, cell by cell, and count on their reading order.
 */
#include "suggest/pagetext.h"
#include <QRegularExpression>
#include <algorithm>

namespace suggest {
namespace {

// Words farther apart than this many line heights stand in different cells; nearer than
// kBlankGap they are one run of text.
constexpr double kCellGap = 1.0;
constexpr double kBlankGap = 0.2;

// The full-width hyphen-minus needs no entry here, nor the full-width tilde in isWave: NFKC has
// already made them ASCII.
bool isDash(char16_t c) {
    return (c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == 0x2500 || c == 0x2501 || c == 0xFE63;
}

bool isWave(char16_t c) { return c == 0x301C || c == 0x2053 || c == 0x223C || c == 0x223E; }

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A voicing mark or another combining mark, normalised with the character before it.
bool joinsPrevious(QChar c) {
    // The two half-width voicing marks are letters by Unicode category, so they have to be named
    // by code.
    return c.unicode() == 0xFF9E || c.unicode() == 0xFF9F || c.category() == QChar::Mark_NonSpacing ||
           c.category() == QChar::Mark_SpacingCombining || c.category() == QChar::Mark_Enclosing;
}

// Characters half an em wide: Latin and other alphabets, and the half-width forms.
bool narrow(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x1100 || (u >= 0xFF61 && u <= 0xFFDC) || (u >= 0xFFE8 && u <= 0xFFEE);
}

// One character of NFKC text in its matching form; `next` is the character after it.
QChar unify(QChar c, QChar next) {
    if (isDash(c.unicode()))
        return QLatin1Char('-');
    if (isWave(c.unicode()))
        return QLatin1Char('~');
    // `next` may not be normalised yet, but isDigit accepts full-width digits too. At the end of a
    // word `next` is null and the backslash stays.
    if (c == QLatin1Char('\\') && next.isDigit())
        return QChar(0x00A5);
    // A tab is a space to isSpace as well; turned into a blank, it would merge two cells.
    if (c.isSpace() && c != kCellBreak)
        return QLatin1Char(' ');
    return c;
}

// Anything outside ASCII counts, "¥" included, so "¥ 1,200" becomes "¥1,200".
bool wide(QChar c) { return c.unicode() > 0x7F; }

// A line's text and boxes being built, before blanks next to Japanese characters go.
struct Builder {
    QString text;
    QVector<QRectF> boxes;

    // A word's characters, normalised one by one (with the voicing marks that belong to them)
    // and each given its share of the word's box: half an em for a narrow character.
    void add(const QString &raw, const QRectF &box) {
        // The word's width in ems, by which its box is shared out. "A社" in a box 30 wide has 1.5
        // ems: "A" gets 10 and "社" 20.
        double total = 0;
        for (const QChar c : raw)
            total += joinsPrevious(c) ? 0 : narrow(c) ? 0.5 : 1.0;
        double x = box.left();
        for (int i = 0; i < raw.size();) {
            int end = i + 1;
            // A half-width kana and its voicing mark must be normalised as a pair to become one
            // character: "ｶﾞ" gives "ガ".
            while (end < raw.size() && joinsPrevious(raw[end]))
                ++end;
            // The total is 0 for a word made of joining marks alone; the test avoids dividing by
            // it.
            const double w = total > 0 ? box.width() * (narrow(raw[i]) ? 0.5 : 1.0) / total : 0;
            const QChar next = end < raw.size() ? raw[end] : QChar();
            // Most characters have no compatibility form: they stay as they are.
            if (end == i + 1 && raw[i].decompositionTag() == QChar::NoDecomposition) {
                text.append(unify(raw[i], next));
                boxes.append(QRectF(x, box.top(), w, box.height()));
            } else {
                const QString n = raw.mid(i, end - i).normalized(QString::NormalizationForm_KC);
                // NFKC can yield several characters for one: "㈱" becomes "(株)", and each of the
                // three gets a third of its width.
                for (int k = 0; k < n.size(); ++k) {
                    text.append(unify(n[k], k + 1 < n.size() ? n[k + 1] : next));
                    boxes.append(QRectF(x + w * k / n.size(), box.top(), w / n.size(), box.height()));
                }
            }
            x += w;
            i = end;
        }
    }
    void separate(QChar c, const QRectF &gap) {
        text.append(c);
        boxes.append(c == kCellBreak ? QRectF() : gap);
    }
};

// Drops blanks next to a Japanese character, repeated blanks, and blanks at a cell's edges.
void compact(TextLine &line, const Builder &b) {
    const QString &t = b.text;
    line.text.reserve(t.size());
    line.boxes.reserve(t.size());
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char(' ')) {
            // `prev` comes from the text already kept, `next` from the input, so of a run of
            // blanks between Latin words only the last stays. Both ends of the line count as cell
            // breaks.
            const QChar prev = line.text.isEmpty() ? kCellBreak : line.text.back();
            const QChar next = i + 1 < t.size() ? t[i + 1] : kCellBreak;
            if (prev == kCellBreak || prev == QLatin1Char(' ') || next == kCellBreak || next == QLatin1Char(' ') ||
                wide(prev) || wide(next))
                continue;
        }
        // With the trimming after the loop, this leaves no empty cell and no break at either end
        // of the line.
        if (t[i] == kCellBreak && (line.text.isEmpty() || line.text.back() == kCellBreak))
            continue;
        // A long vowel mark between digits is a dash ("〒105ー6405").
        const bool dash =
            t[i].unicode() == 0x30FC && i > 0 && i + 1 < t.size() && isAsciiDigit(t[i - 1]) && isAsciiDigit(t[i + 1]);
        line.text.append(dash ? QLatin1Char('-') : t[i]);
        line.boxes.append(b.boxes[i]);
    }
    while (!line.text.isEmpty() && (line.text.back() == kCellBreak || line.text.back() == QLatin1Char(' '))) {
        line.text.chop(1);
        line.boxes.removeLast();
    }
}

// A line without word boxes (a hand-made one): its text split into cells at runs of blanks.
void addPlainLine(Builder &b, const DocLine &line) {
    const QStringList cells = line.text.split(QRegularExpression(QStringLiteral("\\s{2,}|\\x{3000}")));
    const int total = int(std::max<qsizetype>(1, line.text.size()));
    double x = line.box.left();
    for (const QString &cell : cells) {
        const double w = line.box.width() * cell.size() / total;
        if (!b.text.isEmpty())
            b.separate(kCellBreak, QRectF());
        b.add(cell, QRectF(x, line.box.top(), w, line.box.height()));
        // A separator counts as two characters whatever its length, so places are estimates. "日付
        // 2024" in a box 80 wide has 8 characters: 日付 takes 0 to 20, 2024 takes 40 to 80.
        x += w + line.box.width() * 2 / total;
    }
}

TextLine makeLine(int page, const DocLine &line) {
    Builder b;
    if (line.words.isEmpty()) {
        addPlainLine(b, line);
    } else {
        const DocWord *prev = nullptr;
        for (const DocWord &word : line.words) {
            if (prev) {
                // The taller word sets the scale. At height 10, a gap of 12 is a cell break, 5 a
                // blank, and 1 joins the words, as does the negative gap of overlapping ones.
                const double height = std::max(prev->box.height(), word.box.height());
                const double gap = word.box.left() - prev->box.right();
                const QRectF between(prev->box.right(), word.box.top(), std::max(0.0, gap), word.box.height());
                if (gap > kCellGap * height)
                    b.separate(kCellBreak, between);
                else if (gap > kBlankGap * height)
                    b.separate(QLatin1Char(' '), between);
            }
            b.add(word.text, word.box);
            prev = &word;
        }
    }
    TextLine out;
    out.page = page;
    out.box = line.box;
    compact(out, b);
    // The empty boxes of cell breaks do not stretch the union.
    if (out.box.isNull())
        for (const QRectF &r : std::as_const(out.boxes))
            out.box = out.box.united(r);
    return out;
}

// Boxes that merely touch do not overlap: 10 to 20 and 20 to 30 give false.
bool overlapsAcross(const QRectF &a, const QRectF &b) { return a.left() < b.right() && b.left() < a.right(); }

} // namespace

Layout makeLayout(const DocText &text) {
    Layout layout;
    for (const DocPage &page : text.pages) {
        // A page without a number follows the highest one so far. Numbers may skip: after pages 1
        // and 3 the entry for page 2 holds an invalid size, and an unnumbered page becomes 4.
        const int number = page.number > 0 ? page.number : int(layout.pageSizes.size()) + 1;
        if (layout.pageSizes.size() < number)
            layout.pageSizes.resize(number);
        layout.pageSizes[number - 1] = page.size;
        for (const DocLine &line : page.lines) {
            TextLine made = makeLine(number, line);
            if (!made.text.isEmpty())
                layout.lines.append(std::move(made));
        }
    }
    return layout;
}

QString normalize(const QString &text) {
    Builder b;
    b.add(text, QRectF());
    TextLine line;
    compact(line, b);
    return line.text;
}

QRectF boxOf(const TextLine &line, int from, int length) {
    QRectF box;
    // Both ends are clamped to the line, so a span outside it gives a null box.
    const int end = std::min<int>(from + length, int(line.boxes.size()));
    for (int i = std::max(0, from); i < end; ++i)
        if (!line.boxes[i].isNull())
            box = box.united(line.boxes[i]);
    return box;
}

int cellStart(const TextLine &line, int pos) {
    // The search starts before `pos`, so a break belongs to the cell it ends: in "AB\tCD" position
    // 2 gives 0 and position 3 gives 3. The lower bound matters because lastIndexOf takes -1 as
    // the last character.
    const int at = int(line.text.lastIndexOf(kCellBreak, std::max(0, pos - 1)));
    return pos == 0 || at < 0 ? 0 : at + 1;
}

int cellEnd(const TextLine &line, int pos) {
    const int at = int(line.text.indexOf(kCellBreak, pos));
    return at < 0 ? int(line.text.size()) : at;
}

bool hasLetter(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

QString labelLeft(const Layout &layout, int index, int from, int pos) {
    const TextLine &line = layout.lines[index];
    const int start = std::max(from, cellStart(line, pos));
    QString label = line.text.mid(start, pos - start).trimmed();
    // The cell before is used only if no earlier value stands in this one, as that value would
    // have claimed it. In "合計\t¥1,200" the text before the "1" is "¥", without a letter, so the
    // label is 合計.
    if (hasLetter(label) || start != cellStart(line, pos) || start == 0)
        return label;
    const int before = start - 1; // the cell break
    const int prevStart = cellStart(line, before);
    return line.text.mid(prevStart, before - prevStart).trimmed();
}

QString labelAbove(const Layout &layout, int index, const QRectF &box) {
    const TextLine &line = layout.lines[index];
    for (int i = index - 1; i >= 0; --i) {
        const TextLine &up = layout.lines[i];
        // In reading order the lines before this one stand higher still, so the search ends here.
        // At a line height of 10 the limit is a gap of 20.
        if (up.page != line.page || line.box.top() - up.box.bottom() > 2 * line.box.height())
            return QString();
        if (!overlapsAcross(up.box, box))
            continue;
        int start = 0;
        // The cell sharing the most width with `box` wins: for a box from 40 to 60, a cell from 50
        // to 90 (10) beats one from 0 to 45 (5). If `box` lies under a gap between cells, nothing
        // exceeds 0 and the search goes on to the next line up.
        double best = 0;
        QString cell;
        while (start <= up.text.size()) {
            const int end = cellEnd(up, start);
            const QRectF cellBox = boxOf(up, start, end - start);
            const double overlap = std::min(cellBox.right(), box.right()) - std::max(cellBox.left(), box.left());
            if (overlap > best) {
                best = overlap;
                cell = up.text.mid(start, end - start);
            }
            start = end + 1;
        }
        if (!cell.isEmpty())
            return cell.trimmed();
    }
    return QString();
}

} // namespace suggest
