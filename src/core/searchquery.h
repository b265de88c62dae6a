#pragma once
#include "core/amounttext.h"
#include "core/datetext.h"
#include "db/den_data.h"
#include "db/dialect.h"
#include "db/result_list.h"
#include <QList>
#include <QString>

struct sql_data;
class Interaction;

// The search conditions of the main window, one field per control. The defaults are the
// controls' state after start-up: all boxes clear, every list at its first item, the date
// range from the same day twelve months ago to today, both amount fields "0".
struct SearchConditions {
    int dateKind = 0;                         // cmbDate: 0 slip date (DATE), 1 registration date (FDTE)
    QString start = datetext::defaultStart(); // edStdt as shown
    QString end = datetext::defaultEnd();     // edEndt as shown
    bool useStat = false;
    int stat = 0; // cmbStat: type number 0 to 9
    bool useJita = false;
    int jita = 0; // cmbJita: 0 全て, 1 他社, 2 自社
    bool useSfna = false;
    QString sfna;
    bool useAite = false;
    QString aite;
    bool useTitl = false;
    QString titl;
    bool usePric = false;
    QString pricSt = QStringLiteral("0");
    QString pricEn = QStringLiteral("0");
    bool incDel = false;  // list deleted documents instead of live ones
    bool invo = false;    // only qualified invoices
    bool useBody = false; // 本文: a word of the document's text (SD_TEXT)
    QString body;
    int sortKey = 0;  // cmbSortKou: 0 DATE, 1 FDTE, 2 AITE, 3 PRIC, 4 TITL, 5 STAT
    int sortType = 0; // cmbSortType: 0 descending, 1 ascending
};

// The SELECT of the search. A bound of the date range that names a real date (CheckDateText)
// is written in its stored form, yyyy/mm/dd with zeros, so "2024/ 3/05" finds what
// "2024/03/05" finds; any other text is written as it stands. The amount bounds are read by
// AmountValue (an empty field is 0). Every text from a field is written as a quoted literal, so no
// entry can change the statement's shape; "%" and "_" typed into a text field still act as
// LIKE wildcards. A list index outside its items counts as the first item (descending for
// the sort direction); the type number is written as given. `dialect` writes the text
// conditions for the session's engine (SQLite's case rule on either).
// With useBody the rows are those whose text holds the term, both folded (FoldText) and the
// term trimmed, after the invoice condition (BodyCondition); without it the statement is the
// same as ever.
QString BuildSearchStatement(const SearchConditions &c, const SqlDialect &dialect = SqlDialect::sqlite());

// " AND SDID IN (...)": the documents whose text holds `term` (folded here). SQLite: a term of
// three or more characters through the trigram index, a shorter one through the trigrams of the
// index it begins, one holding a GLOB wildcard by reading the texts through; PostgreSQL: LIKE
// on the folded text (its trigram index serves three or more
// characters), a shorter term by strpos. A term that is empty once trimmed adds nothing.
QString BodyCondition(const QString &term, const SqlDialect &dialect);

enum class AmountBound { None, Lower, Upper };

// Refuses an applied amount range (usePric) with a bound that is no amount (ReadAmount): shows
// "金額の下限が有効ではありません" or "金額の上限が有効ではありません" with the caption "検索" and
// returns that bound; AmountBound::None when the search may run.
AmountBound CheckAmountRange(const SearchConditions &c, Interaction &ui);

// How long a search on a server waits for a lock another connection holds on the register
// (a PC in the middle of a long change) before it gives up and says so.
inline constexpr int kSearchLockWaitMs = 3000;

// Runs the search. On failure returns false and leaves `list` as it was. On success the list
// holds one record per hit (possibly none), each marked for output; the rows are read in
// place, so the session keeps none. On a server the search waits at most kSearchLockWaitMs
// for a lock.
bool RunSearch(sql_data &s, const SearchConditions &c, ResultList &list);

// The message of a search that failed, from the session's last failure: the register not
// open, held by another connection (the lock named, with the time waited on a server), or
// the engine's reason.
QString SearchFailureText(const sql_data &s);
