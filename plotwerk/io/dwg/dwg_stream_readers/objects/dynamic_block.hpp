#pragma once
// Decoders of the dynamic-block objects (parameters, grips, actions,
// properties tables, evaluation graphs and their small companions) and of
// the solid-history objects, known by the DXF name of their class, with
// the record prefixes their bodies share.

#include <cstdint>
#include <optional>
#include <string_view>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"
#include "plotwerk/objects/dynamic_block.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::dynamic_block {

// The body of a dynamic-block record of that class (any letter case), read
// after the record's common data. None, having read nothing, for a name
// that is not a dynamic-block kind (visibility parameters and solid history
// included); none, too, for a properties table with a cell of an unknown
// type, the reader then having advanced. Read problems stay in the reader.
std::optional<DynamicBlockData> read_dynamic_block_data(DwgMergedReader& r, std::string_view class_name);

// The body of a solid-history record; the name is upper case. None, having
// read nothing, for any other name.
std::optional<DynamicBlockData> read_solid_history_data(DwgMergedReader& r, std::string_view class_name,
                                                        DwgVersion dwg, DxfVersion dxf);
// The body sweeps and extrusions share, after their node base.
SolidHistorySweep read_history_sweep(DwgMergedReader& r, SolidHistoryNodeBase base, DwgVersion dwg, DxfVersion dxf);
// A decoded body as a history record keeps it.
SolidHistoryEntity history_entity_from_body(std::uint32_t type_code, EmbeddedBody body);
// One entity embedded in a history record; none for type code 0.
std::optional<SolidHistoryEntity> read_history_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf);

// The shared prefixes, in stream order.
BlockEvalValue read_eval_value(DwgMergedReader& r, std::int16_t code);
BlockEvalExpression read_eval(DwgMergedReader& r);
BlockOnePointParameter read_one_point(DwgMergedReader& r);

}  // namespace plotwerk::io::dwg::object_reader::dynamic_block
