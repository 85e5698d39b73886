#pragma once
// Extrusion roofs: a profile sketched in a vertical plane (lines and clamped
// B-splines) is the roof's top; its type thickness hangs below it square to
// the curve; the recovery writes both curves and the axis the roof runs
// along, and the export reads them back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/partition_beam_axes.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::roofs {

using ProfilePoint = std::pair<double, double>;  // (u, z): along the sketch plane, up
using ProfileCurve = std::vector<ProfilePoint>;

// The polyline of a spline within 0.0001 of it, when its control points lie
// in the record's box (minimum x, y, z, then maximum).
std::optional<std::vector<partition_beam_axes::Point3>> roof_extrusion_spline_points(const partition_beam_axes::BoundedSpline& spline,
                                                                                    const std::array<double, 6>& box);

// The underside of a top curve (u rising): offset square to it by the
// thickness with mitred joins, cut plumb at the top's two ends.
std::optional<ProfileCurve> roof_extrusion_bottom(const ProfileCurve& top, double thickness);

// m_roof_extrusion_axis, m_roof_extrusion_top and m_roof_extrusion_bottom
// on roofs without a plan profile (releases 2024 to 2027).
void attach_extrusion_roofs(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& elements);

struct RoofExtrusion {
    ProfileCurve top, bottom;
    std::uint32_t axis = 0;  // 0: the roof runs along x, 1: along y
};
std::optional<RoofExtrusion> roof_extrusion_from_fields(const std::vector<std::pair<std::string, InstanceField>>& fields);

}  // namespace rvt::research::partition_schema_mvp::roofs
