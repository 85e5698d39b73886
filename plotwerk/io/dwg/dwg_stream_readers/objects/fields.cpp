/*
 * Decodes four kinds of object by handing an empty record and the merged reader to a walk that
 * fills the record. The field object sets up its walk itself, because its cell values need a
 * reader of their own; the other three go through read_walked.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/objects/fields.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/cell_values.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dynamic_block_walk.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"

namespace plotwerk::io::dwg::object_reader::field {

FieldData read_field_object(DwgMergedReader& r, DwgVersion dwg) {
    FieldData f;
    const bool allow_general = dwg >= DwgVersion::AC21;
    object_walk::Reading io{r, dwg, r.main().version()};
    // The callback reads from the same reader as the walk, so it must take up exactly the value's
    // bits for the members after it to line up.
    object_walk::walk(io, f, [&](CellValue& v) { v = entities::read_cad_value_with_schema(r, dwg, allow_general); });
    return f;
}

FieldListData read_field_list(DwgMergedReader& r) {
    return objects::read_walked<FieldListData>(r, [](auto& io, auto& l) { object_walk::walk(io, l); });
}

}  // namespace plotwerk::io::dwg::object_reader::field

namespace plotwerk::io::dwg::object_reader::objects {
GeoDataData read_geodata(DwgMergedReader& r) {
    return read_walked<GeoDataData>(r, [](auto& io, auto& g) { object_walk::walk(io, g); });
}

BlockVisibilityParameter read_block_visibility_parameter(DwgMergedReader& r) {
    return read_walked<BlockVisibilityParameter>(r, [](auto& io, auto& p) { dynamic_block_walk::walk(io, p); });
}

}  // namespace plotwerk::io::dwg::object_reader::objects
