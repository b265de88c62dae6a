#pragma once
#include "db/dialect.h"
#include <QString>

struct ZepContext;

// Past counterparties and remarks offered while typing. Column 0 is the counterparty (AITE),
// any other value the remark (TITL).
enum CandidateColumn { kCandidateAite = 0, kCandidateTitl = 1 };

// The candidate SELECT: the column's distinct values that contain `text` (no condition when it
// is empty), newest document first, at most `limit` groups. The text is written as a quoted
// literal, so it cannot change the statement's shape; "%" and "_" in it still act as LIKE
// wildcards.
QString CandidateStatement(int column, const QString &text, int limit,
                           const SqlDialect &dialect = SqlDialect::sqlite());

// Runs the candidate SELECT with sys.kolmt as the limit and fills ctx.cand_list with the
// non-empty values in the order SQLite returns them. The count; 0 when the query failed or
// found nothing (the list is then empty).
int QueryCandidates(ZepContext &ctx, int column, const QString &text);
