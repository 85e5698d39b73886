#pragma once
// Readers of block references with their attributes, attribute
// definitions, light-weight polylines, splines, helices and ellipses.

#include "plotwerk/entities/blocks.hpp"
#include "plotwerk/entities/curves.hpp"
#include "plotwerk/entities/polylines.hpp"
#include "plotwerk/entities/text.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

DxfResult<AttributeDefinition> read_attdef(SectionReader& section);
DxfResult<AttributeEntity> read_attrib(SectionReader& section);
// INSERT and the other block-reference names; when 66 says that attributes
// follow, also the ATTRIB entities after it and their closing SEQEND.
DxfResult<Insert> read_insert(SectionReader& section);

DxfResult<LwPolyline> read_lwpolyline(SectionReader& section);
DxfResult<Spline> read_spline(SectionReader& section);
DxfResult<Helix> read_helix(SectionReader& section);
DxfResult<Ellipse> read_ellipse(SectionReader& section);

}  // namespace plotwerk::io::dxf::reader
