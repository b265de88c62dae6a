/*
 * Prints the marked records of the result list as ruled sheets. PrintList sets up the job state in
 * ctx.printout (offsets and cursor) and a to_print flag on each record; DrawListRows then uses up
 * the flags from the cursor onward, so each sheet continues where the last one stopped. The page
 * and row drawing therefore rely on PrintList having prepared that state. Coordinates reach the
 * canvas through the Print... helpers, which add the offsets.
 */
#include "core/listprint.h"
#include "core/context.h"
#include "core/printcanvas.h"
#include "core/texttools.h"
#include "platform/cp932.h"

namespace {

constexpr unsigned kSilver = 0xC0C0C0;
// Offsets beyond a few metres move everything off the sheet anyway; keeping them within this
// bound keeps every shifted coordinate far from the int range.
constexpr int kOffsetLimit = 1000000;

} // namespace

QString SearchPeriodText(const QString &dateKind, const QString &start, const QString &end) {
    return dateKind + QStringLiteral(" : ") + start + QStringLiteral("～") + end;
}

// Each part ends with a blank and typed texts stand between asterisks: counterparty "山田" with
// qualified invoices only gives "検索項目：*山田* 適格のみ ". With nothing ticked the label stands alone.
QString SearchSummaryText(const SearchConditions &c, const QString &statText, const QString &jitaText) {
    const QString star = QStringLiteral("*");
    const QString starBlank = QStringLiteral("* ");
    QString text = QStringLiteral("検索項目：");
    if (c.useStat)
        text += statText + QLatin1Char(' ');
    if (c.useAite)
        text += star + c.aite + starBlank;
    if (c.useSfna)
        text += star + c.sfna + starBlank;
    if (c.useTitl)
        text += star + c.titl + starBlank;
    if (c.usePric)
        text += FormatText("%d～%d円 ", AmountValue(c.pricSt), AmountValue(c.pricEn));
    if (c.useJita)
        text += jitaText + QLatin1Char(' ');
    if (c.invo)
        text += QStringLiteral("適格のみ ");
    return text;
}

// Rounds up: 32 rows give 63 / 32 = 1 sheet, 33 rows give 64 / 32 = 2.
int ListPageCount(qint64 marked) { return marked <= 0 ? 0 : int((marked + kListRowsPerPage - 1) / kListRowsPerPage); }

ListRowTexts ListRowTextsOf(const den_data &rec, const std::array<QString, 10> &statNames) {
    ListRowTexts t;
    if (rec.STAT >= 0 && rec.STAT < int(statNames.size()))
        t.stat = statNames[size_t(rec.STAT)];
    // Drops the first two characters and keeps eight: "2024/03/05" becomes "24/03/05".
    t.date = rec.DATE.mid(2, 8);
    t.aite = platform::cp932Left(rec.AITE, 24);
    // The trailing blank keeps the right-aligned amount off the column rule.
    t.pric = GroupedNumber(qint64(rec.PRIC)) + QLatin1Char(' ');
    t.sfna = rec.SFNA;
    return t;
}

// The canvas and the context are held by reference and must outlive the printer; the header is
// copied.
ListPrinter::ListPrinter(PrintCanvas &canvas, ZepContext &ctx, const ListHeader &header)
    : canvas_(canvas), ctx_(ctx), header_(header) {}

int ListPrinter::PrintList(const std::function<void(int, int)> &pageDone) {
    // The helpers read these copies and not the settings, so the whole job uses one shift.
    ctx_.printout.ofsx = qBound(-kOffsetLimit, ctx_.sys.ofsx, kOffsetLimit);
    ctx_.printout.ofsy = qBound(-kOffsetLimit, ctx_.sys.ofsy, kOffsetLimit);
    ctx_.printout.next = 0;
    canvas_.FontName(QStringLiteral("ＭＳ ゴシック"));
    canvas_.FontHeight(30);

    ResultList &list = ctx_.result_list;
    int n = 0;
    // The flag is set for every record, marked or not, so leftovers of a job that stopped early
    // cannot be printed. The count of set flags has to equal n, from which the pages are worked
    // out.
    for (qsizetype i = 0; i < list.size(); ++i) {
        list.setToPrint(i, list.marked(i));
        n += list.marked(i) ? 1 : 0;
    }
    ctx_.sys.print_count = n;

    const int pages = ListPageCount(n);
    // With 70 marked records there are 3 pages: two full ones and a rest of 6. With 64 the rest is
    // 0 and the second block is skipped; with none nothing is drawn and 0 is returned.
    const int full = n / kListRowsPerPage;
    const int rest = n % kListRowsPerPage;
    int page = 0;
    for (int i = 0; i < full; ++i) {
        DrawListPage(page);
        DrawListRows();
        // A new sheet is begun only when a record is waiting, so 64 records do not end with a
        // blank one. The last full page thus already opens the sheet for the rest below.
        if (RowsLeft())
            canvas_.NewPage();
        ++page;
        if (pageDone)
            pageDone(page, pages);
    }
    if (rest > 0) {
        DrawListPage(page);
        DrawListRows();
        ++page;
        if (pageDone)
            pageDone(page, pages);
    }
    return page;
}

// The cursor only moves forward and stops on a flagged record, so calling this again without
// clearing the flag changes nothing.
bool ListPrinter::RowsLeft() {
    int &next = ctx_.printout.next;
    const int size = int(ctx_.result_list.size());
    while (next < size && !ctx_.result_list.toPrint(next))
        ++next;
    return next < size;
}

void ListPrinter::DrawListPage(int page) {
    // The bands are filled first, since later drawing lies on top of them.
    PrintFill(0, 0, 2700, 60, kSilver);
    PrintFill(0, 150, 2700, 200, kSilver);

    canvas_.FontHeight(60);
    PrintTextCenter(1350, 30, QStringLiteral("電子データ一覧"));
    canvas_.FontHeight(40);
    PrintTextRight(2650, 30, ctx_.sys.corp);
    PrintTextLeft(50, 30, header_.stamp);
    PrintTextLeft(0, 105, header_.period);
    PrintTextRight(2650, 1825, QStringLiteral(" <Page-") + QString::number(page + 1) + QLatin1Char('>'));
    canvas_.FontHeight(30);
    PrintTextInBoxRight(650, 2700, 85, 125, header_.summary);

    // The frame holds a heading row of 50 and 32 rows of 50: 150 + 50 + 1600 = 1800. The last rule
    // falls at 1750 and the frame closes the final row, so another row count needs other frame and
    // column ends.
    PrintBox(0, 150, 2700, 1800);
    for (int i = 0; i < kListRowsPerPage; ++i)
        PrintLine(0, 200 + 50 * i, 2700, 200 + 50 * i);
    // These rules separate the five columns; the boxes in DrawListRows sit 10 units inside them
    // and have to move with them.
    for (int x : {160, 340, 800, 1020})
        PrintLine(x, 150, x, 1800);

    canvas_.FontHeight(40);
    PrintTextCenter(80, 175, QStringLiteral("種別"));
    PrintTextCenter(250, 175, QStringLiteral("伝票日"));
    PrintTextCenter(570, 175, QStringLiteral("相手先"));
    PrintTextCenter(910, 175, QStringLiteral("金額"));
    PrintTextCenter(1750, 175, QStringLiteral("ファイル名"));
}

void ListPrinter::DrawListRows() {
    // DrawListPage leaves the font at 40, so the row size is set again.
    canvas_.FontHeight(30);
    for (int row = 0; row < kListRowsPerPage; ++row) {
        if (!RowsLeft())
            return;
        const ListRowTexts t = ListRowTextsOf(ctx_.result_list.at(ctx_.printout.next), ctx_.sys.stat_name);
        const int y = 200 + 50 * row;
        PrintTextInBoxCenter(10, 150, y, y + 50, t.stat);
        PrintTextInBoxCenter(170, 330, y, y + 50, t.date);
        PrintTextInBoxLeft(350, 790, y, y + 50, t.aite);
        PrintTextInBoxRightWhole(810, 1010, y, y + 50, t.pric);
        PrintTextInBoxLeft(1030, 2690, y, y + 50, t.sfna);
        // Clearing the flag is what lets RowsLeft move on; without it the same record would fill
        // every row.
        ctx_.result_list.setToPrint(ctx_.printout.next, false);
    }
}

void ListPrinter::PrintLine(int x1, int y1, int x2, int y2) {
    const int dx = ctx_.printout.ofsx, dy = ctx_.printout.ofsy;
    canvas_.MoveTo(x1 + dx, y1 + dy);
    canvas_.LineTo(x2 + dx, y2 + dy);
}

void ListPrinter::PrintBox(int x1, int y1, int x2, int y2) {
    const int dx = ctx_.printout.ofsx, dy = ctx_.printout.ofsy;
    canvas_.RectLine(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
}

// The brush colour stays set on the canvas afterwards.
void ListPrinter::PrintFill(int x1, int y1, int x2, int y2, unsigned rgb) {
    const int dx = ctx_.printout.ofsx, dy = ctx_.printout.ofsy;
    canvas_.BrushColor(rgb);
    canvas_.FillRect(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
}

void ListPrinter::PrintTextLeft(int x, int y, const QString &text) {
    canvas_.TextOutLC(x + ctx_.printout.ofsx, y + ctx_.printout.ofsy, text);
}

void ListPrinter::PrintTextCenter(int x, int y, const QString &text) {
    canvas_.TextOutCC(x + ctx_.printout.ofsx, y + ctx_.printout.ofsy, text);
}

void ListPrinter::PrintTextRight(int x, int y, const QString &text) {
    canvas_.TextOutRC(x + ctx_.printout.ofsx, y + ctx_.printout.ofsy, text);
}

// The box helpers take left, right, top, bottom, unlike PrintBox and PrintFill, which take two
// corners; the canvas gets left, top, right, bottom.
void ListPrinter::PrintTextInBoxLeft(int left, int right, int top, int bottom, const QString &text) {
    const int dx = ctx_.printout.ofsx, dy = ctx_.printout.ofsy;
    canvas_.TextRectLC(left + dx, top + dy, right + dx, bottom + dy, text);
}

void ListPrinter::PrintTextInBoxCenter(int left, int right, int top, int bottom, const QString &text) {
    const int dx = ctx_.printout.ofsx, dy = ctx_.printout.ofsy;
    canvas_.TextRectCC(left + dx, top + dy, right + dx, bottom + dy, text);
}

void ListPrinter::PrintTextInBoxRight(int left, int right, int top, int bottom, const QString &text) {
    const int dx = ctx_.printout.ofsx, dy = ctx_.printout.ofsy;
    canvas_.TextRectRC(left + dx, top + dy, right + dx, bottom + dy, text);
}

void ListPrinter::PrintTextInBoxRightWhole(int left, int right, int top, int bottom, const QString &text) {
    const int dx = ctx_.printout.ofsx, dy = ctx_.printout.ofsy;
    canvas_.TextRectFitRC(left + dx, top + dy, right + dx, bottom + dy, text);
}
