#pragma once
// The CONTEXT_DATA block of a multileader context: written into a MULTILEADER
// entity, and the groups a context data object standing on its own holds
// (made from a DWG record, so that it reaches a DXF file as one read from
// DXF would).

#include "plotwerk/entities/multileader.hpp"
#include "plotwerk/io/dxf/writer/sticky_writer.hpp"
#include "plotwerk/objects/stub_objects.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dxf::writer {

// From its opening 300 "CONTEXT_DATA{" to its closing 301, as a file of
// that version holds it.
DxfResult<void> write_multileader_context_block(StickyWriter& w, const MultiLeaderAnnotContext& context,
                                                DxfVersion version);
PreservedPairs multileader_context_groups(const MultiLeaderAnnotContext& context, DxfVersion version);

}  // namespace plotwerk::io::dxf::writer
