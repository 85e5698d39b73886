#pragma once
// The body of a HATCH or an MPOLYGON: gradient, boundary paths of edges or
// of a polyline (an MPOLYGON's loops are polylines alone), pattern, then
// the seed points (HATCH) or the fill colour and extra loops (MPOLYGON);
// one walk that both directions share (see entity_walk_io.hpp). The
// boundary objects of a HATCH's paths follow in the handle stream and are
// read and written apart.

#include <algorithm>
#include <variant>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/hatch.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

namespace ent = object_reader::entities;

namespace hatch_detail {

template <typename Io, typename... V>
void raw_doubles(Io& io, V&... values) {
    (io.rd(values), ...);
}

// A flag the record keeps in a bit long.
template <typename Io>
void long_flag(Io& io, bool& v) {
    std::int32_t word = v ? 1 : 0;
    io.bl(word);
    if constexpr (Io::kReads) v = word != 0;
}

// The bit that says whether the vertices after it carry bulges: set by the
// writer when one of them has a bulge.
template <typename Io>
bool bulges_bit(Io& io, const std::vector<ent::HatchPolylineVertex>& vertices) {
    bool bulges = std::any_of(vertices.begin(), vertices.end(),
                              [](const ent::HatchPolylineVertex& v) { return v.bulge != 0.0; });
    io.b(bulges);
    return bulges;
}

template <typename Io>
void polyline_vertices(Io& io, std::vector<ent::HatchPolylineVertex>& vertices, bool bulges) {
    counted(io, vertices, [&](ent::HatchPolylineVertex& v) {
        raw_doubles(io, v.x, v.y);
        if (bulges) io.bd(v.bulge);
    });
}

template <typename Io>
void edge(Io& io, ent::HatchLineEdge& e) {
    fields(io, e.start, e.end);
}

template <typename Io>
void edge(Io& io, ent::HatchCircularArcEdge& e) {
    fields(io, e.center, e.radius, e.start_angle, e.end_angle, e.counter_clockwise);
}

template <typename Io>
void edge(Io& io, ent::HatchEllipticArcEdge& e) {
    fields(io, e.center, e.major_axis_end, e.minor_to_major_ratio, e.start_angle, e.end_angle, e.counter_clockwise);
}

// Both counts come before the knots and the control points; from R2010 the
// fit points follow, with the two tangents when there is one.
template <typename Io>
void edge(Io& io, ent::HatchSplineEdge& e) {
    io.bl(e.degree);
    bits(io, e.rational, e.periodic);
    auto knots = support::saturating_cast<std::int32_t>(e.knots.size());
    auto points = support::saturating_cast<std::int32_t>(e.control_points.size());
    io.count(knots);
    io.count(points);
    items(io, e.knots, static_cast<std::size_t>(std::max(knots, 0)), Until::AnyFailure,
          [&](double& k) { io.bd(k); });
    items(io, e.control_points, static_cast<std::size_t>(std::max(points, 0)), Until::AnyFailure,
          [&](ent::HatchSplineControlPoint& p) {
              raw_doubles(io, p.x, p.y);
              if (e.rational) io.bd(p.weight);
          });
    if (io.version < DwgVersion::AC24) return;
    auto fits = support::saturating_cast<std::int32_t>(e.fit_points.size());
    io.count(fits);
    if (fits < 1) return;
    items(io, e.fit_points, static_cast<std::size_t>(fits), Until::AnyFailure, [&](ent::Point2& p) { io.rd2(p); });
    io.rd2(e.start_tangent);
    io.rd2(e.end_tangent);
}

// Each edge after its type (the index of its kind plus one); an edge of a
// type the reader does not know carries nothing more and is passed over.
template <typename Io>
void edges(Io& io, std::vector<ent::HatchEdge>& list) {
    auto n = support::saturating_cast<std::int32_t>(list.size());
    io.count(n);
    if constexpr (Io::kReads) {
        list.clear();
        for (std::int32_t i = 0; i < n && !io.stops(Until::AnyFailure); ++i) {
            std::uint8_t type = 0;
            io.rc(type);
            ent::HatchEdge e;
            switch (type) {
            case 1: e = ent::HatchLineEdge{}; break;
            case 2: e = ent::HatchCircularArcEdge{}; break;
            case 3: e = ent::HatchEllipticArcEdge{}; break;
            case 4: e = ent::HatchSplineEdge{}; break;
            default: continue;
            }
            std::visit([&](auto& x) { edge(io, x); }, e);
            list.push_back(std::move(e));
        }
    } else {
        for (ent::HatchEdge& e : list) {
            auto type = static_cast<std::uint8_t>(e.index() + 1);
            io.rc(type);
            std::visit([&](auto& x) { edge(io, x); }, e);
        }
    }
}

}  // namespace hatch_detail

// A HATCH boundary path after its flags (which `path` holds when reading):
// a polyline (flag 2) or a list of edges, then with
// `with_boundary_handle_count` the count of its boundary objects.
template <typename Io>
void walk(Io& io, ent::HatchBoundaryPath& path, bool with_boundary_handle_count) {
    using namespace hatch_detail;
    if (path.flags & 2) {
        const bool bulges = bulges_bit(io, path.polyline_vertices);
        io.b(path.closed);
        polyline_vertices(io, path.polyline_vertices, bulges);
    } else {
        edges(io, path.edges);
    }
    if (with_boundary_handle_count) io.count(path.boundary_handle_count);
}

// An MPOLYGON loop: always a closed polyline, whose repeated first vertex
// the reader drops; the extra loops carry one more flag bit.
template <typename Io>
void mpolygon_loop(Io& io, ent::HatchBoundaryPath& path, bool with_extra_bit) {
    using namespace hatch_detail;
    bool unused = false;
    io.b(unused);
    if (with_extra_bit) io.b(unused);
    const bool bulges = bulges_bit(io, path.polyline_vertices);
    polyline_vertices(io, path.polyline_vertices, bulges);
    if constexpr (Io::kReads) {
        auto& v = path.polyline_vertices;
        if (v.size() >= 2 && v.back().x == v.front().x && v.back().y == v.front().y) v.pop_back();
        path.flags = 2;
        path.closed = true;
    }
}

// `d.is_mpolygon` says which of the two kinds the body is.
template <typename Io>
void walk(Io& io, ent::HatchData& d) {
    using namespace hatch_detail;
    const bool mpolygon = d.is_mpolygon;
    if (mpolygon) io.bs(d.mpolygon_version);
    if (io.version >= DwgVersion::AC18) {
        long_flag(io, d.is_gradient);
        io.bl(d.gradient_reserved);
        doubles(io, d.gradient_angle, d.gradient_shift);
        long_flag(io, d.single_color_gradient);
        io.bd(d.gradient_tint);
        counted(io, d.gradient_colors, [&](ent::HatchGradientColor& c) {
            io.bd(c.value);
            io.cmc(c.color, c.color_name, c.book_name);
        });
        io.t(d.gradient_name);
    }
    io.bd(d.elevation);
    io.bd3(d.extrusion);
    io.t(d.pattern_name);
    io.b(d.solid_fill);
    if (!mpolygon) io.b(d.associative);
    // A path derived from a pixel size has that size after the pattern.
    bool pixel_size_follows = false;
    counted(io, d.paths, [&](ent::HatchBoundaryPath& p) {
        if (mpolygon) return mpolygon_loop(io, p, false);
        io.bl(p.flags);
        if (p.flags & 4) pixel_size_follows = true;
        walk(io, p, true);
    });
    if (!mpolygon) io.bs(d.hatch_style);
    io.bs(d.pattern_type);
    if (!d.solid_fill) {
        doubles(io, d.pattern_angle, d.pattern_scale);
        io.b(d.double_pattern);
        auto lines = static_cast<std::int16_t>(d.pattern_lines.size());
        io.bs(lines);
        items(io, d.pattern_lines, static_cast<std::size_t>(std::max<std::int16_t>(lines, 0)), Until::AnyFailure,
              [&](ent::HatchPatternLine& l) {
                  io.bd(l.angle);
                  io.bd2(l.base_point);
                  io.bd2(l.offset);
                  auto dashes = static_cast<std::int16_t>(l.dash_lengths.size());
                  io.bs(dashes);
                  items(io, l.dash_lengths, static_cast<std::size_t>(std::max<std::int16_t>(dashes, 0)),
                        Until::AnyFailure, [&](double& v) { io.bd(v); });
              });
    }
    if (mpolygon) {
        io.cmc(d.fill_color);
        io.rd2(d.x_direction);
        counted(io, d.extra_loops, [&](ent::HatchBoundaryPath& p) { mpolygon_loop(io, p, true); });
        return;
    }
    if (pixel_size_follows) io.bd(d.pixel_size);
    counted(io, d.seed_points, [&](ent::Point2& p) { io.rd2(p); });
}

}  // namespace plotwerk::io::dwg::entity_walk
