#pragma once
// Sixteen starts of a byte stream tested at once: a scan that looks for a
// short header shape loads the bytes at each offset of the shape for
// sixteen starts, compares them lane by lane, and tries in full only the
// starts whose lanes all passed.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace support::bytes {

inline constexpr std::size_t kLanes = 16;

using Lanes = unsigned char __attribute__((vector_size(16)));

// The sixteen bytes from at on (any alignment).
inline Lanes load_lanes(const std::byte* at) noexcept {
    Lanes v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The lanes of a comparison's result (each 00 or FF) as bits, bit i for
// lane i; 0 when none passed.
template <typename Mask>
inline std::uint32_t passing_lanes(Mask mask) noexcept {
#if defined(__SSE2__)
    // Every x86-64 processor gathers the top bit of each lane in one step.
    static_assert(sizeof mask == sizeof(__m128i));
    __m128i lanes;
    std::memcpy(&lanes, &mask, sizeof lanes);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes));
#else
    std::uint64_t halves[2];
    static_assert(sizeof mask == sizeof halves);
    std::memcpy(halves, &mask, sizeof halves);
    if ((halves[0] | halves[1]) == 0) return 0;
    if constexpr (std::endian::native != std::endian::little) {
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < kLanes; ++i)
            if (mask[i] != 0) bits |= std::uint32_t{1} << i;
        return bits;
    }
    // One bit of each byte, gathered by a multiply: byte i lands on bit i
    // of the top byte, without carries.
    const auto gather = [](std::uint64_t lanes) {
        return static_cast<std::uint32_t>(((lanes & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
    };
    return gather(halves[0]) | (gather(halves[1]) << 8);
#endif
}

}  // namespace support::bytes
