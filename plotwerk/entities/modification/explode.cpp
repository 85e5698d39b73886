// The flattening rules of the geometric kinds and the dispatch over every
// entity kind.

#include "plotwerk/entities/modification/explode.hpp"

#include <cmath>
#include <type_traits>

#include "support/text.hpp"

namespace plotwerk::modification {

namespace {
// Turns one entity into a flat list of simpler ones. The dispatcher at the end picks a rule by the
// entity's static type, and the geometric rules above it build new pieces that take their common
// data through inherit_common. Only one level is expanded: a hatch can give ellipses and splines,
// which a caller passes through flatten again. The rules share no state and leave their input
// untouched. Coordinates need the most care: arcs stay in the object coordinates of their normal,
// while the straight segments of 2D polylines and the outlines of solids are first multiplied by
// the arbitrary axis matrix.
constexpr double kTau = 6.283185307179586;

using Pieces = std::vector<EntityType>;

// The end points are stored as given; the normal is recorded beside them and does not transform
// them. A caller holding object coordinates has to convert them before the call.
Line line_piece(const EntityCommon& source, Vector3 a, Vector3 b, Vector3 normal = {0, 0, 1}, double thickness = 0) {
    Line l = Line::between(a, b);
    l.common = inherit_common(source);
    l.normal = normal;
    l.thickness = thickness;
    return l;
}

// A triangle is passed by repeating its third corner as the fourth. No edge is hidden here, so a
// caller that needs hidden edges sets them on the result.
Face3D face_piece(const EntityCommon& source, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    Face3D f = Face3D::make(a, b, c, d);
    f.common = inherit_common(source);
    return f;
}

// Center, radius and normal carry over unchanged because the arc uses the same object coordinate
// system as the circle; only the range from 0 to a full turn is new.
Pieces circle(const Circle& c) {
    Arc a;
    a.common = inherit_common(c.common);
    a.center = c.center;
    a.radius = c.radius;
    a.thickness = c.thickness;
    a.normal = c.normal;
    a.start_angle = 0;
    a.end_angle = kTau;
    return {EntityType(std::move(a))};
}

// Samples the ellipse evenly in its parameter and uses the samples as control points of a cubic
// spline, so the curve follows them without having to pass through the inner ones.
Pieces ellipse(const Ellipse& e) {
    const double len = e.major_axis.length();
    // Written as a negated comparison so that a NaN length is rejected together with a degenerate
    // axis, before the division below.
    if (!(len >= 1e-10)) return {};
    const Vector3 u = e.major_axis / len;
    const Vector3 v = e.normal.normalized().cross(u).normalized();
    // Only a range of one forward turn counts as full. It is sampled from parameter 0 whatever the
    // start, in 36 steps of 10 degrees, which gives 37 points with the last back on the first.
    const bool full = std::fabs(e.end_parameter - e.start_parameter - kTau) < 1e-10;
    int steps = 36;
    double start = 0, sweep = kTau;
    if (!full) {
        // An end below the start is lifted by full turns: a start of 5 and an end of 1 become 5
        // and about 7.283, a sweep of about 2.283. Non-finite angles give no pieces.
        const auto end = end_after_start(e.start_parameter, e.end_parameter);
        if (!end) return {};
        steps = 24;
        start = e.start_parameter;
        sweep = *end - start;
    }
    std::vector<Vector3> points;
    points.reserve(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double t = start + sweep * i / steps;
        points.push_back(e.center + u * (len * std::cos(t)) + v * (e.minor_axis_ratio * len * std::sin(t)));
    }
    Spline s = Spline::from_control_points(3, std::move(points));
    s.common = inherit_common(e.common);
    s.flags.closed = full;
    return {EntityType(std::move(s))};
}

// The accessor hides where a vertex type keeps its point, so several polyline kinds share this
// loop. A closed chain of n vertices has n segments and the modulo leads the last one back to
// vertex 0; an open one has n - 1. Two closed vertices therefore give two lines, there and back.
template <typename V, typename Position>
Pieces point_chain(const EntityCommon& common, const std::vector<V>& vertices, bool closed, Position position) {
    Pieces out;
    const std::size_t n = vertices.size();
    if (n < 2) return out;
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i)
        out.emplace_back(line_piece(common, position(vertices[i]), position(vertices[(i + 1) % n])));
    return out;
}

// One bulged chain in the OCS of the normal: straight segments converted
// to world coordinates, bulged ones as arcs in object coordinates.
struct ChainVertex {
    // The bulge belongs to the segment that starts at this vertex, so the bulge of the last vertex
    // matters only in a closed chain.
    double x, y, z, bulge;
};
void bulge_chain(Pieces& out, const EntityCommon& common, const std::vector<ChainVertex>& v, bool closed,
                 Vector3 normal, double thickness, bool convert, std::optional<double> arc_z, bool single = false) {
    const std::size_t n = v.size();
    // The empty case must leave here, since n - 1 below would wrap around for an open chain. With
    // single set, one closed vertex still gives one segment from the vertex to itself, and one
    // open vertex gives none.
    if (n == 0 || (n < 2 && !single)) return;
    const Matrix3 m = Matrix3::arbitrary_axis(normal);
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const ChainVertex& a = v[i];
        const ChainVertex& b = v[(i + 1) % n];
        // The negated test sends a NaN bulge to the straight branch, as it does a bulge too small
        // to define an arc.
        if (!(std::fabs(a.bulge) >= 1e-10)) {
            Vector3 p{a.x, a.y, a.z}, q{b.x, b.y, b.z};
            if (convert) p = m * p, q = m * q;
            out.emplace_back(line_piece(common, p, q, normal, thickness));
        } else {
            // Without a fixed arc_z the arc lies at the height of its start vertex; the height of
            // the end vertex is not used.
            out.push_back(arc_from_bulge(normal, common, a.x, a.y, b.x, b.y, a.bulge, arc_z.value_or(a.z), thickness));
        }
    }
}

Pieces polyline2d(const Polyline2D& p) {
    std::vector<ChainVertex> v;
    v.reserve(p.vertices.size());
    for (const auto& x : p.vertices) v.push_back({x.location.x, x.location.y, x.location.z, x.bulge});
    Pieces out;
    bulge_chain(out, p.common, v, (p.flags & 1) != 0, p.normal, p.thickness, true, std::nullopt);
    return out;
}

Pieces lwpolyline(const LwPolyline& p) {
    std::vector<ChainVertex> v;
    v.reserve(p.vertices.size());
    // Vertices carry no height of their own, so the elevation is filled in as z before the
    // conversion to world coordinates, where it moves the straight segments along the normal.
    for (const auto& x : p.vertices) v.push_back({x.x, x.y, p.elevation, x.bulge});
    Pieces out;
    bulge_chain(out, p.common, v, p.is_closed(), p.normal, p.thickness, true, p.elevation);
    return out;
}

// Walks the paths and their edges in stored order and makes pieces of the boundary only; the fill
// pattern is not expanded. Every 2D edge point is given the hatch elevation as its z.
Pieces hatch(const Hatch& h) {
    Pieces out;
    const double e = h.elevation;
    const Vector3 n = h.normal;
    // fmod keeps the sign of its argument, so a negative remainder needs one more turn: -pi/2
    // becomes 3*pi/2.
    auto reduce = [](double a) {
        a = std::fmod(a, kTau);
        return a < 0 ? a + kTau : a;
    };
    for (const BoundaryPath& path : h.boundary_paths)
        for (const BoundaryEdge& edge : path.edges) {
            if (const auto* l = std::get_if<LineEdge>(&edge)) {
                out.emplace_back(line_piece(h.common, {l->start.x, l->start.y, e}, {l->end.x, l->end.y, e}, n));
            } else if (const auto* c = std::get_if<CircularArcEdge>(&edge)) {
                Arc a;
                a.common = inherit_common(h.common);
                a.center = {c->center.x, c->center.y, e};
                a.radius = c->radius;
                a.normal = n;
                a.start_angle = reduce(c->counter_clockwise ? c->start_angle : c->end_angle);
                a.end_angle = reduce(c->counter_clockwise ? c->end_angle : c->start_angle);
                out.emplace_back(std::move(a));
            } else if (const auto* el = std::get_if<EllipticArcEdge>(&edge)) {
                Ellipse x;
                x.common = inherit_common(h.common);
                x.center = {el->center.x, el->center.y, e};
                x.major_axis = {el->major_axis_end.x, el->major_axis_end.y, 0};
                x.minor_axis_ratio = el->minor_to_major_ratio;
                x.normal = n;
                // A clockwise edge is mirrored by negating both angles, and they are swapped so
                // that the range still ascends: 0.5 to 2 becomes -2 to -0.5.
                x.start_parameter = el->counter_clockwise ? el->start_angle : -el->end_angle;
                x.end_parameter = el->counter_clockwise ? el->end_angle : -el->start_angle;
                out.emplace_back(std::move(x));
            } else if (const auto* s = std::get_if<SplineEdge>(&edge)) {
                if (s->control_points.size() == 1) continue;
                Spline sp;
                sp.common = inherit_common(h.common);
                // Only the degree of the returned pair is used; the knots are taken from the edge
                // as stored.
                sp.degree = Spline::clamped_knots_with_degree(s->degree, s->control_points.size()).first;
                sp.knots = s->knots;
                sp.control_points.reserve(s->control_points.size());
                for (const auto& cp : s->control_points) sp.control_points.push_back({cp.x, cp.y, e});
                sp.flags.rational = s->rational;
                sp.flags.periodic = s->periodic;
                out.emplace_back(std::move(sp));
            } else if (const auto* p = std::get_if<PolylineEdge>(&edge)) {
                std::vector<ChainVertex> v;
                v.reserve(p->vertices.size());
                for (const auto& x : p->vertices) v.push_back({x.x, x.y, e, x.bulge});
                bulge_chain(out, h.common, v, p->closed, n, 0, false, e, true);
            }
        }
    return out;
}

// The third and fourth corners are stored crosswise, so the outline visits 1, 2, 4, 3. Corners
// (0,0), (1,0), (0,1), (1,1) give the outline (0,0), (1,0), (1,1), (0,1); in stored order two
// sides would cross. When the last two corners coincide, the outline is a triangle of three lines.
Pieces solid(const Solid& s) {
    const Matrix3 m = Matrix3::arbitrary_axis(s.normal);
    std::vector<Vector3> outline{s.first_corner, s.second_corner};
    if ((s.third_corner - s.fourth_corner).length() < 1e-10) {
        outline.push_back(s.third_corner);
    } else {
        outline.push_back(s.fourth_corner);
        outline.push_back(s.third_corner);
    }
    Pieces out;
    for (std::size_t i = 0; i < outline.size(); ++i)
        out.emplace_back(
            line_piece(s.common, m * outline[i], m * outline[(i + 1) % outline.size()], s.normal, s.thickness));
    return out;
}

Pieces face3d(const Face3D& f) {
    const std::array<Vector3, 4> c{f.first_corner, f.second_corner, f.third_corner, f.fourth_corner};
    Pieces out;
    for (std::size_t i = 0; i < 4; ++i) {
        // Bit i hides the edge from corner i to the next one, with edge 3 running back to corner
        // 0. A mask of 5 hides edges 0 and 2.
        if (f.invisible_edges & (1u << i)) continue;
        const Vector3 a = c[i], b = c[(i + 1) % 4];
        // Drops the empty edge that a triangle has between its equal third and fourth corners.
        if ((b - a).length() >= 1e-10) out.emplace_back(line_piece(f.common, a, b));
    }
    return out;
}

// The style's own element offsets are not available here, so other styles give one line along the
// vertices. A standard style with two or more elements gives two lines half the scale to either
// side: a scale of 20 puts them at 10 and -10.
Pieces mline(const MLine& ml) {
    Pieces out;
    const std::size_t n = ml.vertices.size();
    if (n < 2) return out;
    std::vector<double> offsets{0.0};
    if (support::text::equals_ignore_ascii_case(ml.style_name, "standard") && ml.element_count >= 2)
        offsets = {ml.scale_factor / 2, -ml.scale_factor / 2};
    auto at = [&](std::size_t i, double o) { return ml.vertices[i].position + ml.vertices[i].miter.normalized() * o; };
    for (double o : offsets)
        for (std::size_t i = 0; i + 1 < n; ++i) out.emplace_back(line_piece(ml.common, at(i, o), at(i + 1, o), ml.normal));
    // With two vertices the closing line would only retrace the single segment, so it is left out.
    if ((ml.flags & 2) && n != 2)
        for (double o : offsets) out.emplace_back(line_piece(ml.common, at(n - 1, o), at(0, o), ml.normal));
    return out;
}

// Cuts each face into a fan around its first vertex, so k indices give k - 2 triangles: 0, 1, 2, 3
// becomes (0,1,2) and (0,2,3). The inner edges of the fan stay visible. An index out of range
// reads as the origin instead of failing.
Pieces mesh(const Mesh& m) {
    Pieces out;
    auto vertex = [&](std::int32_t i) {
        return i >= 0 && static_cast<std::size_t>(i) < m.vertices.size() ? m.vertices[static_cast<std::size_t>(i)]
                                                                          : Vector3{};
    };
    for (const MeshFace& f : m.faces) {
        const std::size_t k = f.indices.size();
        if (k < 3) continue;
        const Vector3 p0 = vertex(f.indices[0]);
        for (std::size_t j = 1; j + 1 < k; ++j) {
            const Vector3 a = vertex(f.indices[j]), b = vertex(f.indices[j + 1]);
            out.emplace_back(face_piece(m.common, p0, a, b, b));
        }
    }
    return out;
}

// Indices count from 1 and their sign is a flag: a negative one hides the edge that starts at that
// corner. Indices 1, -2, 3, 0 give a triangle with mask 2, which hides its second edge. Zero or an
// index past the end reads as the origin.
Pieces polyface(const PolyfaceMesh& m) {
    Pieces out;
    out.reserve(m.faces.size());
    auto vertex = [&](std::int16_t i) {
        // Widening to int first keeps the absolute value of -32768 representable.
        const std::size_t a = static_cast<std::size_t>(std::abs(static_cast<int>(i)));
        return a >= 1 && a <= m.vertices.size() ? m.vertices[a - 1].location : Vector3{};
    };
    for (const PolyfaceFace& f : m.faces) {
        const std::array<std::int16_t, 4> idx{f.index1, f.index2, f.index3, f.index4};
        const bool triangle = f.index4 == 0 || std::abs(int{f.index4}) == std::abs(int{f.index3});
        const Vector3 c3 = vertex(idx[2]);
        Face3D face = face_piece(m.common, vertex(idx[0]), vertex(idx[1]), c3, triangle ? c3 : vertex(idx[3]));
        for (std::size_t k = 0; k < 4; ++k)
            if (idx[k] < 0) face.invisible_edges = static_cast<std::uint8_t>(face.invisible_edges | (1u << k));
        out.emplace_back(std::move(face));
    }
    return out;
}

Pieces polygon_mesh(const PolygonMesh& m) {
    Pieces out;
    const std::size_t rows = m.m_vertex_count, cols = m.n_vertex_count;
    // This check is what makes the unchecked indexing below valid; surplus vertices are ignored.
    if (rows < 2 || cols < 2 || m.vertices.size() < rows * cols) return out;
    auto at = [&](std::size_t i) { return m.vertices[i].location; };
    // Vertices lie row by row, and the corners go around each cell so that the face does not cross
    // itself. With 3 rows of 4, the first cell uses vertices 0, 1, 5 and 4, and there are 2 * 3 =
    // 6 faces.
    for (std::size_t i = 0; i + 1 < rows; ++i)
        for (std::size_t j = 0; j + 1 < cols; ++j)
            out.emplace_back(face_piece(m.common, at(i * cols + j), at(i * cols + j + 1), at((i + 1) * cols + j + 1),
                                        at((i + 1) * cols + j)));
    return out;
}

}  // namespace

// The chain is resolved at compile time for each exact type, so the order of the branches does not
// matter. A kind missing from it still compiles and gives an empty list, so a new entity kind has
// to be added by hand. A helix hands over only its embedded spline.
std::vector<EntityType> flatten(const EntityType& entity) {
    return entity.visit([](const auto& r) -> Pieces {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Circle>) return circle(r);
        else if constexpr (std::is_same_v<R, Ellipse>) return ellipse(r);
        else if constexpr (std::is_same_v<R, Polyline>)
            return point_chain(r.common, r.vertices, (r.flags & 1) != 0, [](const auto& v) { return v.location; });
        else if constexpr (std::is_same_v<R, Polyline3D>)
            return point_chain(r.common, r.vertices, r.flags.closed, [](const auto& v) { return v.location; });
        else if constexpr (std::is_same_v<R, Polyline2D>) return polyline2d(r);
        else if constexpr (std::is_same_v<R, LwPolyline>) return lwpolyline(r);
        else if constexpr (std::is_same_v<R, Spline>) return explode_spline(r);
        else if constexpr (std::is_same_v<R, Helix>) return explode_spline(r.spline);
        else if constexpr (std::is_same_v<R, MText>) return explode_mtext(r);
        else if constexpr (std::is_same_v<R, Dimension>) return flatten_dimension(r);
        else if constexpr (std::is_same_v<R, Leader>) return flatten_leader(r);
        else if constexpr (std::is_same_v<R, MultiLeader>) return flatten_multileader(r);
        else if constexpr (std::is_same_v<R, Hatch>) return hatch(r);
        else if constexpr (std::is_same_v<R, Solid>) return solid(r);
        else if constexpr (std::is_same_v<R, Face3D>) return face3d(r);
        else if constexpr (std::is_same_v<R, MLine>) return mline(r);
        else if constexpr (std::is_same_v<R, Mesh>) return mesh(r);
        else if constexpr (std::is_same_v<R, PolyfaceMesh>) return polyface(r);
        else if constexpr (std::is_same_v<R, PolygonMesh>) return polygon_mesh(r);
        else return {};
    });
}

}  // namespace plotwerk::modification
