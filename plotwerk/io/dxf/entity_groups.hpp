#pragma once
// The DXF groups of the entity kinds whose groups follow a fixed sequence,
// one table per kind: per group its code, how its value travels, the field
// of the record that holds it and when the writer leaves it out. The entity
// reader takes a record's pairs through the table and the entity section
// writer writes the table's groups in order, so a group is stated once for
// both directions. What a kind does beyond its table (a colour held apart,
// a direction made a unit vector, the record name) stays with its reader
// or its writer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "plotwerk/io/dxf/group_table.hpp"
#include "plotwerk/entities/blocks.hpp"
#include "plotwerk/entities/curves.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/entities/text.hpp"
#include "plotwerk/entities/views.hpp"

namespace plotwerk::io::dxf::entity_groups {

// How a group's value travels.
enum class Kind : std::uint8_t {
    Marker,     // the subclass marker: written as 100 with its text, not read
    Point,      // x at the code, y at code + 10, z at code + 20; set when x and y came
    Optional,   // a point that is set (or cleared) when any of its groups came
    Real,       // a double as it stands
    Angle,      // degrees in the file, radians in the record
    Text,       // the text as read
    Flags16,    // a 16-bit value kept unsigned
    Choice,     // a 16-bit value kept as a byte when, unsigned, at most `limit`; else `otherwise`
    ByteChoice, // a Choice written as a byte
    EdgeFlags,  // a 16-bit value of which bits 0 to 3 are kept; written masked with 15
    Long,       // a 32-bit value
    Flag,       // a 16-bit value, non-zero for on; written as a boolean
    Short,      // a 16-bit value
    OnByte,     // a 16-bit value kept as a byte, 1 when non-zero; written as 16 bits
};

// When the writer leaves a group out (tested exactly unless "near", which
// allows 1e-10).
enum class Omit : std::uint8_t {
    Never,
    WhenZero,       // a real or an integer of 0
    WhenOne,        // a real of 1
    WhenUnitZ,      // a vector of (0, 0, 1)
    WhenNearZero,   // a real within 1e-10 of 0
    WhenNearOne,    // a real within 1e-10 of 1
    WhenNearUnitZ,  // a vector within 1e-10 of (0, 0, 1) in each coordinate
    WhenAbsent,     // an optional point not set
};

template <typename R>
using Member = std::variant<std::monostate, Vector3 R::*, std::optional<Vector3> R::*, double R::*,
                            std::string R::*, std::uint8_t R::*, std::uint16_t R::*, std::int32_t R::*, bool R::*,
                            std::int16_t R::*>;

template <typename R>
struct Group {
    std::int16_t code = 0;
    Kind kind = Kind::Marker;
    Member<R> member{};
    Omit omit = Omit::Never;
    std::string_view marker{};
    // A point not read takes the value of this one (resolved before it).
    Vector3 R::*fallback = nullptr;
    std::uint8_t limit = 0;      // the largest value a Choice keeps
    std::uint8_t otherwise = 0;  // what a Choice keeps for a larger one
};

template <typename R>
constexpr Group<R> marker(std::string_view text) {
    return Group<R>{.code = 100, .kind = Kind::Marker, .marker = text};
}
template <typename R>
constexpr Group<R> point(std::int16_t code, Vector3 R::*m, Omit omit = Omit::Never) {
    return Group<R>{.code = code, .kind = Kind::Point, .member = m, .omit = omit};
}
template <typename R>
constexpr Group<R> real(std::int16_t code, double R::*m, Omit omit = Omit::Never) {
    return Group<R>{.code = code, .kind = Kind::Real, .member = m, .omit = omit};
}
template <typename R>
constexpr Group<R> angle(std::int16_t code, double R::*m, Omit omit = Omit::Never) {
    return Group<R>{.code = code, .kind = Kind::Angle, .member = m, .omit = omit};
}
template <typename R>
constexpr Group<R> text(std::int16_t code, std::string R::*m) {
    return Group<R>{.code = code, .kind = Kind::Text, .member = m};
}
// The thickness (39), written when it is not 0, and the normal (210),
// written unless it is (0, 0, 1).
template <typename R>
constexpr Group<R> thickness(double R::*m) {
    return real(39, m, Omit::WhenZero);
}
template <typename R>
constexpr Group<R> normal(Vector3 R::*m) {
    return point(210, m, Omit::WhenUnitZ);
}

// The x-axis angle is kept as written, without conversion.
inline constexpr Group<Point> kPoint[] = {
    marker<Point>("AcDbPoint"),
    point(10, &Point::location),
    thickness(&Point::thickness),
    normal(&Point::normal),
    real(50, &Point::x_axis_angle, Omit::WhenZero),
};

inline constexpr Group<Line> kLine[] = {
    marker<Line>("AcDbLine"),
    point(10, &Line::start),
    point(11, &Line::end),
    thickness(&Line::thickness),
    normal(&Line::normal),
};

inline constexpr Group<Circle> kCircle[] = {
    marker<Circle>("AcDbCircle"),
    point(10, &Circle::center),
    real(40, &Circle::radius),
    thickness(&Circle::thickness),
    normal(&Circle::normal),
};

inline constexpr Group<Arc> kArc[] = {
    marker<Arc>("AcDbCircle"),
    point(10, &Arc::center),
    real(40, &Arc::radius),
    thickness(&Arc::thickness),
    normal(&Arc::normal),
    marker<Arc>("AcDbArc"),
    angle(50, &Arc::start_angle),
    angle(51, &Arc::end_angle),
};

// The normal comes between the axis ratio and the parameters.
inline constexpr Group<Ellipse> kEllipse[] = {
    marker<Ellipse>("AcDbEllipse"),
    point(10, &Ellipse::center),
    point(11, &Ellipse::major_axis),
    real(40, &Ellipse::minor_axis_ratio),
    normal(&Ellipse::normal),
    real(41, &Ellipse::start_parameter),
    real(42, &Ellipse::end_parameter),
};

inline constexpr Group<Ray> kRay[] = {
    marker<Ray>("AcDbRay"),
    point(10, &Ray::base_point),
    point(11, &Ray::direction),
};

inline constexpr Group<XLine> kXLine[] = {
    marker<XLine>("AcDbXline"),
    point(10, &XLine::base_point),
    point(11, &XLine::direction),
};

// A missing fourth corner repeats the third.
inline constexpr Group<Solid> kSolid[] = {
    marker<Solid>("AcDbTrace"),
    point(10, &Solid::first_corner),
    point(11, &Solid::second_corner),
    point(12, &Solid::third_corner),
    {.code = 13, .kind = Kind::Point, .member = &Solid::fourth_corner, .fallback = &Solid::third_corner},
    thickness(&Solid::thickness),
    normal(&Solid::normal),
};

// No thickness and no normal.
inline constexpr Group<Face3D> kFace3D[] = {
    marker<Face3D>("AcDbFace"),
    point(10, &Face3D::first_corner),
    point(11, &Face3D::second_corner),
    point(12, &Face3D::third_corner),
    {.code = 13, .kind = Kind::Point, .member = &Face3D::fourth_corner, .fallback = &Face3D::third_corner},
    {.code = 70, .kind = Kind::EdgeFlags, .member = &Face3D::invisible_edges, .omit = Omit::WhenZero},
};

// Every default is tested with a tolerance of 1e-10.
inline constexpr Group<Shape> kShape[] = {
    marker<Shape>("AcDbShape"),
    real(39, &Shape::thickness, Omit::WhenNearZero),
    point(10, &Shape::insertion_point),
    real(40, &Shape::size),
    text(2, &Shape::name),
    angle(50, &Shape::rotation, Omit::WhenNearZero),
    real(41, &Shape::relative_x_scale, Omit::WhenNearOne),
    angle(51, &Shape::oblique_angle, Omit::WhenNearZero),
    point(210, &Shape::normal, Omit::WhenNearUnitZ),
};

// The alignment point is set when any of its groups came, and only from
// an x and a y; the subclass marker comes twice.
inline constexpr Group<Text> kText[] = {
    marker<Text>("AcDbText"),
    thickness(&Text::thickness),
    point(10, &Text::insertion_point),
    real(40, &Text::height),
    text(1, &Text::value),
    angle(50, &Text::rotation, Omit::WhenZero),
    real(41, &Text::width_factor, Omit::WhenOne),
    angle(51, &Text::oblique_angle, Omit::WhenZero),
    text(7, &Text::style),
    {.code = 71, .kind = Kind::Flags16, .member = &Text::generation_flags, .omit = Omit::WhenZero},
    {.code = 72, .kind = Kind::Choice, .member = &Text::horizontal_alignment, .limit = 5},
    {.code = 11, .kind = Kind::Optional, .member = &Text::alignment_point, .omit = Omit::WhenAbsent},
    normal(&Text::normal),
    marker<Text>("AcDbText"),
    {.code = 73, .kind = Kind::Choice, .member = &Text::vertical_alignment, .limit = 3},
};

// The normal is always written, between the insertion point and the
// direction.
inline constexpr Group<Tolerance> kTolerance[] = {
    marker<Tolerance>("AcDbFcf"),
    text(3, &Tolerance::dimension_style),
    point(10, &Tolerance::insertion_point),
    point(210, &Tolerance::normal),
    point(11, &Tolerance::direction),
    text(1, &Tolerance::text),
};

// After the spline's groups. The two flags are taken wherever they stand.
inline constexpr Group<Helix> kHelix[] = {
    marker<Helix>("AcDbHelix"),
    {.code = 90, .kind = Kind::Long, .member = &Helix::major_release},
    {.code = 91, .kind = Kind::Long, .member = &Helix::maintenance_release},
    point(10, &Helix::axis_base_point),
    point(11, &Helix::start_point),
    point(12, &Helix::axis_vector),
    real(40, &Helix::radius),
    real(41, &Helix::turns),
    real(42, &Helix::turn_height),
    {.code = 290, .kind = Kind::Flag, .member = &Helix::right_handed},
    {.code = 280, .kind = Kind::ByteChoice, .member = &Helix::constraint, .limit = 2},
};

// The view of a VIEWPORT between its view points and its frozen layers;
// the groups before and after it depend on the drawing and stay with each
// direction.
inline constexpr Group<Viewport> kViewportView[] = {
    real(42, &Viewport::lens_length),
    real(43, &Viewport::front_clip),
    real(44, &Viewport::back_clip),
    real(45, &Viewport::view_height),
    angle(50, &Viewport::snap_angle),
    angle(51, &Viewport::twist_angle),
    {.code = 72, .kind = Kind::Short, .member = &Viewport::circle_zoom_percent},
};

// The groups before the vertices; the normal and the three vectors after
// them. The arrowhead and hook flags keep 1 for any value but 0, the path
// type and hook direction 1 or 0, the creation type 0 to 2 (else 3).
inline constexpr Group<Leader> kLeaderHead[] = {
    text(3, &Leader::dimension_style),
    {.code = 71, .kind = Kind::OnByte, .member = &Leader::arrowhead_enabled},
    {.code = 72, .kind = Kind::Choice, .member = &Leader::path_type, .limit = 1},
    {.code = 73, .kind = Kind::Choice, .member = &Leader::creation_type, .limit = 2, .otherwise = 3},
    {.code = 74, .kind = Kind::Choice, .member = &Leader::hookline_direction, .limit = 1},
    {.code = 75, .kind = Kind::OnByte, .member = &Leader::hookline},
    real(40, &Leader::text_height),
    real(41, &Leader::text_width),
};
inline constexpr Group<Leader> kLeaderVectors[] = {
    point(210, &Leader::normal),
    point(211, &Leader::horizontal_direction),
    point(212, &Leader::block_offset),
    point(213, &Leader::annotation_offset),
};

// The photometric data of a light, walked as a group table
// (group_table.hpp) on either side of the vector that the writer puts at
// 43, 53 and 63 and a reader takes first: a flag, a text, 16-bit integers
// and reals.
using Photometric = LightPhotometricData;
using group_table::Field;
inline constexpr auto kPhotometricHead =
    std::tuple{Field{290, &Photometric::has_web}, Field{300, &Photometric::web_file}, Field{70, &Photometric::value70},
               Field{40, &Photometric::value40},  Field{41, &Photometric::value41},   Field{71, &Photometric::value71},
               Field{42, &Photometric::value42},  Field{72, &Photometric::value72}};
inline constexpr auto kPhotometricTail =
    std::tuple{Field{73, &Photometric::value73}, Field{46, &Photometric::value46}, Field{47, &Photometric::value47},
               Field{48, &Photometric::value48}, Field{74, &Photometric::value74}, Field{75, &Photometric::value75},
               Field{76, &Photometric::value76}, Field{49, &Photometric::value49}, Field{50, &Photometric::value50},
               Field{51, &Photometric::value51}, Field{52, &Photometric::value52}, Field{53, &Photometric::value53},
               Field{54, &Photometric::value54}, Field{77, &Photometric::value77}};

// The fixed groups of the surface kinds after their curves, walked the
// same way: reals, flags, 16-bit integers, points (x at the code, y at
// code + 10, z at code + 20) and matrices (sixteen values at one code,
// column by column). The sweep options serve the extruded and the swept
// surface; the loft options follow the lofted surface's curves.
inline constexpr auto kSweepOptions = std::tuple{
    Field{42, &SweepOptions::draft_angle},
    Field{43, &SweepOptions::draft_start_distance},
    Field{44, &SweepOptions::draft_end_distance},
    Field{45, &SweepOptions::twist_angle},
    Field{48, &SweepOptions::scale_factor},
    Field{49, &SweepOptions::align_angle},
    Field{46, &SweepOptions::sweep_transform},
    Field{47, &SweepOptions::path_transform},
    Field{290, &SweepOptions::solid},
    Field{70, &SweepOptions::sweep_alignment},
    Field{71, &SweepOptions::alignment_option},
    Field{292, &SweepOptions::align_start},
    Field{293, &SweepOptions::bank},
    Field{294, &SweepOptions::base_point_set},
    Field{295, &SweepOptions::sweep_transform_computed},
    Field{296, &SweepOptions::path_transform_computed},
    Field{11, &SweepOptions::reference_vector},
};
inline constexpr auto kLoftOptions = std::tuple{
    Field{70, &LoftOptions::normal_option},
    Field{41, &LoftOptions::start_draft_angle},
    Field{42, &LoftOptions::end_draft_angle},
    Field{43, &LoftOptions::start_draft_magnitude},
    Field{44, &LoftOptions::end_draft_magnitude},
    Field{290, &LoftOptions::arc_length_parameterization},
    Field{291, &LoftOptions::no_twist},
    Field{292, &LoftOptions::align_direction},
    Field{293, &LoftOptions::simple_surfaces},
    Field{294, &LoftOptions::closed_surfaces},
    Field{295, &LoftOptions::solid},
    Field{296, &LoftOptions::ruled_surface},
    Field{297, &LoftOptions::virtual_guide},
};
// After the profile.
inline constexpr auto kRevolved = std::tuple{
    Field{10, &RevolvedSurfaceData::axis_point},
    Field{11, &RevolvedSurfaceData::axis_vector},
    Field{40, &RevolvedSurfaceData::revolve_angle},
    Field{41, &RevolvedSurfaceData::start_angle},
    Field{42, &RevolvedSurfaceData::revolve_transform},
    Field{43, &RevolvedSurfaceData::draft_angle},
    Field{44, &RevolvedSurfaceData::start_draft_distance},
    Field{45, &RevolvedSurfaceData::end_draft_distance},
    Field{46, &RevolvedSurfaceData::twist_angle},
    Field{290, &RevolvedSurfaceData::solid},
    Field{291, &RevolvedSurfaceData::close_to_axis},
};
inline constexpr auto kNurbs = std::tuple{
    Field{170, &NurbsSurfaceData::value170}, Field{290, &NurbsSurfaceData::flag290}, Field{10, &NurbsSurfaceData::v10},
    Field{11, &NurbsSurfaceData::v11},       Field{12, &NurbsSurfaceData::v12},      Field{13, &NurbsSurfaceData::v13},
};

// Whether a pair of this code carries a value of the group (the three
// codes of a point, the one code of any other value; a marker none).
template <typename R>
constexpr bool takes(const Group<R>& g, std::int32_t code) noexcept {
    switch (g.kind) {
    case Kind::Marker: return false;
    case Kind::Point:
    case Kind::Optional: return code == g.code || code == g.code + 10 || code == g.code + 20;
    default: return code == g.code;
    }
}

}  // namespace plotwerk::io::dxf::entity_groups
