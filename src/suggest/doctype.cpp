#include "suggest/doctype.h"
#include <QRegularExpression>

namespace suggest {
namespace {

// The part of the page where a title stands.
constexpr double kTitleArea = 0.4;
// How many characters may stand before the type name in a title ("利用料領収書").
constexpr int kQualifier = 4;

// A title without decoration, brackets and what they hold, and honorific prefix.
QString bareTitle(const QString &cell) {
    static const QRegularExpression brackets(QStringLiteral("[(\\[【「][^)\\]】」]*[)\\]】」]"));
    static const QRegularExpression marks(QStringLiteral("[\\s*・:■□◆◇●○★☆]"));
    QString title = cell;
    title.remove(brackets);
    title.remove(marks);
    return title;
}

bool titleOf(const QString &title, const QString &name) {
    static const QRegularExpression prefix(QStringLiteral("^(御|ご|お)"));
    if (name.isEmpty())
        return false;
    QString bare = title;
    if (!name.contains(prefix))
        bare.remove(prefix);
    return bare == name || (bare.endsWith(name) && bare.size() <= name.size() + kQualifier &&
                            !bare.contains(QRegularExpression(QStringLiteral("\\d"))));
}

} // namespace

Suggested<int> findDocumentType(const Layout &layout, const std::array<QString, 10> &names) {
    Suggested<int> out;
    std::array<QString, 10> wanted;
    for (size_t t = 0; t < names.size(); ++t)
        wanted[t] = bareTitle(normalize(names[t]));
    double tallest = 0;
    for (const TextLine &line : layout.lines) {
        const double pageHeight = layout.pageSizes.value(line.page - 1).height();
        if (line.page != 1 || (pageHeight > 0 && line.box.top() > kTitleArea * pageHeight))
            continue;
        auto consider = [&](int from, int end) {
            const QString title = bareTitle(line.text.mid(from, end - from));
            const QRectF box = boxOf(line, from, end - from);
            for (size_t t = 0; t < wanted.size(); ++t)
                if (box.height() > tallest && titleOf(title, wanted[t])) {
                    tallest = box.height();
                    out.value = int(t);
                    out.page = line.page;
                    out.box = box;
                }
        };
        for (int start = 0; start < line.text.size(); start = cellEnd(line, start) + 1)
            consider(start, cellEnd(line, start));
        consider(0, int(line.text.size())); // a title whose letters stand far apart ("請  求  書")
    }
    return out;
}

} // namespace suggest
