#pragma once
// The regions of Areas as Revit's own area plan bounds them: the plan
// topology of each area plan (segments, circuits, nested components and the
// Areas it bounds) rebuilt as loops of lines and arcs along the area boundary
// curves, checked against the circuit areas the file stores, and written as
// vertex loops whose edges are straight or arcs through a middle point.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/partition_area_boundaries.hpp"
#include "rvt/value_source.hpp"

namespace rvt::research::partition_area_bodies {
struct AreaRegion;
}

namespace rvt::research::native_area_regions {

using partition_area_boundaries::Point;
using graph_value::Fv;

// Where a record was read: its stream, byte offset and element id. Kept only
// while the file's value-source notes are on.
using RegionSource = SourcePart;

// ---- Plan topology model ------------------------------------------------------

// A side of a circuit, or the key of a segment: the bounding element, the
// major index and the sub index. A negative sub (~s) runs along the segment
// of sub s backwards.
struct SegmentKey {
    std::int64_t element = 0;
    std::int64_t major = 0;
    std::int64_t sub = 0;
    auto operator<=>(const SegmentKey&) const = default;
};
// The key of the segment a side runs along.
SegmentKey segment_of(SegmentKey side) noexcept;

struct Segment {
    Point start, end;
    double param0 = 0, param1 = 0;  // fractions of the curve's parameter range
};

struct Circuit {
    std::vector<SegmentKey> sides;
    double area = 0;  // as the file stores it
};

using Cell = std::pair<std::int64_t, std::int64_t>;

struct Plan {
    std::optional<RegionSource> source;
    std::map<SegmentKey, Segment> segments;
    std::map<std::int64_t, Circuit> circuits;
    std::map<std::int64_t, std::vector<std::int64_t>> components;  // enclosing circuit → outer circuits inside it
    std::set<std::int64_t> rooms;
    std::map<Cell, std::vector<Point>> endpoints;  // segment end points in cells of 0.001
};

// The carriers of an area boundary curve; the point at parameter t is
// origin + t · direction, or centre + radius · (cos t · x_axis + sin t · y_axis).
struct LineCarrier {
    Point origin, direction;
    double start = 0, end = 0;
};
struct ArcCarrier {
    Point centre;
    double radius = 0;
    Point x_axis, y_axis;
    double start = 0, end = 0;
};

struct SchemeSegment {
    double start = 0, end = 0, offset = 0;
};

struct BoundaryCurve {
    std::variant<LineCarrier, ArcCarrier> geometry;
    std::vector<SchemeSegment> scheme_segments;
    std::optional<RegionSource> source;
};
using Curves = std::map<std::int64_t, BoundaryCurve>;

struct LineEdge {
    Point start, end;
};
// Runs from the point at start_angle to the point at start_angle + sweep;
// a positive sweep runs counterclockwise.
struct ArcEdge {
    double radius = 0, start_angle = 0, sweep = 0;
    Point centre;
};
using RegionEdge = std::variant<LineEdge, ArcEdge>;
Point start_point(const RegionEdge& edge) noexcept;
Point end_point(const RegionEdge& edge) noexcept;

// A closed loop of edges; branch[i] is set when the start of edge i is a
// vertex where more than two boundary segments end.
struct CircuitLoop {
    std::vector<RegionEdge> edges;
    std::vector<bool> branch;
};

// The work of one Area, shared by its outer circuit and its holes.
struct EdgeBudget {
    std::uint64_t edges = 0;
    std::uint64_t scheme = 0;
    bool too_large = false;
};

// The sides without back-and-forth pairs.
std::vector<SegmentKey> without_spurs(std::span<const SegmentKey> sides);

// The circuit as a closed loop along its boundary curves, or none (with
// budget.too_large set when a limit was passed).
std::optional<CircuitLoop> circuit_edges(const Plan& plan, std::span<const SegmentKey> sides, const Curves& curves,
                                         EdgeBudget& budget);

// ---- Written loops ----------------------------------------------------------------

// Mark i describes the edge from vertex i to the next: an arc through `mid`
// when `bulge` is set, else straight.
struct ArcMark {
    bool bulge = false;
    Point mid;
    bool operator==(const ArcMark&) const = default;
};

struct WrittenLoop {
    std::vector<Point> vertices;
    std::vector<ArcMark> arcs;
};

// The two refusals of a loop: "area_arc_not_finite" and
// "area_circuit_area_differs".
std::expected<WrittenLoop, std::string_view> written_loop(std::span<const RegionEdge> edges, const std::vector<bool>& flags);
// Signed area (positive counterclockwise) with arc edges taken exactly;
// none for a degenerate arc or a result that is not finite.
std::optional<double> written_area(std::span<const Point> vertices, std::span<const ArcMark> marks);
WrittenLoop reversed_loop(const WrittenLoop& loop);
// The loop flattened for point tests: arcs in steps of at most two degrees.
std::vector<Point> edges_polyline(std::span<const RegionEdge> edges);
// Even-odd rule.
bool inside(std::span<const Point> polygon, Point point) noexcept;
double edge_loop_area(std::span<const RegionEdge> edges) noexcept;

// ---- Area regions -------------------------------------------------------------------

struct AreaPlace {
    std::optional<RegionSource> source;
    std::int64_t circuit = 0;
    Point point;
};

struct AreaRegion {
    std::vector<Point> outer;  // counterclockwise
    std::vector<ArcMark> outer_arcs;
    std::vector<std::vector<Point>> inner;  // each clockwise
    std::vector<std::vector<ArcMark>> inner_arcs;
    std::vector<RegionSource> records;  // the Area's, the topology's, then each curve's; empty unless all known
    std::set<std::uint32_t> curve_ids;
};

// A region, or the reason key why none was made.
using AreaOutcome = std::variant<AreaRegion, std::string_view>;
using AreaRegions = std::map<std::uint64_t, AreaOutcome>;

// The plan topology of one "PlanTopology" object value, or none when any
// part of it is ill-formed.
std::optional<Plan> plan_of(const Fv& topology, std::optional<RegionSource> source);
// The area boundary curve of one "CurveElem" record, or none.
std::optional<BoundaryCurve> boundary_curve(const native_graph_reads::Record& record, std::optional<RegionSource> source);
// The region of one Area in its plan.
AreaOutcome region(const AreaPlace& place, const Plan& plan, const Curves& curves);

// The regions of the asked Areas that the walk found; empty when a walk fails.
AreaRegions area_regions(RevitFile& file, const std::set<std::uint64_t>& ids,
                         const native_graph_reads::RecordWalk& walk = native_graph_reads::extract_graphs());

// A region in the form the Area bodies compare with their boundary lines.
partition_area_bodies::AreaRegion body_region(AreaRegion region);

}  // namespace rvt::research::native_area_regions
