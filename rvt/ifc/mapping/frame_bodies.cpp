/*
 * Turns the stored fields of beams, columns, pipes and ducts into section and axis records, and
 * those records into solids. The readers are all-or-nothing: one missing number gives none, so the
 * solid builders work on complete records. The builders subtract the element origin o from the
 * position and leave directions alone, since a shift does not turn them. Straight extrusions start
 * at one end of the axis and run its full length, while the swept beam carries both end points as
 * a path.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/mapping/frame_bodies.hpp"

#include <algorithm>
#include <cmath>

namespace rvt::ifc::mapping {

namespace {

using entities::CurveSegment;
using entities::IndexedCurve;
using entities::Point2;
using entities::ProfileDef;
using entities::SolidShape;

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
entities::Point3 pt(const Vec3& v) { return {v[0], v[1], v[2]}; }

// The reference direction across an axis: the axis crossed with the model
// axis along which it has its smallest component.
Vec3 across(const Vec3& u) {
    // Crossing with the least aligned model axis keeps the product well away from zero. For u =
    // (0, 0, 1) the x and y components tie, k stays 0, and z crossed with x gives (0, 1, 0).
    std::size_t k = 0;
    if (std::abs(u[1]) < std::abs(u[0])) k = 1;
    if (std::abs(u[2]) < std::abs(u[k])) k = 2;
    Vec3 e{0, 0, 0};
    e[k] = 1;
    const Vec3 c = cross(u, e);
    // For a unit u the cross product is at least about 0.81 long, so the floor matters just for
    // input that is not of unit length.
    const double n = std::max(std::sqrt(dot(c, c)), 1e-12);
    return {c[0] / n, c[1] / n, c[2] / n};
}

std::optional<std::pair<Vec3, double>> unit_axis(const Vec3& start, const Vec3& end) {
    const Vec3 d = sub(end, start);
    const double L = std::sqrt(dot(d, d));
    // The negated test also catches NaN, which fails every comparison; together the two tests
    // refuse coincident end points and lengths that overflow.
    if (!(L > 0) || !std::isfinite(L)) return std::nullopt;
    return std::pair{Vec3{d[0] / L, d[1] / L, d[2] / L}, L};
}

SolidShape placed(const Vec3& position, const Vec3& axis, const Vec3& reference, double depth, ProfileDef profile) {
    SolidShape::PlacedExtrusion x;
    x.origin = pt(position);
    x.axis = pt(axis);
    x.reference_direction = pt(reference);
    x.depth = depth;
    x.profile = std::move(profile);
    return SolidShape{std::move(x)};
}

std::optional<Vec3> point3(Fields f, std::string_view x, std::string_view y, std::string_view z) {
    const auto v = floats_named(f, std::array<std::string_view, 3>{x, y, z});
    if (!v) return std::nullopt;
    return Vec3{(*v)[0], (*v)[1], (*v)[2]};
}

// Twelve points of a rounded rectangle, counter-clockwise from the bottom edge.
std::array<Point2, 12> rounded_rectangle(double a, double b, double r) {
    // The offset of a corner arc's middle point from its centre: r times the cosine of 45 degrees,
    // the same in x and y. Points 2, 5, 8 and 11 are these arc middles; the other eight are where
    // straight sides meet arcs, and hollow_section_profile relies on that numbering.
    const double k = r * 0.7071067811865476;
    return {{{-(a - r), -b},
             {a - r, -b},
             {a - r + k, -(b - r) - k},
             {a, -(b - r)},
             {a, b - r},
             {a - r + k, b - r + k},
             {a - r, b},
             {-(a - r), b},
             {-(a - r) - k, b - r + k},
             {-a, b - r},
             {-a, -(b - r)},
             {-(a - r) - k, -(b - r) - k}}};
}

}  // namespace

std::optional<BeamAxis> beam_axis_from_fields(Fields f) {
    const auto s = point3(f, field_names::beam_axis_start_x, field_names::beam_axis_start_y,
                          field_names::beam_axis_start_z);
    const auto e =
        point3(f, field_names::beam_axis_end_x, field_names::beam_axis_end_y, field_names::beam_axis_end_z);
    if (!s || !e) return std::nullopt;
    return BeamAxis{*s, *e};
}

std::optional<ISection> beam_i_section_from_fields(Fields f) {
    // The order of the names is the order of the ISection members, since the values are copied by
    // position.
    const auto v = floats_named(
        f, std::array<std::string_view, 4>{field_names::i_section_width, field_names::i_section_depth,
                                           field_names::i_section_web, field_names::i_section_flange});
    if (!v) return std::nullopt;
    return ISection{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

std::optional<HollowSection> hollow_section_from_fields(Fields f) {
    const auto v = floats_named(f, std::array<std::string_view, 4>{
                                       field_names::hollow_section_width, field_names::hollow_section_height,
                                       field_names::hollow_section_wall, field_names::hollow_section_radius});
    if (!v) return std::nullopt;
    return HollowSection{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

// Builds the outer loop and one void from the same twelve-point pattern, each as four lines and
// four three-point arcs that end at the point where they began.
ProfileDef hollow_section_profile(const HollowSection& s) {
    IndexedCurve outer;
    const auto o = rounded_rectangle(s.width / 2, s.height / 2, s.radius);
    outer.points.assign(o.begin(), o.end());
    outer.segments = {CurveSegment::line(0, 1), CurveSegment::arc(1, 2, 3), CurveSegment::line(3, 4),
                      CurveSegment::arc(4, 5, 6), CurveSegment::line(6, 7), CurveSegment::arc(7, 8, 9),
                      CurveSegment::line(9, 10), CurveSegment::arc(10, 11, 0)};
    IndexedCurve inner;
    // The wall is taken off each half size and off the radius, so both corner arcs share a centre.
    // With width 0.5, wall 0.02 and radius 0.04 the inner half width is 0.23 and the inner radius
    // 0.02.
    const auto i = rounded_rectangle(s.width / 2 - s.wall, s.height / 2 - s.wall, s.radius - s.wall);
    // The void runs clockwise, against the outer loop. Reversal moves point i to 11 - i, which
    // puts the arc middles at 0, 3, 6 and 9, so the segments start at 1 instead of 0.
    inner.points.assign(i.rbegin(), i.rend());
    inner.segments = {CurveSegment::line(1, 2), CurveSegment::arc(2, 3, 4), CurveSegment::line(4, 5),
                      CurveSegment::arc(5, 6, 7), CurveSegment::line(7, 8), CurveSegment::arc(8, 9, 10),
                      CurveSegment::line(10, 11), CurveSegment::arc(11, 0, 1)};
    return ProfileDef{ProfileDef::IndexedPolyCurveWithVoids{std::move(outer), {std::move(inner)}}};
}

ProfileDef i_shape(const ISection& s) { return ProfileDef{ProfileDef::IShape{s.width, s.depth, s.web, s.flange}}; }

std::optional<ColumnISection> column_i_section(Fields f, double w, double d) {
    const auto s = beam_i_section_from_fields(f);
    const auto x = float_field(f, field_names::i_section_axis_x);
    const auto y = float_field(f, field_names::i_section_axis_y);
    if (!s || !x || !y) return std::nullopt;
    const double r = std::hypot(*x, *y);
    // An axis of almost no length has no direction, and dividing by it would spoil the comparison
    // below.
    if (!(r > 1e-9) || !std::isfinite(r)) return std::nullopt;
    const double cx = std::abs(*x / r), cy = std::abs(*y / r);
    // The extents of a rectangle turned by the axis angle, each within 0.01 of the box; written as
    // negations so that NaN is refused too.
    if (!(std::abs(s->width * cx + s->depth * cy - w) <= 0.01) || !(std::abs(s->width * cy + s->depth * cx - d) <= 0.01))
        return std::nullopt;
    return ColumnISection{std::atan2(*y, *x), *s};
}

std::optional<PipeBody> pipe_body_from_fields(Fields f) {
    const auto s = point3(f, field_names::pipe_axis_start_x, field_names::pipe_axis_start_y,
                          field_names::pipe_axis_start_z);
    const auto e =
        point3(f, field_names::pipe_axis_end_x, field_names::pipe_axis_end_y, field_names::pipe_axis_end_z);
    const auto r = float_field(f, field_names::pipe_radius);
    if (!s || !e || !r) return std::nullopt;
    return PipeBody{*s, *e, *r};
}

std::optional<DuctBody> duct_body_from_fields(Fields f) {
    const auto s = point3(f, field_names::duct_start_x, field_names::duct_start_y, field_names::duct_start_z);
    const auto e = point3(f, field_names::duct_end_x, field_names::duct_end_y, field_names::duct_end_z);
    const auto up =
        point3(f, field_names::duct_normal_x, field_names::duct_normal_y, field_names::duct_normal_z);
    const auto a = float_field(f, field_names::curve_width);
    const auto b = float_field(f, field_names::curve_height);
    // Stays empty until one of the two known words is found; other texts under the same name are
    // passed over, and without a known word the duct is refused.
    std::optional<bool> circular;
    for (const auto& [n, v] : f) {
        if (n != field_names::duct_shape || v.kind != InstanceField::Kind::Text) continue;
        if (v.text == "ROUND" || v.text == "RECTANGULAR") {
            circular = v.text == "ROUND";
            break;
        }
    }
    if (!s || !e || !up || !a || !b || !circular) return std::nullopt;
    return DuctBody{*s, *e, *a, *b, *up, *circular};
}

std::optional<SolidShape> pipe_solid(const PipeBody& p, const Vec3& o) {
    const auto ua = unit_axis(p.start, p.end);
    if (!ua) return std::nullopt;
    return placed(sub(p.start, o), ua->first, across(ua->first), ua->second, ProfileDef{ProfileDef::Circle{p.radius}});
}

std::optional<SolidShape> duct_solid(const DuctBody& d, const Vec3& o) {
    const auto ua = unit_axis(d.start, d.end);
    if (!ua) return std::nullopt;
    const auto& [u, L] = *ua;
    // For a round duct size_a is the diameter; size_b and the up vector are not used, though the
    // reader still requires them.
    if (d.circular)
        return placed(sub(d.start, o), u, across(u), L, ProfileDef{ProfileDef::Circle{d.size_a / 2}});
    Vec3 v = d.up;
    const double vu = dot(v, u);
    // An up vector that is nearly square to the axis has its small component along the axis
    // removed and is brought back to unit length.
    if (std::abs(vu) <= 0.001) {
        v = {v[0] - vu * u[0], v[1] - vu * u[1], v[2] - vu * u[2]};
        const double n = std::sqrt(dot(v, v));
        v = {v[0] / n, v[1] / n, v[2] / n};
    }
    // Up crossed with the axis gives the sideways direction: axis x and up z give y, and the axis
    // crossed with that gives z back.
    return placed(sub(d.start, o), u, cross(v, u), L, ProfileDef{ProfileDef::Rectangle{d.size_a, d.size_b}});
}

SolidShape beam_section_solid(const BeamFit& b, ProfileDef profile, const Vec3& o) {
    const Vec3& d = b.direction;
    // Steps back half the length from the centre to the start of the extrusion: centre 10, length
    // 8 and origin 4 along x give 10 - 4 - 4 = 2.
    const Vec3 position{b.centre[0] - d[0] * b.length / 2 - o[0], b.centre[1] - d[1] * b.length / 2 - o[1],
                        b.centre[2] - d[2] * b.length / 2 - o[2]};
    const double n = std::max(std::hypot(d[0], d[1]), 1e-12);
    // The reference is the beam's plan direction turned a quarter to the left, so it stays
    // horizontal even on a sloped beam.
    return placed(position, d, {-d[1] / n, d[0] / n, 0}, b.length, std::move(profile));
}

SolidShape beam_swept_solid(const BeamFit& b, const Vec3& o) {
    const Vec3& d = b.direction;
    SolidShape::SweptPath s;
    s.reference_direction = {0, 0, 1};
    // The depth comes first because the reference direction is z, so the depth stands upright and
    // the width lies across.
    s.profile = ProfileDef{ProfileDef::Rectangle{b.depth, b.width}};
    const double h = b.length / 2;
    s.directrix = {{b.centre[0] - d[0] * h - o[0], b.centre[1] - d[1] * h - o[1], b.centre[2] - d[2] * h - o[2]},
                   {b.centre[0] + d[0] * h - o[0], b.centre[1] + d[1] * h - o[1], b.centre[2] + d[2] * h - o[2]}};
    return SolidShape{std::move(s)};
}

}  // namespace rvt::ifc::mapping
