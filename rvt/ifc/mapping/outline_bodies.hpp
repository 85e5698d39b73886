#pragma once
// Bodies of areas, extruded from the outline the area recovery stored (with
// circular arcs where it holds them), and the description of the boundary
// the floor recovery found.

#include <optional>
#include <variant>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/mapping/field_readers.hpp"

namespace rvt::ifc::mapping {

struct AreaDrawn {
    PlanProfile plan;
    entities::Extrusion body;
    double centre_x = 0.0, centre_y = 0.0;
    double base = 0.0;
    bool joined = false;
    bool plan_topology = false;
    bool unchecked = false;
};

// One entry per ring point: no arc, or an arc through the point.
using ArcEntry = std::optional<Point2>;
using ArcTable = std::vector<std::vector<ArcEntry>>;

std::optional<ArcTable> area_arcs(Fields fields, const PlanProfile& plan);
std::optional<AreaDrawn> area_body_from_decoded(const DecodedElement& e);
std::optional<entities::PropertySet> floor_boundary_annotation_from_decoded(const DecodedElement& e);

// The "RvtElementRecordGeometry" set of an area: where its body and outline
// came from, or why it has none.
entities::PropertySet area_property_set(const DecodedElement& e, const AreaDrawn* area);

}  // namespace rvt::ifc::mapping
