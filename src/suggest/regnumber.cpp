/*
 * Scans the layout line by line and returns the first "T" plus thirteen digits that passes the
 * check digit or has a registration label to its left or above. A number failing both is skipped
 * and the scan goes on, so page stays unset when none qualifies.
 */
#include "suggest/regnumber.h"
#include "core/issuers.h"
#include <QRegularExpression>

namespace suggest {
namespace {

bool labelled(const QString &label) {
    static const QRegularExpression re(QStringLiteral("登録|適格|インボイス|事業者番号|TRN|registration|tax ?id"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(label).hasMatch();
}

} // namespace

Suggested<QString> findRegistration(const Layout &layout) {
    // A T right after a letter or digit is refused, and so is a fourteenth digit following
    // directly.
    static const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9])T ?-?((?:\\d[ -]?){12}\\d)(?!\\d)"));
    Suggested<QString> out;
    for (int i = 0; i < layout.lines.size(); ++i) {
        const TextLine &line = layout.lines[i];
        auto it = re.globalMatch(line.text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            QString digits = m.captured(1);
            digits.remove(QLatin1Char(' '));
            digits.remove(QLatin1Char('-'));
            const int from = int(m.capturedStart());
            const QRectF box = boxOf(line, from, int(m.capturedLength()));
            // The labels are looked up only when the check digit fails.
            if (!issuers::checkDigitOk(digits) && !labelled(labelLeft(layout, i, 0, from)) &&
                !labelled(labelAbove(layout, i, box)))
                continue;
            out.value = QLatin1Char('T') + digits;
            out.page = line.page;
            out.box = box;
            return out;
        }
    }
    return out;
}

} // namespace suggest
