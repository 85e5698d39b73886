#pragma once
// Roof properties for the roof steps: the slope arrow of a roof (releases
// 2024 and 2025) and its fascia depth (2025), by byte anchors after each
// roof's element data header, and the rafter cut of a profile roof (2025)
// from the decoded object graphs.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "rvt/error.hpp"

namespace rvt {
class RevitFile;
}
namespace rvt::research::native_document {
struct Record;
}

namespace rvt::research::partition_roof_slopes {

struct ArrowHeights {
    double tail_height = 0, head_height = 0, angle = 0;
    bool by_slope = false;  // set by its angle: accepted even when the heights are equal
    bool operator==(const ArrowHeights&) const = default;
};

enum class RafterCut : std::uint8_t { Plumb = 0, TwoCutPlumb = 1, TwoCutSquare = 2 };

// The first accepted arrow in the window [start, end) of a header at h.
std::optional<ArrowHeights> arrow_in(std::span<const std::byte> stream, std::uint64_t h, std::uint64_t end);
std::optional<double> fascia_depth_in(std::span<const std::byte> stream, std::uint64_t h, std::uint64_t end);

std::expected<std::map<std::uint32_t, ArrowHeights>, rvt::error::Error> scan_arrow_heights(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted);
std::expected<std::map<std::uint32_t, double>, rvt::error::Error> scan_fascia_depths(RevitFile& file, std::uint32_t release,
                                                                                      const std::set<std::uint32_t>& wanted);
std::map<std::uint32_t, RafterCut> scan_rafter_cuts(RevitFile& file, std::uint32_t release,
                                                    const std::set<std::uint32_t>& wanted);

// The 2008 to 2023 layouts keep a roof's parameters in its element data:
// lengths as (f64 value, i32 parameter id) pairs, choices as (i32 parameter
// id, u32 value) pairs. The fascia depth is the f64 before the first id
// -1001711 of the window (0 <= depth < 100), the rafter cut the code after
// the first id -1001710.
std::optional<double> fascia_depth_32_in(std::span<const std::byte> window);
std::optional<RafterCut> rafter_cut_32_in(std::span<const std::byte> window);
// One value per wanted roof whose copies agree ("roof_fascia_depth",
// "roof_rafter_cut"); nothing outside 2008 to 2023.
std::map<std::uint32_t, double> scan_fascia_depths_32(RevitFile& file, std::uint32_t release,
                                                      const std::set<std::uint32_t>& wanted);
std::map<std::uint32_t, RafterCut> scan_rafter_cuts_32(RevitFile& file, std::uint32_t release,
                                                       const std::set<std::uint32_t>& wanted);

// The walk's record rule: the rafter cut of one ProfileRoof record.
std::optional<RafterCut> rafter_cut_of(const native_document::Record& record);

}  // namespace rvt::research::partition_roof_slopes
