#pragma once
// Encoder of the class-backed objects this writer writes from their
// decoded values: the sun, the detail and section view styles and the VBA
// project.

#include <cstdint>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

// The type code of the object: the fixed 81 for the VBA project (which
// has no record before R2000), else its class's number; 0 when it is not
// written (a kind without an encoder, or the drawing lacks its class).
std::int16_t class_object_type_code(const DwgObjectWriter& w, const object_reader::ClassObjectData& data);
void write_class_object(DwgObjectWriter& w, const ObjectCommonFields& common,
                        const object_reader::ClassObjectData& data);

}  // namespace plotwerk::io::dwg
