#pragma once
// Doors, windows and other placed family instances: the family symbol each
// was first placed with, read from the data objects of their graphics
// elements.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/research/native_symbol_cuts.hpp"
#include "rvt/research/partition_instance_transforms.hpp"
#include "rvt/research/partition_type_parameters.hpp"
#include "rvt/research/partition_schema_mvp/mep_fields.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::openings {

using ElementList = std::vector<DecodedElement>;
using Placement = partition_instance_transforms::InstanceTransform;
using Placements = std::expected<std::map<std::uint32_t, Placement>, rvt::error::Error>;
using PlanVector = std::pair<double, double>;

// The flips the cut-loop step writes and the placement-axes step reads.
inline constexpr char hand_flipped[] = "m_hand_flipped";
inline constexpr char facing_flipped[] = "m_facing_flipped";

// Whether the placement's z axis is the world z axis, within 1e-9.
bool stands_upright(const Placement& placement);
// The first of the x, y and z axes that lies level within 1e-9, or none.
const double* level_axis(const Placement& placement);

// The opening a door or window cuts in its host: centre in plan, unit axis
// along its width, base elevation, width and height.
struct FillerOpening {
    double x = 0, y = 0, axis_x = 0, axis_y = 0, base = 0, width = 0, height = 0;
    bool operator==(const FillerOpening&) const = default;
};
// Appends the seven m_filler_opening_ fields, when the placement stands
// upright with a horizontal axis of plan length above 0.5.
void push_filler_opening(DecodedElement& element, const partition_instance_transforms::InstanceTransform& placement,
                         double along, double base_offset, double width, double height);
std::optional<FillerOpening> filler_opening_from_fields(mep::FieldSpan fields);

// Releases 2024 to 2027: windows from their type's width, height and sill,
// doors from their type's opening size when their box height matches it;
// doors also get their type's nominal size.
void attach_window_openings(RevitFile& file, std::uint32_t release, ElementList& windows);
void attach_door_openings(RevitFile& file, std::uint32_t release, ElementList& doors);
void attach_door_sizes(RevitFile& file, std::uint32_t release, ElementList& doors);
// The ids of the "Default Sill Height" parameter elements the streams name.
std::set<std::int64_t> sill_parameter_ids(RevitFile& file, const std::set<std::uint32_t>& declared);

// Releases 2024 to 2027. Family instances turned off the world axes in plan
// get the unit plan direction of their level axis and their plan origin;
// doors and windows get the plan components of their placement's y axis as
// they face.
void attach_instance_axes(RevitFile& file, std::uint32_t release, std::span<ElementList* const> lists);
std::optional<PlanVector> instance_x_axis_from_fields(mep::FieldSpan fields);
void attach_opening_facings(RevitFile& file, std::uint32_t release, ElementList& doors, ElementList& windows);

// What the cut-loop steps read, for the whole id set at once; the file's own
// readers by default.
struct CutLoopReads {
    std::function<std::expected<native_symbol_cuts::InstanceCuts, rvt::error::Error>(const std::set<std::uint64_t>&)> cuts;
    std::function<std::map<std::uint32_t, partition_type_parameters::DoorTypeSize>(const std::set<std::uint32_t>&)> door_sizes;
    std::function<Placements(const std::set<std::uint32_t>&)> placements;
    std::function<std::expected<std::map<std::uint64_t, double>, rvt::error::Error>(const std::set<std::uint64_t>&)> wire_widths;
    // The element's record reference ids, or none.
    std::function<std::optional<std::vector<std::uint64_t>>(const DecodedElement&)> references;
};
CutLoopReads cut_loop_reads(RevitFile& file, std::uint32_t release);

// Releases 2015 to 2023: cut-loop sizes, and a filler opening placed by the
// instance's own stored placement when it has none yet.
void attach_cut_loop_openings_32(const CutLoopReads& reads, std::uint32_t release, ElementList& doors, ElementList& windows);
// Releases 2024 to 2027: flips, host correction, cut-solid, cut-loop, drawn
// symbol and instance-box sizes, symbol wire widths, and cut-loop filler
// openings for the openings their type gave none.
void attach_cut_loop_sizes(const CutLoopReads& reads, std::uint32_t release, ElementList& doors, ElementList& windows,
                           const std::set<std::uint32_t>& wall_ids, const std::set<std::uint32_t>& plain_wall_ids);

// Releases 2024 to 2027: the plan x axis of doors and windows along a world
// axis and their host wall, reversed by their flips (and by the flip of a
// curtain wall host found in the native records). The hosts default to the
// native instance hosts.
using HostRead = std::function<std::expected<std::map<std::uint64_t, std::uint64_t>, rvt::error::Error>(const std::set<std::uint64_t>&)>;
void attach_opening_placement_axes(RevitFile& file, std::uint32_t release, const ElementList& walls, ElementList& doors,
                                   ElementList& windows, const HostRead& hosts = {});
std::optional<PlanVector> opening_placement_x_axis_from_fields(mep::FieldSpan fields);
bool opening_placement_from_stored_host(mep::FieldSpan fields);

// m_original_symbol on the instances of the lists (releases 2024 and later).
void attach_original_symbols(RevitFile& file, std::uint32_t release, std::span<ElementList* const> lists);

}  // namespace rvt::research::partition_schema_mvp::openings
