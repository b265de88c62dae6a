/*
 * Folds text for indexing and searching, and counts code points in UTF-16 strings.
 */
#include "core/textfold.h"

QString FoldText(const QString &text) { return text.normalized(QString::NormalizationForm_KC).toCaseFolded(); }

QString FoldedForIndex(const QString &text) { return FoldText(text) + QStringLiteral("\n\n"); }

int CharacterCount(const QString &text) {
    int count = 0;
    // A low surrogate directly after a high one is skipped, so a pair counts once and a lone
    // surrogate still counts.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate() || i == 0 || !text.at(i - 1).isHighSurrogate())
            ++count;
    return count;
}
