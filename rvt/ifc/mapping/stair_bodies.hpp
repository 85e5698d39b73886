#pragma once
// Bodies of stair runs (a side profile extruded across the run, or separate
// tread prisms as one mesh), spiral runs (one annular tread prism per tread)
// and tread landings (their outline with arcs, extruded between two heights),
// read back from the fields the stair recovery writes.

#include <array>
#include <optional>
#include <vector>

#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/mapping/fields.hpp"

namespace rvt::ifc::mapping {

struct StairRunBody {
    std::vector<entities::Point2> profile;  // (s along the climb, z up)
    std::vector<std::vector<entities::Point2>> pieces;
    std::array<double, 3> origin{};
    entities::Point2 climb, across;
    double width = 0.0;
};
std::optional<StairRunBody> stair_run_body_from_fields(Fields fields);

struct SpiralTread {
    double bottom = 0.0, top = 0.0, start = 0.0, outer_end = 0.0, inner_end = 0.0;
};
struct SpiralRunBody {
    std::vector<SpiralTread> treads;
    entities::Point2 centre;
    double inner_radius = 0.0, outer_radius = 0.0;
};
std::optional<SpiralRunBody> spiral_run_body_from_fields(Fields fields);

struct LandingCurve {
    bool arc = false;
    entities::Point2 start, middle, end;
};
struct LandingTreadBody {
    std::vector<LandingCurve> outline;
    double bottom = 0.0, top = 0.0;
};
std::optional<LandingTreadBody> landing_tread_body_from_fields(Fields fields);

// The bodies relative to the element origin o.
entities::SolidShape stair_run_solid(const StairRunBody& b, const std::array<double, 3>& o);
entities::SolidShape spiral_run_solid(const SpiralRunBody& b, const std::array<double, 3>& o);
entities::SolidShape landing_tread_solid(LandingTreadBody b, const std::array<double, 3>& o);

}  // namespace rvt::ifc::mapping
