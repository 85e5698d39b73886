#pragma once
// The encoder of the associative network's records (networks, actions and
// their bodies, dependencies, action parameters, variables, sub-entity
// managers, arrays, 2D constraint groups and dimension associations): the
// counterpart of the associative decoders, field for field.

#include <cstdint>
#include <optional>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/objects/associative.hpp"

namespace plotwerk::io::dwg {

// The type code of an associative object: the number of the drawing's
// class of its stored name, else of its "ACDB" name; none without either.
std::optional<std::int16_t> associative_type_code(const CadDocument& doc, const AssociativeObject& o);

// Writes the whole record of an object whose class the drawing lists.
void write_associative_object(DwgObjectWriter& w, const AssociativeObject& o);

}  // namespace plotwerk::io::dwg
