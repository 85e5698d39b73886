#pragma once
// Column node records: two geometry boxes of a column before a fixed marker
// (u64 3, u64 all ones) with the column's id, and the two rules that read a
// bottom or a cut vertical extent of the column from them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_column_nodes {

using Box = std::array<double, 6>;  // x0, y0, z0, x1, y1, z1
using NodePairs = std::vector<std::pair<Box, Box>>;

// The six f64 at the offset, when each is below 100000 in magnitude and the
// box is not empty on any axis.
std::optional<Box> boxes(std::span<const std::byte> bytes, std::uint64_t offset);

std::map<std::uint32_t, NodePairs> column_nodes(RevitFile& file, const std::map<std::uint32_t, Box>& columns);

// A bottom of the column that differs from its box's.
std::optional<std::pair<std::uint32_t, double>> column_bottoms(std::uint32_t id, const NodePairs& pairs,
                                                               const std::map<std::uint32_t, Box>& columns);
// A vertical extent (bottom, top) cut short of the column's box.
std::optional<std::tuple<std::uint32_t, double, double>> column_cut_extents(std::uint32_t id, const NodePairs& pairs,
                                                                            const std::map<std::uint32_t, Box>& columns);

}  // namespace rvt::research::partition_column_nodes
