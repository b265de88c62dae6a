#pragma once

// The tables of the issuer registry file, shared by its import and its readers.
// ISSUER: one row per registration number, its latest published state. ORD orders the rows that
// made it: the import's number (IMPORT.ID) in the high 32 bits, the row's sequence number in
// the low ones. Dates as the data writes them, "yyyy-MM-dd", empty when none. A number removed
// from the data (事業者処理区分 99) keeps a row with PROCESS '99' and nothing else, so an
// older file imported later cannot bring it back.
// IMPORT: one row per file imported, with the date of its data.
namespace issuers::schema {

inline constexpr const char kCreate[] = "CREATE TABLE IF NOT EXISTS ISSUER("
                                        "NUMBER TEXT PRIMARY KEY, ORD INTEGER NOT NULL, PROCESS TEXT NOT NULL,"
                                        " CORRECT TEXT NOT NULL, KIND TEXT NOT NULL, COUNTRY TEXT NOT NULL,"
                                        " LATEST TEXT NOT NULL, REGISTERED TEXT NOT NULL, UPDATED TEXT NOT NULL,"
                                        " CANCELLED TEXT NOT NULL, EXPIRED TEXT NOT NULL, ADDRESS TEXT NOT NULL,"
                                        " KANA TEXT NOT NULL, NAME TEXT NOT NULL, TRADE_NAME TEXT NOT NULL,"
                                        " POPULAR_NAME TEXT NOT NULL) WITHOUT ROWID;"
                                        "CREATE TABLE IF NOT EXISTS IMPORT(ID INTEGER PRIMARY KEY, FILE TEXT NOT NULL,"
                                        " ROWS INTEGER NOT NULL, DATA_DATE TEXT NOT NULL, IMPORTED TEXT NOT NULL);";

inline constexpr const char kRemoved[] = "99";

} // namespace issuers::schema
