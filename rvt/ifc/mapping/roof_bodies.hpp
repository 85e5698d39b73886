#pragma once
// The solid of an extrusion roof: its section (the top line, then the
// bottom line back) swept along one model axis across its record box.

#include <optional>
#include <vector>

#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/mapping/fields.hpp"

namespace rvt::ifc::mapping {

struct RoofExtrusion {
    int axis = 0;  // 0: along x, 1: along y
    std::vector<entities::Point2> top, bottom;  // (u, v): across the axis, up
};
std::optional<RoofExtrusion> roof_extrusion_from_fields(Fields fields);

std::optional<entities::SolidShape> roof_extrusion_solid(double ox, double w, double oy, double d, double oz,
                                                        const RoofExtrusion& roof);

}  // namespace rvt::ifc::mapping
