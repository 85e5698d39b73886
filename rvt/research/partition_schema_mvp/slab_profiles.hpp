#pragma once
// Plan profiles of sketched floors, pads, roofs and ceilings: the loop
// solver that closes an owner's outline from the boxes of its sketch-line
// records, the choice of one copy per record and of each record's owner,
// the checks against the owners' plan boxes and recorded curves, the
// outline from exact line and arc ends, and the readers of the slab fields
// that the export takes back.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"
#include "rvt/research/partition_element_records.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::slabs {

using partition_element_records::PartitionElementRecord;
using element_record_plan_profiles::PlanProfile;
using element_record_plan_profiles::SketchMark;
// Owner id -> smallest x, smallest y, largest x, largest y.
using PlanBoxes = std::map<std::uint32_t, std::array<double, 4>>;
using Profiles = std::map<std::uint32_t, PlanProfile>;

// Copies of one record rank by partition number (none counting as 0), then
// stream name, then offset; the lowest copy wins.
bool lower_copy(const PartitionElementRecord& a, const PartitionElementRecord& b);

// The outline of one owner from the boxes of its records (one copy per
// record, ascending id), with the first-line marks at the box midpoints.
struct BoxSolve {
    PlanProfile profile;
    std::vector<SketchMark> first_lines;
};
std::optional<BoxSolve> profile_from_record_boxes(std::span<const PartitionElementRecord> records);

// What the solve learnt besides the profiles.
struct ProfileEvidence {
    // Owner -> curve id -> (stream, offset) of the lowest copy; kept only
    // with value-source notes on.
    std::map<std::uint32_t, std::map<std::uint32_t, std::pair<std::string, std::uint64_t>>> curve_sources;
    std::set<std::uint32_t> split_copy_ids;  // records whose copies disagreed
    std::set<std::uint32_t> exact_end_owners;
    std::map<std::uint32_t, std::vector<SketchMark>> first_lines;  // owners whose profile has void openings
};

// The extent of the profile's outline and pieces within 0.001 of the
// owner's plan box on every side.
bool fits_plan_box(const PlanBoxes& boxes, std::uint32_t owner, const PlanProfile& profile);

Profiles solve_sketch_plan_profiles(RevitFile& file, std::uint32_t release, std::span<const PartitionElementRecord> records,
                                    const PlanBoxes& plan_boxes, const std::set<std::uint32_t>& left_out_ids, bool read_curves,
                                    ProfileEvidence& evidence);

// The profiles of the owners in the plan boxes, their void openings tagged
// again with exact line ends, their sources noted. Never fails.
Profiles sketch_plan_profiles(RevitFile& file, std::uint32_t release, std::span<const PartitionElementRecord> records,
                              const PlanBoxes& plan_boxes, const std::set<std::uint32_t>& left_out_ids, bool read_curves);

// The first m_slab_top_plane of three floats (a, b, c: z = a x + b y + c).
std::optional<std::array<double, 3>> slab_top_plane_from_fields(std::span<const std::pair<std::string, InstanceField>> fields);
// The first text m_slab_shape_unread: why a shape edit was not read.
std::optional<std::string_view> slab_shape_unread_from_fields(std::span<const std::pair<std::string, InstanceField>> fields);

}  // namespace rvt::research::partition_schema_mvp::slabs
