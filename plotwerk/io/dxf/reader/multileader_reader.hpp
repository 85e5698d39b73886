#pragma once
// The MULTILEADER (MLEADER) reader and the reader of its annotation
// context, the "CONTEXT_DATA{" block with its leader roots and lines.

#include "plotwerk/entities/multileader.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// Reads one multileader up to the next code-0 pair (pushed back) or the end
// of the input.
DxfResult<MultiLeader> read_multileader(SectionReader& section);

// Reads the rest of a context block whose opening 300 pair was consumed,
// into the given context: up to its 301 pair, a code-0 pair (pushed back)
// or the end of the input. Roots and lines are appended to those held.
DxfResult<void> read_mleader_context(SectionReader& section, MultiLeaderAnnotContext& context);
DxfResult<void> read_mleader_context(DxfStreamReader& stream, MultiLeaderAnnotContext& context);

}  // namespace plotwerk::io::dxf::reader
