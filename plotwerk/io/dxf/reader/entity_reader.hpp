#pragma once
// The group codes every DXF entity carries, and the readers of the first
// entity kinds.

#include "plotwerk/entities/common.hpp"
#include "plotwerk/entities/curves.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// Applies one of the common entity codes to the entity's common data; false
// (and nothing changed) for any other code.
DxfResult<bool> try_read_common_entity_code(SectionReader& section, const DxfCodePair& pair,
                                            EntityCommon& common);

DxfResult<Line> read_line(SectionReader& section);
DxfResult<Arc> read_arc(SectionReader& section);
DxfResult<Point> read_point(SectionReader& section);
DxfResult<Circle> read_circle(SectionReader& section);

}  // namespace plotwerk::io::dxf::reader
