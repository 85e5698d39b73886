#pragma once
// The hatch part of a hatch scale or hatch view context
// ("AcDbHatchObjectContextData": its pattern lines and boundary loops) as
// the groups a context data object holds, made from a DWG record so that it
// reaches a DXF file as one read from DXF would.

#include "plotwerk/objects/object_context_data.hpp"
#include "plotwerk/objects/stub_objects.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dxf::writer {

// From its 100 "AcDbHatchObjectContextData" to its last loop, as a file of
// that version holds it.
PreservedPairs hatch_scale_context_groups(const HatchScaleContext& context, DxfVersion version);

}  // namespace plotwerk::io::dxf::writer
