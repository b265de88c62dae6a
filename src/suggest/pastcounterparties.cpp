/*
 * Supplies what the suggestion rules start from: counterparty names taken from the candidate
 * list's query, and a context joining such names to the settings.
 */
#include "suggest/pastcounterparties.h"
#include "core/candidates.h"
#include "settings/system_data.h"
#include "suggest/suggestion.h"

QStringList PastCounterparties(sql_data &s, int limit) {
    return CandidateValues(s, kCandidateAite, QString(), limit, CandidateOrder::LatestUse);
}

SuggestContext MakeSuggestContext(const system_data &sys, const QStringList &past) {
    SuggestContext context;
    context.ownCompany = sys.corp;
    context.typeNames = sys.stat_name;
    context.pastCounterparties = past;
    return context;
}
