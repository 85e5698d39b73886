#pragma once
// Encoder of the data objects (break data, cell-style maps, id buffers,
// indexes, layer indexes, table geometry and the kinds that hold only the
// common data), from their decoded values.

#include <cstdint>
#include <optional>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

// The type code of a data object: fixed for DUMMY (75) and
// LONG_TRANSACTION (76), else its class's number; 0 when the drawing lacks
// the class, and the object is then not written.
std::int16_t data_object_type_code(const DwgObjectWriter& w, const object_reader::DataObjectData& data);
void write_data_object(DwgObjectWriter& w, const ObjectCommonFields& common,
                       const object_reader::DataObjectData& data);
// The values of a data object of the model: its record as read when it
// came from DWG unchanged, else what its DXF groups give.
std::optional<object_reader::DataObjectData> data_object_values(const DwgObjectWriter& w, const DataObject& object);
void write_data_object(DwgObjectWriter& w, const DataObject& object);

}  // namespace plotwerk::io::dwg
