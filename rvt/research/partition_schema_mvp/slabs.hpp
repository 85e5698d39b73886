#pragma once
// The per-item rules of the slab steps: which sketch curve lists and curve
// records a sketch solve takes and how its curves become plan segments and
// sketch marks, which copies of disputed records count, how shaft sketches
// become void outlines and which of them a slab takes, and how a slab shape
// edit becomes a plane or a flat step.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"
#include "rvt/research/native_parameters.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_element_records.hpp"

namespace rvt::research::partition_schema_mvp::slabs {

using partition_element_records::PartitionElementRecord;
using element_record_plan_profiles::Line2;
using element_record_plan_profiles::PlanProfile;
using element_record_plan_profiles::Ring;
using element_record_plan_profiles::SketchMark;
using Box = std::array<double, 6>;  // minimum x, y, z, then maximum x, y, z
using Lines = std::map<std::uint32_t, partition_beam_axes::BoundedLine>;
using Arcs = std::map<std::uint32_t, partition_beam_axes::BoundedArc>;
using CurveLists = std::map<std::uint32_t, std::vector<std::uint32_t>>;

// ---- Sketch solves ----------------------------------------------------------------

CurveLists select_curve_lists(const CurveLists& lists, const std::set<std::uint32_t>& to_solve, const std::set<std::uint32_t>& excluded);
// (record index, sketch id) of the curve records a solve takes.
std::vector<std::pair<std::size_t, std::uint32_t>> assign_curve_records(const std::vector<PartitionElementRecord>& records,
                                                                         const std::set<std::uint32_t>& excluded,
                                                                         const CurveLists& selected);
std::vector<std::uint32_t> changed_sketches(const CurveLists& selected, const std::map<std::uint32_t, std::set<std::uint32_t>>& held);
std::vector<std::uint32_t> all_curve_ids(const std::map<std::uint32_t, std::map<std::uint32_t, Box>>& sketches);
std::vector<partition_beam_axes::Point3> curve_end_points(const std::set<std::uint32_t>& curves, const Lines& lines, const Arcs& arcs);

struct CurveSegments {
    std::vector<Line2> segments;
    std::uint32_t curve = 0;
    bool arc = false;
};
std::optional<std::vector<CurveSegments>> sketch_segments(const std::map<std::uint32_t, Box>& curves, const Lines& lines,
                                                          const Arcs& arcs, const std::vector<partition_beam_axes::Point3>& ends);

// The marks of a sketch solved from its curve records: one per curve, at the
// midpoint of its first segment.
std::vector<SketchMark> record_marks(const std::vector<CurveSegments>& curves);

// ---- Current copies of sketch records -------------------------------------------------

std::vector<std::pair<std::uint32_t, std::set<std::uint32_t>>> disputed_records(
    const std::map<std::uint32_t, std::vector<Box>>& copies, const std::map<std::uint32_t, std::set<std::uint32_t>>& partitions);

// ---- Shafts -----------------------------------------------------------------------

struct ShaftItem {
    std::vector<Line2> segments;
    bool straight = false;
};
std::optional<std::vector<ShaftItem>> shaft_curve_segments(const std::set<std::uint32_t>& curves, const Lines& lines, const Arcs& arcs);
std::vector<Line2> crossing_filter(const std::vector<ShaftItem>& items);
// The ring of a shaft's sketch: its level lines and circles with the crossing
// diagonals dropped, closed into one ring without holes or further pieces
// whose extent lies within 0.001 of the shaft's plan box (smallest x,
// smallest y, largest x, largest y); none otherwise.
std::optional<Ring> shaft_ring(const std::set<std::uint32_t>& curves, const Lines& lines, const Arcs& arcs,
                               const std::array<double, 4>& box);

struct ShaftOutline {
    Ring ring;
    double bottom = 0, top = 0;
};
std::vector<Ring> accepted_shaft_voids(const std::vector<ShaftOutline>& outlines, double z, double h, const Ring& outer,
                                       const std::vector<Ring>& holes);
// The outline with a notch where a ring crosses its edge: the ring's part
// inside the outline replaces the outline's part inside the ring. Only for a
// ring that crosses the outline's edges at exactly two points, each well
// inside an edge of both (no corner within 1e-6 of the other ring's edges)
// and clear of the outline's holes; none otherwise. The result runs
// counter-clockwise.
std::optional<Ring> notched_outline(const Ring& outer, const std::vector<Ring>& holes, const Ring& cut);

// The profile, elevation and height of a slab that can take shaft voids.
struct ShaftSlab {
    PlanProfile profile;
    double z = 0, h = 0;
};
std::optional<ShaftSlab> shaft_slab(const DecodedElement& slab);

// ---- Shape edits -------------------------------------------------------------------

struct SlabShape {
    std::vector<element_record_plan_profiles::PlanPoint> corners;
    double a = 0, b = 0, c = 0;  // z = c + a x + b y
};
struct FlatStep {
    double height = 0;
};
using SlabStep = std::variant<SlabShape, FlatStep, std::string_view>;  // a refusal is its reason code

SlabStep read_slab_step(const graph_value::Fv& step);
std::vector<SlabStep> slab_shape(const std::vector<native_parameters::GraphObject>& objects);

std::vector<std::uint32_t> retag_voids_by_first_line(const std::map<std::uint32_t, PlanProfile>& profiles,
                                                     const std::map<std::uint32_t, std::vector<SketchMark>>& marks);

}  // namespace rvt::research::partition_schema_mvp::slabs
