#pragma once
// The plan outline of a floor, roof, room, area, shaft void or landing: closed
// rings of plan points with holes, further disjoint pieces and tagged void
// openings. The recovery writes it onto an element as the m_plan_profile_
// fields and every later consumer reads it back from them; this module holds
// the type, that field format, and the builders that turn loose lines and
// closed loops into profiles.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/partition_beam_axes.hpp"

namespace rvt::research::element_record_plan_profiles {

struct PlanPoint {
    double x = 0, y = 0;
    bool operator==(const PlanPoint&) const = default;
};
// Closed implicitly: the last point joins the first.
using Ring = std::vector<PlanPoint>;

struct PlanPiece {
    Ring outer;               // counter-clockwise
    std::vector<Ring> inner;  // clockwise
    bool operator==(const PlanPiece&) const = default;
};

struct VoidOpening {
    std::uint64_t piece = 0;  // 0 the main outline, k the piece k - 1
    std::uint32_t first_line = 0;
    Ring points;
    bool operator==(const VoidOpening&) const = default;
};

using Fields = std::vector<std::pair<std::string, InstanceField>>;

struct PlanProfile {
    Ring outer;
    std::vector<Ring> inner;
    std::vector<std::uint32_t> segments;  // the sketch curves solved from; only their count is stored
    std::vector<PlanPiece> pieces;        // in decreasing order of area
    std::vector<VoidOpening> void_openings;
    std::optional<std::uint64_t> first_piece;  // the piece drawn first, numbered as VoidOpening::piece
    bool operator==(const PlanProfile&) const = default;

    // Ring points of the main outline and every piece, holes included.
    std::size_t vertex_count() const noexcept;
    // The fields to append to an element, in their fixed order.
    Fields fields() const;
};

// The loop value of a ring: one [x, y] list of two floats per point.
InstanceField loop_field(const Ring& ring);
std::optional<Ring> points_from_field(const InstanceField& value);
std::optional<PlanPiece> piece_from_field(const InstanceField& value);
// The profile stored in an element's fields, or none.
std::optional<PlanProfile> plan_profile_from_fields(std::span<const std::pair<std::string, InstanceField>> fields);

// ---- Construction -----------------------------------------------------------

double signed_area(const Ring& ring) noexcept;  // positive when counter-clockwise

// The vertices of one sketch solve; `work` bounds its vertex and edge
// searches ("sketch_loop_solve").
struct Vertices {
    std::vector<PlanPoint> points;
    std::vector<std::uint64_t> degrees;
    std::uint64_t work = 0;
    // The vertex within 1e-6 of (x, y), added when new; none once the work
    // budget is spent.
    std::optional<std::size_t> intern(double x, double y);
    // Adds to the work; false once the budget is spent (the stop is recorded
    // by the call that crossed it).
    bool charge(std::uint64_t amount);
};
using Edges = std::vector<std::pair<std::size_t, std::size_t>>;
// Adds the edge unless it is degenerate, repeated, or a third edge at a vertex.
bool push_edge(Vertices& vertices, Edges& edges, PlanPoint start, PlanPoint end);

using Line2 = std::pair<PlanPoint, PlanPoint>;
std::optional<PlanProfile> plan_profile_from_lines(const std::vector<Line2>& lines);
std::optional<PlanProfile> profile_from_loops(std::vector<Ring> rings);

// Whether two rings cross or touch.
bool edges_meet(const Ring& a, const Ring& b) noexcept;

// A polyline for an arc, each chord within 5e-4 of it; at most 513 points.
std::optional<std::vector<partition_beam_axes::Point3>> arc_points(const partition_beam_axes::BoundedArc& arc);

// A point known to lie on the sketch curve `curve_id`.
struct SketchMark {
    std::uint32_t curve_id = 0;
    PlanPoint point;
    bool straight = false;
};
using LineEnds = std::map<std::uint32_t, Line2>;

// Which holes are void openings and which sketch line starts each; replaces
// the profile's void openings.
void tag_voids(PlanProfile& profile, const std::vector<SketchMark>& marks, const LineEnds* line_ends);
// rings: the main outline, then each further piece's outer ring.
std::optional<std::size_t> first_drawn_piece(const std::vector<Ring>& rings, std::vector<SketchMark> marks);
// The smallest curve id of the marks on each hole that has one.
std::vector<std::uint32_t> void_first_lines(const PlanProfile& profile, const std::vector<SketchMark>& marks);

}  // namespace rvt::research::element_record_plan_profiles
