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
struct Layer;
struct LineType;
struct TextStyle;
struct BlockRecord;
struct DimStyle;
struct AppId;
struct View;
struct VPort;
struct Ucs;
struct VxTableRecord;
struct AttributeEntity;
enum class RecordKind : std::uint8_t;
}  // namespace plotwerk

namespace plotwerk::passes {

// What a handle field refers to: a kind of record, as narrowly as the
// field says. A renumbering of colliding objects rewrites only the fields
// that may name an object: a field that names a table record or an entity
// keeps pointing at it, since the record or entity kept its handle. Where
// the file gives one handle to several records, the record the field names
// is the one of its kind (handle_moves.hpp).
enum class RefTarget : std::uint8_t {
    Object,  // a non-graphical object
    Record,  // a table record, a block record or a table
    Entity,  // an entity
    Any,     // whatever the file put there (owners, entries, kept groups)
    // Whatever the file put there but a table record that does not name
    // the holder back (a dictionary's reactors: what owns or names it).
    AnyKept,
    // What a record reacts to: anything but a table record or an xrecord,
    // which react to nothing.
    Reactor,
    // An object's owner: what lists it (a dictionary's entry, a record's
    // extension dictionary) before what else names it.
    Owner,
    // A dictionary's entry: whatever the file put there, which the
    // dictionary owns.
    Entry,
    // A handle of extended data: whatever the file put there, the record
    // that holds the data included (a tag that names its own record).
    Data,
    // A record of one table.
    Layer,
    LineType,
    TextStyle,
    DimStyle,
    BlockRecord,
    Ucs,
    View,
    VPort,
    // A dimension, or a leader, that an association belongs to.
    Dimension,
    // An entity that references a block by its record: an insert, a table
    // or a dimension (a block record's list of the references to it).
    BlockReference,
    // A viewport entity.
    Viewport,
    // An entity of the block a block representation was made from (a
    // representation's tag on one of its entities): in a representation,
    // one of the block its record's tag names; in that block itself, the
    // entity that holds the tag.
    RepresentedEntity,
    // An attribute definition of a block the holder names (a multileader's
    // block attribute, a table cell's attribute).
    AttributeDefinition,
    // What a dynamic block's action or stretch selects: an entity of the
    // block, or a parameter or grip of its evaluation graph.
    BlockSelection,
    // What a sun lights: a viewport configuration, a view or a viewport
    // entity (else, where none of them is at the handle, its owner).
    Viewing,
    // An object of one kind.
    Dictionary,
    Layout,
    ImageDefinition,
    ImageDefinitionReactor,
    MultiLeaderStyle,
    MLineStyle,
    TableStyle,
    VisualStyle,
    Material,
    XRecord,
    Scale,
    PlaceHolder,  // a plot style name's placeholder
    BlockElement,  // a dynamic block's parameter, grip or action
};

// The broad kind: Object, Record, Entity or Any.
constexpr RefTarget broad_target(RefTarget t) noexcept {
    switch (t) {
    case RefTarget::Object:
    case RefTarget::Record:
    case RefTarget::Entity:
    case RefTarget::Any: return t;
    case RefTarget::AnyKept:
    case RefTarget::Viewing:
    case RefTarget::Reactor:
    case RefTarget::Owner:
    case RefTarget::Entry:
    case RefTarget::BlockSelection:
    case RefTarget::Data: return RefTarget::Any;
    case RefTarget::Layer:
    case RefTarget::LineType:
    case RefTarget::TextStyle:
    case RefTarget::DimStyle:
    case RefTarget::BlockRecord:
    case RefTarget::Ucs:
    case RefTarget::View:
    case RefTarget::VPort: return RefTarget::Record;
    case RefTarget::Dimension:
    case RefTarget::BlockReference:
    case RefTarget::AttributeDefinition:
    case RefTarget::RepresentedEntity:
    case RefTarget::Viewport: return RefTarget::Entity;
    default: return RefTarget::Object;
    }
}

// What names a record of the kind (the kind's own table, or the object kind
// the header names as a current record).
RefTarget target_of(RecordKind kind) noexcept;

inline bool may_name_object(RefTarget t) noexcept {
    const RefTarget b = broad_target(t);
    return b == RefTarget::Object || b == RefTarget::Any;
}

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
// Those of an insert's attribute, a record of its own written with it.
void visit_attribute_handles(AttributeEntity& attribute, HandleVisitor visit);
// The header's references to objects, records and entities.
void visit_header_handles(CadDocument& doc, HandleVisitor visit);
// The references held by the table records (own handles excluded).
void visit_record_handles(CadDocument& doc, HandleVisitor visit);
// Those of one table record.
void visit_table_record_handles(Layer& r, HandleVisitor visit);
void visit_table_record_handles(LineType& r, HandleVisitor visit);
void visit_table_record_handles(TextStyle& r, HandleVisitor visit);
void visit_table_record_handles(BlockRecord& r, HandleVisitor visit);
void visit_table_record_handles(DimStyle& r, HandleVisitor visit);
void visit_table_record_handles(AppId& r, HandleVisitor visit);
void visit_table_record_handles(View& r, HandleVisitor visit);
void visit_table_record_handles(VPort& r, HandleVisitor visit);
void visit_table_record_handles(Ucs& r, HandleVisitor visit);
void visit_table_record_handles(VxTableRecord& r, HandleVisitor visit);
// Everything above over the whole drawing: header, records, objects,
// the side tables' values and every entity. Entities shared with another
// holder are copied only when the visitor changes one of their fields.
void visit_document_handles(CadDocument& doc, HandleVisitor visit);

// Whose field it is: the header's, a table record's, an object's, an
// entity's (its attributes' included), or an entry of a side table kept
// beside the records under the handle of the record it belongs to
// (extension dictionaries, reactors, field definitions, links).
struct FieldHolder {
    enum class Kind : std::uint8_t { Header, TableRecord, Object, Entity, Keyed };
    FieldHolder() = default;
    FieldHolder(Kind k, Handle h, Handle w = {}) : kind(k), handle(h), within(w) {}
    Kind kind = Kind::Header;
    Handle handle;
    // For a record written with an entity (an attribute, a vertex), that
    // entity.
    Handle within;
};
using HeldHandleVisitor = absl::FunctionRef<void(const FieldHolder&, Handle&, RefTarget)>;
// What a walk over the whole drawing visits: the fields, or the fields and
// the handles of extended data (1005) of the entities, table records and
// objects, which only a renumbering follows: a pass that drops records
// leaves what extended data names as it was.
enum class FieldScope : std::uint8_t { Fields, WithExtendedData };
// visit_document_handles with the holder of each field.
void visit_document_fields(CadDocument& doc, HeldHandleVisitor visit, FieldScope scope = FieldScope::Fields);

// Whether a group code holds a handle as text.
bool is_handle_text_code(std::int32_t code) noexcept;

}  // namespace plotwerk::passes
