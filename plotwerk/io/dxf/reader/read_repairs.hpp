#pragma once
// Repairs that the DXF reader runs after its section loop: dangling text-style
// handles of dimension and multileader styles, layouts whose block record
// or owner is missing, and the view settings of R12 viewports.

#include <cstdint>
#include <string>
#include <vector>

#include "plotwerk/document.hpp"

namespace plotwerk::io::dxf::reader {

// Dimension and multileader styles whose text style is missing point to the
// text style of their own name.
void repoint_dangling_text_styles(CadDocument& doc);
// Layouts whose block record is missing take the model-space record or a
// paper-space record that no layout uses.
void rewire_dangling_layout_block_records(CadDocument& doc);
// A layout without an owner group whose reactor is a dictionary (the one
// that lists it) takes that dictionary as its owner.
void take_layout_owners_from_reactors(CadDocument& doc);
// R12 (AC1009) drawings: viewports take their view settings and frozen
// layers from the "MVIEW" group of their extended data.
void restore_r12_viewports(CadDocument& doc);

}  // namespace plotwerk::io::dxf::reader
