/*
 * Finds a term by joining each line's folded words into one string and searching that, then maps
 * every hit back to word boxes through the recorded start offsets.
 */
#include "core/texthits.h"
#include "core/textfold.h"

namespace {

QString withoutBlanks(const QString &text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            kept += c;
    return kept;
}

} // namespace

QVector<DocMark> TermHits(const DocText &text, const QString &term) {
    const QString wanted = withoutBlanks(FoldText(term));
    QVector<DocMark> hits;
    if (wanted.isEmpty())
        return hits;
    for (const DocPage &page : text.pages) {
        for (const DocLine &line : page.lines) {
            // The line's words folded end to end, and where each begins.
            QString folded;
            QVector<qsizetype> starts;
            for (const DocWord &word : line.words) {
                starts << folded.size();
                folded += withoutBlanks(FoldText(word.text));
            }
            // This closing entry gives the last word an end, so starts[w + 1] exists for every
            // word.
            starts << folded.size();
            // Stepping by one also finds overlapping hits, so a box can be listed twice: "aa" in
            // the word "aaa" hits at 0 and 1.
            for (qsizetype at = folded.indexOf(wanted); at >= 0; at = folded.indexOf(wanted, at + 1)) {
                const qsizetype end = at + wanted.size();
                // Ranges are half-open: with words "ab" and "cd" starting at 0 and 2, the hit "bc"
                // covers 1 to 3 and takes both boxes.
                for (qsizetype w = 0; w < line.words.size(); ++w)
                    if (starts[w] < end && starts[w + 1] > at)
                        hits.append({page.number, line.words[w].box});
            }
        }
    }
    return hits;
}
