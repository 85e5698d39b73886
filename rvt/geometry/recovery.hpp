#pragma once
// Plan outlines of floors and location lines of walls, recovered from the
// fields of a decoded element, whatever field carries them. Each recovery
// gives the value or a failure with a message and a stable reason code.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rvt/element_id.hpp"
#include "rvt/elements.hpp"
#include "rvt/typed_views.hpp"

namespace rvt::geometry {

struct Failed {
    std::string message;
    std::string_view reason;
};

template <typename T>
using RecoveryOutcome = std::variant<T, Failed>;

enum class FloorBoundarySource : std::uint8_t { SchemaSketch = 0, PartitionPlanLoop = 1 };

struct FloorBoundary {
    std::vector<std::pair<double, double>> points;
    bool closed = false;
    FloorBoundarySource source = FloorBoundarySource::SchemaSketch;
};

enum class WallLocationSource : std::uint8_t { ArcWallPartition = 0, SchemaEndpoints = 1 };
enum class OpeningKind : std::uint8_t { Door = 0, Window = 1 };

struct LineSegment {
    std::array<double, 3> start{}, end{};
};

struct WallLocationCurve {
    std::optional<ElementId> handle;
    LineSegment curve;
    WallLocationSource source = WallLocationSource::SchemaEndpoints;
};

RecoveryOutcome<FloorBoundary> recover_floor_boundary(const DecodedElement& e);
RecoveryOutcome<WallLocationCurve> recover_wall_location_curve(const DecodedElement& e);
RecoveryOutcome<WallLocationCurve> recover_wall_location_curve_from_wall(const views::Wall& wall, const DecodedElement& e);

}  // namespace rvt::geometry
