// Entity bounding boxes: cheap estimates from the points each kind stores;
// a circle, an arc, an ellipse and the arcs of a hatch's boundary by the
// points where they reach their extremes.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/entities/modification/explode.hpp"

namespace plotwerk {

namespace {

// Rays and construction lines have no end, so their boxes stop at this many lengths of the
// direction vector from the base point. A ray from the origin along (1, 0, 0) gets a box that ends
// at x = 1e10.
constexpr double kReach = 1e10;
// A sweep from here on counts as a whole turn. The margin keeps a closed curve whole when rounding
// in the subtraction of its angles leaves the sweep slightly short of 2π.
constexpr double kFullCircle = 6.283185307178586;  // 2π − 1e-12

// Folds points into a box that starts at the first point (or at the
// inverted box for the kinds that start there).
class Fold {
public:
    Fold() = default;
    // Setting any_ sends the first point through extend instead of replacing the box, while
    // counted_ stays false so that has_points still reports only real points. If none is added,
    // box() hands back this box with min above max.
    static Fold inverted() {
        Fold f;
        const double m = std::numeric_limits<double>::max();
        f.box_ = {{m, m, m}, {-m, -m, -m}};
        f.any_ = true;
        f.counted_ = false;
        return f;
    }
    // The first point replaces the zero box rather than extending it; otherwise the origin would
    // be part of every result. A lone point (5, 5, 5) gives a box from 5 to 5, not from 0 to 5.
    void add(Vector3 p) {
        if (!any_) {
            box_.min = box_.max = p;
            any_ = true;
        } else {
            box_.extend(p);
        }
        counted_ = true;
    }
    template <typename Range>
    void add_all(const Range& points) {
        for (const auto& p : points) add(p);
    }
    bool has_points() const noexcept { return counted_; }
    // Without points a default Fold yields the default box, so callers that fold an empty list
    // need no check of their own.
    BoundingBox3D box() const noexcept { return any_ ? box_ : BoundingBox3D{}; }

private:
    BoundingBox3D box_{};
    bool any_ = false;
    bool counted_ = false;
};

BoundingBox3D degenerate(Vector3 p) { return {p, p}; }

// The rectangle runs from p by the width along x and the height along y in the object's own plane,
// and only then is it taken to world axes by the normal. With p = (1, 2, 0), width 3 and height 1
// the far corner is (4, 3, 0) before that step.
BoundingBox3D text_box(Vector3 p, double width, double height, Vector3 normal) {
    return BoundingBox3D::ocs_to_wcs({p, {p.x + width, p.y + height, p.z}}, normal);
}

// A zero vector comes back unchanged, which avoids a division by zero; a thickness along such a
// normal then adds nothing.
Vector3 unit_or_self(Vector3 n) { return n.length_squared() > 0 ? n / n.length() : n; }

// What the boxes of circles and arcs take from their normal: its
// arbitrary-axis matrix, the unit normal, how far a unit circle reaches
// along each axis, and the angles at which it reaches its extremes with
// their cosines and sines. Drawings hold long runs of one normal, so the
// frame of the last normal asked for is kept (for each thread).
struct NormalFrame {
    // The key of the kept frame: frame_of compares it with the normal asked for.
    Vector3 normal;
    Matrix3 m;
    Vector3 unit;
    // A point of the unit circle has the coordinate m(k,0)·cos t + m(k,1)·sin t along axis k,
    // whose greatest value is the hypot of the two factors. For the normal (0, 0, 1) the reaches
    // are 1, 1 and 0.
    double reach[3];
    // Entry 2k is the angle of the maximum along axis k and entry 2k + 1 that of the minimum, half
    // a turn on. The angles can be negative or reach 2π; passes brings them into range.
    double candidates[6], cos[6], sin[6];
};

// Comparing bits lets a NaN normal match itself, which == would not, and keeps 0 and -0 apart,
// whose signs can change what atan2 returns.
bool same_bits(Vector3 a, Vector3 b) {
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
           std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z);
}

// The result refers to the thread's single slot, so a later call on the same thread with another
// normal overwrites it. Finish with one frame before asking for the next; circle_box and arc_box
// each ask once.
const NormalFrame& frame_of(Vector3 normal) {
    thread_local NormalFrame last;
    thread_local bool made = false;
    // Before the first call has filled the slot, its normal says nothing about the other fields,
    // so made must be checked as well: a first request that happened to match would otherwise get
    // an empty frame.
    if (made && same_bits(last.normal, normal)) return last;
    NormalFrame& f = last;
    f.normal = normal;
    f.m = Matrix3::arbitrary_axis(normal);
    f.unit = unit_or_self(normal);
    for (int k = 0; k < 3; ++k) {
        f.reach[k] = std::hypot(f.m.at(k, 0), f.m.at(k, 1));
        f.candidates[2 * k] = std::atan2(f.m.at(k, 1), f.m.at(k, 0));
        f.candidates[2 * k + 1] = f.candidates[2 * k] + M_PI;
    }
    for (int k = 0; k < 6; ++k) {
        f.cos[k] = std::cos(f.candidates[k]);
        f.sin[k] = std::sin(f.candidates[k]);
    }
    made = true;
    return f;
}

// std::fmod(x, kTwoPi), whose result the sweep test compares: below one
// turn it is x, below two it is x less one turn (exact, as the two are
// within a factor of two), and otherwise it is fmod's. A zero may come out
// with the other sign, which no comparison sees.
double remainder_of_turn(double x) {
    const double m = std::fabs(x);
    if (m < kTwoPi) return x;
    // One turn is taken off towards zero, so the sign of x survives as it does with fmod: 7
    // becomes about 0.717 and -7 about -0.717. passes relies on this when it lifts negative
    // remainders by a turn.
    if (m < 2 * kTwoPi) return x - std::copysign(kTwoPi, x);
    return std::fmod(x, kTwoPi);
}

// Whether an arc from start through sweep (less than a whole turn) passes
// the angle c.
bool passes(double c, double start, double sweep) {
    // The distance from start to c is measured counter-clockwise and brought into one turn. With
    // start 6 and sweep 1, the angle 0 gives -6, raised to about 0.283, and is passed; the angle 2
    // gives about 2.283 and is not.
    double d = remainder_of_turn(c - start);
    if (d < 0) d += kTwoPi;
    // The small allowance keeps an extreme that falls on the arc's end but lands just beyond it by
    // rounding. One just before the start is not caught, but the callers add both end points
    // themselves, so hardly any extent is lost.
    return d <= sweep + 1e-12;
}

// An elliptical arc: the points centre + cos t · major + sin t · minor for
// t from start through sweep; the whole ellipse from a sweep of a turn.
struct EllipticArc {
    // minor is a full vector that already includes the axis ratio, and all three are in the axes
    // in which the box is wanted.
    Vector3 center, major, minor;
    double start = 0, sweep = kTwoPi;

    // The arc from start counter-clockwise to end, the end raised by whole
    // turns until it lies past the start (an end equal to the start closes
    // the ellipse); the whole ellipse when either is not finite. A
    // clockwise arc (of a hatch's boundary) runs through the parameters of
    // the other sign.
    static EllipticArc of(Vector3 center, Vector3 major, Vector3 minor, double start, double end,
                          bool counter_clockwise = true) {
        // The defaults describe the whole ellipse and stand when end_after_start gives no value.
        EllipticArc a{center, major, minor};
        if (const std::optional<double> to = modification::end_after_start(start, end)) {
            a.sweep = *to - start;
            // A clockwise arc covers the negated parameters, from -to up to -start, so it begins
            // at -to with the same sweep. From 0 to π/2 clockwise becomes a start of -π/2 and a
            // sweep of π/2, which ends at 0.
            a.start = counter_clockwise ? start : -*to;
        }
        return a;
    }
};

// The exact box of an elliptical arc: along each world axis its two ends,
// and the extremes of the whole ellipse where the arc passes them. The
// coordinate along axis k is c + u·cos t + v·sin t, greatest (c plus the
// reach hypot(u, v)) at t = atan2(v, u) and least half a turn on.
BoundingBox3D elliptic_arc_box(const EllipticArc& a) {
    // A whole ellipse needs neither its ends nor the passing tests: centre plus or minus reach is
    // its box along each axis. The sines and cosines of the ends are therefore skipped and their
    // zeros never read.
    const bool whole = a.sweep >= kFullCircle;
    const double end = a.start + a.sweep;
    const double cos_start = whole ? 0 : std::cos(a.start), sin_start = whole ? 0 : std::sin(a.start);
    const double cos_end = whole ? 0 : std::cos(end), sin_end = whole ? 0 : std::sin(end);
    const double centre[3] = {a.center.x, a.center.y, a.center.z};
    const double major[3] = {a.major.x, a.major.y, a.major.z}, minor[3] = {a.minor.x, a.minor.y, a.minor.z};
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        const double c = centre[k], u = major[k], v = minor[k];
        const double reach = std::hypot(u, v);
        if (whole) {
            lo[k] = c - reach;
            hi[k] = c + reach;
            continue;
        }
        // The two ends give the first bounds, which the extremes can only widen. For a circle of
        // radius 2 about the origin with start π/4 and sweep π/2, both ends have y = 1.414; the
        // top at π/2 is passed and raises the upper bound to 2, while the lower one stays at
        // 1.414.
        const double from = c + u * cos_start + v * sin_start, to = c + u * cos_end + v * sin_end;
        lo[k] = nan_min(from, to);
        hi[k] = nan_max(from, to);
        const double greatest = std::atan2(v, u);
        if (passes(greatest, a.start, a.sweep)) hi[k] = nan_max(hi[k], c + reach);
        if (passes(greatest + M_PI, a.start, a.sweep)) lo[k] = nan_min(lo[k], c - reach);
    }
    return {{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
}

BoundingBox3D ellipse_box(const Ellipse& e) {
    // The normal is made unit so that the cross product has the length of the major axis before
    // the ratio scales it. Normal (0, 0, 1), major axis (4, 0, 0) and ratio 0.5 give (0, 2, 0).
    // The centre and major axis are used as world coordinates, unlike a circle's centre.
    const Vector3 minor = unit_or_self(e.normal).cross(e.major_axis) * e.minor_axis_ratio;
    return elliptic_arc_box(EllipticArc::of(e.center, e.major_axis, minor, e.start_parameter, e.end_parameter));
}

BoundingBox3D circle_box(const Circle& c) {
    const NormalFrame& f = frame_of(c.normal);
    const Matrix3& m = f.m;
    // The centre is stored in the object's own axes, so the matrix takes it to world coordinates
    // before the world-axis reaches are applied.
    const Vector3 centre = m * c.center;
    const double h[3] = {c.radius * f.reach[0], c.radius * f.reach[1], c.radius * f.reach[2]};
    // Thickness extrudes the circle along its normal, and the box of that cylinder is the box of
    // its two end circles. Centre (1, 2, 0), radius 3, thickness 5 and normal (0, 0, 1) give (-2,
    // -1, 0) to (4, 5, 5).
    const Vector3 top = centre + f.unit * c.thickness;
    const double cc[3] = {centre.x, centre.y, centre.z}, tt[3] = {top.x, top.y, top.z};
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        // Both end circles enter each bound because the top can lie on either side of the centre:
        // the thickness may be negative and the normal may point down an axis.
        lo[k] = nan_min(cc[k] - h[k], tt[k] - h[k]);
        hi[k] = nan_max(cc[k] + h[k], tt[k] + h[k]);
    }
    return {{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
}

BoundingBox3D arc_box(const Arc& a) {
    const NormalFrame& f = frame_of(a.normal);
    const Matrix3& m = f.m;
    double sweep = a.end_angle - a.start_angle;
    // An arc that crosses the zero angle has its end below its start. From 6.109 to 0.175 the
    // difference is about -5.934, which becomes a sweep of about 0.349.
    if (sweep < 0) sweep += kTwoPi;
    // The start, the end, then the extremes the arc passes.
    double cosines[8], sines[8];
    int count = 0;
    auto take = [&](double cos_t, double sin_t) {
        cosines[count] = cos_t;
        sines[count] = sin_t;
        ++count;
    };
    take(std::cos(a.start_angle), std::sin(a.start_angle));
    take(std::cos(a.end_angle), std::sin(a.end_angle));
    // A whole turn takes all six candidates without the test, since passes expects less than a
    // turn. Together with the two ends that makes eight at most, the size of the arrays.
    for (int k = 0; k < 6; ++k)
        if (sweep >= kFullCircle || passes(f.candidates[k], a.start_angle, sweep)) take(f.cos[k], f.sin[k]);
    // The lift is a world vector, so it is added after the matrix has been applied to a point.
    const Vector3 lift = f.unit * a.thickness;
    Fold fold;
    for (int i = 0; i < count; ++i) {
        // Points are built in the arc's own plane, with the centre's z as the height along the
        // normal, and then taken to world coordinates.
        const Vector3 p = m * Vector3{a.center.x + a.radius * cosines[i], a.center.y + a.radius * sines[i], a.center.z};
        fold.add(p);
        if (a.thickness != 0) fold.add(p + lift);
    }
    return fold.box();
}

// No wires at all give the default box. Wires that hold no points give the default box only if the
// flag is set, as for Solid3D; for regions, bodies and surfaces the inverted box comes back, so
// its min lies above its max.
BoundingBox3D wires_box(const std::vector<Wire>& wires, bool zero_when_no_points) {
    if (wires.empty()) return {};
    Fold f = Fold::inverted();
    for (const auto& w : wires) f.add_all(w.points);
    if (!f.has_points() && zero_when_no_points) return {};
    return f.box();
}

BoundingBox3D image_box(const ImageFields& r) {
    // Each vector covers one unit of the image size, so the products are the full edges: a u
    // vector of (0.5, 0, 0) and a size of 200 give an edge of 100. All four corners are folded
    // because the edges may run in any direction.
    const Vector3 u = r.u_vector * r.image_size.x, v = r.v_vector * r.image_size.y;
    const Vector3 p = r.insertion_point;
    Fold f;
    f.add(p);
    f.add(p + u);
    f.add(p + u + v);
    f.add(p + v);
    return f.box();
}

BoundingBox3D tolerance_box(const Tolerance& t) {
    std::size_t lines = 1;
    // Each "^J" separates two lines, hence the count from one. The search resumes two characters
    // on, past the mark just found.
    for (std::size_t pos = t.text.find("^J"); pos != std::string::npos; pos = t.text.find("^J", pos + 2)) ++lines;
    const double h = t.text_height;
    // The width is a guess of 0.6 text heights per character, counted over the whole string with
    // its marks. "ab^Jcd" at height 2 has six characters and two lines: the width is 7.2, and the
    // box runs from 0.72 left of the point to 7.2 right of it and 2 above and below.
    const double w = h * static_cast<double>(t.text.size()) * 0.6;
    const Vector3 p = t.insertion_point;
    const double half = h * static_cast<double>(lines) / 2;
    return {{p.x - 0.1 * w, p.y - half, p.z}, {p.x + w, p.y + half, p.z}};
}

// The visitor for a dimension's kind: each overload folds that kind's defining points into the
// caller's Fold. It holds a reference, so its const operators still fill f. std::visit needs an
// overload for each kind, so a new kind must get one here.
struct DimensionPoints {
    Fold& f;
    void operator()(const DimensionAligned& d) const { add({d.first_point, d.second_point, d.definition_point}); }
    void operator()(const DimensionLinear& d) const { add({d.first_point, d.second_point, d.definition_point}); }
    void operator()(const DimensionRadius& d) const { add({d.chord_point, d.center}); }
    void operator()(const DimensionDiameter& d) const { add({d.chord_point, d.far_chord_point}); }
    void operator()(const DimensionAngular2Ln& d) const {
        add({d.dimension_arc, d.first_start, d.first_end, d.second_start, d.second_end});
    }
    void operator()(const DimensionAngular3Pt& d) const {
        add({d.vertex, d.first_point, d.second_point, d.dimension_arc});
    }
    void operator()(const DimensionOrdinate& d) const { add({d.feature_location, d.leader_endpoint}); }
    void operator()(const DimensionArc& d) const {
        add({d.definition_point, d.first_point, d.second_point, d.arc_center, d.leader1_point, d.leader2_point});
    }
    void operator()(const DimensionLargeRadial& d) const {
        add({d.center, d.chord_point, d.jog_point, d.override_center});
    }
    void add(std::initializer_list<Vector3> points) const { f.add_all(points); }
};

BoundingBox3D hatch_box(const Hatch& h) {
    Fold f;
    // Boundary edges are two-dimensional; the elevation supplies the third coordinate in the
    // hatch's plane, and the whole box is taken to world axes once at the end.
    const double z = h.elevation;
    auto add2 = [&](double x, double y) { f.add({x, y, z}); };
    // An arc of the boundary by the part of its circle or ellipse that it
    // runs along.
    auto add_arc = [&](const EllipticArc& arc) {
        const BoundingBox3D b = elliptic_arc_box(arc);
        // The box's two opposite corners extend the fold as far as the box itself would.
        f.add(b.min);
        f.add(b.max);
    };
    for (const auto& path : h.boundary_paths)
        for (const auto& edge : path.edges) {
            if (auto* l = std::get_if<LineEdge>(&edge)) {
                add2(l->start.x, l->start.y);
                add2(l->end.x, l->end.y);
            } else if (auto* c = std::get_if<CircularArcEdge>(&edge)) {
                // A circle is passed on as an ellipse with two perpendicular axes of equal length,
                // so its angles serve directly as parameters.
                const double r = c->radius;
                add_arc(EllipticArc::of({c->center.x, c->center.y, z}, {r, 0, 0}, {0, r, 0}, c->start_angle,
                                        c->end_angle, c->counter_clockwise));
            } else if (auto* e = std::get_if<EllipticArcEdge>(&edge)) {
                // The minor axis is the major one turned a quarter counter-clockwise and scaled by
                // the ratio: (3, 4) with ratio 0.5 gives (-2, 1.5).
                const Vector2 m = e->major_axis_end;
                const double ratio = e->minor_to_major_ratio;
                add_arc(EllipticArc::of({e->center.x, e->center.y, z}, {m.x, m.y, 0}, {-m.y * ratio, m.x * ratio, 0},
                                        e->start_angle, e->end_angle, e->counter_clockwise));
            } else if (auto* s = std::get_if<SplineEdge>(&edge)) {
                // With weights that are not negative, a spline stays within the hull of its
                // control points, so their box holds the curve though it may be larger than
                // needed.
                for (const auto& cp : s->control_points) add2(cp.x, cp.y);
            } else if (auto* p = std::get_if<PolylineEdge>(&edge)) {
                for (const auto& v : p->vertices) add2(v.x, v.y);
            }
        }
    if (!f.has_points()) return {};
    return BoundingBox3D::ocs_to_wcs(f.box(), h.normal);
}

// The variant selects which geometry to ask for, and each result is tested for null, so data
// without that geometry adds no point. Such entities, and variants with no case here, end with the
// default box.
BoundingBox3D extended_box(const ExtendedEntity& e) {
    using V = ExtendedEntityData::Variant;
    const ExtendedEntityData& d = e.data;
    Fold f;
    switch (d.variant) {
        case V::SectionObject:
            if (const auto* g = d.geometry_if<SectionObjectGeometry>()) {
                f.add_all(g->vertices);
                f.add_all(g->back_line_vertices);
            }
            break;
        case V::ArcAlignedText:
            if (const auto* g = d.geometry_if<ArcAlignedTextGeometry>()) f.add(g->center);
            break;
        case V::RemoteText:
            if (const auto* g = d.geometry_if<RemoteTextGeometry>()) f.add(g->insertion_point);
            break;
        case V::PositionMarker:
            if (const auto* g = d.geometry_if<GeoPositionMarkerGeometry>()) f.add(g->position);
            break;
        case V::PointCloud:
            if (const auto* g = d.geometry_if<PointCloudGeometry>()) {
                f.add(g->extents_min);
                f.add(g->extents_max);
            }
            break;
        case V::PointCloudEx:
            if (const auto* g = d.geometry_if<PointCloudExGeometry>()) {
                const Vector3 lo = g->extents_min, hi = g->extents_max;
                // The three bits of i choose low or high for x, y and z: i = 5 takes high x, low y
                // and high z. All eight corners are needed because the cloud's axes may be turned,
                // and any of them can then be outermost in the world.
                for (int i = 0; i < 8; ++i) {
                    const double x = (i & 1) ? hi.x : lo.x, y = (i & 2) ? hi.y : lo.y, z = (i & 4) ? hi.z : lo.z;
                    f.add(g->location + g->x_axis * x + g->y_axis * y + g->z_axis * z);
                }
            }
            break;
        case V::Named:
            for (const auto& list : d.arch_point_lists) f.add_all(list);
            break;
        default:
            break;
    }
    return f.has_points() ? f.box() : BoundingBox3D{};
}

// The visitor behind bounding_box, with an overload for each entity kind. Kinds stored in their
// own plane are boxed there and then converted with their normal; the others fold world points
// directly. Kinds with no extent of their own return the default box.
struct BoxOf {
    BoundingBox3D operator()(const Point& r) const { return degenerate(r.location); }
    BoundingBox3D operator()(const Line& r) const {
        Fold f;
        f.add(r.start);
        f.add(r.end);
        return f.box();
    }
    BoundingBox3D operator()(const Ray& r) const {
        Fold f;
        f.add(r.base_point);
        f.add(r.base_point + r.direction * kReach);
        return f.box();
    }
    BoundingBox3D operator()(const XLine& r) const {
        Fold f;
        // A construction line runs both ways from its base point, so it needs a far point on
        // either side.
        f.add(r.base_point - r.direction * kReach);
        f.add(r.base_point + r.direction * kReach);
        return f.box();
    }
    BoundingBox3D operator()(const Circle& r) const { return circle_box(r); }
    BoundingBox3D operator()(const Arc& r) const { return arc_box(r); }
    BoundingBox3D operator()(const Ellipse& r) const { return ellipse_box(r); }
    BoundingBox3D operator()(const Polyline& r) const {
        Fold f;
        for (const auto& v : r.vertices) f.add(v.location);
        return f.box();
    }
    BoundingBox3D operator()(const Polyline2D& r) const {
        Fold f;
        for (const auto& v : r.vertices) f.add(v.location);
        // Polyline2D vertices lie in the plane of the normal, so the box is converted, which the
        // 3D polyline, the meshes and Polyline do not need.
        return BoundingBox3D::ocs_to_wcs(f.box(), r.normal);
    }
    BoundingBox3D operator()(const Polyline3D& r) const {
        Fold f;
        for (const auto& v : r.vertices) f.add(v.location);
        return f.box();
    }
    BoundingBox3D operator()(const LwPolyline& r) const {
        Fold f;
        // The vertices hold only x and y; the shared elevation must be in place before the
        // conversion, as it moves the box along the normal.
        for (const auto& v : r.vertices) f.add({v.x, v.y, r.elevation});
        return BoundingBox3D::ocs_to_wcs(f.box(), r.normal);
    }
    BoundingBox3D operator()(const PolygonMesh& r) const {
        Fold f;
        for (const auto& v : r.vertices) f.add(v.location);
        return f.box();
    }
    BoundingBox3D operator()(const PolyfaceMesh& r) const {
        Fold f;
        for (const auto& v : r.vertices) f.add(v.location);
        return f.box();
    }
    BoundingBox3D operator()(const Mesh& r) const {
        Fold f;
        f.add_all(r.vertices);
        return f.box();
    }
    BoundingBox3D operator()(const Text& r) const {
        return text_box(r.insertion_point, estimated_text_width(r.value, r.height, r.width_factor), r.height,
                        r.normal);
    }
    BoundingBox3D operator()(const AttributeEntity& r) const {
        return text_box(r.insertion_point, r.estimated_width(), r.height, r.normal);
    }
    BoundingBox3D operator()(const AttributeDefinition& r) const {
        return text_box(r.insertion_point, r.estimated_width(), r.height, r.normal);
    }
    BoundingBox3D operator()(const MText& r) const {
        // Without a defined height, twice the text height stands in: a height of 2.5 gives 5.
        const double h = r.defined_height ? *r.defined_height : 2 * r.height;
        const Vector3 p = r.insertion_point;
        return {p, {p.x + r.rectangle_width, p.y + h, p.z}};
    }
    BoundingBox3D operator()(const Shape& r) const {
        const Vector3 p = r.insertion_point;
        // The box is centred on the insertion point, as tall as the size and as wide as the size
        // times the x scale: size 4 and scale 0.5 reach 1 to each side and 2 up and down.
        // Thickness adds depth before the conversion to world axes.
        const double hw = r.size * r.relative_x_scale / 2;
        return BoundingBox3D::ocs_to_wcs({{p.x - hw, p.y - r.size / 2, p.z}, {p.x + hw, p.y + r.size / 2, p.z + r.thickness}},
                                         r.normal);
    }
    BoundingBox3D operator()(const Tolerance& r) const { return tolerance_box(r); }
    BoundingBox3D operator()(const Spline& r) const {
        Fold f;
        // Fit points are used only when there are no control points.
        f.add_all(r.control_points.empty() ? r.fit_points : r.control_points);
        return f.box();
    }
    BoundingBox3D operator()(const Helix& r) const { return (*this)(r.spline); }
    BoundingBox3D operator()(const Dimension& r) const {
        Fold f;
        std::visit(DimensionPoints{f}, r.kind);
        return f.box();
    }
    BoundingBox3D operator()(const Hatch& r) const { return hatch_box(r); }
    BoundingBox3D operator()(const Solid& r) const {
        Fold f;
        f.add_all(r.corners());
        return BoundingBox3D::ocs_to_wcs(f.box(), r.normal);
    }
    BoundingBox3D operator()(const Face3D& r) const {
        Fold f;
        f.add_all(r.corners());
        return f.box();
    }
    // Only the insertion point counts; the block's contents, scales and array counts do not enter
    // the box.
    BoundingBox3D operator()(const Insert& r) const { return degenerate(r.insertion_point); }
    BoundingBox3D operator()(const Block& r) const { return degenerate(r.base_point); }
    BoundingBox3D operator()(const BlockEnd&) const { return {}; }
    BoundingBox3D operator()(const Seqend&) const { return {}; }
    BoundingBox3D operator()(const UnknownEntity&) const { return {}; }
    BoundingBox3D operator()(const Viewport& r) const {
        return {{r.center.x - r.width / 2, r.center.y - r.height / 2, 0},
                {r.center.x + r.width / 2, r.center.y + r.height / 2, 0}};
    }
    BoundingBox3D operator()(const Leader& r) const {
        Fold f;
        f.add_all(r.vertices);
        return f.box();
    }
    BoundingBox3D operator()(const MultiLeader& r) const {
        // The content base point is added unconditionally, so the inverted start never reaches the
        // caller, even with no leader lines.
        Fold f = Fold::inverted();
        f.add(r.context.content_base_point);
        for (const auto& root : r.context.leader_roots)
            for (const auto& line : root.lines) f.add_all(line.points);
        return f.box();
    }
    BoundingBox3D operator()(const MLine& r) const {
        Fold f;
        for (const auto& v : r.vertices) f.add(v.position);
        return f.box();
    }
    BoundingBox3D operator()(const RasterImage& r) const { return image_box(r); }
    BoundingBox3D operator()(const Wipeout& r) const { return image_box(r); }
    BoundingBox3D operator()(const Underlay& r) const {
        // Without a clip boundary only the insertion point is known here; otherwise the boundary
        // is folded in world coordinates.
        if (r.clip_vertices.empty()) return degenerate(r.insertion_point);
        Fold f;
        f.add_all(r.world_clip_boundary());
        return f.box();
    }
    BoundingBox3D operator()(const Solid3D& r) const { return wires_box(r.wires, true); }
    BoundingBox3D operator()(const Region& r) const { return wires_box(r.wires, false); }
    BoundingBox3D operator()(const Body& r) const { return wires_box(r.wires, false); }
    BoundingBox3D operator()(const Surface& r) const { return wires_box(r.wires, false); }
    BoundingBox3D operator()(const Light& r) const { return degenerate(r.position); }
    BoundingBox3D operator()(const SectionSymbol& r) const {
        Fold f;
        // The symbol's own points take precedence; the start and end, placed at z = 0, stand in
        // only when that list is empty.
        if (r.points.empty()) {
            f.add({r.start_point.x, r.start_point.y, 0});
            f.add({r.end_point.x, r.end_point.y, 0});
        } else {
            for (const auto& p : r.points) f.add(p.position);
        }
        return f.box();
    }
    BoundingBox3D operator()(const ViewBorder& r) const {
        return {{r.first_corner.x, r.first_corner.y, 0}, {r.second_corner.x, r.second_corner.y, 0}};
    }
    BoundingBox3D operator()(const ExtendedEntity& r) const { return extended_box(r); }
    BoundingBox3D operator()(const TableEntity& r) const {
        double w = 0, h = 0;
        for (const TableColumn& c : r.columns) w += c.width;
        for (const TableRow& row : r.rows) h += row.height;
        // A direction or normal too short to normalize is replaced by the world x or z axis, which
        // keeps the division from producing useless values.
        const Vector3 x = r.direction.length() > 1e-12 ? r.direction.normalized() : Vector3{1, 0, 0};
        const Vector3 n = r.normal.length() > 1e-12 ? r.normal.normalized() : Vector3{0, 0, 1};
        // Rows run downwards from the insertion point: (1, 0, 0) × (0, 0, 1) is (0, -1, 0). If
        // direction and normal are parallel the product vanishes, and the next line falls back to
        // -y.
        Vector3 down = x.cross(n);
        down = down.length() > 1e-12 ? down.normalized() : Vector3{0, -1, 0};
        const Vector3 p = r.insertion_point;
        Fold f;
        // Columns of 10 and 20 and two rows of 5 at the origin, with the default axes, give a box
        // from (0, -10, 0) to (30, 0, 0). All four corners are folded because the table may be
        // turned.
        f.add(p);
        f.add(p + x * w);
        f.add(p + down * h);
        f.add(p + x * w + down * h);
        return f.box();
    }
    BoundingBox3D operator()(const Ole2Frame& r) const {
        Fold f;
        // The two corners are opposite but not a min and a max, so they go through the fold, which
        // sorts each axis: (0, 10) and (20, 0) give (0, 0) to (20, 10).
        f.add(r.upper_left);
        f.add(r.lower_right);
        return f.box();
    }
};

}  // namespace

BoundingBox3D EntityType::bounding_box() const { return visit(BoxOf{}); }

}  // namespace plotwerk
