/*
 * Turns in-memory profiles and solids into numbered STEP entities through a StepWriter, scaling
 * lengths from feet to metres as they are written. Entities are written bottom-up: points and
 * placements first, then profiles, then solids, then boolean results, each passing its number to
 * the next. The writable checks decide beforehand what can be written, and the emit functions rely
 * on them, so a caller goes through solid_writable before emit_solid_shape, as emit_solid_items
 * does. Solids come back with a representation kind, and emit_solid_items uses the kinds of a
 * compound's members to choose between separate items and one union.
 */
#include "rvt/ifc/step_writer/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "rvt/ifc/step_writer/property_sets.hpp"

namespace rvt::ifc::step_writer {

using entities::Extrusion;
using entities::Point2;
using entities::Point3;
using entities::ProfileDef;
using entities::SolidShape;
using entities::Vector3;

namespace {

constexpr double kFt = kFeetToMetres;

// The scaling to metres happens here, so callers pass the model's own feet; a point scaled
// beforehand would be scaled twice.
std::uint64_t emit_point3(StepWriter& w, const Point3& p) {
    return w.emit(FMT_COMPILE("IFCCARTESIANPOINT(({},{},{}))"), R6{p.x * kFt}, R6{p.y * kFt}, R6{p.z * kFt});
}

// The length is held at 1e-12 or more, so a zero vector stays (0,0,0) instead of becoming NaN
// through a division by zero. For example (0,3,4) has length 5 and gives (0,0.6,0.8).
Vector3 normalised(const Vector3& v) {
    const double len = std::max(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1e-12);
    return {v.x / len, v.y / len, v.z / len};
}

// D sets the number format of the components, which callers choose per solid type (6, 9 or 15). A
// direction has no unit, so unlike a point it is not multiplied by kFt.
template <int D>
std::uint64_t emit_direction(StepWriter& w, const Vector3& v) {
    return w.emit(FMT_COMPILE("IFCDIRECTION(({},{},{}))"), Fixed<D>{v.x}, Fixed<D>{v.y}, Fixed<D>{v.z});
}

// Right-handed product, so swapping the arguments flips the sign; the frame built for oriented
// revolutions depends on this order.
Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Lets solids that hold a bare profile share emit_profile_def. The zeros are never read there,
// because length and width only matter when no profile is set.
std::uint64_t emit_profile_only(StepWriter& w, const ProfileDef& profile, std::uint64_t position) {
    return emit_profile_def(w, Extrusion{profile, 0.0, 0.0, 0.0}, position);
}

// Indices count from zero and n is the number of vertices, so with 3 vertices (0,1,2) passes and
// (0,1,3) does not. The emitters use the result before they index the points or write an index.
bool triangle_valid(const entities::Triangle& t, std::size_t n) {
    return t[0] < n && t[1] < n && t[2] < n;
}

// A face set or a closed shell holds at least one face.
template <typename Mesh>
bool has_valid_triangle(const Mesh& mesh) {
    // This is the same test the emitters use to skip triangles, so a mesh that passes is sure to
    // give a non-empty face list. A mesh without triangles fails, since any_of is false on an
    // empty range.
    return std::ranges::any_of(mesh.triangles, [&](const auto& t) { return triangle_valid(t, mesh.vertices.size()); });
}

// Compounds nested deeper than this are not written: their members are
// written by recursion.
constexpr int kMaxCompoundDepth = 256;

// Declared ahead because it and writable_members call each other: a compound is writable if it has
// a writable member, and a member may itself be a compound.
bool solid_writable_within(const SolidShape& shape, int depth);

// The members of a compound that can be written, in order; the others are
// left out of it.
std::vector<const SolidShape*> writable_members(const SolidShape::Compound& compound, int depth = 0) {
    std::vector<const SolidShape*> out;
    // An empty list makes solid_writable_within treat this compound as not writable, so its parent
    // drops it and the descent ends here.
    if (depth >= kMaxCompoundDepth) return out;
    for (const auto& m : compound.members)
        if (solid_writable_within(m, depth + 1)) out.push_back(&m);
    return out;
}

// Each triangle becomes a loop, a bound and a face, and the faces together form one closed shell.
// The caller must have made sure that at least one triangle is valid, or the shell's face list
// would be empty.
std::pair<std::uint64_t, std::string_view> emit_faceted_brep(StepWriter& w, std::span<const Point3> vertices,
                                                             std::span<const entities::Triangle> triangles) {
    std::vector<std::uint64_t> points;
    points.reserve(vertices.size());
    // Every vertex is written, even one no triangle uses, so that points[i] stays the entity of
    // vertex i.
    for (const auto& v : vertices) points.push_back(emit_point3(w, v));
    std::vector<std::uint64_t> faces;
    for (const auto& t : triangles) {
        if (!triangle_valid(t, vertices.size())) continue;
        const auto loop = w.emit(FMT_COMPILE("IFCPOLYLOOP((#{},#{},#{}))"), points[t[0]], points[t[1]], points[t[2]]);
        const auto bound = w.emit(FMT_COMPILE("IFCFACEBOUND(#{},.T.)"), loop);
        faces.push_back(w.emit(FMT_COMPILE("IFCFACE((#{}))"), bound));
    }
    const auto shell = w.emit(FMT_COMPILE("IFCCLOSEDSHELL(({}))"), refs(faces));
    return {w.emit(FMT_COMPILE("IFCFACETEDBREP(#{})"), shell), "Brep"};
}

std::string_view boolean_token(entities::IfcBooleanOp op) {
    switch (op) {
        case entities::IfcBooleanOp::Union: return ".UNION.";
        case entities::IfcBooleanOp::Difference: return ".DIFFERENCE.";
        case entities::IfcBooleanOp::Intersection: return ".INTERSECTION.";
    }
    // Reached only for a value outside the three enumerators, which is then written as a union.
    return ".UNION.";
}

// Joins the members from left to right: a, b and c become (a union b) union c, so n members need n
// - 1 boolean results. A single member is returned as it is, without a boolean, and an empty list
// gives 0.
std::uint64_t emit_union_chain(StepWriter& w, std::span<const SolidShape* const> members, std::uint64_t position,
                               std::uint64_t direction) {
    std::vector<std::uint64_t> items;
    items.reserve(members.size());
    // Members are written as operands, which turns a triangulated mesh into a faceted brep instead
    // of a face set.
    for (const auto* m : members) items.push_back(emit_solid_shape(w, *m, position, direction, true).first);
    if (items.empty()) return 0;
    std::uint64_t result = items.front();
    for (std::size_t k = 1; k < items.size(); ++k) {
        result = w.emit(FMT_COMPILE("IFCBOOLEANRESULT(.UNION.,#{},#{})"), result, items[k]);
    }
    return result;
}

// The points and the segments each become a list in the file, and neither list may be empty.
bool curve_writable(const entities::IndexedCurve& c) { return !c.points.empty() && !c.segments.empty(); }

}  // namespace

bool polyline_writable(std::span<const Point2> points) { return points.size() >= 2; }

// Only the outer outline decides. Voids are not looked at because emit_profile_def drops an
// unusable void and keeps the profile. Profiles given by dimensions, such as rectangles and
// circles, always pass.
bool profile_writable(const ProfileDef& profile) {
    if (const auto* p = std::get_if<ProfileDef::Polygon>(&profile.shape)) return polyline_writable(p->points);
    if (const auto* p = std::get_if<ProfileDef::PolygonWithVoids>(&profile.shape)) return polyline_writable(p->outer);
    if (const auto* p = std::get_if<ProfileDef::IndexedPolyCurve>(&profile.shape)) return curve_writable(p->curve);
    if (const auto* p = std::get_if<ProfileDef::IndexedPolyCurveWithVoids>(&profile.shape)) return curve_writable(p->outer);
    return true;
}

// An extrusion without a profile is written as a rectangle from its length and width, so there is
// no outline that could be missing.
bool extrusion_writable(const Extrusion& extrusion) { return !extrusion.profile || profile_writable(*extrusion.profile); }

namespace {

// A boolean needs both of its operands: one that can't be written makes the whole tree unwritable,
// since leaving it out would change the result. A compound is more lenient and needs just one
// writable member.
bool solid_writable_within(const SolidShape& shape, int depth) {
    // Boolean chains can be long; walk them with a stack of our own.
    std::vector<const SolidShape*> pending{&shape};
    while (!pending.empty()) {
        const SolidShape* s = pending.back();
        pending.pop_back();
        const bool ok = std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, SolidShape::BooleanResult>) {
                    // The operands are only queued here and judged in later rounds of the loop, so
                    // true means that nothing has failed yet. The depth stays the same, as it
                    // counts compounds only.
                    pending.push_back(&*v.first);
                    pending.push_back(&*v.second);
                    return true;
                } else if constexpr (std::is_same_v<T, SolidShape::Compound>) {
                    return !writable_members(v, depth).empty();
                } else if constexpr (std::is_same_v<T, SolidShape::FacetedBrep> ||
                                     std::is_same_v<T, SolidShape::TriangulatedMesh>) {
                    return has_valid_triangle(v);
                } else if constexpr (std::is_same_v<T, SolidShape::Extruded>) {
                    return extrusion_writable(v.extrusion);
                } else if constexpr (std::is_same_v<T, SolidShape::SweptPath>) {
                    // This branch must stand before the general profile branch below, which would
                    // also match a swept path but would not check that its directrix has the two
                    // points a polyline needs.
                    return profile_writable(v.profile) && v.directrix.size() >= 2;
                } else if constexpr (requires { v.profile; }) {
                    // Takes any remaining alternative with a profile member, such as the revolved
                    // areas and the placed extrusion.
                    return profile_writable(v.profile);
                } else {
                    return true;
                }
            },
            s->shape);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool solid_writable(const SolidShape& shape) { return solid_writable_within(shape, 0); }

std::uint64_t emit_origin_placement_2d(StepWriter& w) {
    const auto p = w.emit(FMT_COMPILE("IFCCARTESIANPOINT((0.,0.))"));
    const auto d = w.emit(FMT_COMPILE("IFCDIRECTION((1.,0.))"));
    return w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT2D(#{},#{})"), p, d);
}

// Scales first and closes afterwards, so the tolerance of 1e-9 is in metres. The points should
// have passed polyline_writable; an empty span would give a polyline without points.
std::uint64_t emit_closed_polyline(StepWriter& w, std::span<const Point2> points) {
    std::vector<Point2> scaled;
    scaled.reserve(points.size() + 1);
    for (const auto& p : points) scaled.push_back({p.x * kFt, p.y * kFt});
    if (!scaled.empty()) {
        const Point2 first = scaled.front();
        const Point2 last = scaled.back();
        // Repeats the first point unless the last already matches it on both axes. A square given
        // by 4 corners is written with 5 points, while one whose fifth point repeats the first
        // stays at 5.
        if (std::abs(last.x - first.x) > 1e-9 || std::abs(last.y - first.y) > 1e-9) scaled.push_back(first);
    }
    std::vector<std::uint64_t> numbers;
    numbers.reserve(scaled.size());
    for (const auto& p : scaled) numbers.push_back(w.emit(FMT_COMPILE("IFCCARTESIANPOINT(({},{}))"), R6{p.x}, R6{p.y}));
    return w.emit(FMT_COMPILE("IFCPOLYLINE(({}))"), refs(numbers));
}

// Writes all points as one list and lets the segments refer to them by position. No closing point
// is added, unlike in emit_closed_polyline; the curve consists of exactly the segments given.
std::uint64_t emit_indexed_poly_curve(StepWriter& w, std::span<const Point2> points,
                                      std::span<const entities::CurveSegment> segments) {
    std::string list;
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (k) list.push_back(',');
        fmt::format_to(std::back_inserter(list), "({},{})", R6{points[k].x * kFt}, R6{points[k].y * kFt});
    }
    const auto point_list = w.emit(FMT_COMPILE("IFCCARTESIANPOINTLIST2D(({}))"), list);
    std::string segs;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        if (k) segs.push_back(',');
        const auto& s = segments[k];
        // Positions count from zero here but from one in the file, so a line from 0 to 1 becomes
        // IFCLINEINDEX((1,2)). Widening before the addition keeps the largest index from wrapping
        // to 0.
        const std::uint64_t a = std::uint64_t{s.positions[0]} + 1;
        const std::uint64_t b = std::uint64_t{s.positions[1]} + 1;
        if (s.kind == entities::CurveSegment::Kind::Line) {
            fmt::format_to(std::back_inserter(segs), "IFCLINEINDEX(({},{}))", a, b);
        } else {
            // Only an arc has a third position, so positions[2] is read in this branch alone.
            fmt::format_to(std::back_inserter(segs), "IFCARCINDEX(({},{},{}))", a, b,
                           std::uint64_t{s.positions[2]} + 1);
        }
    }
    return w.emit(FMT_COMPILE("IFCINDEXEDPOLYCURVE(#{},({}),.F.)"), point_list, segs);
}

std::uint64_t emit_profile_def(StepWriter& w, const Extrusion& extrusion, std::uint64_t position) {
    // The number is taken before any curve is written, and each branch below must write it exactly
    // once; otherwise the solid would refer to an entity that does not exist.
    const std::uint64_t number = w.reserve();
    // Without a profile the section is a plain rectangle, and this is the only place where length
    // and width are used.
    if (!extrusion.profile) {
        w.emit_entity_fmt(number, FMT_COMPILE("IFCRECTANGLEPROFILEDEF(.AREA.,$,#{},{},{})"), position, R6{extrusion.length * kFt},
                          R6{extrusion.width * kFt});
        return number;
    }
    auto s = [](double v) { return R6{v * kFt}; };
    std::visit(
        [&](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, ProfileDef::Rectangle>) {
                w.emit_entity_fmt(number, FMT_COMPILE("IFCRECTANGLEPROFILEDEF(.AREA.,$,#{},{},{})"), position, s(p.x_dim),
                                  s(p.y_dim));
            } else if constexpr (std::is_same_v<T, ProfileDef::Circle>) {
                w.emit_entity_fmt(number, FMT_COMPILE("IFCCIRCLEPROFILEDEF(.AREA.,$,#{},{})"), position, s(p.radius));
            } else if constexpr (std::is_same_v<T, ProfileDef::IShape>) {
                w.emit_entity_fmt(number, FMT_COMPILE("IFCISHAPEPROFILEDEF(.AREA.,$,#{},{},{},{},{},$,$,$)"), position,
                                  s(p.overall_width), s(p.overall_depth), s(p.web_thickness), s(p.flange_thickness));
            } else if constexpr (std::is_same_v<T, ProfileDef::TShape>) {
                w.emit_entity_fmt(number, FMT_COMPILE("IFCTSHAPEPROFILEDEF(.AREA.,$,#{},{},{},{},{},$,$,$,$,$)"), position,
                                  s(p.depth), s(p.flange_width), s(p.web_thickness), s(p.flange_thickness));
            } else if constexpr (std::is_same_v<T, ProfileDef::LShape>) {
                w.emit_entity_fmt(number, FMT_COMPILE("IFCLSHAPEPROFILEDEF(.AREA.,$,#{},{},{},{},$,$,$)"), position, s(p.depth),
                                  s(p.width), s(p.thickness));
            } else if constexpr (std::is_same_v<T, ProfileDef::UShape>) {
                w.emit_entity_fmt(number, FMT_COMPILE("IFCUSHAPEPROFILEDEF(.AREA.,$,#{},{},{},{},{},$,$,$)"), position,
                                  s(p.depth), s(p.flange_width), s(p.web_thickness), s(p.flange_thickness));
            } else if constexpr (std::is_same_v<T, ProfileDef::RectangleHollow>) {
                w.emit_entity_fmt(number, FMT_COMPILE("IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#{},{},{},{},$,$)"), position,
                                  s(p.x_dim), s(p.y_dim), s(p.wall_thickness));
            } else if constexpr (std::is_same_v<T, ProfileDef::CircleHollow>) {
                w.emit_entity_fmt(number, FMT_COMPILE("IFCCIRCLEHOLLOWPROFILEDEF(.AREA.,$,#{},{},{})"), position, s(p.radius),
                                  s(p.wall_thickness));
            } else if constexpr (std::is_same_v<T, ProfileDef::Polygon>) {
                // Profiles made from an outline have no placement attribute, so position is unused
                // from here on and the points are written in the profile's own coordinates.
                const auto line = emit_closed_polyline(w, p.points);
                w.emit_entity_fmt(number, FMT_COMPILE("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#{})"), line);
            } else if constexpr (std::is_same_v<T, ProfileDef::PolygonWithVoids>) {
                const auto outer = emit_closed_polyline(w, p.outer);
                std::vector<std::uint64_t> voids;
                // A void needs three points to enclose an area; shorter ones are dropped and the
                // others are still written.
                for (const auto& v : p.voids)
                    if (v.size() >= 3) voids.push_back(emit_closed_polyline(w, v));
                // The inner curves are a set of at least one: without voids the profile is a plain one.
                if (voids.empty()) {
                    w.emit_entity_fmt(number, FMT_COMPILE("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#{})"), outer);
                } else {
                    w.emit_entity_fmt(number, FMT_COMPILE("IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,$,#{},({}))"), outer,
                                      refs(voids));
                }
            } else if constexpr (std::is_same_v<T, ProfileDef::IndexedPolyCurve>) {
                const auto curve = emit_indexed_poly_curve(w, p.curve.points, p.curve.segments);
                w.emit_entity_fmt(number, FMT_COMPILE("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#{})"), curve);
            } else {
                // The last alternative follows the same pattern with indexed curves: unusable
                // voids are dropped, and if none remain the profile is written as a plain closed
                // one.
                const auto outer = emit_indexed_poly_curve(w, p.outer.points, p.outer.segments);
                std::vector<std::uint64_t> voids;
                for (const auto& v : p.voids)
                    if (curve_writable(v)) voids.push_back(emit_indexed_poly_curve(w, v.points, v.segments));
                if (voids.empty()) {
                    w.emit_entity_fmt(number, FMT_COMPILE("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#{})"), outer);
                } else {
                    w.emit_entity_fmt(number, FMT_COMPILE("IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,$,#{},({}))"), outer,
                                      refs(voids));
                }
            }
        },
        extrusion.profile->shape);
    return number;
}

// Tells the kind without writing anything, so emit_solid_items can choose a layout before the
// first entity goes out. Its answers must match the kinds emit_solid_shape returns for a shape
// that is not an operand; change both together.
std::string_view solid_kind(const SolidShape& shape) {
    return std::visit(
        [](const auto& s) -> std::string_view {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, SolidShape::BooleanResult>) return "CSG";
            else if constexpr (std::is_same_v<T, SolidShape::FacetedBrep>) return "Brep";
            else if constexpr (std::is_same_v<T, SolidShape::TriangulatedMesh>) return "Tessellation";
            else if constexpr (std::is_same_v<T, SolidShape::SweptPath>) return "AdvancedSweptSolid";
            else if constexpr (std::is_same_v<T, SolidShape::Compound>) {
                // A compound with one writable member is written as that member and so takes its
                // kind; several members are written as a union, which is CSG.
                const auto members = writable_members(s);
                if (members.empty()) return "Tessellation";
                if (members.size() == 1) return solid_kind(*members.front());
                return "CSG";
            } else return "SweptSolid";
        },
        shape.shape);
}

// The position and direction are entities the caller has already written, and several solids may
// share them. Shapes with a placement of their own ignore position, and meshes use neither, as
// their vertices are written directly. With operand set, a triangulated mesh is written as a
// faceted brep so that it can stand in a boolean. The shape must be writable.
std::pair<std::uint64_t, std::string_view> emit_solid_shape(StepWriter& w, const SolidShape& shape,
                                                            std::uint64_t position, std::uint64_t direction,
                                                            bool operand) {
    using Result = std::pair<std::uint64_t, std::string_view>;
    return std::visit(
        [&](const auto& s) -> Result {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, SolidShape::RevolvedArea>) {
                const auto point = emit_point3(w, s.axis_origin);
                const auto dir = emit_direction<6>(w, normalised(s.axis_direction));
                const auto axis = w.emit(FMT_COMPILE("IFCAXIS1PLACEMENT(#{},#{})"), point, dir);
                const auto pos2 = emit_origin_placement_2d(w);
                const auto profile = emit_profile_only(w, s.profile, pos2);
                // The angle is written as it stands, without the feet factor that lengths get.
                return {w.emit(FMT_COMPILE("IFCREVOLVEDAREASOLID(#{},#{},#{},{})"), profile, position, axis, R6{s.angle}),
                        "SweptSolid"};
            } else if constexpr (std::is_same_v<T, SolidShape::OrientedRevolvedArea>) {
                // Builds a frame whose local Y is the revolution axis. With axis (0,0,1) and
                // reference (1,0,0), n is (0,-1,0) and x is (1,0,0); taking n as Z and x as X
                // makes Y equal to (0,0,1), the axis again. The reference need not be
                // perpendicular, since (1,0,1) gives the same frame, but it must not be parallel
                // to the axis.
                const Vector3 a = normalised(s.axis);
                const Vector3 r = normalised(s.reference_direction);
                const Vector3 n = normalised(cross(r, a));
                // Needs no normalising, because a and n are perpendicular unit vectors.
                const Vector3 x = cross(a, n);
                const auto point = emit_point3(w, s.origin);
                const auto nd = emit_direction<15>(w, n);
                const auto xd = emit_direction<15>(w, x);
                const auto placement = w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT3D(#{},#{},#{})"), point, nd, xd);
                const auto o = w.emit(FMT_COMPILE("IFCCARTESIANPOINT((0.,0.,0.))"));
                // The axis is given in the local frame of the placement above, where the
                // revolution axis is Y.
                const auto y = w.emit(FMT_COMPILE("IFCDIRECTION((0.,1.,0.))"));
                const auto axis = w.emit(FMT_COMPILE("IFCAXIS1PLACEMENT(#{},#{})"), o, y);
                const auto o2 = w.emit(FMT_COMPILE("IFCCARTESIANPOINT((0.,0.))"));
                const auto pos2 = w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT2D(#{},$)"), o2);
                const auto profile = emit_profile_only(w, s.profile, pos2);
                const double two_pi = 2.0 * std::numbers::pi;
                // Snaps an angle within 1e-10 of a full turn to exactly two pi, so rounding in the
                // input does not leave a tiny gap: 6.28318530717 becomes a full turn.
                const double angle = std::abs(s.angle - two_pi) < 1e-10 ? two_pi : s.angle;
                return {w.emit(FMT_COMPILE("IFCREVOLVEDAREASOLID(#{},#{},#{},{})"), profile, placement, axis, R15{angle}),
                        "SweptSolid"};
            } else if constexpr (std::is_same_v<T, SolidShape::BooleanResult>) {
                // Collects the booleans from the outside in. For (A - B) - C the chain holds the
                // outer difference, then A - B, and innermost ends at A.
                std::vector<const SolidShape::BooleanResult*> chain{&s};
                const SolidShape* innermost = &*s.first;
                // The chain of nested firsts is bounded by the shape's own
                // size; walk it without recursion.
                while (const auto* b = std::get_if<SolidShape::BooleanResult>(&innermost->shape)) {
                    chain.push_back(b);
                    innermost = &*b->first;
                }
                std::uint64_t result = emit_solid_shape(w, *innermost, position, direction, true).first;
                // Going backwards applies the innermost operation first: A, then A - B, then that
                // result minus C. The order matters because a difference is not symmetric.
                for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                    const auto operand_item = emit_solid_shape(w, *(*it)->second, position, direction, true).first;
                    result = w.emit(FMT_COMPILE("IFCBOOLEANRESULT({},#{},#{})"), boolean_token((*it)->op), result, operand_item);
                }
                return {result, "CSG"};
            } else if constexpr (std::is_same_v<T, SolidShape::FacetedBrep>) {
                return emit_faceted_brep(w, s.vertices, s.triangles);
            } else if constexpr (std::is_same_v<T, SolidShape::TriangulatedMesh>) {
                // The same mesh has two forms: a brep inside a boolean, and a more compact face
                // set when it stands alone.
                if (operand) return emit_faceted_brep(w, s.vertices, s.triangles);
                std::string coords;
                for (std::size_t k = 0; k < s.vertices.size(); ++k) {
                    if (k) coords.push_back(',');
                    const auto& v = s.vertices[k];
                    fmt::format_to(std::back_inserter(coords), "({},{},{})", R6{v.x * kFt}, R6{v.y * kFt},
                                   R6{v.z * kFt});
                }
                const auto list = w.emit(FMT_COMPILE("IFCCARTESIANPOINTLIST3D(({}))"), coords);
                std::string index;
                // A flag rather than the loop position decides on the comma, because skipped
                // triangles would otherwise leave a leading comma in the list.
                bool first = true;
                for (const auto& t : s.triangles) {
                    if (!triangle_valid(t, s.vertices.size())) continue;
                    if (!first) index.push_back(',');
                    first = false;
                    // Indices in the face set start at one, so triangle (0,1,2) is written as
                    // (1,2,3). This holds because the coordinate list above contains every vertex
                    // in order.
                    fmt::format_to(std::back_inserter(index), "({},{},{})", std::uint64_t{t[0]} + 1,
                                   std::uint64_t{t[1]} + 1, std::uint64_t{t[2]} + 1);
                }
                return {w.emit(FMT_COMPILE("IFCTRIANGULATEDFACESET(#{},$,$,({}),$)"), list, index), "Tessellation"};
            } else if constexpr (std::is_same_v<T, SolidShape::Extruded>) {
                const auto pos2 = emit_origin_placement_2d(w);
                const auto profile = emit_profile_def(w, s.extrusion, pos2);
                return {w.emit(FMT_COMPILE("IFCEXTRUDEDAREASOLID(#{},#{},#{},{})"), profile, position, direction,
                               R6{s.extrusion.depth * kFt}),
                        "SweptSolid"};
            } else if constexpr (std::is_same_v<T, SolidShape::SweptPath>) {
                std::vector<std::uint64_t> points;
                for (const auto& p : s.directrix) points.push_back(emit_point3(w, p));
                const auto line = w.emit(FMT_COMPILE("IFCPOLYLINE(({}))"), refs(points));
                const auto pos2 = emit_origin_placement_2d(w);
                const auto profile = emit_profile_only(w, s.profile, pos2);
                const auto ref = emit_direction<6>(w, normalised(s.reference_direction));
                // The two dollar signs leave the start and end parameters unset, so the profile is
                // swept along the whole directrix.
                return {w.emit(FMT_COMPILE("IFCFIXEDREFERENCESWEPTAREASOLID(#{},#{},#{},$,$,#{})"), profile, position, line, ref),
                        "AdvancedSweptSolid"};
            } else if constexpr (std::is_same_v<T, SolidShape::PlacedExtrusion>) {
                const auto pos2 = emit_origin_placement_2d(w);
                const auto profile = emit_profile_only(w, s.profile, pos2);
                const auto point = emit_point3(w, s.origin);
                const auto axis = emit_direction<9>(w, normalised(s.axis));
                const auto ref = emit_direction<9>(w, normalised(s.reference_direction));
                const auto placement = w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT3D(#{},#{},#{})"), point, axis, ref);
                // The shared direction is read in the frame of this solid's own placement, so a
                // direction of (0,0,1) extrudes along the solid's axis.
                return {w.emit(FMT_COMPILE("IFCEXTRUDEDAREASOLID(#{},#{},#{},{})"), profile, placement, direction,
                               R6{s.depth * kFt}),
                        "SweptSolid"};
            } else {
                const auto members = writable_members(s);
                // A lone member replaces the compound and inherits the operand flag, so a mesh
                // inside it still takes the form the surroundings need.
                if (members.size() == 1) return emit_solid_shape(w, *members.front(), position, direction, operand);
                return {emit_union_chain(w, members, position, direction), "CSG"};
            }
        },
        shape.shape);
}

// Returns the items of one representation together with its kind. A shape that can't be written
// gives an empty list and an empty kind, and nothing is sent to the writer, so callers must handle
// an empty result.
std::pair<std::vector<std::uint64_t>, std::string_view> emit_solid_items(StepWriter& w, const SolidShape& shape,
                                                                         std::uint64_t position,
                                                                         std::uint64_t direction) {
    if (!solid_writable(shape)) return {};
    const auto* compound = std::get_if<SolidShape::Compound>(&shape.shape);
    if (!compound) {
        auto [item, kind] = emit_solid_shape(w, shape, position, direction, false);
        return {{item}, kind};
    }
    const auto members = writable_members(*compound);
    // Holds each distinct kind once. It can't be empty, because a compound that passed
    // solid_writable has at least one writable member.
    std::set<std::string_view> kinds;
    for (const auto* m : members) kinds.insert(solid_kind(*m));
    auto all_in = [&](std::initializer_list<std::string_view> allowed) {
        return std::ranges::all_of(kinds, [&](std::string_view k) { return std::ranges::find(allowed, k) != allowed.end(); });
    };
    std::string_view kind;
    // The cases run from the narrowest kind to the widest, and the first that covers all members
    // wins. Swept solids with a brep give SolidModel; adding a tessellation gives
    // SurfaceOrSolidModel.
    if (kinds.size() == 1) {
        kind = *kinds.begin();
    } else if (all_in({"SweptSolid", "AdvancedSweptSolid"})) {
        kind = "AdvancedSweptSolid";
    } else if (all_in({"Brep", "SweptSolid", "AdvancedSweptSolid"})) {
        kind = "SolidModel";
    } else if (all_in({"Brep", "SweptSolid", "Tessellation", "AdvancedSweptSolid"})) {
        kind = "SurfaceOrSolidModel";
    } else {
        // Reached when CSG is mixed with another kind, which none of the lists above allows; the
        // members are then merged into one boolean item.
        return {{emit_union_chain(w, members, position, direction)}, "CSG"};
    }
    std::vector<std::uint64_t> items;
    // The operand flag is false so that each member is written in the form solid_kind assumed when
    // the kind was chosen.
    for (const auto* m : members) items.push_back(emit_solid_shape(w, *m, position, direction, false).first);
    return {items, kind};
}

// The range holds a start along Z and a depth, both in feet, while the returned depth is in
// metres. A range of (2,1) gives a placement at 0.6096 and a depth of 0.3048. Without a range both
// defaults are returned unchanged, so default_depth must already be in metres.
std::pair<std::uint64_t, double> opening_solid_position(StepWriter& w, std::uint64_t default_position,
                                                        const std::optional<std::pair<double, double>>& range,
                                                        double default_depth) {
    if (!range) return {default_position, default_depth};
    const auto point = w.emit(FMT_COMPILE("IFCCARTESIANPOINT((0.,0.,{}))"), R6{range->first * kFt});
    // The unset axes take their default directions, so the placement only shifts the solid along Z
    // and does not turn it.
    return {w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT3D(#{},$,$)"), point), range->second * kFt};
}

}  // namespace rvt::ifc::step_writer
