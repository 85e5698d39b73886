#pragma once
// How walls meet: the record-built walls cut back at their joins, the
// straight walls as wall lines for the join solvers, and the join steps the
// wall step runs at its end: butt joins with the reach of each wall end and
// of its layers, tee ends stopped at the through wall's face, corner ends
// settled by their join types, and the curve, cut-back and settled lengths.
// The reader of the layer ends turns the join fields back into per-layer
// reaches for the export.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/element_record_wall_joins.hpp"
#include "rvt/research/native_walls.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::wall_joins {

using element_record_wall_joins::JoinTrim;
using element_record_wall_joins::WallLine;
using partition_element_records::PartitionElementRecord;
using TypeLayers = std::map<std::uint32_t, std::vector<partition_compound_structure::CompoundLayer>>;
using NativeWallMap = std::map<std::uint64_t, native_walls::NativeWall>;
using LocationLines = std::map<std::uint64_t, native_walls::Line>;

// Cuts the record box of a wall at both ends by its join trim.
void apply_wall_join_trim(DecodedElement& wall, const PartitionElementRecord& record, const JoinTrim& trim);
// The join trims of the walls' records, applied to the walls of those ids.
void apply_join_trims(std::span<const PartitionElementRecord> records, std::vector<DecodedElement>& walls);

// One line per straight wall that has an axis, a base, a known type, an
// exterior side, an id and a height, in list order.
std::vector<WallLine> wall_lines(const std::vector<DecodedElement>& walls, const TypeLayers& layers,
                                 const NativeWallMap& native);

void attach_wall_butt_joins(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& walls,
                            const TypeLayers& layers, const NativeWallMap& native);
void attach_native_tee_reaches(std::vector<DecodedElement>& walls, const NativeWallMap& native);
void attach_wall_corner_reaches(std::vector<DecodedElement>& walls, const TypeLayers& layers, const NativeWallMap& native);
void attach_wall_lengths(std::vector<DecodedElement>& walls, const NativeWallMap& native, const LocationLines& locations);

// ---- Corner decisions ----------------------------------------------------------

struct NativeEnd {
    std::optional<std::int64_t> join_type;
    std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> partners;  // id, partner end code
};
struct CornerEnd {
    enum class Kind : std::uint8_t { None, LayerEdges, Reach } kind = Kind::None;
    double a = 0, b = 0;  // layer edges, or the reach in a
    enum class Partner : std::uint8_t { Before, After, Several } partner = Partner::Several;
    std::uint32_t partner_id = 0;
};
// The decision for end e of line `self` among the lines by id.
CornerEnd corner_end(const WallLine& self, int e, const NativeEnd& end, const std::map<std::uint32_t, const WallLine*>& lines);

// ---- Layer ends ----------------------------------------------------------------

struct WallLayerEnds {
    std::vector<double> widths;
    std::array<std::optional<std::vector<std::pair<double, double>>>, 2> ends;
    std::array<double, 2> exterior{};
};
std::optional<WallLayerEnds> wall_layer_ends_from_fields(const Fields& fields);

}  // namespace rvt::research::partition_schema_mvp::wall_joins
