#pragma once
// Readers of the two older annotation entities: LEADER and TOLERANCE.

#include "plotwerk/entities/blocks.hpp"
#include "plotwerk/entities/text.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// A LEADER: its vertices in the order of their 10 groups (the count in 76
// is not read), style, sizes, hook line and the four vectors.
DxfResult<Leader> read_leader(SectionReader& section);

// A TOLERANCE: text, style, insertion point, direction and normal.
DxfResult<Tolerance> read_tolerance(SectionReader& section);

}  // namespace plotwerk::io::dxf::reader
