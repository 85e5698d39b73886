#pragma once
// The anchors of Material objects in the partition streams, shared by the
// name and appearance readers.

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <span>

#include "rvt/research/partition_needles.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_material_anchors {

using Bytes = std::span<const std::byte>;

// The 32-bit Material anchor: its tag at p, u32 1 at p - 43, 00 00 00 FF FF FF
// FF at p - 7 and the id at p - 39.
template <typename Visit>
void each_material_32(Bytes b, std::uint16_t tag, const std::set<std::uint32_t>& wanted, Visit&& visit) {
    static constexpr std::array<std::byte, 7> kGap{std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0xFF},
                                                   std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}};
    const auto needle = partition_needles::le_bytes_of(tag);
    partition_needles::for_each_hit(b, needle, 2, [&](std::uint64_t p) {
        if (p < 43 || support::read_le_at<std::uint32_t>(b, p - 43) != 1u || std::memcmp(b.data() + p - 7, kGap.data(), 7) != 0) return true;
        const std::uint32_t id = *support::read_le_at<std::uint32_t>(b, p - 39);
        if (wanted.contains(id)) visit(p, id);
        return true;
    });
}

// The 64-bit Material anchor: u32 1 at h, the id (u64) at h + 4, the tag at h + 75.
template <typename Visit>
void each_material_64(Bytes b, std::uint16_t tag, const std::set<std::uint32_t>& wanted, Visit&& visit) {
    static constexpr std::array<std::byte, 4> kOne{std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}};
    partition_needles::for_each_hit(b, kOne, 4, [&](std::uint64_t h) {
        const auto id = support::read_le_at<std::uint64_t>(b, h + 4);
        if (!id || *id >> 32 || !wanted.contains(static_cast<std::uint32_t>(*id)) || h + 77 > b.size() ||
            support::read_le_at<std::uint16_t>(b, h + 75) != tag)
            return true;
        visit(h, static_cast<std::uint32_t>(*id));
        return true;
    });
}
}  // namespace rvt::research::partition_material_anchors
