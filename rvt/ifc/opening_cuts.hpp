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

namespace rvt::ifc {

// Filler entity index -> the box its opening cuts, in the filler's axes.
std::map<entities::EntityIndex, entities::OpeningCut> opening_cuts_through_hosts(
    const std::vector<entities::IfcEntity>& entities, const HandoffProperties& handoffs);

// The sizes of the fillers whose handoffs give one.
std::map<entities::EntityIndex, entities::FillerSize> filler_sizes_from_handoffs(const HandoffProperties& handoffs);

// (width, depth, height) of a window's cut solid.
std::optional<std::tuple<double, double, double>> cut_solid_size(const std::vector<entities::Property>& properties);
std::optional<double> handoff_positive_length(const std::vector<entities::Property>& properties, std::string_view name);

}  // namespace rvt::ifc
