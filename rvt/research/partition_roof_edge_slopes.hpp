#pragma once
// The slope records of footprint-roof sketch lines (releases 2024 and 2025,
// and the older block of 2008 to 2023):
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

// One slope per wanted line whose copies agree. Never fails: a stream that
// cannot be read is passed over.
std::map<std::uint32_t, EdgeSlope> scan_edge_slopes(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& lines);

// The 2008 to 2023 layouts keep the same facts in another block inside each
// sketch line's element data: the angle, 16 zero bytes, a u32 of 0 or 1, the
// u32 7, sixteen FF bytes (the second four of which a floor line may fill with
// a level's id), a small negative i32 and the four flag bytes. The first block
// of the window that passes every check, or none.
std::optional<EdgeSlope> edge_slope_32_in(std::span<const std::byte> window);
// One slope per wanted line whose copies agree ("edge_slope"); nothing
// outside 2008 to 2023.
std::map<std::uint32_t, EdgeSlope> scan_edge_slopes_32(RevitFile& file, std::uint32_t release,
                                                       const std::set<std::uint32_t>& lines);

}  // namespace rvt::research::partition_roof_slopes
