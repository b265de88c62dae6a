#pragma once
// Table SD for the tests, from the program's one declaration of its columns: the statement that
// creates it, for registers laid out by hand, and records compared column by column.
#include "db/sd_columns.h"
#include <QString>

namespace support {

inline const QString kCreateSd = sd::createTableStatement();

// True when the two records hold the same value in every column of SD (the list flags aside).
inline bool sameColumns(const den_data &a, const den_data &b) {
    for (int c = 0; c < sd::kColumnCount; ++c)
        if (sd::literal(a, sd::Column(c)) != sd::literal(b, sd::Column(c)))
            return false;
    return true;
}

} // namespace support
