#pragma once
// The bodies of the dynamic-block records (parameters, grips, actions, the
// evaluation graph and their shared parts) after their common object data:
// one walk per part over the two directions of record_walk.hpp, run by the
// reader on a fresh payload and by the writer on a copy of the drawing's.
// Lists carry their counts; the reader stops a list at the first failed
// read of any stream.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/typed_fields.hpp"
#include "plotwerk/io/dwg/record_walk.hpp"
#include "plotwerk/short_count.hpp"
#include "plotwerk/objects/dynamic_block.hpp"
#include "plotwerk/objects/stub_objects.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg::dynamic_block_walk {

using namespace record_walk;

// A list with a bit short count: at most kMaxShortCount entries are written, the
// cut said as `what`.
template <typename Io, typename T, typename F>
void short_counted(Io& io, std::vector<T>& list, const char* what, F&& item) {
    auto n = static_cast<std::int16_t>(bs_list_size(list.size()));
    if constexpr (!Io::kReads) io.w.note_list_cut(what, list.size(), static_cast<std::size_t>(n));
    io.bs(n);
    items(io, list, io.checked(n), Until::AnyFailure, item);
}

// The value of an expression for the type code before it: the reader
// takes the code's type, the writer writes the held value when it is of
// that type and the type's zero otherwise, so the record reads back in step.
template <typename Io>
void eval_value(Io& io, std::int16_t code, BlockEvalValue& v) {
    auto as = [&]<typename T>(T zero) -> T& {
        if (!std::holds_alternative<T>(v)) v = zero;
        return std::get<T>(v);
    };
    switch (code) {
        case 1:
            return io.t(as(std::string()));
        case 10:
        case 11:
            return io.rd2(as(Vector2{}));
        case 40:
            return io.bd(as(0.0));
        case 70:
            return io.bs(as(std::int16_t{0}));
        case 90:
            return io.bl(as(std::int32_t{0}));
        case 91:
            return io.h(as(Handle{}), 5);
        default:
            return;
    }
}

template <typename Io>
void walk(Io& io, BlockEvalExpression& e) {
    fields(io, e.first_long, e.second_long, e.third_long, e.value_code);
    eval_value(io, e.value_code, e.value);
    io.bl(e.id);
}

template <typename Io>
void walk(Io& io, BlockElement& e) {
    walk(io, e.eval);
    fields(io, e.name, e.first_long, e.second_long, e.third_long);
}

template <typename Io>
void walk(Io& io, BlockParameter& p) {
    walk(io, p.element);
    bits(io, p.first_flag, p.second_flag);
}

template <typename Io>
void walk(Io& io, BlockConnection& c) {
    fields(io, c.id, c.name);
}

template <typename Io, std::size_t N>
void walk(Io& io, std::array<BlockConnection, N>& list) {
    for (BlockConnection& c : list) walk(io, c);
}

template <typename Io>
void walk(Io& io, BlockParameterProperty& p) {
    counted(io, p.connections, [&](BlockConnection& c) { walk(io, c); });
}

template <typename Io>
void walk(Io& io, BlockOnePointParameter& p) {
    walk(io, p.parameter);
    io.bd3(p.position);
    for (BlockParameterProperty& property : p.properties) walk(io, property);
    io.bl(p.first_long);
}

template <typename Io>
void walk(Io& io, BlockTwoPointParameter& p) {
    walk(io, p.parameter);
    fields(io, p.base_point, p.end_point);
    for (BlockParameterProperty& property : p.properties) walk(io, property);
    for (std::int32_t& id : p.property_ids) io.bl(id);
    io.bs(p.short_177);
}

template <typename Io>
void walk(Io& io, BlockParameterValueSet& v) {
    fields(io, v.first_long, v.first_real, v.second_real, v.third_real);
    short_counted(io, v.values, "values of a value set", [&](double& x) { io.bd(x); });
}

template <typename Io>
void walk(Io& io, BlockGrip& g) {
    walk(io, g.element);
    fields(io, g.first_long, g.second_long, g.position, g.first_flag, g.third_long);
}

template <typename Io>
void walk(Io& io, BlockAction& a) {
    walk(io, a.element);
    io.bd3(a.position);
    counted(io, a.handles, [&](Handle& h) { io.h(h, 4); });
    counted(io, a.ids, [&](std::int32_t& id) { io.bl(id); });
}

template <typename Io>
void walk(Io& io, BlockActionWithBasePoint& a) {
    walk(io, a.action);
    io.bd3(a.first_point);
    walk(io, a.connections);
    fields(io, a.first_flag, a.second_point);
}

template <typename Io>
void walk(Io& io, BlockConstraintParameter& c) {
    walk(io, c.parameter);
    io.h(c.handle, 5);
}

// The value fields the linear and angular constraints end with.
template <typename Io, typename P>
void constraint_values(Io& io, P& p) {
    fields(io, p.first_text, p.second_text, p.first_real);
}

template <typename Io>
void walk(Io& io, BlockLinearConstraintParameter& p) {
    walk(io, p.constraint);
    constraint_values(io, p);
    walk(io, p.value_set);
}

template <typename Io>
void walk(Io& io, BlockAngularConstraintParameter& p) {
    walk(io, p.constraint);
    fields(io, p.first_vector, p.second_vector);
    constraint_values(io, p);
    io.b(p.first_flag);
    walk(io, p.value_set);
}

// The reader takes rows x columns cells (the product saturated to 32 bits)
// and as many columns as the column count; the writer writes a table whose
// lists disagree with its counts with the counts its lists can fill.
template <typename Io>
void walk(Io& io, BlockLookupAction& a) {
    walk(io, a.action);
    if constexpr (!Io::kReads) {
        std::int64_t rows = std::max(a.row_count, 0);
        std::int64_t columns = std::max(a.column_count, 0);
        if (columns != static_cast<std::int64_t>(a.columns.size()) ||
            rows * columns != static_cast<std::int64_t>(a.cells.size())) {
            columns = support::saturating_cast<std::int32_t>(a.columns.size());
            if (columns > 0)
                rows = std::min<std::int64_t>(static_cast<std::int64_t>(a.cells.size()) / columns,
                                              std::numeric_limits<std::int32_t>::max());
        }
        a.row_count = static_cast<std::int32_t>(rows), a.column_count = static_cast<std::int32_t>(columns);
    }
    fields(io, a.row_count, a.column_count);
    const std::int64_t cells = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(a.row_count) * a.column_count, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max());
    items(io, a.cells, io.checked(cells), Until::AnyFailure, [&](std::string& s) { io.t(s); });
    items(io, a.columns, io.checked(a.column_count), Until::AnyFailure, [&](BlockLookupColumn& c) {
        fields(io, c.first_long, c.second_long, c.third_long, c.first_flag, c.first_text, c.second_flag,
                   c.second_text);
    });
    io.b(a.first_flag);
}

// The stretch entries: per entry its key, then its id count as a BS
// (stretch) or a BL (polar stretch), then the ids.
template <typename Io, typename Entry, typename Key>
void stretch_entries(Io& io, std::vector<Entry>& entries, bool short_counts, Key&& key) {
    counted(io, entries, [&](Entry& e) {
        key(e);
        if (short_counts)
            short_counted(io, e.ids, "ids of a stretch entry", [&](std::int32_t& id) { io.bl(id); });
        else
            counted(io, e.ids, [&](std::int32_t& id) { io.bl(id); });
    });
}

template <typename Io, typename A>
void stretch_lists(Io& io, A& a, bool short_counts) {
    stretch_entries(io, a.handle_entries, short_counts, [&](BlockStretchHandle& e) { io.h(e.handle, 4); });
    stretch_entries(io, a.code_entries, short_counts, [&](BlockStretchCode& e) { io.bl(e.code); });
}

// The two offsets and the byte that end a move and a stretch.
template <typename Io, typename A>
void offsets(Io& io, A& a) {
    doubles(io, a.first_offset, a.second_offset);
    io.rc(a.offset_byte);
}

template <typename Io>
void walk(Io& io, BlockStretchAction& a) {
    walk(io, a.action);
    walk(io, a.connections);
    counted(io, a.points, [&](Vector2& p) { io.rd2(p); });
    stretch_lists(io, a, true);
    offsets(io, a);
}

template <typename Io>
void walk(Io& io, BlockPolarStretchAction& a) {
    walk(io, a.action);
    walk(io, a.connections);
    counted(io, a.points, [&](Vector2& p) { io.rd2(p); });
    counted(io, a.handle_list, [&](Handle& h) { io.h(h, 4); });
    stretch_lists(io, a, false);
    doubles(io, a.first_real, a.second_real);
    counted(io, a.number_list, [&](std::int32_t& v) { io.bl(v); });
}

template <typename Io>
void walk(Io& io, BlockEvaluationGraph& g) {
    fields(io, g.first_long, g.second_long);
    // A node's optional flag comes only from DXF and has no place here.
    counted(io, g.nodes, [&](BlockEvaluationNode& n) {
        fields(io, n.first_long, n.second_long, n.third_long);
        io.h(n.handle, 3);
        fields(io, n.fourth_long, n.fifth_long, n.sixth_long, n.seventh_long);
    });
    counted(io, g.edges, [&](BlockEvaluationEdge& e) {
        for (std::int32_t& v : e.longs) io.bl(v);
    });
}

template <typename Io>
void walk(Io& io, BlockRepresentationData& d) {
    io.bs(d.first_short);
    io.h(d.handle, 5);
}

template <typename Io>
void walk(Io& io, BlockGripExpression& g) {
    walk(io, g.eval);
    fields(io, g.first_long, g.text);
}

template <typename Io>
void walk(Io& io, BlockOrientedGrip& g) {
    walk(io, g.grip);
    io.bd3(g.orientation);
}

template <typename Io>
void walk(Io& io, BlockFlipGrip& g) {
    walk(io, g.grip);
    fields(io, g.first_long, g.orientation);
}

template <typename Io>
void walk(Io& io, BlockAlignmentParameter& p) {
    walk(io, p.two_point);
    io.b(p.first_flag);
}

template <typename Io>
void walk(Io& io, BlockBasePointParameter& p) {
    walk(io, p.one_point);
    fields(io, p.first_point, p.second_point);
}

template <typename Io, typename P>
void four_texts(Io& io, P& p) {
    texts(io, p.first_text, p.second_text, p.third_text, p.fourth_text);
}

template <typename Io>
void walk(Io& io, BlockFlipParameter& p) {
    walk(io, p.two_point);
    four_texts(io, p);
    fields(io, p.vector, p.first_long, p.fifth_text);
}

template <typename Io>
void walk(Io& io, BlockLinearParameter& p) {
    walk(io, p.two_point);
    constraint_values(io, p);
    walk(io, p.value_set);
}

template <typename Io>
void walk(Io& io, BlockLookupParameter& p) {
    walk(io, p.one_point);
    fields(io, p.first_long, p.first_text, p.second_text);
}

template <typename Io>
void walk(Io& io, BlockPointParameter& p) {
    walk(io, p.one_point);
    fields(io, p.first_text, p.second_text, p.vector);
}

template <typename Io>
void walk(Io& io, BlockPolarParameter& p) {
    walk(io, p.two_point);
    four_texts(io, p);
    io.bd(p.first_real);
    walk(io, p.value_set);
    walk(io, p.second_value_set);
}

template <typename Io>
void walk(Io& io, BlockRotationParameter& p) {
    walk(io, p.two_point);
    io.bd3(p.vector);
    constraint_values(io, p);
    walk(io, p.value_set);
}

template <typename Io>
void walk(Io& io, BlockUserParameter& p) {
    walk(io, p.one_point);
    io.bs(p.first_short);
    io.h(p.handle, 5);
    fields(io, p.text, p.value_code);
    eval_value(io, p.value_code, p.value);
    io.bs(p.second_short);
}

template <typename Io>
void walk(Io& io, BlockXYParameter& p) {
    walk(io, p.two_point);
    four_texts(io, p);
    doubles(io, p.first_real, p.second_real);
    walk(io, p.value_set);
    walk(io, p.second_value_set);
}

template <typename Io>
void walk(Io& io, BlockParameterDependencyBody& d) {
    fields(io, d.first_short, d.second_short, d.text, d.third_short);
}

template <typename Io>
void walk(Io& io, BlockMoveAction& a) {
    walk(io, a.action);
    walk(io, a.connections);
    offsets(io, a);
}

template <typename Io>
void walk(Io& io, BlockFlipAction& a) {
    walk(io, a.action);
    walk(io, a.connections);
}

// A rotate action (one connection after its base point) or a scale action
// (three, and a trailing byte the reader takes only when the data holds
// it); the writer pads a short list with empty connections.
template <typename Io>
void walk(Io& io, BlockBasePointAction& a, bool scale) {
    walk(io, a.action);
    const std::size_t n = scale ? 3 : 1;
    if constexpr (Io::kReads) a.connections.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        BlockConnection empty;
        walk(io, i < a.connections.size() ? a.connections[i] : empty);
    }
    if (scale && io.room(8)) io.rc(a.trailing_byte);
}

template <typename Io>
void walk(Io& io, BlockArrayAction& a) {
    walk(io, a.action);
    walk(io, a.connections);
    doubles(io, a.first_real, a.second_real);
}

// A visibility parameter after its one-point part: its name, description,
// entities and states, each state with the entities it shows and a second
// list.
template <typename Io>
void walk(Io& io, BlockVisibilityParameter& p) {
    walk(io, p.one_point);
    fields(io, p.initialised, p.name, p.description, p.second_flag);
    auto handle = [&](Handle& h) { io.h(h, 4); };
    counted(io, p.entities, handle);
    counted(io, p.states, [&](BlockVisibilityState& s) {
        io.t(s.name);
        counted(io, s.first_handles, handle);
        counted(io, s.second_handles, handle);
    });
}

// ---- solid history ----
// What follows a history node's base part, for the operations whose
// fields are the same in both directions; the entities and modeler data
// some operations embed are each direction's own.

// The history record of a solid; its handle's reference code is the
// writer's to choose.
template <typename Io>
void walk(Io& io, SolidHistory& h, std::uint8_t handle_code) {
    fields(io, h.first_number, h.second_number);
    io.h(h.handle, handle_code);
    fields(io, h.third_number, h.first_flag, h.second_flag);
}

template <typename Io, typename O>
void operation_numbers(Io& io, O& o) {
    fields(io, o.first_number, o.second_number);
}

template <typename Io>
void walk(Io& io, SolidHistoryBox& o) {
    operation_numbers(io, o);
    doubles(io, o.first_real, o.second_real, o.third_real);
}

template <typename Io>
void walk(Io& io, SolidHistorySphere& o) {
    operation_numbers(io, o);
    io.bd(o.first_real);
}

template <typename Io>
void walk(Io& io, SolidHistoryCylinder& o) {
    operation_numbers(io, o);
    doubles(io, o.first_real, o.second_real, o.third_real, o.fourth_real);
}

template <typename Io>
void walk(Io& io, SolidHistoryPyramid& o) {
    operation_numbers(io, o);
    fields(io, o.first_real, o.third_number, o.second_real, o.third_real);
}

template <typename Io>
void walk(Io& io, SolidHistoryTorus& o) {
    operation_numbers(io, o);
    doubles(io, o.first_real, o.second_real);
}

template <typename Io>
void walk(Io& io, SolidHistoryBoolean& o) {
    operation_numbers(io, o);
    io.rc(o.byte_value);
    fields(io, o.third_number, o.fourth_number);
}

template <typename Io>
void walk(Io& io, SolidHistoryFillet& o) {
    operation_numbers(io, o);
    io.bl(o.third_number);
    counted(io, o.numbers, [&](std::int32_t& v) { io.bl(v); });
    for (std::vector<double>* reals : {&o.first_reals, &o.second_reals, &o.third_reals})
        counted(io, *reals, [&](double& v) { io.bd(v); });
}

template <typename Io>
void walk(Io& io, SolidHistoryChamfer& o) {
    operation_numbers(io, o);
    fields(io, o.third_number, o.first_real, o.second_real);
    counted(io, o.numbers, [&](std::int32_t& v) { io.bl(v); });
    io.bl(o.fourth_number);
}

// A loft's options, after the entities it embeds.
template <typename Io>
void walk(Io& io, SolidHistoryLoftOptions& p) {
    doubles(io, p.first_real, p.second_real, p.third_real, p.fourth_real);
    bits(io, p.first_flag, p.second_flag, p.third_flag, p.fourth_flag, p.fifth_flag, p.sixth_flag, p.seventh_flag,
         p.eighth_flag);
    io.bl(p.number);
}

// A revolve up to the entity it ends with.
template <typename Io>
void walk(Io& io, SolidHistoryRevolve& o) {
    operation_numbers(io, o);
    fields(io, o.first_point, o.second_point, o.first_real, o.second_real, o.third_real, o.fourth_real,
               o.fifth_real, o.sixth_real, o.first_flag, o.second_flag);
}

// Walks the payload of type T, made first when the data holds another (the
// reader's fresh data; the writer writes a kind's zero payload then).
template <typename T, typename Io, typename... Extra>
bool walked(Io& io, DynamicBlockData& d, Extra... extra) {
    if (!std::holds_alternative<T>(d.payload)) d.payload.template emplace<T>();
    walk(io, std::get<T>(d.payload), extra...);
    return true;
}

// The payload of each kind; false for the kinds walked elsewhere (the
// properties table, the solid history) and for none.
template <typename Io>
bool walk_payload(Io& io, DynamicBlockData& d) {
    using K = DynamicBlockKind;
    switch (d.kind) {
        case K::Representation:
            return walked<BlockRepresentationData>(io, d);
        case K::ProxyNode:
            return walked<BlockEvalExpression>(io, d);
        case K::GripLocationComponent:
            return walked<BlockGripExpression>(io, d);
        case K::AlignmentGrip:
        case K::LinearGrip:
            return walked<BlockOrientedGrip>(io, d);
        case K::FlipGrip:
            return walked<BlockFlipGrip>(io, d);
        case K::LookupGrip:
        case K::PolarGrip:
        case K::RotationGrip:
        case K::VisibilityGrip:
        case K::XYGrip:
        case K::PropertiesTableGrip:
            return walked<BlockGrip>(io, d);
        case K::AlignmentParameter:
            return walked<BlockAlignmentParameter>(io, d);
        case K::BasePointParameter:
            return walked<BlockBasePointParameter>(io, d);
        case K::FlipParameter:
            return walked<BlockFlipParameter>(io, d);
        case K::LinearParameter:
            return walked<BlockLinearParameter>(io, d);
        case K::LookupParameter:
            return walked<BlockLookupParameter>(io, d);
        case K::PointParameter:
            return walked<BlockPointParameter>(io, d);
        case K::PolarParameter:
            return walked<BlockPolarParameter>(io, d);
        case K::RotationParameter:
            return walked<BlockRotationParameter>(io, d);
        case K::UserParameter:
            return walked<BlockUserParameter>(io, d);
        case K::XYParameter:
            return walked<BlockXYParameter>(io, d);
        case K::AngularConstraintParameter:
        case K::AngularConstraintParameterEntity:
            return walked<BlockAngularConstraintParameter>(io, d);
        case K::DiametricConstraintParameter:
        case K::RadialConstraintParameter:
        case K::AlignedConstraintParameter:
        case K::LinearConstraintParameter:
        case K::HorizontalConstraintParameter:
        case K::VerticalConstraintParameter:
            return walked<BlockLinearConstraintParameter>(io, d);
        case K::ParamDependencyBody:
            return walked<BlockParameterDependencyBody>(io, d);
        case K::MoveAction:
            return walked<BlockMoveAction>(io, d);
        case K::FlipAction:
            return walked<BlockFlipAction>(io, d);
        case K::RotateAction:
            return walked<BlockBasePointAction>(io, d, false);
        case K::ScaleAction:
            return walked<BlockBasePointAction>(io, d, true);
        case K::ArrayAction:
            return walked<BlockArrayAction>(io, d);
        case K::LookupAction:
            return walked<BlockLookupAction>(io, d);
        case K::StretchAction:
            return walked<BlockStretchAction>(io, d);
        case K::PolarStretchAction:
            return walked<BlockPolarStretchAction>(io, d);
        case K::EvaluationGraph:
            return walked<BlockEvaluationGraph>(io, d);
        case K::PropertiesTable:
        case K::None:
        case K::SolidHistoryOperation:
        case K::SolidHistory:
            break;
    }
    return false;
}

}  // namespace plotwerk::io::dwg::dynamic_block_walk
