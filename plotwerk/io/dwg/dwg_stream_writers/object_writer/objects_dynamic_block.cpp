/*
 * Writes the objects of dynamic blocks: parameters, grips, actions, constraints, the properties
 * table, the evaluation graph and the solid history. The kind stored with the data selects one
 * layout in a single switch, and most layouts begin with a nested prefix built from the
 * write_dynamic functions. Fields carry no tags, so each layout writes its full set in a fixed
 * order, with defaults where the data has nothing. Whole objects get common data before the body
 * and are registered after it. The visibility parameter has its own writer, which uses the same
 * prefix.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_dynamic_block.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <variant>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entity_encoders.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_kept.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace {

using K = DynamicBlockKind;

using Out = RecordFields;

void connection(Out& o, const BlockConnection& c) {
    o.bl(c.id);
    o.t(c.name);
}

// No count is written here, so the reader must know the number of connections from the layout.
// Where the number can vary, as in property, the caller writes the count first. The template lets
// different container types pass through.
template <typename List>
void connections(Out& o, const List& list) {
    for (const BlockConnection& c : list) connection(o, c);
}

void property(Out& o, const BlockParameterProperty& p) {
    o.count(p.connections.size());
    connections(o, p.connections);
}

// The prefix of all grip kinds. Several kinds have nothing more, and the others add their fields
// after it.
void grip(Out& o, const BlockGrip& g) {
    write_dynamic_element(o.w, g.element);
    o.bl(g.first_long);
    o.bl(g.second_long);
    o.p3(g.position);
    o.b(g.first_flag);
    o.bl(g.third_long);
}

// The prefix of all action kinds. The handles and the ids are separate lists with a count each, so
// their lengths may differ.
void action(Out& o, const BlockAction& a) {
    write_dynamic_element(o.w, a.element);
    o.p3(a.position);
    o.count(a.handles.size());
    for (Handle h : a.handles) o.h(4, h);
    o.count(a.ids.size());
    for (std::int32_t id : a.ids) o.bl(id);
}

// Rotate and scale actions share this prefix; the connections of their own kind follow it and are
// written by the caller.
void action_with_base(Out& o, const BlockActionWithBasePoint& a) {
    action(o, a.action);
    o.p3(a.first_point);
    connections(o, a.connections);
    o.b(a.first_flag);
    o.p3(a.second_point);
}

// The common tail of the move and stretch actions, which is the last thing both of them write.
void offsets(Out& o, double first, double second, std::uint8_t byte) {
    o.bd(first);
    o.bd(second);
    o.rc(byte);
}

void constraint(Out& o, const BlockConstraintParameter& c) {
    write_dynamic_two_point(o.w, c.parameter);
    o.h(5, c.handle);
}

// Pointers keep the initialiser list from copying the four strings.
void four_texts(Out& o, const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
    for (const std::string* s : {&a, &b, &c, &d}) o.t(*s);
}

// A list the reader takes a fixed number of entries from: exactly that
// many are written, missing ones as empty connections.
void fixed_connections(Out& o, const std::vector<BlockConnection>& list, std::size_t n) {
    // With n = 3 and one entry in the list, that entry goes out followed by two empty connections.
    // Entries past n are dropped, since the reader would take them for the next field.
    for (std::size_t i = 0; i < n; ++i) connection(o, i < list.size() ? list[i] : BlockConnection{});
}

void lookup_action(Out& o, const BlockLookupAction& a) {
    action(o, a.action);
    // The reader takes rows x columns cells and as many columns as the
    // column count: a table whose lists disagree with its counts is written
    // with the counts its lists can fill.
    std::int64_t rows = std::max(a.row_count, 0);
    // Negative counts are taken as 0. The counts are held in 64 bits so that the product of two
    // 32-bit numbers cannot overflow in the test below.
    std::int64_t columns = std::max(a.column_count, 0);
    if (columns != static_cast<std::int64_t>(a.columns.size()) ||
        rows * columns != static_cast<std::int64_t>(a.cells.size())) {
        // The column list decides and the rows follow from the cells. With 3 rows, 2 columns and 5
        // cells, the product 6 does not match, so rows becomes 5 / 2 = 2; four cells are written
        // and the fifth is dropped.
        columns = support::saturating_cast<std::int32_t>(a.columns.size());
        // Without columns there is nothing to divide by. The row count then stays as it was and
        // the product is 0, so no cell is written.
        if (columns > 0) rows = std::min<std::int64_t>(static_cast<std::int64_t>(a.cells.size()) / columns,
                                                       std::numeric_limits<std::int32_t>::max());
    }
    o.bl(static_cast<std::int32_t>(rows));
    o.bl(static_cast<std::int32_t>(columns));
    // The corrected counts keep this index inside the cell list, so the reader finds exactly the
    // number of cells it was told.
    for (std::int64_t i = 0; i < rows * columns; ++i) o.t(a.cells[static_cast<std::size_t>(i)]);
    for (std::int64_t i = 0; i < columns; ++i) {
        const BlockLookupColumn& c = a.columns[static_cast<std::size_t>(i)];
        o.bl(c.first_long);
        o.bl(c.second_long);
        o.bl(c.third_long);
        o.b(c.first_flag);
        o.t(c.first_text);
        o.b(c.second_flag);
        o.t(c.second_text);
    }
    o.b(a.first_flag);
}

// The stretch entries: per entry its key, then its id count as a BS
// (stretch, at most 32767 ids) or a BL (polar stretch), then the ids.
template <typename Entry, typename Key>
void stretch_entries(Out& o, const std::vector<Entry>& entries, bool short_counts, Key&& key) {
    // The number of entries is a normal count in both forms; short_counts changes only the width
    // of the id count inside each entry.
    o.count(entries.size());
    for (const Entry& e : entries) {
        key(e);
        // The loop below runs to n and not to the size of the list. When the short form limits the
        // count, the ids past it must be left out as well, or they would be read as the next
        // entry.
        const std::size_t n = short_counts ? bs_list_size(e.ids.size()) : e.ids.size();
        if (short_counts) o.bs(static_cast<std::int16_t>(n));
        else o.count(n);
        for (std::size_t i = 0; i < n; ++i) o.bl(e.ids[i]);
    }
}

// Handle entries come first and code entries second, and both use the same width for their id
// counts. The two lists differ only in the key that opens an entry.
void stretch_lists(Out& o, const std::vector<BlockStretchHandle>& handles, const std::vector<BlockStretchCode>& codes,
                   bool short_counts) {
    stretch_entries(o, handles, short_counts, [&](const BlockStretchHandle& e) { o.h(4, e.handle); });
    stretch_entries(o, codes, short_counts, [&](const BlockStretchCode& e) { o.bl(e.code); });
}

void points(Out& o, const std::vector<Vector2>& list) {
    o.count(list.size());
    for (Vector2 p : list) o.rd2(p);
}

// Integers travel as BS under the 16-bit group codes and as BL otherwise.
bool is_short_code(std::int32_t code) {
    // Code 175 gives true and its value travels as a BS; code 90 gives false and its value travels
    // as a BL.
    return (code >= 170 && code <= 179) || (code >= 270 && code <= 279) || (code >= 370 && code <= 389);
}

void properties_table(Out& o, const BlockPropertiesTable& t) {
    write_dynamic_one_point(o.w, t.one_point_parameter);
    // The fields follow the parameter prefix in stored order, without a count or their group
    // codes. The type of the value held selects the encoding, and the code matters only for the
    // width of integers.
    for (const BlockPropertiesTableField& f : t.fields)
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>) o.t(v);
                else if constexpr (std::is_same_v<V, bool>) o.b(v);
                else if constexpr (std::is_same_v<V, std::int64_t>) {
                    // Values outside the target range are held at its limit instead of wrapping:
                    // 40000 under code 170 goes out as 32767.
                    if (is_short_code(f.code)) o.bs(support::saturating_cast<std::int16_t>(v));
                    else o.bl(support::saturating_cast<std::int32_t>(v));
                } else if constexpr (std::is_same_v<V, double>) o.bd(v);
                else if constexpr (std::is_same_v<V, Handle>) o.h(5, v);
                // Binary values have no place in the record.
            },
            f.value);
}

// The nodes come before the edges, each list with its own count. The numbers of an edge have no
// count, as their number is fixed.
void evaluation_graph(Out& o, const BlockEvaluationGraph& g) {
    o.bl(g.first_long);
    o.bl(g.second_long);
    o.count(g.nodes.size());
    // A node's optional flag comes only from DXF and has no place here.
    for (const BlockEvaluationNode& n : g.nodes) {
        o.bl(n.first_long);
        o.bl(n.second_long);
        o.bl(n.third_long);
        // Code 3 makes the graph the owner of the object its node refers to.
        o.h(3, n.handle);
        o.bl(n.fourth_long);
        o.bl(n.fifth_long);
        o.bl(n.sixth_long);
        o.bl(n.seventh_long);
    }
    o.count(g.edges.size());
    for (const BlockEvaluationEdge& e : g.edges)
        for (std::int32_t v : e.longs) o.bl(v);
}

// The history's node reference owns an evaluation graph and only points
// at anything else.
std::uint8_t history_reference_code(const DwgObjectWriter& w, Handle target) {
    // The target is looked up in the document, so a null or unknown handle gives the plain pointer
    // code 4, as does a dynamic block object of another kind.
    if (const ObjectType* o = w.document->objects.find(target))
        if (const DynamicBlockObject* d = o->get_if<DynamicBlockObject>(); d && d->value.get().kind == K::EvaluationGraph)
            return 3;
    return 4;
}

template <typename T>
const T& payload_or_default(const DynamicBlockData& d) {
    // The default is static because the function returns a reference, which has to outlive the
    // call.
    static const T kDefault{};
    // The payload may not match the kind. Writing a default object then still puts out the
    // complete layout, so the reader finds its fields where it expects them, with empty values.
    const T* p = std::get_if<T>(&d.payload);
    return p ? *p : kDefault;
}

// The kind, not the type of the payload, selects the layout. The switch has no default branch,
// which lets a compiler that checks enum switches report a new kind that has no case.
void body(Out& o, const DynamicBlockData& d) {
    DwgObjectWriter& w = o.w;
    switch (d.kind) {
    case K::None: return;
    // The same layout, a BS and a code 5 handle, is written by write_dynamic_block for a
    // representation whose kind is None, so the two must change together.
    case K::Representation: {
        const auto& r = payload_or_default<BlockRepresentationData>(d);
        o.bs(r.first_short);
        o.h(5, r.handle);
        return;
    }
    case K::ProxyNode: return write_dynamic_eval(w, payload_or_default<BlockEvalExpression>(d));
    case K::GripLocationComponent: {
        const auto& g = payload_or_default<BlockGripExpression>(d);
        write_dynamic_eval(w, g.eval);
        o.bl(g.first_long);
        o.t(g.text);
        return;
    }
    // Alignment and linear grips differ only in their class; the layout is a grip followed by its
    // orientation.
    case K::AlignmentGrip:
    case K::LinearGrip: {
        const auto& g = payload_or_default<BlockOrientedGrip>(d);
        grip(o, g.grip);
        o.p3(g.orientation);
        return;
    }
    case K::FlipGrip: {
        const auto& g = payload_or_default<BlockFlipGrip>(d);
        grip(o, g.grip);
        o.bl(g.first_long);
        o.p3(g.orientation);
        return;
    }
    // These grips end with the common prefix and need no type of their own.
    case K::LookupGrip:
    case K::PolarGrip:
    case K::RotationGrip:
    case K::VisibilityGrip:
    case K::XYGrip:
    case K::PropertiesTableGrip: return grip(o, payload_or_default<BlockGrip>(d));
    case K::AlignmentParameter: {
        const auto& p = payload_or_default<BlockAlignmentParameter>(d);
        write_dynamic_two_point(w, p.two_point);
        o.b(p.first_flag);
        return;
    }
    case K::BasePointParameter: {
        const auto& p = payload_or_default<BlockBasePointParameter>(d);
        write_dynamic_one_point(w, p.one_point);
        o.p3(p.first_point);
        o.p3(p.second_point);
        return;
    }
    case K::FlipParameter: {
        const auto& p = payload_or_default<BlockFlipParameter>(d);
        write_dynamic_two_point(w, p.two_point);
        four_texts(o, p.first_text, p.second_text, p.third_text, p.fourth_text);
        o.p3(p.vector);
        o.bl(p.first_long);
        o.t(p.fifth_text);
        return;
    }
    case K::LinearParameter: {
        const auto& p = payload_or_default<BlockLinearParameter>(d);
        write_dynamic_two_point(w, p.two_point);
        o.t(p.first_text);
        o.t(p.second_text);
        o.bd(p.first_real);
        write_dynamic_value_set(w, p.value_set);
        return;
    }
    case K::LookupParameter: {
        const auto& p = payload_or_default<BlockLookupParameter>(d);
        write_dynamic_one_point(w, p.one_point);
        o.bl(p.first_long);
        o.t(p.first_text);
        o.t(p.second_text);
        return;
    }
    case K::PointParameter: {
        const auto& p = payload_or_default<BlockPointParameter>(d);
        write_dynamic_one_point(w, p.one_point);
        o.t(p.first_text);
        o.t(p.second_text);
        o.p3(p.vector);
        return;
    }
    case K::PolarParameter: {
        const auto& p = payload_or_default<BlockPolarParameter>(d);
        write_dynamic_two_point(w, p.two_point);
        four_texts(o, p.first_text, p.second_text, p.third_text, p.fourth_text);
        o.bd(p.first_real);
        write_dynamic_value_set(w, p.value_set);
        write_dynamic_value_set(w, p.second_value_set);
        return;
    }
    case K::RotationParameter: {
        const auto& p = payload_or_default<BlockRotationParameter>(d);
        write_dynamic_two_point(w, p.two_point);
        o.p3(p.vector);
        o.t(p.first_text);
        o.t(p.second_text);
        o.bd(p.first_real);
        write_dynamic_value_set(w, p.value_set);
        return;
    }
    case K::UserParameter: {
        const auto& p = payload_or_default<BlockUserParameter>(d);
        write_dynamic_one_point(w, p.one_point);
        o.bs(p.first_short);
        o.h(5, p.handle);
        o.t(p.text);
        o.bs(p.value_code);
        // The code has to come first, because the reader learns from it what sort of value
        // follows, or that none does.
        write_dynamic_eval_value(w, p.value_code, p.value);
        o.bs(p.second_short);
        return;
    }
    case K::XYParameter: {
        const auto& p = payload_or_default<BlockXYParameter>(d);
        write_dynamic_two_point(w, p.two_point);
        four_texts(o, p.first_text, p.second_text, p.third_text, p.fourth_text);
        o.bd(p.first_real);
        o.bd(p.second_real);
        write_dynamic_value_set(w, p.value_set);
        write_dynamic_value_set(w, p.second_value_set);
        return;
    }
    // The parameter and its entity form share one layout, and the constraint prefix includes the
    // two-point parameter and its handle.
    case K::AngularConstraintParameter:
    case K::AngularConstraintParameterEntity: {
        const auto& p = payload_or_default<BlockAngularConstraintParameter>(d);
        constraint(o, p.constraint);
        o.p3(p.first_vector);
        o.p3(p.second_vector);
        o.t(p.first_text);
        o.t(p.second_text);
        o.bd(p.first_real);
        o.b(p.first_flag);
        write_dynamic_value_set(w, p.value_set);
        return;
    }
    // The six distance constraints have one layout and one payload type; only the class of the
    // object tells them apart.
    case K::DiametricConstraintParameter:
    case K::RadialConstraintParameter:
    case K::AlignedConstraintParameter:
    case K::LinearConstraintParameter:
    case K::HorizontalConstraintParameter:
    case K::VerticalConstraintParameter: {
        const auto& p = payload_or_default<BlockLinearConstraintParameter>(d);
        constraint(o, p.constraint);
        o.t(p.first_text);
        o.t(p.second_text);
        o.bd(p.first_real);
        write_dynamic_value_set(w, p.value_set);
        return;
    }
    case K::ParamDependencyBody: {
        const auto& p = payload_or_default<BlockParameterDependencyBody>(d);
        o.bs(p.first_short);
        o.bs(p.second_short);
        o.t(p.text);
        o.bs(p.third_short);
        return;
    }
    case K::MoveAction: {
        const auto& a = payload_or_default<BlockMoveAction>(d);
        action(o, a.action);
        connections(o, a.connections);
        offsets(o, a.first_offset, a.second_offset, a.offset_byte);
        return;
    }
    case K::FlipAction: {
        const auto& a = payload_or_default<BlockFlipAction>(d);
        action(o, a.action);
        connections(o, a.connections);
        return;
    }
    case K::RotateAction:
    case K::ScaleAction: {
        const auto& a = payload_or_default<BlockBasePointAction>(d);
        action_with_base(o, a.action);
        // A rotate action has one connection here and a scale action three. The payload type is
        // shared and its list may have another length, so the kind and not the list sets the
        // number.
        fixed_connections(o, a.connections, d.kind == K::RotateAction ? 1 : 3);
        // Only the scale layout ends with this byte. Writing it for a rotate action would add data
        // the layout has no place for.
        if (d.kind == K::ScaleAction) o.rc(a.trailing_byte);
        return;
    }
    case K::ArrayAction: {
        const auto& a = payload_or_default<BlockArrayAction>(d);
        action(o, a.action);
        connections(o, a.connections);
        o.bd(a.first_real);
        o.bd(a.second_real);
        return;
    }
    case K::LookupAction: return lookup_action(o, payload_or_default<BlockLookupAction>(d));
    case K::StretchAction: {
        const auto& a = payload_or_default<BlockStretchAction>(d);
        action(o, a.action);
        connections(o, a.connections);
        points(o, a.points);
        // Stretch actions store the id counts as 16-bit numbers, so the lists are written in the
        // short form.
        stretch_lists(o, a.handle_entries, a.code_entries, true);
        offsets(o, a.first_offset, a.second_offset, a.offset_byte);
        return;
    }
    case K::PolarStretchAction: {
        const auto& a = payload_or_default<BlockPolarStretchAction>(d);
        action(o, a.action);
        connections(o, a.connections);
        points(o, a.points);
        // This list of plain handles exists only in the polar form and stands between the points
        // and the stretch entries.
        o.count(a.handle_list.size());
        for (Handle h : a.handle_list) o.h(4, h);
        // The polar form uses full counts, so no ids are cut off here.
        stretch_lists(o, a.handle_entries, a.code_entries, false);
        o.bd(a.first_real);
        o.bd(a.second_real);
        o.count(a.number_list.size());
        for (std::int32_t v : a.number_list) o.bl(v);
        return;
    }
    case K::PropertiesTable: return properties_table(o, payload_or_default<BlockPropertiesTable>(d));
    case K::EvaluationGraph: return evaluation_graph(o, payload_or_default<BlockEvaluationGraph>(d));
    case K::SolidHistory: {
        const auto& s = payload_or_default<SolidHistory>(d);
        o.bl(s.first_number);
        o.bl(s.second_number);
        // The code depends on what the handle refers to, so the target must already be in the
        // document's object table when the history is written.
        o.h(history_reference_code(w, s.handle), s.handle);
        o.bl(s.third_number);
        o.b(s.first_flag);
        o.b(s.second_flag);
        return;
    }
    case K::SolidHistoryOperation:
        return write_solid_history_operation(w, payload_or_default<SolidHistoryOperation>(d));
    }
}

// The comparison ignores ASCII case and accepts both names under which the class may be stored.
bool is_block_representation(std::string_view class_name) {
    const std::string upper = support::text::to_ascii_upper(class_name);
    return upper == "ACDB_BLOCKREPRESENTATION_DATA" || upper == "BLOCKREPRESENTATION";
}

template <typename T>
const T* value_of(const BlockEvalValue& v) {
    return std::get_if<T>(&v);
}

}  // namespace

// The code alone decides which field is written, and the value only fills it. A value of another
// type is replaced by the default: code 40 with a 32-bit 7 held writes 0.0. A code outside the
// list writes nothing.
void write_dynamic_eval_value(DwgObjectWriter& w, std::int16_t code, const BlockEvalValue& value) {
    Out o{w};
    // The type of the fallback is also the type looked for in the value, so each call below must
    // name exactly the type its code stores.
    auto held = [&]<typename T>(T fallback) {
        const T* v = value_of<T>(value);
        return v ? *v : fallback;
    };
    switch (code) {
    case 1: return o.t(held(std::string()));
    case 10:
    case 11: return o.rd2(held(Vector2{}));
    case 40: return o.bd(held(0.0));
    // The explicit type matters: a plain 0 is an int, so the lookup would miss a stored 16-bit
    // value and write 0 in its place.
    case 70: return o.bs(held(std::int16_t{0}));
    case 90: return o.bl(held(std::int32_t{0}));
    case 91: return o.h(5, held(Handle{}));
    default: return;
    }
}

// The innermost prefix. The value code goes out directly before the value, whose presence and type
// depend on it, and the id follows even when there is no value.
void write_dynamic_eval(DwgObjectWriter& w, const BlockEvalExpression& e) {
    Out o{w};
    o.bl(e.first_long);
    o.bl(e.second_long);
    o.bl(e.third_long);
    o.bs(e.value_code);
    write_dynamic_eval_value(w, e.value_code, e.value);
    o.bl(e.id);
}

// The prefixes nest: an element begins with an expression, a parameter with an element, and the
// one-point and two-point forms with a parameter. A field added here therefore moves the data of
// all grips, actions and parameters.
void write_dynamic_element(DwgObjectWriter& w, const BlockElement& e) {
    Out o{w};
    write_dynamic_eval(w, e.eval);
    o.t(e.name);
    o.bl(e.first_long);
    o.bl(e.second_long);
    o.bl(e.third_long);
}

void write_dynamic_parameter(DwgObjectWriter& w, const BlockParameter& p) {
    Out o{w};
    write_dynamic_element(w, p.element);
    o.b(p.first_flag);
    o.b(p.second_flag);
}

// The number of properties is fixed and not written, but each property starts with the count of
// its own connections.
void write_dynamic_one_point(DwgObjectWriter& w, const BlockOnePointParameter& p) {
    Out o{w};
    write_dynamic_parameter(w, p.parameter);
    o.p3(p.position);
    for (const BlockParameterProperty& property_list : p.properties) property(o, property_list);
    o.bl(p.first_long);
}

// Here the properties are followed by their ids and a BS, where the one-point form ends with a
// single BL. Neither the properties nor the ids have a count.
void write_dynamic_two_point(DwgObjectWriter& w, const BlockTwoPointParameter& p) {
    Out o{w};
    write_dynamic_parameter(w, p.parameter);
    o.p3(p.base_point);
    o.p3(p.end_point);
    for (const BlockParameterProperty& property_list : p.properties) property(o, property_list);
    for (std::int32_t id : p.property_ids) o.bl(id);
    o.bs(p.short_177);
}

void write_dynamic_value_set(DwgObjectWriter& w, const BlockParameterValueSet& v) {
    Out o{w};
    o.bl(v.first_long);
    o.bd(v.first_real);
    o.bd(v.second_real);
    o.bd(v.third_real);
    // The count is a BS, so the list is cut to what bs_list_size allows, and the loop writes just
    // that many values to agree with it.
    const std::size_t n = bs_list_size(v.values.size());
    o.bs(static_cast<std::int16_t>(n));
    for (std::size_t i = 0; i < n; ++i) o.bd(v.values[i]);
}

// Without a class name there is nothing to look up. Both that case and a class without a number
// give 0, which makes write_dynamic_block skip the object.
std::int16_t dynamic_block_type_code(const DwgObjectWriter& w, const DynamicBlockObject& object) {
    if (object.data.class_name.empty()) return 0;
    return w.class_number_or(object.data.class_name, 0);
}

// Writes the fields of the kind only. Common data and registration are left to the caller, who
// must have started the record.
void write_dynamic_block_body(DwgObjectWriter& w, const DynamicBlockData& data) {
    Out o{w};
    body(o, data);
}

void write_dynamic_block(DwgObjectWriter& w, const DynamicBlockObject& object) {
    const std::int16_t type = dynamic_block_type_code(w, object);
    // Leaving here, before the common data, means that a skipped object writes nothing and is not
    // registered.
    if (type == 0) return;
    w.write_common_non_entity_data(type, object.handle, object.owner_handle, object.reactors,
                                   object.xdictionary_handle);
    Out o{w};
    const DynamicBlockData& value = object.value.get();
    // The kind is None because no typed payload was made, and body would write nothing for it. The
    // test on the class name keeps other objects of kind None on the normal path.
    if (value.kind == K::None && is_block_representation(object.data.class_name)) {
        // Read from a file, a block representation keeps its version and
        // block as groups.
        o.bs(support::saturating_cast<std::int16_t>(pair_value(object.data.pairs, 70, 0)));
        // The first handle is taken as the block, and a null handle keeps the place filled when
        // there are none.
        o.h(5, object.data.handles.empty() ? Handle{} : object.data.handles.front());
    } else {
        body(o, value);
    }
    (void)w.register_object(object.handle);
}

void write_block_visibility_parameter(DwgObjectWriter& w, const BlockVisibilityParameter& p) {
    // The number falls back to a constant here and not to 0, and no test for 0 follows, so this
    // parameter is not skipped when its class has no number.
    const std::int16_t type = w.class_number_or("BLOCKVISIBILITYPARAMETER", tc::kBlockVisibilityParameter);
    w.write_common_non_entity_data(type, p.handle, p.owner_handle, p.reactors, p.xdictionary_handle);
    Out o{w};
    write_dynamic_one_point(w, p.one_point);
    o.b(p.initialised);
    o.t(p.name);
    o.t(p.description);
    o.b(p.second_flag);
    // The parameter's own list of entities stands before the states and is independent of the
    // handles that the states hold.
    o.count(p.entities.size());
    for (Handle h : p.entities) o.h(4, h);
    o.count(p.states.size());
    // Each state has two handle lists with a count each. A state without handles still writes its
    // name and two zero counts, so the next state begins where the reader expects it.
    for (const BlockVisibilityState& s : p.states) {
        o.t(s.name);
        o.count(s.first_handles.size());
        for (Handle h : s.first_handles) o.h(4, h);
        o.count(s.second_handles.size());
        for (Handle h : s.second_handles) o.h(4, h);
    }
    (void)w.register_object(p.handle);
}

}  // namespace plotwerk::io::dwg
