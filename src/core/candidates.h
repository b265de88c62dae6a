#pragma once
#include "db/dialect.h"
#include <QString>
#include <QStringList>

struct ZepContext;
struct sql_data;

// Past counterparties and remarks offered while typing, and the counterparties the suggestions
// match a document against. Column 0 is the counterparty (AITE), any other value the remark (TITL).
enum CandidateColumn { kCandidateAite = 0, kCandidateTitl = 1 };

// Which row of a group of equal values places the group in the newest-first order. The candidate
// list keeps the order it has always shown (SQLite places a group by the row its grouping picks,
// PostgreSQL by the first registered, which lists the same); the suggestions take the latest
// registered, so that of two spellings of one name the one in use lately comes first.
enum class CandidateOrder { AsListed, LatestUse };

// The candidate SELECT: the column's distinct values that contain `text` (no condition when it
// is empty), newest first, at most `limit` groups. The text is written as a quoted literal, so
// it cannot change the statement's shape; "%" and "_" in it still act as LIKE wildcards.
QString CandidateStatement(int column, const QString &text, int limit, const SqlDialect &dialect = SqlDialect::sqlite(),
                           CandidateOrder order = CandidateOrder::AsListed);

// Runs the candidate SELECT on the open register: its non-empty values in the order the
// register returns them (an empty value takes its place within the limit all the same). Empty
// when the query fails or finds nothing.
QStringList CandidateValues(sql_data &s, int column, const QString &text, int limit,
                            CandidateOrder order = CandidateOrder::AsListed);

// Fills ctx.cand_list with CandidateValues for the candidate list, sys.kolmt as the limit. The
// count; 0 when the query failed or found nothing (the list is then empty).
int QueryCandidates(ZepContext &ctx, int column, const QString &text);
