#pragma once
// Encoders of the field objects; each needs the drawing's class of its
// kind ("FIELD", "FIELDLIST") and writes nothing without it.

#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

// A field record from its values: the format before R2007 (the value's
// own when the field has none), the general data type only from R2007;
// `xdata` is extended data the field keeps itself (the drawing's map of
// object extended data is consulted as well).
void write_field_record(DwgObjectWriter& w, const ObjectCommonFields& common, const object_reader::FieldData& field,
                        const ExtendedData& xdata = {});
// A field of the model, which holds its evaluator, code, child fields and
// objects; its evaluated state is written empty, unless the field was read
// from DWG unchanged, when its record as read gives every value.
void write_field_object(DwgObjectWriter& w, const Field& field);
void write_field_list(DwgObjectWriter& w, const FieldList& list);

}  // namespace plotwerk::io::dwg
