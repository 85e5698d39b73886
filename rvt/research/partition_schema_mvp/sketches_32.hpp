#pragma once
// The sketches of floors, roofs and ceilings in the 2008 to 2023 layouts.
// Their sketch-line records name no owner and the sketches keep no curve
// lists that the later readers know, but a line and the element drawn from
// it both reference the sketch: that id gives each line its element. The
// exact lines of the line data close into the element's plan outline, and
// the slope block of each roof line says which lines the roof planes rise
// from, so that footprint roofs of these releases get the same plan profile
// and slope-edge fields as the later ones.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_roof_edge_slopes.hpp"
#include "rvt/research/partition_schema_mvp/records_2023.hpp"
#include "rvt/research/partition_schema_mvp/roofs.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::sketches_32 {

using ReferenceMap = std::map<std::uint32_t, std::vector<std::uint64_t>>;
using element_record_plan_profiles::PlanProfile;
using partition_beam_axes::BoundedLine;
using partition_roof_slopes::EdgeSlope;

// Sketch line id -> the element that owns it. An id that a line and an
// element both reference is the line's sketch when it is neither a sketch
// line nor one of the elements and exactly one element references it; the
// line belongs to that element when all its sketch ids agree on it.
std::map<std::uint32_t, std::uint32_t> sketch_line_owners(const ReferenceMap& lines, const ReferenceMap& elements);

// Referenced id -> the records of the maps that reference it.
using Referencing = std::map<std::uint64_t, std::set<std::uint32_t>>;
Referencing referencing_of(std::initializer_list<const ReferenceMap*> maps);

// The sketches an element names alone: ids without a record of their own
// (neither in references nor in sketch_lines) that no record but the
// element, those of also_named_by and sketch lines references.
std::set<std::uint32_t> lone_sketches(std::uint32_t element, const std::vector<std::uint64_t>& refs,
                                      const std::set<std::uint32_t>& also_named_by, const ReferenceMap& sketch_lines,
                                      const ReferenceMap& references, const Referencing& referencing);

// The plan outline of one sketch: every line level (its direction has no
// rise and both ends lie within 1e-6 of the first line's height) and the
// lines closing into rings; none otherwise.
std::optional<PlanProfile> sketch_outline(const std::vector<std::pair<std::uint32_t, BoundedLine>>& lines);

// The slope edges of a roof sketch: the lines that define a slope, in id
// order, when every line of the sketch has a slope block; none when a line
// has none (an arrow or an unread line) or no line defines a slope.
struct SlopeLine {
    std::uint32_t id = 0;
    BoundedLine line;
    double angle = 0;
};
std::optional<std::vector<SlopeLine>> roof_slope_lines(const std::vector<std::pair<std::uint32_t, BoundedLine>>& lines,
                                                       const std::map<std::uint32_t, EdgeSlope>& slopes);

// The top plane (z = c + a x + b y, as {a, b, c}) of a floor sloped by one
// line of its sketch: across the outline, square to the line, it changes
// height at the line's angle. The line stays at the floor's level: a box
// whose top is at the level falls away from the line, one whose bottom lies
// a vertical thickness below the level rises from it. None when the outline
// lies on both sides of the line, no thickness is left or neither end of the
// box meets the level within 1e-3.
std::optional<std::array<double, 3>> floor_slope_plane(const element_record_plan_profiles::Ring& outer,
                                                        const BoundedLine& line, double angle, double bottom,
                                                        double height, double level);

// The recovery step: floors, roofs and ceilings of the lists whose sketch
// closes get their plan-profile fields; footprint roofs whose lines define
// slopes also get their slope edges and their type's thickness, and floors
// sloped by one line their top plane. Releases
// outside 2008 to 2023 are left alone; every failure leaves the element as
// it was.
void attach_footprint_sketches_32(RevitFile& file, std::uint32_t release, const ReferenceMap& sketch_lines,
                                  const ReferenceMap& references, std::span<std::vector<DecodedElement>* const> lists);

// A roof joined to another is lengthened in the file until it meets that
// roof: its record box runs past its sketch on one side. The outline is
// stretched to that side of the box when its other three sides agree with
// the box within 1e-3 and no slope edge lies on the side that moves (the
// planes rising from the edges run on into the stretch). box is the
// smallest x, smallest y, largest x, largest y; none when the outline
// already fills it or cannot be stretched so.
std::optional<element_record_plan_profiles::Ring> stretched_to_box(const element_record_plan_profiles::Ring& outer,
                                                                   const std::array<double, 4>& box,
                                                                   const std::vector<roofs::SlopeEdge>& edges);
// Sloped roofs that reference another sloped roof take the stretched outline.
void stretch_joined_roofs_32(const ReferenceMap& references, std::span<std::vector<DecodedElement>* const> roof_lists);

// The plan ring an opening cuts, from its sketch's lines and level full
// circles: the opening cuts plumb, so a line drawn on a sloped face counts by
// its plan projection. A missing curve, a plumb line or a tilted circle
// gives none, and so do curves that do not close into one ring without holes
// or further pieces.
std::optional<element_record_plan_profiles::Ring> opening_ring(
    const std::vector<std::uint32_t>& curves, const std::map<std::uint32_t, BoundedLine>& lines,
    const std::map<std::uint32_t, partition_beam_axes::BoundedArc>& circles);

// Openings of floors, roofs and ceilings (opening id -> its record's
// references) and shaft openings (shaft id -> its record).
struct SlabOpenings {
    const ReferenceMap& openings;
    const records_2023::ShaftRecords& shafts;
};
// An opening names its host, the one element among its references whose plan
// outline came from its sketch lines, and its sketch: an id with no record of
// its own that no record but the opening, its host and sketch lines names,
// and whose own record holds the curve list. The ring the curves close
// becomes one of the host's holes when it lies inside the outline, or a notch
// when it crosses the outline's edge (as an opening drawn over an eave does),
// each clear of the holes already there; any other opening leaves its host as
// it was. A shaft is named by the elements it cuts; its ring, read as a
// shaft's (its diagonals dropped, its extent that of its record box), becomes
// a hole of each of them that lies within the shaft's height and holds the
// ring clear of its edges and holes.
void attach_slab_openings_32(RevitFile& file, std::uint32_t release, const SlabOpenings& openings,
                             const ReferenceMap& sketch_lines, const ReferenceMap& references,
                             std::span<std::vector<DecodedElement>* const> lists);

// Walls of these layouts whose top is joined but that name no top cutter:
// the roofs drawn from slope edges among the ids their record references
// become their top cutters, and those roofs cut the wall tops along their
// underside (m_roof_cuts_wall_tops). A wall that already names cutters is
// left alone.
void attach_roof_top_joins_32(const ReferenceMap& references, std::vector<DecodedElement>& walls,
                              std::span<std::vector<DecodedElement>* const> roof_lists);

}  // namespace rvt::research::partition_schema_mvp::sketches_32
