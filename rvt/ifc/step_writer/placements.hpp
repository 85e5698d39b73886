#pragma once
// How every element relates to the spatial structure and to other elements:
// folded into another body, an opening in its host, inside a space, part of
// a whole, on a storey or directly in the building.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "rvt/ifc/model.hpp"
#include "rvt/ifc/step_writer.hpp"

namespace rvt::ifc::step_writer {

struct PlacementRelation {
    enum class Kind : std::uint8_t { Folded, InHost, InSpace, PartOf, OnStorey, InBuilding };
    Kind kind = Kind::InBuilding;
    std::size_t index = 0;  // host, space or whole entity index, or storey position
    bool operator==(const PlacementRelation&) const = default;
};

struct FoldedBodies {
    std::map<entities::EntityIndex, std::vector<entities::Extrusion>> pieces;  // whole -> folded extrusions
    std::set<entities::EntityIndex> folded;
};

FoldedBodies fold_body_pieces(const IfcModel& model);
std::vector<std::optional<PlacementRelation>> placements(const IfcModel& model);
std::map<entities::EntityIndex, entities::EntityIndex> aggregate_wholes(const std::vector<entities::IfcEntity>& list);
std::set<entities::EntityIndex> aggregate_parts_of_elements(const std::vector<entities::IfcEntity>& list);
bool every_storey_holds_an_element(const IfcModel& model);
std::map<entities::EntityIndex, std::string> host_references(const std::vector<entities::IfcEntity>& list);

// The IFCLOCALPLACEMENT of a port relative to its host's placement; gives
// its number.
std::uint64_t port_placement(StepWriter& w, std::uint64_t parent, const std::optional<entities::Point3>& host_origin,
                             std::optional<double> host_rotation, const entities::Point3& location,
                             const std::optional<entities::Vector3>& direction);

}  // namespace rvt::ifc::step_writer
