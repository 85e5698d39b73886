#pragma once
// The handle fields of a drawing: every field of an object, an entity, a
// table record or the header that refers to another part of the drawing,
// visited through one field table per kind. The passes that renumber
// objects and the checks that look for dangling references share them.

#include <cstdint>
#include <optional>
#include <string_view>

#include <absl/functional/function_ref.h>

#include "plotwerk/types/handle.hpp"

namespace plotwerk {
class CadDocument;
struct ObjectType;
struct EntityType;
}  // namespace plotwerk

namespace plotwerk::passes {

// What a handle field refers to. A renumbering of colliding objects
// rewrites only the fields that may name an object: a field that names a
// table record or an entity keeps pointing at it, since the record or
// entity kept its handle.
enum class RefTarget : std::uint8_t {
    Object,  // a non-graphical object
    Record,  // a table record, a block record or a table
    Entity,  // an entity
    Any,     // whatever the file put there (owners, entries, kept groups)
};

inline bool may_name_object(RefTarget t) noexcept { return t == RefTarget::Object || t == RefTarget::Any; }

// The walks store a handle back only when the visitor changed it, so a
// visitor that changes nothing writes nothing.
using HandleVisitor = absl::FunctionRef<void(Handle&, RefTarget)>;

// Every handle field of the object but its own handle, in field order.
// Handles kept in group-code text (pointer codes 320 to 369, 390 to 399,
// 480 and 481) are visited too and written back in upper-case
// hexadecimal when the visitor changes them.
void visit_object_handles(ObjectType& object, HandleVisitor visit);
// Every handle field of the entity but its own handle (attributes of an
// insert included).
void visit_entity_handles(EntityType& entity, HandleVisitor visit);
// The header's references to objects, records and entities.
void visit_header_handles(CadDocument& doc, HandleVisitor visit);
// The references held by the table records (own handles excluded).
void visit_record_handles(CadDocument& doc, HandleVisitor visit);
// Everything above over the whole drawing: header, records, objects,
// the side tables' values and every entity. Entities shared with another
// holder are copied only when the visitor changes one of their fields.
void visit_document_handles(CadDocument& doc, HandleVisitor visit);

// Whether a group code holds a handle as text.
bool is_handle_text_code(std::int32_t code) noexcept;

}  // namespace plotwerk::passes
