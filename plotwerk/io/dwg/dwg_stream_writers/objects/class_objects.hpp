#pragma once
// Encoder of the class-backed objects, written from their decoded values:
// most bodies by the walks the decoder shares (class_object_walk.hpp); the
// VBA project here.

#include <cstdint>
#include <string_view>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

// The type code of the object: the fixed 81 for the VBA project (which
// has no record before R2000), else its class's number; 0 when it is not
// written (the drawing lacks its class). The class an object was read
// with (`read_name`, one of the kind's other names) is asked first.
std::int16_t class_object_type_code(const DwgObjectWriter& w, const object_reader::ClassObjectData& data,
                                    std::string_view read_name = {});
void write_class_object(DwgObjectWriter& w, const ObjectCommonFields& common,
                        const object_reader::ClassObjectData& data, std::string_view read_name = {});

}  // namespace plotwerk::io::dwg
