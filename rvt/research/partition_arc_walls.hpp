#pragma once
// Building storeys from the arc walls of the partition scan: one storey per
// distinct base elevation, named from the storey names among the
// partition's strings where they fit, else after their elevation.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/research/arc_wall_scan.hpp"

namespace rvt::research::partition_arc_walls {

// N of a name of the form "Level N" (white space between digits ignored).
std::optional<std::uint32_t> parse_level_number(std::string_view text);

// The same names, unchanged, ordered bottom to top.
std::vector<std::string> order_building_storey_names(std::span<const std::string> names);

struct ArcWallStorey {
    std::string name;
    double elevation = 0.0;  // feet
};

struct ArcWallStoreys {
    std::vector<ArcWallStorey> storeys;  // ascending elevation, one per distinct elevation
};

ArcWallStoreys recover_storeys_from_arc_walls(std::span<const PartitionArcWall> walls,
                                              std::span<const std::string> candidates);

}  // namespace rvt::research::partition_arc_walls
