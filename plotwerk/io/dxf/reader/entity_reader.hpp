#pragma once
// The group codes every DXF entity carries, and the readers of the first
// entity kinds.

#include "plotwerk/entities/common.hpp"
#include "plotwerk/entities/curves.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// Applies one of the common entity codes to the entity's common data; false
// (and nothing changed) for any other code.
DxfResult<bool> try_read_common_entity_code(SectionReader& section, const DxfCodePair& pair,
                                            EntityCommon& common);

// A true colour (420): an integer from -2^31 to 2^32-1 whose bits 16-23,
// 8-15 and 0-7 are red, green and blue; a boolean is no colour.
std::optional<Color> true_color_of(const DxfCodePair& pair) noexcept;

DxfResult<Line> read_line(SectionReader& section);
DxfResult<Arc> read_arc(SectionReader& section);
DxfResult<Point> read_point(SectionReader& section);
DxfResult<Circle> read_circle(SectionReader& section);
// Keeps an entity of a kind without its own reader: the common codes go to
// its common data, every other pair is kept as read. With own_groups_after_marker
// the groups after a subclass marker other than "AcDbEntity" are the kind's
// own (a colour or handle there is the kind's value) and are all kept, the
// extended data excepted.
DxfResult<UnknownEntity> read_custom_entity(SectionReader& section, std::string_view type_name,
                                            bool own_groups_after_marker = false);

}  // namespace plotwerk::io::dxf::reader
