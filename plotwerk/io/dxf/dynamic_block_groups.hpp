#pragma once
// The groups of the dynamic-block and solid-history objects that follow a
// fixed sequence, one walk per part that the DXF reader and the writer
// share: the layers the dynamic-block kinds are built of (element, grip,
// parameter, one- and two-point parameter, constraint, action, action with
// a base point, value set), and what the solid-history primitives and the
// boolean, chamfer and fillet nodes hold under their own marker. What
// depends on the values (the evaluation expression, the solid-history node
// part, sweeps, lofts, revolves, bodies, the kinds' own groups) stays with
// each direction.
//
// A walk states each group with its code and how it travels:
//   marker         a subclass marker: written as 100, and the marker a
//                  reader takes the groups after it from
//   i32, f64, text, handle, point
//                  a 32-bit integer, a real, a text, a handle, a point
//   i16, byte      a value kept in 16 bits or a byte (read as the low bits
//                  of an integer)
//   flag           a flag (read as an integer other than 0)
//   flag_byte      likewise, written as a byte 0 or 1
//   i32s, f64s     a list: a count group, then one group per entry (a
//                  reader takes every entry group and leaves the count);
//                  the _short forms have a 16-bit count
//   handles_short  likewise for handles
//   i32_array      a count group, then the entries of a fixed array (a
//                  reader takes at most that many)
//   kind_marker    the marker of the object's own kind (the direction
//                  knows it: written, or taken as the marker read under)
//   eval, orientation, connections, sequential_connections
//                  an evaluation expression, a vector at 140, 141 and 142
//                  (a reader also takes 150 and 160), a counted list of
//                  (id, name) connections, and connections of consecutive
//                  codes
// A reader takes the last value of a code under the marker; a writer
// writes the groups in walk order.

#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "plotwerk/objects/dynamic_block.hpp"

namespace plotwerk::io::dxf::dynamic_block_groups {

// A walked record of kind T, const when it is written.
template <typename S, typename T>
concept Of = std::same_as<std::remove_const_t<S>, T>;

// ---- the dynamic-block layers ----

template <typename Io, Of<BlockElement> S>
void walk(Io& io, S& e) {
    io.eval(e.eval);
    io.marker("AcDbBlockElement");
    io.text(300, e.name);
    io.i32(98, e.first_long);
    io.i32(99, e.second_long);
    io.i32(1071, e.third_long);
}

template <typename Io, Of<BlockGrip> S>
void walk(Io& io, S& g) {
    walk(io, g.element);
    io.marker("AcDbBlockGrip");
    io.i32(91, g.first_long);
    io.i32(92, g.second_long);
    io.point(1010, g.position);
    io.flag(280, g.first_flag);
    io.i32(93, g.third_long);
}

template <typename Io, Of<BlockParameter> S>
void walk(Io& io, S& p) {
    walk(io, p.element);
    io.marker("AcDbBlockParameter");
    io.flag(280, p.first_flag);
    io.flag(281, p.second_flag);
}

template <typename Io, Of<BlockOnePointParameter> S>
void walk(Io& io, S& p) {
    walk(io, p.parameter);
    io.marker("AcDbBlock1PtParameter");
    io.point(1010, p.position);
    io.i32(93, p.first_long);
    io.connections(170, 91, 301, p.properties[0]);
    io.connections(171, 92, 302, p.properties[1]);
}

template <typename Io, Of<BlockTwoPointParameter> S>
void walk(Io& io, S& p) {
    walk(io, p.parameter);
    io.marker("AcDbBlock2PtParameter");
    io.point(1010, p.base_point);
    io.point(1011, p.end_point);
    io.i32_array(170, 91, p.property_ids);
    for (std::int32_t k = 0; k < 4; ++k)
        io.connections(171 + k, 92 + k, 301 + k, p.properties[static_cast<std::size_t>(k)]);
    io.i16(177, p.short_177);
}

template <typename Io, Of<BlockConstraintParameter> S>
void walk(Io& io, S& p) {
    walk(io, p.parameter);
    io.marker("AcDbBlockConstraintParameter");
    io.handle(330, p.handle);
}

template <typename Io, Of<BlockAction> S>
void walk(Io& io, S& a) {
    walk(io, a.element);
    io.marker("AcDbBlockAction");
    io.i32s_short(70, 91, a.ids);
    io.handles_short(71, 330, a.handles);
    io.point(1010, a.position);
}

template <typename Io, Of<BlockActionWithBasePoint> S>
void walk(Io& io, S& a) {
    walk(io, a.action);
    io.marker("AcDbBlockActionWithBasePt");
    io.sequential_connections(92, 301, a.connections);
    io.point(1011, a.first_point);
    io.flag(280, a.first_flag);
    io.point(1012, a.second_point);
}

// A value set under the marker of the kind that holds it: its text at
// `text`, its flags at `flags`, its minimum, maximum and increment from
// `reals`, the count at `count` and the listed values at reals + 3.
template <typename Io, Of<BlockParameterValueSet> S>
void value_set(Io& io, S& v, std::int32_t flags, std::int32_t reals, std::int32_t count, std::int32_t text) {
    io.text(text, v.text);
    io.i32(flags, v.first_long);
    io.f64(reals, v.first_real);
    io.f64(reals + 1, v.second_real);
    io.f64(reals + 2, v.third_real);
    io.f64s_short(count, reals + 3, v.values);
}

// What the linear, radial and diametric constraints hold under the marker
// the walk last named.
template <typename Io, Of<BlockLinearConstraintParameter> S>
void constraint_values(Io& io, S& p) {
    io.text(305, p.first_text);
    io.text(306, p.second_text);
    io.f64(140, p.first_real);
    value_set(io, p.value_set, 96, 128, 175, 307);
}

// What the angular constraint holds under its own marker (the object's or
// the entity's).
template <typename Io, Of<BlockAngularConstraintParameter> S>
void constraint_values(Io& io, S& p) {
    io.point(1011, p.first_vector);
    io.point(1012, p.second_vector);
    io.text(305, p.first_text);
    io.text(306, p.second_text);
    io.f64(140, p.first_real);
    io.flag(280, p.first_flag);
    value_set(io, p.value_set, 96, 128, 175, 307);
}

// ---- the dynamic-block kinds: their layers, their own marker, their groups ----

template <typename Io, Of<BlockRepresentationData> S>
void walk(Io& io, S& v) {
    io.kind_marker();
    io.i16(70, v.first_short);
    io.handle(340, v.handle);
}

template <typename Io, Of<BlockGripExpression> S>
void walk(Io& io, S& v) {
    io.eval(v.eval);
    io.kind_marker();
    io.i32(91, v.first_long);
    io.text(300, v.text);
}

template <typename Io, Of<BlockOrientedGrip> S>
void walk(Io& io, S& v) {
    walk(io, v.grip);
    io.kind_marker();
    io.orientation(v.orientation);
}

template <typename Io, Of<BlockFlipGrip> S>
void walk(Io& io, S& v) {
    walk(io, v.grip);
    io.kind_marker();
    io.orientation(v.orientation);
    io.i32(93, v.first_long);
}

template <typename Io, Of<BlockAlignmentParameter> S>
void walk(Io& io, S& v) {
    walk(io, v.two_point);
    io.kind_marker();
    io.flag(280, v.first_flag);
}

template <typename Io, Of<BlockBasePointParameter> S>
void walk(Io& io, S& v) {
    walk(io, v.one_point);
    io.kind_marker();
    io.point(1011, v.first_point);
    io.point(1012, v.second_point);
}

// The four texts of the flip, polar and XY parameters.
template <typename Io, typename S>
void four_texts(Io& io, S& v) {
    std::int32_t code = 305;
    for (auto* text : {&v.first_text, &v.second_text, &v.third_text, &v.fourth_text}) io.text(code++, *text);
}

template <typename Io, Of<BlockFlipParameter> S>
void walk(Io& io, S& v) {
    walk(io, v.two_point);
    io.kind_marker();
    four_texts(io, v);
    io.point(1012, v.vector);
    io.text(309, v.fifth_text);
    io.i32(96, v.first_long);
}

template <typename Io, Of<BlockLinearParameter> S>
void walk(Io& io, S& v) {
    walk(io, v.two_point);
    io.kind_marker();
    io.text(305, v.first_text);
    io.text(306, v.second_text);
    io.f64(140, v.first_real);
    value_set(io, v.value_set, 96, 141, 175, 307);
}

template <typename Io, Of<BlockLookupParameter> S>
void walk(Io& io, S& v) {
    walk(io, v.one_point);
    io.kind_marker();
    io.i32(94, v.first_long);
    io.text(303, v.first_text);
    io.text(304, v.second_text);
}

template <typename Io, Of<BlockPointParameter> S>
void walk(Io& io, S& v) {
    walk(io, v.one_point);
    io.kind_marker();
    io.text(303, v.first_text);
    io.text(304, v.second_text);
    io.point(1011, v.vector);
}

template <typename Io, Of<BlockPolarParameter> S>
void walk(Io& io, S& v) {
    walk(io, v.two_point);
    io.kind_marker();
    four_texts(io, v);
    io.f64(140, v.first_real);
    value_set(io, v.value_set, 96, 141, 175, 309);
    value_set(io, v.second_value_set, 97, 145, 176, 410);
}

template <typename Io, Of<BlockRotationParameter> S>
void walk(Io& io, S& v) {
    walk(io, v.two_point);
    io.kind_marker();
    io.text(305, v.first_text);
    io.text(306, v.second_text);
    io.point(1011, v.vector);
    io.f64(140, v.first_real);
    value_set(io, v.value_set, 96, 141, 175, 307);
}

// The second real and value set come first.
template <typename Io, Of<BlockXYParameter> S>
void walk(Io& io, S& v) {
    walk(io, v.two_point);
    io.kind_marker();
    four_texts(io, v);
    io.f64(141, v.second_real);
    io.f64(140, v.first_real);
    value_set(io, v.second_value_set, 97, 146, 176, 309);
    value_set(io, v.value_set, 96, 142, 175, 410);
}

template <typename Io, Of<BlockMoveAction> S>
void walk(Io& io, S& v) {
    walk(io, v.action);
    io.kind_marker();
    io.sequential_connections(92, 301, v.connections);
    io.f64(140, v.first_offset);
    io.f64(141, v.second_offset);
    io.byte(280, v.offset_byte);
}

template <typename Io, Of<BlockFlipAction> S>
void walk(Io& io, S& v) {
    walk(io, v.action);
    io.kind_marker();
    io.sequential_connections(92, 301, v.connections);
}

template <typename Io, Of<BlockArrayAction> S>
void walk(Io& io, S& v) {
    walk(io, v.action);
    io.kind_marker();
    io.sequential_connections(92, 301, v.connections);
    io.f64(140, v.first_real);
    io.f64(141, v.second_real);
}

// ---- the solid-history nodes, under the kind's marker ----

// Every kind here starts with its own two numbers.
template <typename Io, typename S>
void numbers(Io& io, S& o) {
    io.i32(90, o.first_number);
    io.i32(91, o.second_number);
}

// Boxes and wedges.
template <typename Io, Of<SolidHistoryBox> S>
void walk(Io& io, S& o) {
    numbers(io, o);
    io.f64(40, o.first_real);
    io.f64(41, o.second_real);
    io.f64(42, o.third_real);
}

template <typename Io, Of<SolidHistorySphere> S>
void walk(Io& io, S& o) {
    numbers(io, o);
    io.f64(40, o.first_real);
}

// Cylinders and cones.
template <typename Io, Of<SolidHistoryCylinder> S>
void walk(Io& io, S& o) {
    numbers(io, o);
    io.f64(40, o.first_real);
    io.f64(41, o.second_real);
    io.f64(42, o.third_real);
    io.f64(43, o.fourth_real);
}

template <typename Io, Of<SolidHistoryPyramid> S>
void walk(Io& io, S& o) {
    numbers(io, o);
    io.f64(40, o.first_real);
    io.i32(92, o.third_number);
    io.f64(41, o.second_real);
    io.f64(42, o.third_real);
}

template <typename Io, Of<SolidHistoryTorus> S>
void walk(Io& io, S& o) {
    numbers(io, o);
    io.f64(40, o.first_real);
    io.f64(41, o.second_real);
}

template <typename Io, Of<SolidHistoryBoolean> S>
void walk(Io& io, S& o) {
    numbers(io, o);
    io.byte(280, o.byte_value);
    io.i32(92, o.third_number);
    io.i32(93, o.fourth_number);
}

template <typename Io, Of<SolidHistoryChamfer> S>
void walk(Io& io, S& o) {
    numbers(io, o);
    io.i32(92, o.third_number);
    io.f64(41, o.first_real);
    io.f64(42, o.second_real);
    io.i32s(93, 94, o.numbers);
    io.i32(95, o.fourth_number);
}

template <typename Io, Of<SolidHistoryFillet> S>
void walk(Io& io, S& o) {
    numbers(io, o);
    io.i32(92, o.third_number);
    io.i32s(93, 94, o.numbers);
    io.f64s(95, 41, o.first_reals);
    io.f64s(96, 42, o.second_reals);
    io.f64s(97, 43, o.third_reals);
}

// The history object itself.
template <typename Io, Of<SolidHistory> S>
void walk(Io& io, S& h) {
    io.marker("AcDbShHistory");
    io.i32(90, h.first_number);
    io.i32(91, h.second_number);
    io.handle(360, h.handle);
    io.i32(92, h.third_number);
    io.flag_byte(280, h.first_flag);
    io.flag_byte(281, h.second_flag);
}

// A revolve's groups on either side of the revolved entity (92 and its
// bytes); its first number (90) comes before them, and a reader takes it
// from the first 90 of the record, as the entity's size is a 90 too.
template <typename Io, Of<SolidHistoryRevolve> S>
void revolve_axis(Io& io, S& o) {
    io.i32(91, o.second_number);
    io.point(10, o.first_point);
    io.point(11, o.second_point);
    io.f64(40, o.first_real);
    io.f64(41, o.second_real);
}
template <typename Io, Of<SolidHistoryRevolve> S>
void revolve_angles(Io& io, S& o) {
    io.f64(43, o.third_real);
    io.f64(44, o.fourth_real);
    io.f64(45, o.fifth_real);
    io.f64(46, o.sixth_real);
    io.flag(290, o.first_flag);
    io.flag(291, o.second_flag);
}

}  // namespace plotwerk::io::dxf::dynamic_block_groups
