// Constructors and small algorithms of the entity records.

#include <algorithm>
#include <cmath>

#include "plotwerk/entities/entity.hpp"
#include "support/text.hpp"

namespace plotwerk {

// ---- curves ----

std::pair<std::int32_t, std::vector<double>> Spline::clamped_knots_with_degree(std::int32_t degree,
                                                                               std::size_t n) {
    // A knot vector that starts at 0 and ends at 1, each repeated degree + 1 times, with evenly
    // spaced knots between. For degree 3 and 5 points it is 0, 0, 0, 0, 0.5, 1, 1, 1, 1, which is
    // 5 + 3 + 1 = 9 knots. With fewer than two points there is no curve, so the degree comes back
    // unchanged with no knots.
    if (n < 2) return {degree, {}};
    const std::size_t max_degree = n - 1;
    // A degree cannot exceed the point count less one, so degree 3 with three points becomes 2.
    // Callers must store the returned degree, because the knot count depends on it.
    std::size_t p = degree <= 0 ? 1 : std::min<std::size_t>(static_cast<std::size_t>(degree), max_degree);
    std::vector<double> knots;
    knots.reserve(n + p + 1);
    knots.insert(knots.end(), p + 1, 0.0);
    // Since p is at most n - 1, the divisor is at least 1. At that highest degree the loop adds no
    // inner knots.
    for (std::size_t j = 1; j + p + 1 <= n; ++j) knots.push_back(static_cast<double>(j) / static_cast<double>(n - p));
    knots.insert(knots.end(), p + 1, 1.0);
    return {static_cast<std::int32_t>(p), std::move(knots)};
}

Spline Spline::from_control_points(std::int32_t degree, std::vector<Vector3> points) {
    Spline s;
    // The size has to be read before the points are moved into the spline below.
    auto [d, knots] = clamped_knots_with_degree(degree, points.size());
    s.degree = d;
    s.knots = std::move(knots);
    s.control_points = std::move(points);
    return s;
}

// ---- polylines ----

Polyline3D Polyline3D::from_points(std::vector<Vector3> points) {
    Polyline3D p;
    p.vertices.reserve(points.size());
    for (const auto& pt : points) {
        Vertex3DPolyline v;
        v.location = pt;
        p.vertices.push_back(std::move(v));
    }
    return p;
}

LwPolyline LwPolyline::from_points(const std::vector<Vector2>& points) {
    LwPolyline p;
    p.vertices.reserve(points.size());
    // Zero bulge and widths make plain straight segments. The values follow the member order of
    // LwVertex, so reordering its fields would change their meaning here.
    for (const auto& pt : points) p.vertices.push_back(LwVertex{pt.x, pt.y, 0, 0, 0, 0});
    return p;
}

namespace {
// The size of value with the sign of sign_source; a source of 0 counts as positive.
std::int16_t with_sign_of(std::int16_t value, std::int16_t sign_source) noexcept {
    std::int32_t a = std::abs(static_cast<std::int32_t>(value));
    if (a > INT16_MAX) a = INT16_MAX;  // |-32768| does not fit
    return static_cast<std::int16_t>(sign_source < 0 ? -a : a);
}
}  // namespace

// An index's sign belongs to the edge that starts there, so reversing must move the signs by one
// corner. The edge from b to c becomes the edge from c to b, so c takes the sign b had. The quad
// 1, -2, 3, 4 hides the edge from 2 to 3 and turns into 4, -3, 2, 1, which hides the edge from 3
// to 2.
void PolyfaceFace::reverse() noexcept {
    // The old values are copied first, since the assignments below overwrite the members they read
    // from.
    const std::int16_t a = index1, b = index2, c = index3, d = index4;
    // A fourth corner that repeats the third is a triangle too, whatever the signs, and leaves
    // here with a fourth index of 0.
    const bool triangle = d == 0 || std::abs(static_cast<int>(d)) == std::abs(static_cast<int>(c));
    if (triangle) {
        index1 = with_sign_of(c, b);
        index2 = with_sign_of(b, a);
        index3 = with_sign_of(a, c);
        index4 = 0;
    } else {
        index1 = with_sign_of(d, c);
        index2 = with_sign_of(c, b);
        index3 = with_sign_of(b, a);
        index4 = with_sign_of(a, d);
    }
}

// ---- text ----

double estimated_text_width(std::string_view value, double height, double width_factor) noexcept {
    // Negative zero is the neutral start of a floating-point sum. An empty text therefore returns
    // a zero that may carry a minus sign but still compares equal to 0.
    double sum = -0.0;
    // An ASCII start is one narrow character a byte, with nothing to decode.
    std::size_t ascii = 0;
    // Widths are counted in units of the text height, 0.6 for a narrow character. "AB" with height
    // 2 and width factor 1 comes to about 1.2 * 2 = 2.4.
    for (; ascii < value.size() && static_cast<unsigned char>(value[ascii]) < 0x80; ++ascii) sum += 0.6;
    // Everything from the first non-ASCII byte on is decoded, including later ASCII characters,
    // which get the same 0.6 as above.
    for (const auto& cp : support::text::code_points(value.substr(ascii))) {
        const char32_t c = cp.value;
        // Hangul, CJK and fullwidth forms count as a full height each, everything else as 0.6.
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6);
        sum += wide ? 1.0 : 0.6;
    }
    return sum * height * width_factor;
}

double AttributeFields::estimated_width() const noexcept { return estimated_text_width(value, height, width_factor); }

// ---- leaders ----

bool Leader::derived_hookline_enabled() const noexcept {
    // The answer is derived only when both types are 0. It is then true when the last segment
    // leaves the horizontal direction by more than 15 degrees. A last segment of (1,1,0) against
    // (1,0,0) is at 45 degrees and gives true; (-10,1,0) is at about 174.3, folds to 5.7 and gives
    // false.
    if (path_type != 0 || creation_type != 0) return false;
    if (vertices.size() < 2) return false;
    Vector3 e = vertices[vertices.size() - 1] - vertices[vertices.size() - 2];
    const Vector3& h = horizontal_direction;
    double lengths = e.length() * h.length();
    // Keeps the division below away from zero lengths. The negated comparison also turns NaN away,
    // which a plain <= test would let through.
    if (!(lengths > 1e-12)) return false;
    // Rounding can push the quotient just past 1 or -1, where acos returns NaN.
    double cosine = std::clamp(h.dot(e) / lengths, -1.0, 1.0);
    double a = std::acos(cosine);
    // Folds the angle into 0 to 90 degrees, so a segment running against the horizontal direction
    // counts like one running along it.
    if (a > M_PI / 2) a = M_PI - a;
    // The small excess over 15 keeps an angle of 15 degrees with slight rounding error on the
    // false side.
    return a * 180.0 / M_PI > 15.00000001;
}

// ---- views ----

namespace {
struct StatusBit {
    bool ViewportStatusFlags::*flag;
    std::uint32_t bit;
};
// Both conversions below walk this one table, so a new flag needs a single entry here, with a bit
// no other entry uses.
constexpr StatusBit kStatusBits[] = {
    {&ViewportStatusFlags::perspective, 1},          {&ViewportStatusFlags::front_clipping, 2},
    {&ViewportStatusFlags::back_clipping, 4},        {&ViewportStatusFlags::ucs_follow, 8},
    {&ViewportStatusFlags::front_clip_not_at_eye, 16}, {&ViewportStatusFlags::ucs_icon_visibility, 32},
    {&ViewportStatusFlags::ucs_icon_at_origin, 64},  {&ViewportStatusFlags::fast_zoom, 128},
    {&ViewportStatusFlags::snap_mode, 256},          {&ViewportStatusFlags::grid_mode, 512},
    {&ViewportStatusFlags::isometric_snap, 1024},    {&ViewportStatusFlags::hide_plot, 2048},
    {&ViewportStatusFlags::iso_pair_top, 4096},      {&ViewportStatusFlags::iso_pair_right, 8192},
    {&ViewportStatusFlags::zoom_locking, 16384},     {&ViewportStatusFlags::is_on, 32768},
    {&ViewportStatusFlags::non_rectangular_clipping, 65536}, {&ViewportStatusFlags::is_off, 131072},
};
}  // namespace

// Bits without an entry are dropped. The table covers the lowest 18 bits, so converting there and
// back gives bits & 0x3FFFF.
ViewportStatusFlags ViewportStatusFlags::from_bits(std::uint32_t bits) noexcept {
    ViewportStatusFlags f;
    for (const auto& sb : kStatusBits) f.*sb.flag = (bits & sb.bit) != 0;
    return f;
}

std::uint32_t ViewportStatusFlags::to_bits() const noexcept {
    std::uint32_t bits = 0;
    for (const auto& sb : kStatusBits)
        if (this->*sb.flag) bits |= sb.bit;
    return bits;
}

// Builds a wipeout whose image is stretched over the bounding box of the points, with the outline
// stored relative to that box. Fewer than three points enclose no area and give a default wipeout.
Wipeout Wipeout::polygonal(const std::vector<Vector2>& points, double elevation) {
    if (points.size() < 3) return Wipeout{};
    // fmin and fmax ignore a NaN operand, so the first point replaces these starting values
    // without a special case.
    double min_x = NAN, min_y = NAN, max_x = NAN, max_y = NAN;
    for (const auto& p : points) {
        min_x = std::fmin(min_x, p.x);
        max_x = std::fmax(max_x, p.x);
        min_y = std::fmin(min_y, p.y);
        max_y = std::fmax(max_y, p.y);
    }
    const double w = max_x - min_x, h = max_y - min_y;
    Wipeout out;
    out.clip_vertices.clear();
    out.clip_vertices.reserve(points.size());
    for (const auto& p : points) {
        // Maps the box to -0.5 to 0.5 with y pointing down. In a box from (0,0) to (4,2), the
        // corner (0,0) becomes (-0.5, 0.5) and (4,2) becomes (0.5, -0.5). An axis with no extent
        // is stored as 0, which avoids dividing by zero.
        if (w > 0 && h > 0) {
            out.clip_vertices.push_back({-0.5 + (p.x - min_x) / w, 0.5 - (p.y - min_y) / h});
        } else if (w > 0) {
            out.clip_vertices.push_back({(p.x - min_x) / w - 0.5, 0});
        } else if (h > 0) {
            out.clip_vertices.push_back({0, 0.5 - (p.y - min_y) / h});
        } else {
            out.clip_vertices.push_back({0, 0});
        }
    }
    // The lower left corner of the box, with the points' common elevation.
    out.insertion_point = {min_x, min_y, elevation};
    // The image is one pixel in size, so the vectors of that pixel span the full width and height
    // of the box.
    out.u_vector = {w, 0, 0};
    out.v_vector = {0, h, 0};
    out.image_size = {1, 1};
    out.clip_boundary_type = 2;
    return out;
}

std::vector<Vector3> Underlay::world_clip_boundary() const {
    std::vector<Vector3> out;
    out.reserve(clip_vertices.size());
    // The matrix takes the underlay's own plane, given by its normal, into world space.
    const Matrix3 m = Matrix3::arbitrary_axis(normal);
    const double c = std::cos(rotation), s = std::sin(rotation);
    for (const auto& v : clip_vertices) {
        // Scaling comes before rotation, since with unequal factors the other order would skew the
        // outline. The vertex (1,0) with scale 2 and a quarter turn lands at (0,2). The insertion
        // point is added after the matrix, so it is taken as a world position.
        double x = v.x * scale.x, y = v.y * scale.y;
        Vector3 p{x * c - y * s, x * s + y * c, 0};
        out.push_back(m * p + insertion_point);
    }
    return out;
}

// Refreshes the summary fields from the point list, so it must run again after the points change.
// An empty list leaves the old values as they are.
void SectionSymbol::sync_display_fields() {
    if (points.empty()) return;
    start_point = {points.front().position.x, points.front().position.y};
    end_point = {points.back().position.x, points.back().position.y};
    start_value = points.front().second_point.y;
    end_value = points.back().second_point.y;
    // The first point with a label supplies it. Clearing beforehand means that a list without
    // labels does not keep an old one.
    label.clear();
    for (const auto& p : points)
        if (!p.label.empty()) {
            label = p.label;
            break;
        }
}

// ---- solids ----

namespace {
// An absolute distance in drawing units that does not grow with the size of the coordinates.
bool near(Vector3 a, Vector3 b) { return (a - b).length() < 1e-10; }
}  // namespace

std::vector<Vector3> Solid::corners() const {
    // A triangle is stored with its third corner repeated as the fourth, so the repeat is left
    // out.
    if (near(third_corner, fourth_corner)) return {first_corner, second_corner, third_corner};
    return {first_corner, second_corner, third_corner, fourth_corner};
}

// Drops each corner that repeats the one kept before it, and a fourth that repeats the first.
// Corners a, b, c, c and a, b, c, a both give a, b, c. A degenerate face can give fewer than three
// corners, so callers must check the size.
std::vector<Vector3> Face3D::corners() const {
    std::vector<Vector3> out{first_corner};
    if (!near(second_corner, out.front())) out.push_back(second_corner);
    if (!near(third_corner, out.back())) out.push_back(third_corner);
    if (!near(fourth_corner, out.back())) {
        if (!near(fourth_corner, out.front())) out.push_back(fourth_corner);
    } else if (out.size() > 1 && near(out.back(), out.front())) {
        out.pop_back();
    }
    return out;
}

// Case does not matter. A name outside the table, plain SURFACE included, gives Generic.
SurfaceKind surface_kind_from_dxf_name(std::string_view name) {
    std::string upper = support::text::to_ascii_upper(name);
    static constexpr std::pair<std::string_view, SurfaceKind> table[] = {
        {"PLANESURFACE", SurfaceKind::Plane},     {"EXTRUDEDSURFACE", SurfaceKind::Extruded},
        {"LOFTEDSURFACE", SurfaceKind::Lofted},   {"REVOLVEDSURFACE", SurfaceKind::Revolved},
        {"SWEPTSURFACE", SurfaceKind::Swept},     {"NURBSURFACE", SurfaceKind::Nurbs},
    };
    for (const auto& [n, k] : table)
        if (upper == n) return k;
    return SurfaceKind::Generic;
}

std::string_view surface_kind_dxf_name(SurfaceKind kind) noexcept {
    // Indexed by the enum's value, so the names must stay in the order of SurfaceKind. A value
    // past the end falls back to SURFACE.
    static constexpr std::string_view names[] = {"SURFACE",        "PLANESURFACE", "EXTRUDEDSURFACE",
                                                 "LOFTEDSURFACE",  "REVOLVEDSURFACE", "SWEPTSURFACE",
                                                 "NURBSURFACE"};
    auto i = static_cast<std::size_t>(kind);
    return i < std::size(names) ? names[i] : names[0];
}

Surface Surface::make(SurfaceKind kind) {
    Surface s;
    s.kind = kind;
    // Keeps the data alternative in step with the kind. Kinds without a case leave surface_data at
    // its default.
    switch (kind) {
    case SurfaceKind::Extruded: s.surface_data = ExtrudedSurfaceData{}; break;
    case SurfaceKind::Lofted: s.surface_data = LoftedSurfaceData{}; break;
    case SurfaceKind::Revolved: s.surface_data = RevolvedSurfaceData{}; break;
    case SurfaceKind::Swept: s.surface_data = SweptSurfaceData{}; break;
    case SurfaceKind::Nurbs: s.surface_data = NurbsSurfaceData{}; break;
    default: break;
    }
    return s;
}

// Compares embedded entities by content, so two separate copies of the same entity are equal.
bool same_embedded(const EmbeddedEntity& a, const EmbeddedEntity& b) {
    // Two empty holders are equal, and an empty one differs from a filled one. Returning here also
    // keeps the dereference below from reaching an empty holder.
    if (!a || !b) return !a && !b;
    // The same object on both sides settles the answer without the deep comparison.
    return a == b || *a == *b;
}

namespace {
// Order counts: the same entities in another sequence are a different list.
bool same_embedded_list(const std::vector<EmbeddedEntity>& a, const std::vector<EmbeddedEntity>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_embedded(a[i], b[i])) return false;
    return true;
}
}  // namespace

// Written out by hand so that the profile is compared through same_embedded. A member added to the
// struct must be added here too, or a difference in it goes unnoticed; the same holds for the
// three operators that follow.
bool ExtrudedSurfaceData::operator==(const ExtrudedSurfaceData& o) const {
    return same_embedded(profile, o.profile) && sweep_vector == o.sweep_vector &&
           extrusion_transform == o.extrusion_transform && sweep == o.sweep;
}
// Sizes are compared inside same_embedded_list, so lists of unequal length differ without any
// index going out of range.
bool LoftedSurfaceData::operator==(const LoftedSurfaceData& o) const {
    return loft_transform == o.loft_transform && cross_section_handles == o.cross_section_handles &&
           guide_handles == o.guide_handles && path_handle == o.path_handle &&
           same_embedded_list(cross_sections, o.cross_sections) && same_embedded_list(guides, o.guides) &&
           same_embedded(path, o.path) && options == o.options;
}
// The angles and distances are compared exactly, with no tolerance.
bool RevolvedSurfaceData::operator==(const RevolvedSurfaceData& o) const {
    return same_embedded(profile, o.profile) && profile_id1 == o.profile_id1 && profile_id2 == o.profile_id2 &&
           axis_point == o.axis_point && axis_vector == o.axis_vector && revolve_angle == o.revolve_angle &&
           start_angle == o.start_angle && revolve_transform == o.revolve_transform && draft_angle == o.draft_angle &&
           start_draft_distance == o.start_draft_distance && end_draft_distance == o.end_draft_distance &&
           twist_angle == o.twist_angle && solid == o.solid && close_to_axis == o.close_to_axis;
}
bool SweptSurfaceData::operator==(const SweptSurfaceData& o) const {
    return same_embedded(profile, o.profile) && same_embedded(path_profile, o.path_profile) &&
           sweep_entity_transform == o.sweep_entity_transform && path_entity_transform == o.path_entity_transform &&
           sweep == o.sweep && leading_value == o.leading_value;
}

// The variant picks the name, refined by sub_kind for the two families below. Named and
// RegisteredClass return text held by the entity's own data, so a caller that outlives or changes
// the entity must copy it first; the fixed names last for the whole program.
std::string_view ExtendedEntity::class_name() const noexcept {
    using V = ExtendedEntityData::Variant;
    switch (data.variant) {
    case V::Camera: return "CAMERA";
    case V::SectionObject: return "SECTIONOBJECT";
    case V::ArcAlignedText: return "ARCALIGNEDTEXT";
    case V::RemoteText: return "RTEXT";
    case V::PositionMarker: return "POSITIONMARKER";
    case V::CoordinationModel: return "COORDINATION_MODEL";
    case V::PointCloud: return "ACDBPOINTCLOUD";
    case V::PointCloudEx: return "ACDBPOINTCLOUDEX";
    case V::ProxyEntity: return "ACAD_PROXY_ENTITY";
    case V::OleObject: return "OLEFRAME";
    case V::LayoutPrintConfig: return "LAYOUTPRINTCONFIG";
    case V::Format: return "Format";
    case V::RepeatControl: {
        static constexpr std::string_view names[] = {"REPEAT", "ENDREP", "LOAD", "JUMP"};
        // Sub-kind 2 gives LOAD; a value of 4 or more falls back to REPEAT.
        return data.sub_kind < 4 ? names[data.sub_kind] : names[0];
    }
    case V::DynamicBlockEntity: {
        static constexpr std::string_view names[] = {
            "ALIGNMENTPARAMETERENTITY", "BASEPOINTPARAMETERENTITY", "FLIPPARAMETERENTITY",
            "LINEARPARAMETERENTITY",    "POINTPARAMETERENTITY",     "ROTATIONPARAMETERENTITY",
            "VISIBILITYPARAMETERENTITY", "XYPARAMETERENTITY",       "BLOCKANGULARCONSTRAINTPARAMETERENTITY",
            "FLIPGRIPENTITY",           "LINEARGRIPENTITY",         "POLARGRIPENTITY",
            "ROTATIONGRIPENTITY",       "VISIBILITYGRIPENTITY",     "XYGRIPENTITY",
        };
        // The array order defines the numbering, so entries must not be moved: 0 is the alignment
        // parameter and 9 the flip grip. Past the end, a general name is returned, not the first
        // entry as above.
        return data.sub_kind < std::size(names) ? names[data.sub_kind] : "DYNAMICBLOCKENTITY";
    }
    case V::Named: return data.class_name;
    case V::RegisteredClass: return data.dxf_name;
    }
    // Each case returns, so this is reached only when the variant holds a value that none of them
    // lists.
    return data.class_name;
}

}  // namespace plotwerk
