#pragma once
// Id objects of the partition streams: the marker u32 1 followed by a wanted
// element id stored as a u64 below 2^32.

#include <cstdint>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace rvt::research::partition_id_objects {

// (id, offset of the id) in ascending offset.
std::vector<std::pair<std::uint32_t, std::uint64_t>> find_id_objects(std::span<const std::byte> bytes,
                                                                     const std::set<std::uint32_t>& wanted);

}  // namespace rvt::research::partition_id_objects
