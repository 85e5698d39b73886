#pragma once
// Objects written from their decoded values when they carry no groups of
// their own (read from DWG, or made by the library before a write).

#include <optional>
#include <string_view>

#include "plotwerk/error.hpp"
#include "plotwerk/objects/dynamic_block.hpp"
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::objects {
struct AssociativeObject;
}  // namespace plotwerk::objects

namespace plotwerk::io::dxf::writer {

class SectionWriter;
class StickyWriter;

// The AcDbEvalExpr part every dynamic-block element and history node
// starts with; nothing after 99 for the value code -9999.
DxfResult<void> write_dynamic_eval_dxf(StickyWriter& w, const BlockEvalExpression& expression);
// The dependency body that a dimension's association and a block
// parameter's share: the two subclasses both start with, then their own
// (`marker`) with the third value.
DxfResult<void> write_dependency_body(StickyWriter& w, const BlockParameterDependencyBody& body,
                                      std::string_view marker);
// Whether the object's value can be written: a decoded kind under a type
// name of these objects, or a kind without a body under any type name.
bool has_value_writer(const DynamicBlockObject& object);
// The whole record from the value; nothing when there is no writer for it.
std::optional<DxfResult<void>> write_dynamic_block_value(SectionWriter& s, const DynamicBlockObject& object);
// The groups after the header of a solid history, one of its operation
// nodes or an evaluation graph; nothing for the other kinds.
std::optional<DxfResult<void>> write_solid_history_body(SectionWriter& s, const DynamicBlockData& value);

bool has_value_writer(const BlockVisibilityParameter& parameter);
// Whether the object has a record name: its type name, or its kind's.
bool has_value_writer(const ClassObject& object);
// The header (reactors and extension dictionary unfiltered) and the groups
// of the value's kind (the header alone without a value); nothing for an
// object without a record name.
std::optional<DxfResult<void>> write_class_object_value(SectionWriter& s, const ClassObject& object);
// The whole record of an associative object from its decoded value, for
// one that carries no groups: the stored header, then the body's groups in
// the layout of its kind (a body of unknown kind writes none).
DxfResult<void> write_associative_value(SectionWriter& s, const objects::AssociativeObject& object);
// FIELD from its values, in the layout of the version being written, with
// the reactor, extension-dictionary and extended-data groups it was read
// with; a field whose kept groups do not give its values is written from
// them.
DxfResult<void> write_field_object(SectionWriter& s, const Field& field);
// TABLEGEOMETRY from its values, with the stored header (reactors and
// extension dictionary unfiltered).
DxfResult<void> write_table_geometry_object(SectionWriter& s, const DataObject& object, const TableGeometry& geometry);
// The whole record with its short header (0, 5 and 330 only).
DxfResult<void> write_block_visibility_parameter(StickyWriter& w, const BlockVisibilityParameter& parameter);

}  // namespace plotwerk::io::dxf::writer
