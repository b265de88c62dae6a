#pragma once
#include <QStringList>

struct sql_data;
struct system_data;
struct SuggestContext;

// The register's counterparties (distinct non-empty AITE of table SD, deleted rows included),
// the most recently registered first, so that a spelling used lately wins a tie; at most
// `limit` of them, so a register of many years gives its recent names quickly. Empty when the
// register cannot be read. The candidate list's query in the order CandidateOrder::LatestUse.
inline constexpr int kPastCounterpartyLimit = 5000;
QStringList PastCounterparties(sql_data &s, int limit = kPastCounterpartyLimit);

// What the settings give the suggestion rules: the own company (CORP) and the type names.
SuggestContext MakeSuggestContext(const system_data &sys, const QStringList &past = {});
