#pragma once
// The recovery of ducts and pipes: their types, sizes, axes, end keys, taps,
// connector joins, flow directions, systems and the diameters of pipe
// fittings, from the native MEP curve records, the connector records and
// data objects of the partition streams.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "rvt/research/native_connectors.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/partition_schema_mvp/mep_fields.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::mep {

using native_graph_reads::GraphObject;
using native_graph_reads::RecordWalk;
using ElementList = std::vector<DecodedElement>;
using Box = std::array<double, 6>;  // lowest x, y, z, then highest x, y, z

// ---- Readers of one native MEP curve record --------------------------------

// The ends of the record's one "GLine": origin + direction × each end parameter.
std::optional<std::pair<Point3, Point3>> line_ends(std::span<const GraphObject> objects);
// The connector indices at the curve's start and end; positions strictly
// inside the curve are passed over when allowed, else spoil the result.
std::optional<std::pair<std::uint32_t, std::uint32_t>> end_connectors(std::span<const GraphObject> objects,
                                                                       bool allow_interior);
// The first qualifying join of each connector to another element.
std::vector<Join> segment_joins(std::span<const GraphObject> objects, std::uint64_t element_id);

// The axis-aligned box a duct section sweeps: height along the normal,
// width across it; a round duct (no normal) of diameter w.
std::optional<Box> swept_duct_box(double w, double h, const Point3& start, const Point3& end,
                                  const std::optional<Point3>& normal);

// ---- Steps -------------------------------------------------------------------

void attach_native_ducts(RevitFile& file, std::uint32_t release, ElementList& elements,
                         const RecordWalk& walk = native_graph_reads::extract_graphs());
void attach_duct_system_families(RevitFile& file, ElementList& elements,
                                 const RecordWalk& walk = native_graph_reads::extract_graphs());
void attach_duct_end_keys(RevitFile& file, std::uint32_t release, ElementList& elements);
void attach_native_pipes(RevitFile& file, std::uint32_t release, ElementList& elements,
                         const RecordWalk& walk = native_graph_reads::extract_graphs());
void attach_pipe_axes(RevitFile& file, std::uint32_t release, ElementList& elements,
                      const RecordWalk& walk = native_graph_reads::extract_graphs());
void attach_pipe_type_names(RevitFile& file, ElementList& elements);
void attach_fitting_nominal_diameters(RevitFile& file, std::uint32_t release, ElementList& elements);
void attach_mep_systems(RevitFile& file, std::uint32_t release, std::span<ElementList* const> groups);
void attach_connector_pairs(RevitFile& file, std::uint32_t release, ElementList& elements,
                            const RecordWalk& walk = native_graph_reads::extract_graphs());
void attach_curve_fields(RevitFile& file, std::uint32_t release, ElementList& elements,
                         const RecordWalk& walk = native_graph_reads::extract_graphs());

// The diameters of the radius-diameter pairs of a data object's payload.
std::vector<double> pair_diameters(std::span<const std::byte> payload);

// The (inner, outer) diameters a pipe curve object holds at its fixed
// offsets, read only when both lie inside the object [start, end) of the
// stream: a short object never lends the bytes of the next record.
std::optional<std::pair<double, double>> pipe_curve_diameters(std::span<const std::byte> stream, std::uint64_t start,
                                                              std::uint64_t end);

}  // namespace rvt::research::partition_schema_mvp::mep
