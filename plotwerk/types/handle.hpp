#pragma once
// Handle: the 64-bit identity of every object, entity and table record of a
// drawing. 0 is the null handle.

#include <compare>
#include <cstdint>
#include <functional>
#include <string>

namespace plotwerk {

struct Handle {
    std::uint64_t value = 0;

    constexpr Handle() noexcept = default;
    constexpr explicit Handle(std::uint64_t v) noexcept : value(v) {}

    constexpr bool is_null() const noexcept { return value == 0; }
    constexpr explicit operator bool() const noexcept { return value != 0; }
    friend constexpr auto operator<=>(Handle, Handle) noexcept = default;

    // One more, saturating at the largest value (never wraps to null).
    constexpr Handle next_saturating() const noexcept {
        return Handle(value == UINT64_MAX ? value : value + 1);
    }

    // "0x" and upper-case hexadecimal without leading zeros: 0x1F, 0x0.
    std::string to_string() const;

    template <typename H>
    friend H AbslHashValue(H h, Handle handle) {
        return H::combine(std::move(h), handle.value);
    }
};

inline constexpr Handle kNullHandle{};

}  // namespace plotwerk

template <>
struct std::hash<plotwerk::Handle> {
    std::size_t operator()(plotwerk::Handle h) const noexcept { return std::hash<std::uint64_t>{}(h.value); }
};
