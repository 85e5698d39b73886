#pragma once
// Encoder of the line styles taken over from DGN files: the definition and
// its five component kinds, written from their decoded values.

#include <cstdint>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

// The class number of "LSDEFINITION" or of the component's class; 0 when
// the object holds no value or the drawing lacks the class, and the
// object is then not written.
std::int16_t dgn_line_style_type_code(const DwgObjectWriter& w, const DgnLineStyleObject& object);
void write_dgn_line_style_object(DwgObjectWriter& w, const DgnLineStyleObject& object);

}  // namespace plotwerk::io::dwg
