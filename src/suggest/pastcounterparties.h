#pragma once
#include <QStringList>

struct sql_data;
struct system_data;
struct SuggestContext;

// The register's counterparties (distinct non-empty AITE of table SD, deleted rows included),
// the most recently registered first, so that a spelling used lately wins a tie. Empty when
// the register cannot be read.
QStringList PastCounterparties(sql_data &s);

// What the settings give the suggestion rules: the own company (CORP) and the type names.
SuggestContext MakeSuggestContext(const system_data &sys, const QStringList &past = {});
