#pragma once
// Fixes "now" (and so today) for a test, so no test depends on the hour it runs at.
#include "core/datetext.h"

namespace support {

class FixedNow {
public:
    explicit FixedNow(const QDateTime &at) { datetext::fixNow(at); }
    ~FixedNow() { datetext::releaseNow(); }
    FixedNow(const FixedNow &) = delete;
    FixedNow &operator=(const FixedNow &) = delete;
};

} // namespace support
