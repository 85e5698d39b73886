#pragma once
// The openings that hosted doors and windows cut through their hosts: how
// far across the host they reach, where they sit in the filler's own axes,
// and their measured size; and the drawn sizes of the fillers, both from the
// values the element mapping hands on.

#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/model_completion.hpp"
#include "rvt/research/native_symbol_cuts.hpp"
#include "rvt/research/partition_instance_transforms.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::ifc {

// The element id a product's tag holds: an optional "+" and decimal digits.
std::optional<std::uint64_t> tag_element_id(const entities::Element& e);

// Filler entity index -> the box its opening cuts, in the filler's axes.
std::map<entities::EntityIndex, entities::OpeningCut> opening_cuts_through_hosts(
    const std::vector<entities::IfcEntity>& entities, const HandoffProperties& handoffs);

// The sizes of the fillers whose handoffs give one.
std::map<entities::EntityIndex, entities::FillerSize> filler_sizes_from_handoffs(const HandoffProperties& handoffs);

// (width, depth, height) of a window's cut solid.
std::optional<std::tuple<double, double, double>> cut_solid_size(const std::vector<entities::Property>& properties);
std::optional<double> handoff_positive_length(const std::vector<entities::Property>& properties, std::string_view name);

// The openings that the cut solids of face-hosted instances make through
// their hosts, numbered per host from the highest instance id down; only
// vertical prisms over a convex outline that pass through the host's whole
// depth make one.
using InstanceTransforms = std::map<std::uint32_t, research::partition_instance_transforms::InstanceTransform>;
std::vector<entities::IfcEntity> hosted_cut_openings(const std::vector<entities::IfcEntity>& entities,
                                                     std::vector<research::native_symbol_cuts::HostedCut> cuts,
                                                     const InstanceTransforms& transforms);
// Reads the face-hosted doors and windows of the file and appends the
// openings of their cuts; a read that fails adds nothing.
void attach_hosted_cut_openings(RevitFile& file, std::vector<entities::IfcEntity>& entities);

}  // namespace rvt::ifc
