/*
 * Plain value types built by nesting rather than inheritance: an evaluation expression sits in an
 * element, the element in a parameter, grip or action, and that in the record of a concrete kind.
 * The solid-history operations are built the same way around a shared node base. DynamicBlockData
 * closes the chain with a kind and a payload variant; no code here ties the two together, so
 * whoever sets one must set the other to match. Apart from SolidHistoryEntity, equality is
 * defaulted and memberwise, so a newly added field joins the comparison by itself, and reals must
 * match exactly.
 */
#pragma once
// The records of a dynamic block's behaviour (parameters, grips, actions,
// properties tables, evaluation graphs and the small records around them)
// and of a 3D solid's history, as one tagged value per object. The fields
// whose role the format does not show keep neutral names in stream order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/entities/acis.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/vector.hpp"

namespace plotwerk::objects::block_visibility {

// The value of an evaluation expression: none, real, 2D point, text,
// 32-bit integer, handle, 16-bit integer (tags 0 to 6).
using BlockEvalValue = std::variant<std::monostate, double, Vector2, std::string, std::int32_t, Handle, std::int16_t>;

}  // namespace plotwerk::objects::block_visibility

namespace plotwerk {

using objects::block_visibility::BlockEvalValue;

// The common root of the block records. Its value is the one place in it that can hold a handle,
// which is why the handle walks look here first.
struct BlockEvalExpression {
    std::int32_t first_long = 0, second_long = 0, third_long = 0;
    // Kept beside the variant and not derived from it: putting a value of another type into value
    // leaves this code as it was, so both have to be set together.
    std::int16_t value_code = 0;
    // Comparison looks at the alternative before the content: a 32-bit 5 and a 16-bit 5 are
    // different values. A reader that picks another integer width therefore breaks equality with
    // the record it came from.
    BlockEvalValue value;
    std::int32_t id = 0;
    friend bool operator==(const BlockEvalExpression&, const BlockEvalExpression&) = default;
};

// The neutral names repeat at each level of nesting. first_long here and eval.first_long are two
// separate fields, so code that copies or writes them has to spell out the full path.
struct BlockElement {
    BlockEvalExpression eval;
    std::string name;
    std::int32_t first_long = 0, second_long = 0, third_long = 0;
    friend bool operator==(const BlockElement&, const BlockElement&) = default;
};

struct BlockParameter {
    BlockElement element;
    bool first_flag = false, second_flag = false;
    friend bool operator==(const BlockParameter&, const BlockParameter&) = default;
};

// Used in fixed arrays where the record type sets the number of connections, and in vectors where
// the number varies from object to object.
struct BlockConnection {
    std::int32_t id = 0;
    std::string name;
    friend bool operator==(const BlockConnection&, const BlockConnection&) = default;
};

struct BlockParameterProperty {
    std::vector<BlockConnection> connections;
    friend bool operator==(const BlockParameterProperty&, const BlockParameterProperty&) = default;
};

struct BlockOnePointParameter {
    BlockParameter parameter;
    Vector3 position{};
    // Both entries exist in every record. A property without connections is an entry with an empty
    // list, not a missing entry.
    std::array<BlockParameterProperty, 2> properties;
    std::int32_t first_long = 0;
    friend bool operator==(const BlockOnePointParameter&, const BlockOnePointParameter&) = default;
};

struct BlockTwoPointParameter {
    BlockParameter parameter;
    Vector3 base_point{}, end_point{};
    std::array<BlockParameterProperty, 4> properties;
    // The braces zero the four ids. Without them a default-made record would hold indeterminate
    // integers, and the defaulted comparison would read them.
    std::array<std::int32_t, 4> property_ids{};
    std::int16_t short_177 = 0;
    // Carried only by DXF.
    std::array<std::optional<Vector3>, 4> optional_points;
    // The DXF-only points count in the comparison: a record with any of them set differs from one
    // without, even when all other fields agree. A test across the two file formats has to allow
    // for that.
    friend bool operator==(const BlockTwoPointParameter&, const BlockTwoPointParameter&) = default;
};

// Shared by the linear, polar, rotation, XY and constraint parameters. As text takes part in the
// comparison, a set that carries it does not equal one that lost it on the way through DWG.
struct BlockParameterValueSet {
    std::int32_t first_long = 0;
    double first_real = 0, second_real = 0, third_real = 0;
    std::vector<double> values;
    std::string text;  // carried only by DXF
    friend bool operator==(const BlockParameterValueSet&, const BlockParameterValueSet&) = default;
};

// ---- grips and small records ----

struct BlockGrip {
    BlockElement element;
    std::int32_t first_long = 0, second_long = 0;
    Vector3 position{};
    bool first_flag = false;
    std::int32_t third_long = 0;
    friend bool operator==(const BlockGrip&, const BlockGrip&) = default;
};

// The kind list names nine grips while the payload variant offers three grip records, so the
// payload type alone does not tell which grip an object is.
struct BlockOrientedGrip {
    BlockGrip grip;
    Vector3 orientation{};
    friend bool operator==(const BlockOrientedGrip&, const BlockOrientedGrip&) = default;
};

struct BlockFlipGrip {
    BlockGrip grip;
    // Distinct from grip.first_long, which this record also carries one level down.
    std::int32_t first_long = 0;
    Vector3 orientation{};
    friend bool operator==(const BlockFlipGrip&, const BlockFlipGrip&) = default;
};

// Built straight on the expression, without the element layer. It therefore has no name and no
// position, and code that expects a BlockGrip or a BlockElement cannot take it.
struct BlockGripExpression {
    BlockEvalExpression eval;
    std::int32_t first_long = 0;
    std::string text;
    friend bool operator==(const BlockGripExpression&, const BlockGripExpression&) = default;
};

// The block representation and purge-preventer records.
struct BlockRepresentationData {
    std::int16_t first_short = 0;
    Handle handle{};
    friend bool operator==(const BlockRepresentationData&, const BlockRepresentationData&) = default;
};

struct BlockParameterDependencyBody {
    std::int16_t first_short = 0, second_short = 0;
    std::string text;
    std::int16_t third_short = 0;
    friend bool operator==(const BlockParameterDependencyBody&, const BlockParameterDependencyBody&) = default;
};

// ---- parameters ----

struct BlockAlignmentParameter {
    BlockTwoPointParameter two_point;
    bool first_flag = false;
    friend bool operator==(const BlockAlignmentParameter&, const BlockAlignmentParameter&) = default;
};

struct BlockBasePointParameter {
    BlockOnePointParameter one_point;
    Vector3 first_point{}, second_point{};
    friend bool operator==(const BlockBasePointParameter&, const BlockBasePointParameter&) = default;
};

struct BlockFlipParameter {
    BlockTwoPointParameter two_point;
    std::string first_text, second_text, third_text, fourth_text;
    Vector3 vector{};
    std::int32_t first_long = 0;
    // Stands apart from the other four texts because the members follow stream order. Regrouping
    // them by type would lose that order and silently change what a positional initialiser fills.
    std::string fifth_text;
    friend bool operator==(const BlockFlipParameter&, const BlockFlipParameter&) = default;
};

struct BlockLinearParameter {
    BlockTwoPointParameter two_point;
    std::string first_text, second_text;
    double first_real = 0;
    BlockParameterValueSet value_set;
    friend bool operator==(const BlockLinearParameter&, const BlockLinearParameter&) = default;
};

struct BlockLookupParameter {
    BlockOnePointParameter one_point;
    std::int32_t first_long = 0;
    std::string first_text, second_text;
    friend bool operator==(const BlockLookupParameter&, const BlockLookupParameter&) = default;
};

struct BlockPointParameter {
    BlockOnePointParameter one_point;
    std::string first_text, second_text;
    Vector3 vector{};
    friend bool operator==(const BlockPointParameter&, const BlockPointParameter&) = default;
};

struct BlockPolarParameter {
    BlockTwoPointParameter two_point;
    std::string first_text, second_text, third_text, fourth_text;
    double first_real = 0;
    // Two independent sets of the same type, which may differ in length. Swapping them still
    // compiles, so a reader has to fill them in the right order.
    BlockParameterValueSet value_set, second_value_set;
    friend bool operator==(const BlockPolarParameter&, const BlockPolarParameter&) = default;
};

struct BlockRotationParameter {
    BlockTwoPointParameter two_point;
    Vector3 vector{};
    std::string first_text, second_text;
    double first_real = 0;
    BlockParameterValueSet value_set;
    friend bool operator==(const BlockRotationParameter&, const BlockRotationParameter&) = default;
};

struct BlockUserParameter {
    BlockOnePointParameter one_point;
    std::int16_t first_short = 0;
    // Handles can sit in three places of this record: here, in value below, and in the expression
    // inside one_point. A renumbering that misses one leaves a stale reference behind.
    Handle handle{};
    std::string text;
    std::int16_t value_code = 0;
    // A second evaluation value besides one_point.parameter.element.eval.value, with a value_code
    // of its own. Changing one leaves the other untouched.
    BlockEvalValue value;
    std::int16_t second_short = 0;
    friend bool operator==(const BlockUserParameter&, const BlockUserParameter&) = default;
};

struct BlockXYParameter {
    BlockTwoPointParameter two_point;
    std::string first_text, second_text, third_text, fourth_text;
    double first_real = 0, second_real = 0;
    BlockParameterValueSet value_set, second_value_set;
    friend bool operator==(const BlockXYParameter&, const BlockXYParameter&) = default;
};

// The part the constraint parameters share.
struct BlockConstraintParameter {
    // A whole two-point parameter, so the saved value lies deep down, at
    // parameter.parameter.element.eval.value. visit_constraint reaches it there when it holds a
    // handle, before it goes on to the handle below.
    BlockTwoPointParameter parameter;
    // The dependency behind the constraint, by handle, and the last field visit_constraint hands
    // out.
    Handle handle{};
    friend bool operator==(const BlockConstraintParameter&, const BlockConstraintParameter&) = default;
};

// Besides the angular record, this is the only constraint payload in the variant. A horizontal and
// a vertical constraint can thus hold identical payloads and differ in DynamicBlockData::kind
// alone.
struct BlockLinearConstraintParameter {
    BlockConstraintParameter constraint;
    std::string first_text, second_text;
    double first_real = 0;
    BlockParameterValueSet value_set;
    friend bool operator==(const BlockLinearConstraintParameter&, const BlockLinearConstraintParameter&) = default;
};

struct BlockAngularConstraintParameter {
    BlockConstraintParameter constraint;
    Vector3 first_vector{}, second_vector{};
    std::string first_text, second_text;
    double first_real = 0;
    bool first_flag = false;
    BlockParameterValueSet value_set;
    friend bool operator==(const BlockAngularConstraintParameter&, const BlockAngularConstraintParameter&) = default;
};

// ---- actions ----

struct BlockAction {
    BlockElement element;
    Vector3 position{};
    // The entities the action works on. visit_block_action hands these out for renumbering,
    // whereas ids below are plain integers that the handle walk leaves alone.
    std::vector<Handle> handles;
    std::vector<std::int32_t> ids;
    friend bool operator==(const BlockAction&, const BlockAction&) = default;
};

struct BlockActionWithBasePoint {
    BlockAction action;
    Vector3 first_point{};
    // Both entries are present even when nothing was set; an unset one has id 0 and an empty name,
    // so the type cannot tell it from a stored connection with those values.
    std::array<BlockConnection, 2> connections;
    bool first_flag = false;
    Vector3 second_point{};
    friend bool operator==(const BlockActionWithBasePoint&, const BlockActionWithBasePoint&) = default;
};

struct BlockMoveAction {
    BlockAction action;
    std::array<BlockConnection, 2> connections;
    double first_offset = 0, second_offset = 0;
    std::uint8_t offset_byte = 0;
    friend bool operator==(const BlockMoveAction&, const BlockMoveAction&) = default;
};

struct BlockFlipAction {
    BlockAction action;
    std::array<BlockConnection, 4> connections;
    friend bool operator==(const BlockFlipAction&, const BlockFlipAction&) = default;
};

// The rotate and scale actions.
struct BlockBasePointAction {
    BlockActionWithBasePoint action;
    // These come on top of the two fixed ones in action.connections. Code that needs all
    // connections of a rotate or scale action has to go through both.
    std::vector<BlockConnection> connections;
    std::uint8_t trailing_byte = 0;
    friend bool operator==(const BlockBasePointAction&, const BlockBasePointAction&) = default;
};

struct BlockArrayAction {
    BlockAction action;
    std::array<BlockConnection, 4> connections;
    double first_real = 0, second_real = 0;
    friend bool operator==(const BlockArrayAction&, const BlockArrayAction&) = default;
};

// Both flags and both texts alternate in stream order, so a positional initialiser has to give
// flag, text, flag, text.
struct BlockLookupColumn {
    std::int32_t first_long = 0, second_long = 0, third_long = 0;
    bool first_flag = false;
    std::string first_text;
    bool second_flag = false;
    std::string second_text;
    friend bool operator==(const BlockLookupColumn&, const BlockLookupColumn&) = default;
};

struct BlockLookupAction {
    BlockAction action;
    // Plain fields, not computed from the lists below: adding a cell or a column leaves them
    // unchanged, so an edit to the table has to update the counts as well.
    std::int32_t row_count = 0, column_count = 0;
    std::vector<std::string> cells;
    std::vector<BlockLookupColumn> columns;
    bool first_flag = false;
    friend bool operator==(const BlockLookupAction&, const BlockLookupAction&) = default;
};

// Ties one handle to its own list of ids, so several entries can name different id sets for
// different objects. BlockStretchCode does the same with an integer in the handle's place.
struct BlockStretchHandle {
    Handle handle{};
    std::vector<std::int32_t> ids;
    friend bool operator==(const BlockStretchHandle&, const BlockStretchHandle&) = default;
};

struct BlockStretchCode {
    std::int32_t code = 0;
    std::vector<std::int32_t> ids;
    friend bool operator==(const BlockStretchCode&, const BlockStretchCode&) = default;
};

struct BlockStretchAction {
    BlockAction action;
    std::array<BlockConnection, 2> connections;
    std::vector<Vector2> points;
    // These handles lie outside action.handles. visit_block_action receives only the BlockAction
    // part, so it cannot reach them and they have to be walked separately.
    std::vector<BlockStretchHandle> handle_entries;
    std::vector<BlockStretchCode> code_entries;
    double first_offset = 0, second_offset = 0;
    std::uint8_t offset_byte = 0;
    friend bool operator==(const BlockStretchAction&, const BlockStretchAction&) = default;
};

struct BlockPolarStretchAction {
    BlockAction action;
    std::array<BlockConnection, 6> connections;
    std::vector<Vector2> points;
    // Separate from both action.handles and handle_entries. This record has three lists with
    // handles in them, and a renumbering has to cover each.
    std::vector<Handle> handle_list;
    std::vector<BlockStretchHandle> handle_entries;
    std::vector<BlockStretchCode> code_entries;
    double first_real = 0, second_real = 0;
    std::vector<std::int32_t> number_list;
    friend bool operator==(const BlockPolarStretchAction&, const BlockPolarStretchAction&) = default;
};

// ---- tables ----

// Text, bool, integer, real, handle or binary (tags 0 to 5).
using BlockPropertiesTableValue =
    std::variant<std::string, bool, std::int64_t, double, Handle, std::vector<std::uint8_t>>;

struct BlockPropertiesTableField {
    // There is no empty alternative: a default field holds an empty text, not nothing. Integers
    // are all kept in 64 bits, so the value does not say how wide the integer was; only the code
    // travels with it.
    BlockPropertiesTableValue value;
    std::int32_t code = 0;  // the DXF group code it travels under
    friend bool operator==(const BlockPropertiesTableField&, const BlockPropertiesTableField&) = default;
};

// The table as the flat list of its group-coded fields.
struct BlockPropertiesTable {
    BlockOnePointParameter one_point_parameter;
    // The order of the list is the structure of the table. The same code may occur many times, and
    // then only the position tells the fields apart, so sorting or removing duplicates would
    // destroy the table.
    std::vector<BlockPropertiesTableField> fields;
    friend bool operator==(const BlockPropertiesTable&, const BlockPropertiesTable&) = default;
};

struct BlockEvaluationNode {
    std::int32_t first_long = 0, second_long = 0, third_long = 0;
    Handle handle{};
    std::int32_t fourth_long = 0, fifth_long = 0, sixth_long = 0, seventh_long = 0;
    // Absent and false are different states here: a node without the flag does not equal a node
    // that holds false. A writer that turns absent into false changes the record.
    std::optional<bool> optional_flag;  // carried only by DXF
    friend bool operator==(const BlockEvaluationNode&, const BlockEvaluationNode&) = default;
};

struct BlockEvaluationEdge {
    // Zeroed by the braces for the same reason as the ids of a two-point parameter. The numbers
    // are known by position alone, so their order must be kept.
    std::array<std::int32_t, 10> longs{};
    friend bool operator==(const BlockEvaluationEdge&, const BlockEvaluationEdge&) = default;
};

struct BlockEvaluationGraph {
    std::int32_t first_long = 0, second_long = 0;
    // Compared in order, as are the edges: the same nodes listed in another order make an unequal
    // graph.
    std::vector<BlockEvaluationNode> nodes;
    std::vector<BlockEvaluationEdge> edges;
    friend bool operator==(const BlockEvaluationGraph&, const BlockEvaluationGraph&) = default;
};

// ---- solid history ----

struct SolidHistory {
    // This record has no node base, so visit_solid_history_operation does not apply to it and this
    // handle needs its own visit.
    Handle handle{};
    std::int32_t first_number = 0, second_number = 0, third_number = 0;
    bool first_flag = false, second_flag = false;
    friend bool operator==(const SolidHistory&, const SolidHistory&) = default;
};

struct SolidHistoryNodeBase {
    BlockEvalExpression expression;
    // Row r, column c is entry 4 * r + c, counting from 0: row 1, column 3 is entry 7. Reading it
    // column by column would yield the transpose.
    Matrix16 transform{};  // row by row
    // The material, by handle. visit_solid_history_operation hands it out after the saved value of
    // the expression.
    Handle handle{};
    // Starts as the by-layer colour instead of a default-made Color, so a node whose colour was
    // never set follows its layer.
    Color color = Color::by_layer();
    std::int32_t first_number = 0, second_number = 0, third_number = 0;
    friend bool operator==(const SolidHistoryNodeBase&, const SolidHistoryNodeBase&) = default;
};

// An entity kept inside a history record under its DWG type code: a
// decoded entity (a region found as binary modeler data among them),
// modeler data with its wires and silhouettes, or the body's bits as read.
struct SolidHistoryEntity {
    std::uint32_t type_code = 0;
    EmbeddedEntity entity;
    // The three forms are separate members, not a variant. The type does not keep them exclusive,
    // so which form is in use shows only in which members are filled.
    std::optional<AcisData> acis;
    std::vector<Wire> wires;
    std::vector<Silhouette> silhouettes;
    // Counted in bits because a body need not end on a byte boundary: 13 bits take 2 bytes and
    // leave 3 bits of the second one over.
    std::uint64_t bit_length = 0;
    // Equality compares whole bytes, leftover bits included. Two equal bodies match only if the
    // unused bits of the last byte agree too.
    std::vector<std::uint8_t> bytes;
    // Compares the entities, not where they are held.
    friend bool operator==(const SolidHistoryEntity& a, const SolidHistoryEntity& b);
};

// Boxes and wedges.
struct SolidHistoryBox {
    SolidHistoryNodeBase base;
    // These two and base.first_number and base.second_number are four different fields, a pattern
    // the other operation records repeat.
    std::int32_t first_number = 0, second_number = 0;
    double first_real = 0, second_real = 0, third_real = 0;
    friend bool operator==(const SolidHistoryBox&, const SolidHistoryBox&) = default;
};

struct SolidHistorySphere {
    SolidHistoryNodeBase base;
    std::int32_t first_number = 0, second_number = 0;
    double first_real = 0;
    friend bool operator==(const SolidHistorySphere&, const SolidHistorySphere&) = default;
};

// Cylinders and cones.
struct SolidHistoryCylinder {
    // Cylinder and cone fill the same fields, so a cone cannot be recognised from this payload;
    // the kind of the enclosing operation has to be kept with it.
    SolidHistoryNodeBase base;
    std::int32_t first_number = 0, second_number = 0;
    double first_real = 0, second_real = 0, third_real = 0, fourth_real = 0;
    friend bool operator==(const SolidHistoryCylinder&, const SolidHistoryCylinder&) = default;
};

struct SolidHistoryPyramid {
    SolidHistoryNodeBase base;
    std::int32_t first_number = 0, second_number = 0;
    double first_real = 0;
    // Sits between the reals because the members follow stream order; first_real comes before it
    // and the other two after it.
    std::int32_t third_number = 0;
    double second_real = 0, third_real = 0;
    friend bool operator==(const SolidHistoryPyramid&, const SolidHistoryPyramid&) = default;
};

struct SolidHistoryTorus {
    SolidHistoryNodeBase base;
    std::int32_t first_number = 0, second_number = 0;
    double first_real = 0, second_real = 0;
    friend bool operator==(const SolidHistoryTorus&, const SolidHistoryTorus&) = default;
};

struct SolidHistoryBoolean {
    SolidHistoryNodeBase base;
    std::int32_t first_number = 0, second_number = 0;
    std::uint8_t byte_value = 0;
    std::int32_t third_number = 0, fourth_number = 0;
    friend bool operator==(const SolidHistoryBoolean&, const SolidHistoryBoolean&) = default;
};

struct SolidHistoryBrep {
    SolidHistoryNodeBase base;
    std::int32_t first_number = 0, second_number = 0;  // the base's
    // Held directly and not as an optional, unlike in SolidHistoryEntity: a record without modeler
    // data has an empty AcisData here, never an absent one.
    AcisData acis;
    friend bool operator==(const SolidHistoryBrep&, const SolidHistoryBrep&) = default;
};

struct SolidHistoryFillet {
    SolidHistoryNodeBase base;
    std::int32_t first_number = 0, second_number = 0, third_number = 0;
    std::vector<std::int32_t> numbers;
    // Four lists of independent length together with numbers. Nothing in the type guarantees that
    // entry i exists in all of them, so check each size before indexing them in step.
    std::vector<double> first_reals, second_reals, third_reals;
    friend bool operator==(const SolidHistoryFillet&, const SolidHistoryFillet&) = default;
};

struct SolidHistoryChamfer {
    SolidHistoryNodeBase base;
    std::int32_t first_number = 0, second_number = 0, third_number = 0;
    double first_real = 0, second_real = 0;
    std::vector<std::int32_t> numbers;
    std::int32_t fourth_number = 0;
    friend bool operator==(const SolidHistoryChamfer&, const SolidHistoryChamfer&) = default;
};

// Sweeps and extrusions.
struct SolidHistorySweep {
    // The one operation record that does not open with its base. A positional initialiser has to
    // begin with the two entities, and code that assumes the base comes first does not fit it.
    std::optional<SolidHistoryEntity> first_entity, second_entity;
    SolidHistoryNodeBase base;
    Vector3 first_point{}, second_point{}, third_point{};
    double first_real = 0, second_real = 0, third_real = 0, fourth_real = 0, fifth_real = 0, sixth_real = 0;
    Matrix16 first_matrix{}, second_matrix{};
    std::int32_t first_number = 0, second_number = 0;
    bool first_flag = false, second_flag = false, third_flag = false, fourth_flag = false, fifth_flag = false,
         sixth_flag = false;
    std::uint8_t first_byte = 0, second_byte = 0;
    friend bool operator==(const SolidHistorySweep&, const SolidHistorySweep&) = default;
};

struct SolidHistoryLoftOptions {
    bool first_flag = false, second_flag = false, third_flag = false, fourth_flag = false, fifth_flag = false,
         sixth_flag = false, seventh_flag = false, eighth_flag = false;
    double first_real = 0, second_real = 0, third_real = 0, fourth_real = 0;
    std::int32_t number = 0;
    friend bool operator==(const SolidHistoryLoftOptions&, const SolidHistoryLoftOptions&) = default;
};

// The loft's parameters as this library keeps them across writes: neither
// file format has a place of its own for them.
struct SolidHistoryLoftParameters {
    std::int32_t option = 0;
    double first_real = 0, second_real = 0, third_real = 0, fourth_real = 0;
    // A default set is not all zeros: both switches start at 1, the fifth and sixth reals at 0.5
    // and the second flag at true. To reset it, assign a fresh object instead of zeroing the
    // fields.
    std::int32_t first_switch = 1, second_switch = 1;
    double fifth_real = 0.5, sixth_real = 0.5;
    bool first_flag = false, second_flag = true, third_flag = false, fourth_flag = false;
    std::optional<SolidHistoryEntity> entity;
    std::vector<std::uint64_t> indices;
    friend bool operator==(const SolidHistoryLoftParameters&, const SolidHistoryLoftParameters&) = default;
};

struct SolidHistoryLoft {
    SolidHistoryNodeBase base;
    std::int32_t first_number = 0, second_number = 0;  // the base's
    std::vector<SolidHistoryEntity> first_entities, second_entities;
    std::optional<SolidHistoryEntity> entity;
    // No parameters and a default-made set of parameters are unequal, so filling this in with
    // defaults changes the record.
    std::optional<SolidHistoryLoftParameters> loft_parameters;
    SolidHistoryLoftOptions options;
    friend bool operator==(const SolidHistoryLoft&, const SolidHistoryLoft&) = default;
};

struct SolidHistoryRevolve {
    SolidHistoryNodeBase base;
    std::int32_t first_number = 0, second_number = 0;
    Vector3 first_point{}, second_point{};
    double first_real = 0, second_real = 0, third_real = 0, fourth_real = 0, fifth_real = 0, sixth_real = 0;
    bool first_flag = false, second_flag = false;
    std::optional<SolidHistoryEntity> entity;
    friend bool operator==(const SolidHistoryRevolve&, const SolidHistoryRevolve&) = default;
};

// The operation kinds in their fixed order (tag 0 carries nothing).
enum class SolidHistoryOperationKind : std::uint8_t {
    // Counted from None as 0, Box is 1, Extrusion 13 and Revolve 15. A kind inserted in the middle
    // would shift the number of each one after it.
    None, Box, Wedge, Sphere, Cylinder, Cone, Pyramid, Torus, Boolean, Brep, Fillet, Chamfer, Sweep, Extrusion,
    Loft, Revolve,
};

struct SolidHistoryOperation {
    SolidHistoryOperationKind kind = SolidHistoryOperationKind::None;
    // The index of the alternative is not the kind: wedges share the box record, so Sphere is kind
    // 3 but alternative 2. Choose by kind, and use the index only to check that the payload fits.
    std::variant<std::monostate, SolidHistoryBox, SolidHistorySphere, SolidHistoryCylinder, SolidHistoryPyramid,
                 SolidHistoryTorus, SolidHistoryBoolean, SolidHistoryBrep, SolidHistoryFillet, SolidHistoryChamfer,
                 SolidHistorySweep, SolidHistoryLoft, SolidHistoryRevolve>
        payload;
    friend bool operator==(const SolidHistoryOperation&, const SolidHistoryOperation&) = default;
};

// ---- the union ----

// One kind per class name, or per group of names that share a kind; kinds
// that share a payload type are told apart by the kind alone.
enum class DynamicBlockKind : std::uint8_t {
    // The 44 kinds, 0 to 43, spread over 31 payload alternatives, so here as well the number of a
    // kind is not a variant index.
    None,
    Representation,
    ProxyNode,
    GripLocationComponent,
    AlignmentGrip,
    FlipGrip,
    LinearGrip,
    LookupGrip,
    PolarGrip,
    RotationGrip,
    VisibilityGrip,
    XYGrip,
    PropertiesTableGrip,
    AlignmentParameter,
    BasePointParameter,
    FlipParameter,
    LinearParameter,
    LookupParameter,
    PointParameter,
    PolarParameter,
    RotationParameter,
    UserParameter,
    XYParameter,
    AngularConstraintParameter,
    DiametricConstraintParameter,
    RadialConstraintParameter,
    AlignedConstraintParameter,
    LinearConstraintParameter,
    HorizontalConstraintParameter,
    VerticalConstraintParameter,
    ParamDependencyBody,
    AngularConstraintParameterEntity,
    MoveAction,
    FlipAction,
    RotateAction,
    ScaleAction,
    ArrayAction,
    LookupAction,
    StretchAction,
    PolarStretchAction,
    PropertiesTable,
    EvaluationGraph,
    SolidHistoryOperation,
    SolidHistory,
};

using DynamicBlockPayload =
    std::variant<std::monostate, BlockRepresentationData, BlockEvalExpression, BlockGripExpression, BlockGrip,
                 BlockOrientedGrip, BlockFlipGrip, BlockAlignmentParameter, BlockBasePointParameter,
                 BlockFlipParameter, BlockLinearParameter, BlockLookupParameter, BlockPointParameter,
                 BlockPolarParameter, BlockRotationParameter, BlockUserParameter, BlockXYParameter,
                 BlockAngularConstraintParameter, BlockLinearConstraintParameter, BlockParameterDependencyBody,
                 BlockMoveAction, BlockFlipAction, BlockBasePointAction, BlockArrayAction, BlockLookupAction,
                 BlockStretchAction, BlockPolarStretchAction, BlockPropertiesTable, BlockEvaluationGraph,
                 SolidHistoryOperation, SolidHistory>;

struct DynamicBlockData {
    DynamicBlockKind kind = DynamicBlockKind::None;
    // Starts as monostate, which agrees with kind None. Replacing the payload does not touch the
    // kind.
    DynamicBlockPayload payload;
    // The kind counts as well: a rotate and a scale action with identical BlockBasePointAction
    // payloads are still unequal.
    friend bool operator==(const DynamicBlockData&, const DynamicBlockData&) = default;
};

}  // namespace plotwerk
