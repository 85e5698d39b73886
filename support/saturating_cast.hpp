#pragma once
// Float-to-integer and integer-to-integer conversions that never invoke
// undefined behaviour: NaN becomes 0 and out-of-range values clamp to the
// target type's limits. Every value read from a file that becomes an integer
// goes through here.

#include <cmath>
#include <concepts>
#include <limits>
#include <type_traits>
#include <utility>

namespace support {

template <std::integral To, typename From>
    requires(std::is_arithmetic_v<From>)
constexpr To saturating_cast(From value) noexcept {
    using L = std::numeric_limits<To>;
    if constexpr (std::is_floating_point_v<From>) {
        if (std::isnan(value)) return 0;
        // Compare in long double so the limits convert exactly.
        const long double v = value;
        if (v <= static_cast<long double>(L::min())) return L::min();
        if (v >= static_cast<long double>(L::max())) return L::max();
        return static_cast<To>(value);
    } else {
        if (std::cmp_less(value, L::min())) return L::min();
        if (std::cmp_greater(value, L::max())) return L::max();
        return static_cast<To>(value);
    }
}

}  // namespace support
