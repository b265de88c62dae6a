#pragma once
#include "suggest/pagetext.h"
#include "suggest/suggestion.h"
#include <QDate>

namespace suggest {

// A date written on the page: 西暦 ("2024年11月5日", "2024/11/05", "2024-11-05", "2024.11.05",
// "Nov 5, 2024") or 和暦 ("令和6年11月5日", "R6.11.5", "平成31年4月30日", "H31.4.30", "令和元年");
// an era date outside its era is none. The position is in the normalised line text.
struct DateMatch {
    QDate date;
    int from = 0;
    int length = 0;
};
QVector<DateMatch> findDates(const QString &lineText);

// The document's own date: one labelled as the issue date (発行日, 請求日, 作成日 …) first,
// else the first date on the page that is neither labelled as a deadline (支払期限, 有効期限,
// 納期 …), part of a period ("〜"), nor followed by a clock time (a print header, a
// signature's time). "yyyy/mm/dd".
Suggested<QString> findDocumentDate(const Layout &layout);

} // namespace suggest
