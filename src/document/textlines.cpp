#include "document/textlines.h"
#include <algorithm>

namespace {

// Share of the lower height two boxes must overlap vertically to stand on one line.
constexpr double kSameLineOverlap = 0.5;
// Two words with a gap narrower than this share of their height touch: no space between them.
constexpr double kSpaceGap = 0.1;
// Lines above a word that may still take it: bounds the work on a hostile page.
constexpr qsizetype kLookBack = 64;

struct Band {
    double top = 0;
    double bottom = 0;
    int count = 0;
    double height() const { return (bottom - top) / std::max(1, count); }
    double meanTop() const { return top / std::max(1, count); }
    double meanBottom() const { return bottom / std::max(1, count); }
};

double overlapShare(const Band &band, const QRectF &box) {
    const double overlap = std::min(band.meanBottom(), box.bottom()) - std::max(band.meanTop(), box.top());
    const double lower = std::min(band.height(), box.height());
    return lower > 0 ? overlap / lower : 0;
}

DocLine lineOf(QVector<DocWord> words) {
    std::stable_sort(words.begin(), words.end(),
                     [](const DocWord &a, const DocWord &b) { return a.box.left() < b.box.left(); });
    DocLine line;
    double height = 0;
    for (const DocWord &word : words) {
        line.box = line.box.isNull() ? word.box : line.box.united(word.box);
        height += word.box.height();
    }
    height /= std::max<qsizetype>(1, words.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0 && words[i].box.left() - words[i - 1].box.right() > kSpaceGap * height)
            line.text += QLatin1Char(' ');
        line.text += words[i].text;
    }
    line.words = std::move(words);
    return line;
}

} // namespace

QVector<DocLine> GroupLines(QVector<DocWord> words) {
    std::stable_sort(words.begin(), words.end(),
                     [](const DocWord &a, const DocWord &b) { return a.box.center().y() < b.box.center().y(); });
    QVector<Band> bands;
    QVector<QVector<DocWord>> members;
    for (DocWord &word : words) {
        // Words come by their middle, so only the last few lines can still take one.
        qsizetype best = -1;
        double bestShare = kSameLineOverlap;
        const qsizetype last = bands.size() - 1;
        for (qsizetype i = last; i >= 0 && i > last - kLookBack && bands[i].meanBottom() > word.box.top(); --i) {
            const double share = overlapShare(bands[i], word.box);
            if (share >= bestShare) {
                best = i;
                bestShare = share;
            }
        }
        if (best < 0) {
            best = bands.size();
            bands.append(Band());
            members.append(QVector<DocWord>());
        }
        bands[best].top += word.box.top();
        bands[best].bottom += word.box.bottom();
        ++bands[best].count;
        members[best].append(std::move(word));
    }
    QVector<DocLine> lines;
    lines.reserve(members.size());
    for (QVector<DocWord> &lineWords : members)
        lines.append(lineOf(std::move(lineWords)));
    std::stable_sort(lines.begin(), lines.end(),
                     [](const DocLine &a, const DocLine &b) { return a.box.top() < b.box.top(); });
    return lines;
}
