#pragma once
// A date or timer as a DWG file keeps it: whole days and the milliseconds
// into the day.

#include <cmath>
#include <cstdint>

#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg {

struct DateParts {
    std::int32_t days = 0;
    std::int32_t milliseconds = 0;
};

// The days truncated toward zero, the milliseconds rounded to the nearest:
// a value read from days and milliseconds then splits back into the same
// two. Milliseconds that round up to a whole day move into the days.
inline DateParts date_parts(double date) noexcept {
    double days = std::trunc(date);
    double ms = std::round((date - days) * 86400000.0);
    if (std::abs(ms) >= 86400000.0) {
        days += ms > 0 ? 1.0 : -1.0;
        ms = 0;
    }
    return {support::saturating_cast<std::int32_t>(days), support::saturating_cast<std::int32_t>(ms)};
}

}  // namespace plotwerk::io::dwg
