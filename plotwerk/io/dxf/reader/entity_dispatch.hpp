#pragma once
// Chooses the reader of an entity by its type name, for the ENTITIES
// section and for block bodies.

#include <optional>
#include <string_view>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

enum class EntityPlace : std::uint8_t { Entities, Block };

// Reads the entity whose code-0 pair named type_name (already consumed) up
// to the next code-0 pair; nothing for a SEQEND. In the ENTITIES section a
// name without a reader gives a notice on the document; in a block it does
// not, and registered-class and architectural names get no reader of their
// own there.
DxfResult<std::optional<EntityType>> read_entity_record(std::string_view type_name, SectionReader& section,
                                                        CadDocument& doc, EntityPlace place);
// Whether the ENTITIES section has a reader of that exact name (SEQEND
// included).
bool reads_entity_type(std::string_view type_name);

}  // namespace plotwerk::io::dxf::reader
