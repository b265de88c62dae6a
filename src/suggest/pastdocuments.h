#pragma once
#include "suggest/learning.h"
#include <QVector>

struct sql_data;

// The register's documents that can teach a new one (learning.h): those with a counterparty and
// a text row (table SD_TEXT) that gives a registration number or an issuer block, the most
// recently registered first, at most `limit`. Deleted rows teach nothing. Empty when the
// register has no text rows or cannot be read.
inline constexpr int kPastDocumentLimit = 20000;
QVector<PastDocument> PastDocuments(sql_data &s, int limit = kPastDocumentLimit);
