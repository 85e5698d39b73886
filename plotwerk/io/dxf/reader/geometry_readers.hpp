#pragma once
// Entity readers beyond the first kinds: the simple geometric entities,
// texts and multi-line texts, the extended entities and the registered-class
// entities.

#include <string_view>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"
#include "plotwerk/objects/semantic_property.hpp"

namespace plotwerk::io::dxf::reader {

// XLINE and RAY (the dispatch chooses the kind).
DxfResult<XLine> read_xline(SectionReader& section);
// SOLID and TRACE (the dispatch sets the trace flag).
DxfResult<Solid> read_solid(SectionReader& section);
DxfResult<Face3D> read_face3d(SectionReader& section);
DxfResult<Shape> read_shape(SectionReader& section);
DxfResult<Text> read_text(SectionReader& section);
DxfResult<MText> read_mtext(SectionReader& section);
// The multi-line text embedded in an ATTRIB or ATTDEF, read after its 101
// pair up to a code-0 pair or a code above 999 (pushed back).
DxfResult<MText> read_attrib_embedded_mtext(SectionReader& section);
// The entity classes kept by name as extended entities.
DxfResult<ExtendedEntity> read_extended_entity(SectionReader& section, std::string_view type_name);
// A registered-class entity: the common codes under no subclass or
// "AcDbEntity", every other group a semantic property.
DxfResult<ExtendedEntity> read_registered_class_entity(SectionReader& section, std::string_view type_name);

// One pair as a semantic property of the given name, by the code's value type.
objects::semantic_property::SemanticProperty semantic_property_from_pair(std::string_view name,
                                                                         const DxfCodePair& pair);
// The class name registered for a DXF class name of a registered-class
// object or entity, in any letter case ("PtDbWall" for "WALL"),
// "AcDbObject" for a name it does not know.
std::string_view registered_class_cpp_name(std::string_view dxf_name) noexcept;
// Architectural class names: "AEC...", "AAEC..." and "ABST_..." in any case.
bool is_architecture_name(std::string_view name) noexcept;

}  // namespace plotwerk::io::dxf::reader

namespace plotwerk::io::dxf::reader {

// REGION, BODY (the dispatch chooses the kind) and 3DSOLID: their ACIS text
// in codes 1 and 3, the modeller version, identifier and history handle.
DxfResult<Region> read_region(SectionReader& section);
DxfResult<Solid3D> read_solid3d(SectionReader& section);

}  // namespace plotwerk::io::dxf::reader
