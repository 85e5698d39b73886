/*
 * Finds wanted element ids by searching for the u32 value 1 and testing the 64-bit number behind
 * it against the wanted set.
 */
#include "rvt/research/partition_id_objects.hpp"

#include "rvt/research/partition_needles.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_id_objects {

std::vector<std::pair<std::uint32_t, std::uint64_t>> find_id_objects(std::span<const std::byte> bytes,
                                                                     const std::set<std::uint32_t>& wanted) {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> out;
    if (wanted.empty()) return out;
    // The set must not be empty here; its bounds reject most numbers before the set lookup.
    const std::uint32_t lo = *wanted.begin(), hi = *wanted.rbegin();
    static constexpr std::array<std::byte, 4> kOne{std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}};
    partition_needles::for_each_hit(bytes, kOne, 4, [&](std::uint64_t h) {
        // The upper half of the id must be zero. For a hit at 40 the id is at 44, its upper half
        // at 48, and 52 bytes are needed.
        if (h + 12 > bytes.size() || support::read_le_at<std::uint32_t>(bytes, h + 8) != 0u) return true;
        const std::uint32_t id = *support::read_le_at<std::uint32_t>(bytes, h + 4);
        if (id >= lo && id <= hi && wanted.contains(id)) out.emplace_back(id, h + 4);
        return true;
    });
    return out;
}

}  // namespace rvt::research::partition_id_objects
