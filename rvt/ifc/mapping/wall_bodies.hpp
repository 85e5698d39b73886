#pragma once
// Wall bodies: a straight wall from its typed view, a wall drawn along its
// centreline inside its element record box, the plan outline of a curved
// wall, the solid of a tapered wall, and whether a wall is drawn in layers.
// Pure functions; every refusal is an empty result.

#include <optional>
#include <variant>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/mapping/field_readers.hpp"

namespace rvt::ifc::mapping {

inline constexpr double kDefaultWallThickness = 0.6666666666666666;

struct WallRecordGeometry {
    entities::PropertySet set;  // "RvtWallGeometry"
    double length = 0.0;
    double thickness = kDefaultWallThickness;
    double height = 0.0;
    Point2 centre;
    double base = 0.0;
    double angle = 0.0;
};
std::optional<WallRecordGeometry> wall_geometry_from_decoded(const DecodedElement& e);

struct AxisBox {
    std::optional<double> start_trim, end_trim;
    Point2 centre;
    double size_x = 0.0, size_y = 0.0;
    double thickness = 0.0;
};
struct OrientedWall {
    double angle = 0.0;
    std::optional<double> start_trim, end_trim;
    Point2 centre;
    double length = 0.0;
    double width = 0.0;
    double thickness = 0.0;
};
using CentrelineBody = std::variant<AxisBox, OrientedWall>;

struct RecordPlanBox {
    double centre_x = 0.0, centre_y = 0.0, size_x = 0.0, size_y = 0.0;
};
std::optional<CentrelineBody> wall_centreline_body(const WallAxis& axis, const RecordPlanBox& box);

std::optional<std::vector<Point2>> wall_arc_outline(const WallArc& arc);

struct WallTaper {
    Point2 direction;
    double angle = 0.0;
};
std::optional<entities::SolidShape> tapered_wall_solid(const CentrelineBody& body, const WallAxis& axis,
                                                       const WallTaper& taper, double height);

bool layered_wall(Fields fields);

}  // namespace rvt::ifc::mapping
