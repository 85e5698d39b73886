#pragma once
// The payloads of the nodes of a 2D constraint group, after each node's
// head: one walk per payload over the two directions of record_walk.hpp.
// Which payload a node holds comes from its class name; the reader makes
// that payload first and then walks it.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/typed_fields.hpp"
#include "plotwerk/io/dwg/record_walk.hpp"
#include "plotwerk/objects/associative.hpp"

namespace plotwerk::io::dwg::constraint_node_walk {

using namespace record_walk;
namespace model = plotwerk::objects;
namespace cn = model::constraint_node;

// What the layout around a node decides of its payload: whether the
// constraints' second flag is left out (and taken as set), whether the
// node is a parallel constraint (the one orientation without a value),
// and whether circles carry their extra value.
struct NodeLayout {
    bool implied_second_flag = false;
    bool parallel = false;
    bool circle_extra = false;
};

// Handle reference codes.
inline constexpr std::uint8_t kSoftPointer = 4;
inline constexpr std::uint8_t kHardPointer = 5;

template <typename Io>
void walk(Io& io, model::AssocGeometricalConstraint& c, const NodeLayout& l) {
    auto id = static_cast<std::int32_t>(c.constraint_id);
    io.bl(id);
    if constexpr (Io::kReads) c.constraint_id = static_cast<std::uint32_t>(id);
    io.b(c.first_flag);
    if (!l.implied_second_flag) io.b(c.second_flag);
    else if constexpr (Io::kReads) c.second_flag = true;
}

template <typename Io>
void walk(Io& io, model::AssocExplicitConstraint& c, const NodeLayout& l) {
    walk(io, c.constraint, l);
    handles(io, kHardPointer, c.first_handle, c.second_handle);
}

template <typename Io>
void longs(Io& io, std::vector<std::int32_t>& list) {
    counted(io, list, [&](std::int32_t& v) { io.bl(v); });
}

// A point that a flag or mode of the node says is there (the writer
// writes a zero point for one it lacks).
template <typename Io>
void point(Io& io, std::optional<model::AssocPoint>& p) {
    if (!p) p.emplace();
    io.bd3(*p);
}

// The geometry a node stands for: its handle and id.
template <typename Io, typename N>
void geometry(Io& io, N& n) {
    io.h(n.geometry_handle, kSoftPointer);
    io.bl(n.geometry_id);
}

template <typename Io>
void walk(Io&, cn::Unsupported&, const NodeLayout&) {}

template <typename Io>
void walk(Io& io, cn::Geometrical& g, const NodeLayout& l) {
    walk(io, g.constraint, l);
}

template <typename Io>
void walk(Io& io, cn::G2Smooth& g, const NodeLayout& l) {
    walk(io, g.constraint, l);
    longs(io, g.ids);
}

template <typename Io>
void walk(Io& io, cn::HelpParameter& p, const NodeLayout&) {
    fields(io, p.value, p.flag);
}

template <typename Io>
void walk(Io& io, cn::Angle& a, const NodeLayout& l) {
    walk(io, a.explicit_part, l);
    io.rc(a.mode);
}

template <typename Io>
void walk(Io& io, cn::RadiusDiameter& a, const NodeLayout& l) {
    walk(io, a.explicit_part, l);
    io.rc(a.mode);
}

template <typename Io>
void walk(Io& io, cn::Orientation& o, const NodeLayout& l) {
    walk(io, o.constraint, l);
    if (l.parallel) return;
    auto extra = o.extra.value_or(0);
    io.bl(extra);
    o.extra = extra;
}

template <typename Io>
void walk(Io& io, cn::Distance& d, const NodeLayout& l) {
    walk(io, d.explicit_part, l);
    io.rc(d.mode);
    if (d.mode != 0) point(io, d.vector);
}

template <typename Io>
void walk(Io& io, cn::ImplicitPoint& p, const NodeLayout&) {
    geometry(io, p);
    if (!p.geometry_handle.is_null()) point(io, p.point);
    io.rc(p.point_kind);
    fields(io, p.first_index, p.second_index);
}

template <typename Io>
void walk(Io& io, cn::Point& p, const NodeLayout&) {
    geometry(io, p);
    if (!p.geometry_handle.is_null()) point(io, p.point);
}

template <typename Io>
void walk(Io& io, cn::RigidSet& s, const NodeLayout&) {
    geometry(io, s);
    io.b(s.flag);
    for (double& v : s.matrix) io.bd(v);
    longs(io, s.ids);
}

template <typename Io>
void walk(Io& io, cn::Line& n, const NodeLayout&) {
    geometry(io, n);
    points(io, n.first_point, n.second_point);
}

template <typename Io>
void walk(Io& io, cn::BoundedLine& n, const NodeLayout&) {
    geometry(io, n);
    points(io, n.first_point, n.second_point);
    io.b(n.flag);
    points(io, n.third_point, n.fourth_point);
}

template <typename Io>
void walk(Io& io, cn::Circle& c, const NodeLayout& l) {
    geometry(io, c);
    points(io, c.first_point, c.second_point, c.third_point);
    doubles(io, c.first_value, c.second_value, c.third_value);
    if (l.circle_extra) io.bd(c.extra_value);
}

template <typename Io>
void walk(Io& io, cn::Arc& a, const NodeLayout& l) {
    walk(io, a.circle, l);
    points(io, a.fourth_point, a.fifth_point);
}

template <typename Io>
void walk(Io& io, cn::Ellipse& e, const NodeLayout&) {
    geometry(io, e);
    points(io, e.first_point, e.second_point);
    io.bd(e.value);
}

template <typename Io>
void walk(Io& io, cn::BoundedEllipse& e, const NodeLayout& l) {
    walk(io, e.ellipse, l);
    points(io, e.third_point, e.fourth_point);
}

// A spline list: its count, the two numbers stored with it, then its items.
template <typename Io, typename T, typename F>
void spline_list(Io& io, std::vector<T>& list, std::int32_t& a, std::int32_t& b, F&& item) {
    auto n = support::saturating_cast<std::int32_t>(list.size());
    io.count(n);
    fields(io, a, b);
    items(io, list, static_cast<std::size_t>(std::max(n, 0)), Until::AnyFailure, item);
}

template <typename Io>
void walk(Io& io, cn::Spline& s, const NodeLayout&) {
    geometry(io, s);
    fields(io, s.first_flag, s.second_flag, s.int_value, s.real_value);
    auto real = [&](double& v) { io.bd(v); };
    spline_list(io, s.first_reals, s.first_reals_a, s.first_reals_b, real);
    spline_list(io, s.second_reals, s.second_reals_a, s.second_reals_b, real);
    spline_list(io, s.points, s.points_a, s.points_b, [&](model::AssocPoint& p) { io.bd3(p); });
    longs(io, s.ids);
}

template <typename Io>
void walk(Io& io, model::AssocConstraintNodeData& data, const NodeLayout& l) {
    std::visit([&](auto& payload) { walk(io, payload, l); }, data);
}

}  // namespace plotwerk::io::dwg::constraint_node_walk
