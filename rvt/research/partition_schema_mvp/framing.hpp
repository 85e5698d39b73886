#pragma once
// Columns and beams from their partition records: column elements with the
// plan size of their family type and the body left where walls cut them,
// and the location lines and axes of structural framing.

#include <array>
#include <map>
#include <string>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_schema_mvp/mep_fields.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::framing {

using partition_element_records::PartitionElementRecord;
using ElementList = std::vector<DecodedElement>;
using Point3 = mep::Point3;
using Box = std::array<double, 6>;  // lowest x, y, z, then highest x, y, z

// The Column elements of the selected column instance records (ascending
// id), with their joined walls, type profile and cut body.
ElementList column_instances_from_records(std::vector<PartitionElementRecord> columns, const std::set<std::uint32_t>& level_ids,
                                          std::span<const PartitionElementRecord> walls);
// What remains of the column box once the cut boxes are taken away, when
// that is a box and something was taken; at most 16 cuts.
std::optional<Box> difference_box(const Box& column, const std::vector<Box>& cuts);
// The cut and clean partners the driver wrote on a column.
std::optional<std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>> column_partners_from_fields(
    mep::FieldSpan fields);

// Release 2024: the bottom that the geometry nodes of columns standing at
// elevation 0 give, and the vertical extent of the body left after cuts.
void apply_column_node_bottoms(RevitFile& file, ElementList& columns, ElementList& instances);
void apply_column_cut_bodies(RevitFile& file, ElementList& columns, ElementList& instances);

// The cross-section rotation and structural usage of framing, from their
// native records.
void attach_beam_rotations(RevitFile& file, std::uint32_t release, ElementList& elements,
                           const native_graph_reads::RecordWalk& walk = native_graph_reads::extract_graphs());
// The I-section of the type of framing (and, from 2024 on, of structural
// columns, with the plan direction of their section).
void attach_beam_sections(RevitFile& file, std::uint32_t release, ElementList& elements);
struct ISection {
    double width = 0, depth = 0, web = 0, flange = 0;
    bool operator==(const ISection&) const = default;
};
std::optional<ISection> beam_i_section_from_fields(mep::FieldSpan fields);

// The simple section a column type (or, in 2024, a tube framing type)
// describes by its named lengths: a hollow tube, a solid rectangle or a circle.
void attach_column_sections(RevitFile& file, std::uint32_t release, ElementList& columns, ElementList& instances);
// The fields of that section for one type's named lengths (empty when none).
std::vector<std::pair<std::string, double>> section_fields(const std::map<std::string, double>& lengths, bool framing);

// The location line of each beam, and its axis where it fits the record box.
void attach_beam_axes(RevitFile& file, std::uint32_t release, ElementList& elements);
// The same from the lines read for the beams: a line that only the beam's
// current partition settled becomes its axis only when it is a beam axis of
// the record box as it stands.
void attach_beam_lines(ElementList& elements, const partition_beam_axes::NotedCurves<partition_beam_axes::BoundedLine>& lines);
std::optional<std::pair<Point3, Point3>> beam_axis_from_fields(mep::FieldSpan fields);

}  // namespace rvt::research::partition_schema_mvp::framing
