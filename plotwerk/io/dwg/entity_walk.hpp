#pragma once
// The bodies of the simple geometric DWG entities after their common entity
// data (POINT, CIRCLE, ARC, LINE, ELLIPSE, RAY, XLINE, SOLID, TRACE, 3DFACE,
// SHAPE), of the splines (SPLINE, HELIX) and of the block references
// (INSERT, MINSERT), one walk per kind that both directions share (see
// entity_walk_io.hpp).

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/curves.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

namespace ent = object_reader::entities;

template <typename Io>
void walk(Io& io, ent::PointData& d) {
    io.bd3(d.position);
    io.bt(d.thickness);
    io.be(d.extrusion);
    io.bd(d.x_axis_angle);
}

// The fields a circle and an arc share.
template <typename Io, typename D>
void circle_fields(Io& io, D& d) {
    io.bd3(d.center);
    io.bd(d.radius);
    io.bt(d.thickness);
    io.be(d.extrusion);
}

template <typename Io>
void walk(Io& io, ent::CircleData& d) {
    circle_fields(io, d);
}

// An arc is a circle's fields and its two angles.
template <typename Io>
void walk(Io& io, ent::ArcData& d) {
    circle_fields(io, d);
    doubles(io, d.start_angle, d.end_angle);
}

// Up to AC12 two points; from then on a flag for two zero z values and
// each end coordinate stored against its start.
template <typename Io>
void walk(Io& io, ent::LineData& d) {
    if (io.version <= DwgVersion::AC12) {
        points(io, d.start, d.end);
    } else {
        bool flat = d.start.z == 0.0 && d.end.z == 0.0;
        io.b(flat);
        io.rd(d.start.x);
        io.dd(d.end.x, d.start.x);
        io.rd(d.start.y);
        io.dd(d.end.y, d.start.y);
        if (!flat) {
            io.rd(d.start.z);
            io.dd(d.end.z, d.start.z);
        }
    }
    io.bt(d.thickness);
    io.be(d.extrusion);
}

// The extrusion is a plain point here, not the short form of the others.
template <typename Io>
void walk(Io& io, ent::EllipseData& d) {
    points(io, d.center, d.major_axis, d.extrusion);
    doubles(io, d.axis_ratio, d.start_parameter, d.end_parameter);
}

template <typename Io>
void walk(Io& io, ent::RayData& d) {
    points(io, d.base_point, d.direction);
}

// Four corners in the plane of one elevation.
template <typename Io>
void walk(Io& io, ent::SolidData& d) {
    io.bt(d.thickness);
    io.bd(d.elevation);
    for (auto& c : d.corners) io.rd2(c);
    io.be(d.extrusion);
}

// Up to AC12 four points and the edge flags; from then on a flag for no
// edge flags and one for a zero first z, the first corner raw and each
// further one against the one before.
template <typename Io>
void walk(Io& io, ent::Face3dData& d) {
    if (io.version <= DwgVersion::AC12) {
        for (auto& c : d.corners) io.bd3(c);
        io.bs(d.invisible_edges);
        return;
    }
    bool no_flags = d.invisible_edges == 0;
    bool flat = true;
    for (const auto& c : d.corners) flat = flat && c.z == 0.0;
    bits(io, no_flags, flat);
    io.rd(d.corners[0].x);
    io.rd(d.corners[0].y);
    if (!flat) io.rd(d.corners[0].z);
    for (std::size_t i = 1; i < 4; ++i) {
        const auto& prev = d.corners[i - 1];
        io.dd(d.corners[i].x, prev.x);
        io.dd(d.corners[i].y, prev.y);
        io.dd(d.corners[i].z, prev.z);
    }
    if (!no_flags) io.bs(d.invisible_edges);
}

template <typename Io>
void walk(Io& io, ent::ShapeData& d) {
    io.bd3(d.insertion_point);
    doubles(io, d.scale, d.rotation, d.width_factor, d.oblique_angle, d.thickness);
    io.bs(d.shape_number);
    io.bd3(d.extrusion);
    io.h(d.style, 5);
}

// A spline is given by its control points (scenario 1) or its fit points
// (2). From AC1027 the flags decide: bit 8 with a knot parameter other than
// 15 is the fit form.
template <typename Io>
void walk(Io& io, ent::SplineData& d) {
    io.bl(d.scenario);
    if (io.dxf >= DxfVersion::AC1027) {
        io.bl(d.spline_flags);
        io.bl(d.knot_parameter);
        if constexpr (Io::kReads) d.scenario = ((d.spline_flags & 8) && d.knot_parameter != 15) ? 2 : 1;
    }
    io.bl(d.degree);
    if (d.scenario == 1) {
        bits(io, d.rational, d.closed, d.periodic);
        doubles(io, d.knot_tolerance, d.control_tolerance);
        std::int64_t knots = static_cast<std::int64_t>(d.knots.size());
        std::int64_t points = static_cast<std::int64_t>(d.control_points.size());
        io.count(knots);
        io.count(points);
        io.b(d.weighted);
        for (std::int64_t i = 0; io.more(i, knots); ++i) io.bd(item(io, d.knots, i));
        for (std::int64_t i = 0; io.more(i, points); ++i) {
            io.bd3(item(io, d.control_points, i));
            if (d.weighted) io.bd(item(io, d.weights, i));
        }
        return;
    }
    io.bd(d.fit_tolerance);
    points(io, d.start_tangent, d.end_tangent);
    std::int64_t fits = static_cast<std::int64_t>(d.fit_points.size());
    io.count(fits);
    for (std::int64_t i = 0; io.more(i, fits); ++i) io.bd3(item(io, d.fit_points, i));
    if constexpr (Io::kReads) d.closed = (d.spline_flags & 4) != 0;
}

// A helix is its spline and the coil around its axis.
template <typename Io>
void walk(Io& io, ent::HelixData& d) {
    walk(io, d.spline);
    io.bl(d.major_version);
    io.bl(d.maintenance_version);
    points(io, d.axis_base_point, d.start_point, d.axis_vector);
    doubles(io, d.radius, d.turns, d.turn_height);
    io.b(d.handedness);
    io.rc(d.constraint_type);
}

// How the scales of an insert are stored from AC1015 on: 3 all one, 1 x
// one, 2 all alike, 0 each its own.
inline std::uint8_t insert_scale_form(const ent::InsertData& d) {
    const double x = d.scale_x, y = d.scale_y, z = d.scale_z;
    return x == 1.0 && y == 1.0 && z == 1.0 ? 3 : x == 1.0 ? 1 : y == x && z == x ? 2 : 0;
}

// The body of an INSERT up to its block reference; the references to the
// attributes it owns are its writer's (the reader takes them by owner).
template <typename Io>
void walk(Io& io, ent::InsertData& d) {
    io.bd3(d.insertion_point);
    if (io.version <= DwgVersion::AC12) {
        doubles(io, d.scale_x, d.scale_y, d.scale_z);
    } else {
        std::uint8_t form = insert_scale_form(d);
        io.bb(form);
        switch (form) {
        case 0:
            io.rd(d.scale_x);
            io.dd(d.scale_y, d.scale_x);
            io.dd(d.scale_z, d.scale_x);
            break;
        case 1:
            d.scale_x = 1.0;
            io.dd(d.scale_y, 1.0);
            io.dd(d.scale_z, 1.0);
            break;
        case 2:
            io.rd(d.scale_x);
            d.scale_y = d.scale_z = d.scale_x;
            break;
        default: d.scale_x = d.scale_y = d.scale_z = 1.0; break;
        }
    }
    io.bd(d.rotation);
    io.bd3(d.extrusion);
    io.b(d.has_attributes);
    if (io.version >= DwgVersion::AC18 && d.has_attributes) io.bl(d.owned_count);
    io.h(d.block_header, 5);
}

// A MINSERT is an INSERT and its grid. (A view-representation insert's
// extra handle comes between the two in the handle stream.)
template <typename Io>
void grid_fields(Io& io, ent::MInsertData& d) {
    shorts(io, d.column_count, d.row_count);
    doubles(io, d.column_spacing, d.row_spacing);
}

template <typename Io>
void walk(Io& io, ent::MInsertData& d) {
    walk(io, d.insert);
    grid_fields(io, d);
}

}  // namespace plotwerk::io::dwg::entity_walk
