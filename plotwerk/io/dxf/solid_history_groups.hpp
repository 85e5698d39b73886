#pragma once
// The groups the solid-history primitives and the boolean, chamfer and
// fillet nodes hold under their own subclass marker, one walk per kind that
// the DXF reader and the writer share. The node part before the marker
// (the history node, and for a primitive its primitive marker) and the
// marker itself stay with each direction, as do the kinds whose groups
// depend on the values (sweeps, lofts, revolves, bodies).
//
// A walk states each group with its code and how it travels:
//   i32, f64       a 32-bit integer, a real
//   byte           a value kept in a byte (read as the low byte of an
//                  integer)
//   i32s, f64s     a list: a count group, then one group per entry (a
//                  reader takes every entry group and leaves the count)
// A reader takes the last value of a code under the marker; a writer
// writes the groups in walk order.

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "plotwerk/objects/dynamic_block.hpp"

namespace plotwerk::io::dxf::solid_history_groups {

// A walked record of kind T, const when it is written.
template <typename S, typename T>
concept Of = std::same_as<std::remove_const_t<S>, T>;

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

}  // namespace plotwerk::io::dxf::solid_history_groups
