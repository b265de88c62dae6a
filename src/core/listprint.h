#pragma once
#include "core/searchquery.h"
#include <QString>
#include <array>
#include <functional>

class PrintCanvas;
struct ZepContext;

// The printed list of marked documents: landscape A4 sheets with a header, a ruled table and
// 32 rows a sheet, drawn in page units (tenths of a millimetre) onto a PrintCanvas.

inline constexpr int kListRowsPerPage = 32;

// The header texts taken when the job starts.
struct ListHeader {
    QString stamp;   // date and time of printing, "2024/03/15 14:30:05"
    QString period;  // the search period, see SearchPeriodText
    QString summary; // the active search conditions, see SearchSummaryText
};

// "伝票日 : 2023/03/15～2024/03/15": the date kind's name and the two date fields as shown.
QString SearchPeriodText(const QString &dateKind, const QString &start, const QString &end);

// "検索項目：" and a part for every ticked condition of the search panel, in the order type,
// counterparty, file name, remark, amount range, issuer, qualified invoices only; `statText`
// and `jitaText` are the texts the type and issuer lists show. The deleted-list box is not
// reported.
QString SearchSummaryText(const SearchConditions &c, const QString &statText, const QString &jitaText);

// Number of sheets for `marked` rows: 32 a sheet, no blank sheet at the end.
int ListPageCount(qint64 marked);

// Draws the marked records of ctx.result_list, in list order. The offsets of the settings
// (ofsx, ofsy) shift every coordinate.
class ListPrinter {
public:
    ListPrinter(PrintCanvas &canvas, ZepContext &ctx, const ListHeader &header);

    // The whole job: takes the offsets from the settings, flags every marked record to_print
    // (and clears the flag on the others), then draws the pages with NewPage between them.
    // `pageDone` is told after each page how many of how many are drawn. Returns the number
    // of pages.
    int PrintList(const std::function<void(int done, int pages)> &pageDone = {});

    // The fixed parts of sheet `page` (zero-based): bands, titles, frame, rules, headings.
    void DrawListPage(int page);
    // Up to 32 rows of the records still to print; each drawn record's to_print is cleared.
    void DrawListRows();

    // Drawing helpers: page units before the offsets. Boxes give opposite corners, (x1, y1)
    // top-left.
    void PrintLine(int x1, int y1, int x2, int y2);
    void PrintBox(int x1, int y1, int x2, int y2);
    void PrintFill(int x1, int y1, int x2, int y2, unsigned rgb);
    void PrintTextLeft(int x, int y, const QString &text);
    void PrintTextCenter(int x, int y, const QString &text);
    void PrintTextRight(int x, int y, const QString &text);
    void PrintTextInBoxLeft(int left, int right, int top, int bottom, const QString &text);
    void PrintTextInBoxCenter(int left, int right, int top, int bottom, const QString &text);
    void PrintTextInBoxRight(int left, int right, int top, int bottom, const QString &text);
    // Right-aligned and whole: narrower where it does not fit (an amount must not lose digits).
    void PrintTextInBoxRightWhole(int left, int right, int top, int bottom, const QString &text);

private:
    // True when a record still waits to be drawn; moves the job's cursor onto it.
    bool RowsLeft();

    PrintCanvas &canvas_;
    ZepContext &ctx_;
    ListHeader header_;
};

// The cell texts of one printed row, as they fill the five columns.
struct ListRowTexts {
    QString stat; // the type name; empty for a type number outside 0 to 9
    QString date; // the slip date without its century: "24/03/05"
    QString aite; // the counterparty, its first 24 CP932 bytes in whole characters
    QString pric; // "1,234,567 "
    QString sfna; // the stored file name
};
ListRowTexts ListRowTextsOf(const den_data &rec, const std::array<QString, 10> &statNames);
