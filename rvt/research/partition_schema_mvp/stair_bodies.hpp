#pragma once
// The recovery steps that give stair runs their bodies and stairs their
// shape: the side outline, placement, width and type of straight runs, the
// nosing length a stair's runs share, and the shape code of runs with the
// IFC type of their stairs. The body fields are read back by the IFC
// mapping; every step only appends fields.

#include <cstdint>
#include <functional>
#include <expected>
#include <map>
#include <set>
#include <optional>
#include <span>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_stairs.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::stair_bodies {

using native_graph_reads::RecordWalk;

// The frame and risers of one straight run.
struct RunSketch {
    std::optional<double> base_cut;
    std::vector<double> riser_positions;  // ascending along the climb; the last is the run's length
    std::array<double, 3> origin{};
    std::array<double, 2> climb{}, across{};
    double width = 0;
};

// The body fields of a run: origin, climb, across, width, the first polygon
// as its profile, its length, the further polygons as pieces. Nothing
// without polygons.
void push_stair_run_body(DecodedElement& element, const RunSketch& sketch,
                         std::span<const partition_stairs::SidePiece> polygons);

// The type of a run or landing: the one type id of its category among the
// ids its record refers to (none when two differ).
using RunTypeOf = std::function<std::optional<std::uint32_t>(const DecodedElement&)>;
using TypeOf = RunTypeOf;
// That rule over the type records of a category (stair runs −2000919,
// landings −2000920) scanned as of `release`; none when the element table
// cannot be read.
std::optional<TypeOf> type_by_reference(RevitFile& file, std::uint32_t release, std::int64_t category);

// Straight run bodies with their type and nosing length: for 2025 to 2027
// from the object graphs; for 2024 from the partition records, with the
// riser height and count of the stair dimensions and the tread count.
void attach_stair_run_bodies(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements);
using RunTypeScan = std::function<std::expected<std::map<std::uint32_t, partition_stairs::RunType>, rvt::error::Error>(
    RevitFile&, const std::set<std::uint32_t>&)>;
void attach_stair_run_bodies(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                             const RunTypeOf& type_of, const RecordWalk& walk,
                             const RunTypeScan& run_types = partition_stairs::scan_run_types);

// Spiral runs of 2024 files: one annular sector per tread, the nosing added
// at the tread's leading edge.
void attach_spiral_run_bodies(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements);
void attach_spiral_run_bodies(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements, const TypeOf& type_of,
                              const RecordWalk& walk);

// Landings (2024 to 2027): their type, and for 2024 files the slab of a
// monolithic landing from its sketch lines in the partitions.
void attach_landing_slabs(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements);
// Landings of tread-built types get their outline with arcs and the tread
// heights of their stair's runs.
void attach_landing_slabs(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements, const TypeOf& landing_type,
                          const TypeOf& run_type, const RecordWalk& walk);

// The closed plan outline that the level lines of a landing at height
// `top` draw, chained end to end and joined nearest end first; none unless
// it is a simple ring of some area.
std::optional<std::vector<std::array<double, 2>>> landing_outline(std::span<const partition_beam_axes::BoundedLine> lines,
                                                                  double top);

// A stair gets the nosing length of its runs when every run has one and
// they are all equal.
void attach_stair_nosing_lengths(std::span<DecodedElement> elements);

// The shape code of each run and the IFC type of each stair (2024 to 2027).
void attach_stair_run_shapes(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                             const RecordWalk& walk = native_graph_reads::extract_graphs());

}  // namespace rvt::research::partition_schema_mvp::stair_bodies
