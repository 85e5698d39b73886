#pragma once
// The hatch part ("AcDbHatchObjectContextData") of the hatch scale and hatch
// view context-data objects, from their collected groups. It repeats the
// pattern-line and boundary-loop layout of the HATCH entity; the values it
// does not ask for stay in the record for the rest of the object.

#include "plotwerk/io/dxf/reader/class_dxf_fields.hpp"
#include "plotwerk/objects/object_context_data.hpp"

namespace plotwerk::io::dxf::reader {

// Never fails: missing or malformed values give 0, 0.0 or false, edges of
// an unknown kind are skipped, and every count is capped.
HatchScaleContext class_dxf_hatch_scale_context(ClassDxfFields& fields);

}  // namespace plotwerk::io::dxf::reader
