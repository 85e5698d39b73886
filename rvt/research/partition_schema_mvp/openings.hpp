#pragma once
// Doors, windows and other placed family instances: the family symbol each
// was first placed with, read from the data objects of their graphics
// elements.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/partition_instance_transforms.hpp"
#include "rvt/research/partition_schema_mvp/mep_fields.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::openings {

using ElementList = std::vector<DecodedElement>;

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

// m_original_symbol on the instances of the lists (releases 2024 and later).
void attach_original_symbols(RevitFile& file, std::uint32_t release, std::span<ElementList* const> lists);

}  // namespace rvt::research::partition_schema_mvp::openings
