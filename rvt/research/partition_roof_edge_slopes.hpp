#pragma once
// The slope records of footprint-roof sketch lines (releases 2024 and 2025):
// whether a line defines a slope, the angle its roof plane rises at and, in
// 2025, its plate offset, found by byte pattern after each line's record
// header; copies that disagree leave the line out.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_roof_slopes {

struct EdgeSlope {
    double angle = 0;   // radians, 0 < angle < pi/2
    double value = 0;   // the plate offset (2025), 0 in 2024
    bool defines = false;
    bool operator==(const EdgeSlope&) const = default;
};

// The slope block in the window [start, end) of one record.
std::optional<EdgeSlope> edge_slope_in(std::span<const std::byte> stream, std::uint64_t start, std::uint64_t end,
                                       std::uint32_t release);

// One slope per wanted line whose copies agree. Never fails: a stream that
// cannot be read is passed over.
std::map<std::uint32_t, EdgeSlope> scan_edge_slopes(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& lines);

}  // namespace rvt::research::partition_roof_slopes
