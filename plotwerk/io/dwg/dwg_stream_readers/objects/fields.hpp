#pragma once
// Decoders of the field objects (the live texts that texts, attributes and
// table cells embed, with their cached values), the drawing's field list,
// the geographic location object and the visibility parameter of a
// dynamic block.

#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::io::dwg::object_reader::field {

// The field's evaluator, code, flags, value, child values and the handles
// of its child fields and objects (the common fields are the caller's).
FieldData read_field_object(DwgMergedReader& r, DwgVersion dwg);
FieldListData read_field_list(DwgMergedReader& r);

}  // namespace plotwerk::io::dwg::object_reader::field

namespace plotwerk::io::dwg::object_reader::objects {

// The geographic data with its mesh (at most 50000 points and 50000
// faces kept); the layout follows the object's own version, not the
// file's.
GeoDataData read_geodata(DwgMergedReader& r);

// The visibility states of a dynamic block, after the one-point parameter
// part every such parameter starts with.
BlockVisibilityParameter read_block_visibility_parameter(DwgMergedReader& r);

}  // namespace plotwerk::io::dwg::object_reader::objects
