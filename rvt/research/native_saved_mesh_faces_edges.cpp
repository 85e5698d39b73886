// Edges shared by a planar and a curved face, or by two cylinders: the
// stored samples replaced by points on the crossing curve of the two
// surfaces, bisected until every chord lies within a tolerance of it, or by
// the curved face's grid values where the edge runs along a grid line.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "rvt/research/native_parametric_mesh.hpp"
#include "rvt/research/native_saved_mesh_faces_steps.hpp"
#include "support/try.hpp"

namespace rvt::research::native_saved_mesh {

namespace {

// Cap on the points of one refined edge, whatever the face still has left. budget_error and
// refined_cylinder_pair_edge compare a limit with it to tell which of the two bounds was hit.
constexpr std::uint64_t kRefinedPoints = 100'000;
// Callers recognise a spent budget by comparing the error message with this constant, so both the
// failure and the tests must go on using it.
constexpr const char* kRefinementBudget = "edge refinement point budget exceeded";

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }

// One point more than the face has left, but no more than the cap: 10 remaining gives 11, 500,000
// gives 100,000. The maximum value is passed through because adding one would wrap it to zero.
std::uint64_t point_limit(std::uint64_t remaining) {
    const std::uint64_t plus = remaining == std::numeric_limits<std::uint64_t>::max() ? remaining : remaining + 1;
    return std::min(plus, kRefinedPoints);
}

// p[0] is an angle in radians and p[1] a distance along z, so (0, 2) gives c + r * x + 2 * z. The
// frame is captured by value, which lets the returned function outlive the arguments.
SurfacePoint cylinder_surface(const Vec3& c, double r, const Vec3& x, const Vec3& y, const Vec3& z) {
    return [=](const Vec2& p) -> Result<Vec3> {
        const double cu = std::cos(p[0]), su = std::sin(p[0]);
        Vec3 out;
        for (int i = 0; i < 3; ++i) out[i] = c[i] + r * (cu * x[i] + su * y[i]) + p[1] * z[i];
        return out;
    };
}

// The value is a signed distance only when n has unit length. Both users pass the result of
// unit_normal, so the 1e-9 stop in bisect_crossing_edge is a length.
Crossing plane_crossing(const Vec3& origin, const Vec3& n) {
    return [=](const Vec3& p) { return dot(sub(p, origin), n); };
}

// Distance from the axis minus the radius: a point 5 from the axis of a cylinder of radius 3 gives
// 2, a point inside gives a negative value. Removing the axial part this way needs z to have unit
// length.
Crossing cylinder_crossing(const Vec3& c, const Vec3& z, double r) {
    return [=](const Vec3& p) {
        const Vec3 d = sub(p, c);
        const double along = dot(d, z);
        return norm({d[0] - z[0] * along, d[1] - z[1] * along, d[2] - z[2] * along}) - r;
    };
}

// A plane's placement and its parameters of a point on it.
struct PlaneFrame {
    Vec3 origin{}, x{}, y{};
    // Dot products of the two axes and their determinant. They let parameters() solve for axes
    // that are neither of unit length nor perpendicular.
    double g11 = 0, g12 = 0, g22 = 0, det = 0;

    // The determinant is stored unchecked. refined_plane_edge rejects a singular or non-finite one
    // before it calls parameters(), which divides by it.
    static Result<PlaneFrame> read(const Fv& plane) {
        PlaneFrame f;
        f.origin = TRY(point<3>(plane["m_origin"]));
        f.x = TRY(point<3>(plane["m_xVec"]));
        f.y = TRY(point<3>(plane["m_yVec"]));
        f.g11 = dot(f.x, f.x);
        f.g12 = dot(f.x, f.y);
        f.g22 = dot(f.y, f.y);
        f.det = f.g11 * f.g22 - f.g12 * f.g12;
        return f;
    }

    // Solves the 2x2 system of the axis dot products, then rebuilds the point to prove it lies in
    // the plane. With x = (2,0,0), y = (0,1,0) and an offset of (4,3,0), a = 8, b = 3 and det = 4,
    // which gives u = 2 and v = 3.
    Result<Vec2> parameters(const Vec3& p) const {
        const Vec3 d = sub(p, origin);
        const double a = dot(d, x), b = dot(d, y);
        const double u = (a * g22 - b * g12) / det, v = (b * g11 - a * g12) / det;
        const Vec3 back{origin[0] + u * x[0] + v * y[0], origin[1] + u * x[1] + v * y[1], origin[2] + u * x[2] + v * y[2]};
        const Vec3 e = sub(back, p);
        // The squared distance is compared, so the point may be 1e-7 off the plane. The negated
        // form also rejects NaN.
        if (!(dot(e, e) <= 1e-14)) return fail("shared curved edge leaves adjacent plane");
        return Vec2{u, v};
    }
};

// The samples of an edge on one side: first, interior, last.
Result<std::vector<Vec2>> side_samples(const Fv& edge, std::size_t side, const char* interior_message) {
    const auto* ends = edge["m_firstAndLastEdgePnts"].as_list();
    if (!ends) return fail("edge endpoints");
    if (ends->size() != 2) return fail("edge endpoint count");
    const auto* interior = edge["m_interiorEdgePnts"].as_list();
    if (!interior) return fail(interior_message);
    auto uv = [side](const Fv& sample) -> const Fv& {
        const auto* l = sample["uv"].as_list();
        static const Fv null;
        return l && side < l->size() ? (*l)[side] : null;
    };
    std::vector<Vec2> out;
    // The order first, interior, last is what the span loops walk. It also guarantees at least two
    // samples, which refine_crossing_edge_within demands.
    out.push_back(TRY(point<2>(uv((*ends)[0]))));
    for (const auto& s : *interior) out.push_back(TRY(point<2>(uv(s))));
    out.push_back(TRY(point<2>(uv((*ends)[1]))));
    return out;
}

// An error of the refinement, with the budget message of the face when the
// point limit came from the face's remaining points.
rvt::error::Error budget_error(const rvt::error::Error& e, std::uint64_t limit, const char* face_message) {
    // A limit below the cap can only have come from the face's remaining points. With 10 left the
    // limit is 11 and the face's message is used; with a million left the limit is the cap and the
    // refinement's own message stays.
    if (limit < kRefinedPoints && e.message() == kRefinementBudget) return fail(face_message).error();
    return e;
}

// The corners may be stored in either order per axis: {3, 0, 1, 5} becomes {1, 0, 3, 5}. inside()
// gives a usable answer only for an ordered envelope.
Envelope ordered(const Envelope& e) {
    return {std::min(e[0], e[2]), std::min(e[1], e[3]), std::max(e[0], e[2]), std::max(e[1], e[3])};
}

// The slack of 1e-9 keeps points that rounding has pushed just over the border. A NaN coordinate
// counts as outside.
bool inside(const Vec2& p, const Envelope& e) {
    return e[0] - 1e-9 <= p[0] && p[0] <= e[2] + 1e-9 && e[1] - 1e-9 <= p[1] && p[1] <= e[3] + 1e-9;
}

// What the plane edge needs of the curved neighbour.
struct Neighbour {
    SurfacePoint surface;
    // Tessellation values per parameter, read where the edge runs along that parameter.
    std::vector<double> grid[2];
    // When set, an edge that does not follow a grid line keeps its stored samples instead of being
    // bisected.
    bool crossing_member = false;
    std::optional<Envelope> envelope;  // cylinders only
};

}  // namespace

// Appends only the points strictly between a and b, in order from a to b; the ends are left to the
// caller. After an error, out may already hold some points of the span.
Result<void> bisect_crossing_edge(const SurfacePoint& surface, const Crossing& crossing, RefinementBound bound,
                                  const Vec2& a, const Vec2& b, std::uint32_t depth, std::vector<Vec2>& out) {
    const Vec3 pa = TRY(surface(a));
    const Vec3 pb = TRY(surface(b));
    const double chord = norm(sub(pa, pb));
    if (!std::isfinite(chord)) return fail("edge refinement left the surface");
    // A chord this short is accepted before any root search, which also covers two coinciding
    // samples.
    if (chord <= bound.tolerance) return {};
    const Vec3 mid3{(pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2, (pa[2] + pb[2]) / 2};
    // The parameter that changes more is held at its mean and the other is solved for. From (0, 0)
    // to (2, 0.5), u is fixed at 1 and the search for v starts at 0.25; a tie fixes u.
    const double mu = (a[0] + b[0]) / 2, mv = (a[1] + b[1]) / 2;
    const bool along_u = std::abs(b[0] - a[0]) >= std::abs(b[1] - a[1]);
    auto at = [&](double w) { return along_u ? Vec2{mu, w} : Vec2{w, mv}; };
    auto value_at = [&](double w) -> Result<double> { return crossing(TRY(surface(at(w)))); };
    double w = along_u ? mv : mu;
    // Newton's method with up to 30 updates. The test at step 30 comes after the convergence
    // check, so the result of the last update is still examined.
    for (int step = 0;; ++step) {
        const double value = TRY(value_at(w));
        if (std::abs(value) <= 1e-9) break;
        if (step == 30) return fail("edge refinement did not reach the plane");
        // The difference step grows with the parameter, 1e-6 at w = 0 and 1e-4 at w = 99, so that
        // w + h still differs from w for large values.
        const double h = (std::abs(w) + 1) * 1e-6;
        const double slope = (TRY(value_at(w + h)) - TRY(value_at(w - h))) / (2 * h);
        // A slope near zero would throw w far away in the division below. The negated comparison
        // catches NaN as well.
        if (!std::isfinite(slope) || !(std::abs(slope) > 1e-9)) return fail("edge refinement found no slope");
        w -= value / slope;
        if (!std::isfinite(w)) return fail("edge refinement left the parameters");
    }
    const Vec2 m = at(w);
    const Vec3 pm = TRY(surface(m));
    // Newton may converge on another branch of the crossing curve. A point of this span has to lie
    // within about one chord length of the chord's middle.
    if (!(norm(sub(pm, mid3)) <= chord + 1e-6)) return fail("edge refinement left its span");
    const double deviation = distance_to_chord(pm, pa, pb);
    if (!std::isfinite(deviation)) return fail("edge refinement left the surface");
    if (deviation <= bound.tolerance) return {};
    // Bounds the recursion: with a limit of 32, spans at depth 0 to 31 may still be split.
    if (depth >= bound.halving_limit)
        return fail(fmt::format("edge refinement is still above the bound after {} halvings", bound.halving_limit));
    // out also holds what earlier spans of the same edge added, so the limit applies to the whole
    // edge and not to one span.
    if (out.size() >= bound.point_limit) return fail(kRefinementBudget);
    // First half, midpoint, second half: this order keeps out sorted along the edge without a
    // later sort.
    TRY(bisect_crossing_edge(surface, crossing, bound, a, m, depth + 1, out));
    out.push_back(m);
    return bisect_crossing_edge(surface, crossing, bound, m, b, depth + 1, out);
}

// Stored samples are kept unchanged and in place; points are only inserted between neighbours.
// Each span starts at depth 0, so the halving limit counts per span while the point limit is
// shared.
Result<std::vector<Vec2>> refine_crossing_edge_within(const SurfacePoint& surface, const Crossing& crossing,
                                                      const std::vector<Vec2>& samples, RefinementBound bound) {
    if (samples.size() < 2) return fail("an edge needs two samples");
    std::vector<Vec2> out{samples[0]};
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        TRY(bisect_crossing_edge(surface, crossing, bound, samples[i], samples[i + 1], 0, out));
        out.push_back(samples[i + 1]);
    }
    return out;
}

namespace {

// An empty optional means that the surface kind is not handled here, and refined_plane_edge then
// keeps the stored samples. An error is returned only for a kind that is handled but could not be
// read.
Result<std::optional<Neighbour>> curved_neighbour(const ObjectGraph& graph, std::size_t edge, std::size_t neighbour,
                                                  std::size_t neighbour_surface) {
    const auto& kind = graph.objects[neighbour_surface].class_name;
    Neighbour n;
    if (kind == "CylSurf") {
        const auto mesh = TRY(cylinder_face(graph, neighbour));
        if (!mesh.cylinder) return fail("cylinder analytic metadata missing");
        const auto& c = *mesh.cylinder;
        // Starting from opposite infinities lets the first trim point set both bounds.
        double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        double hi[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        std::vector<double> values[2];
        for (const auto& p : mesh.trim_uv)
            for (int k = 0; k < 2; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
                values[k].push_back(p[k]);
            }
        // The angular step depends on the radius, while the axial step is a fixed 1.0.
        n.grid[0] = TRY(tessellation_axis(values[0], lo[0], hi[0], cylinder_angle_step(c.radius)));
        n.grid[1] = TRY(tessellation_axis(values[1], lo[1], hi[1], 1.0));
        n.surface = cylinder_surface(c.center, c.radius, c.x_axis, c.y_axis, c.z_axis);
        n.envelope = TRY(cylinder_envelope(graph.objects[neighbour_surface].value["m_Envelope"]["m_corners"]));
        return std::optional<Neighbour>{std::move(n)};
    }
    if (kind != "SurfRev" && kind != "ConeSurf" && kind != "RuledSurf") return std::optional<Neighbour>{};
    auto grid = TRY(native_parametric_mesh::face_grid(graph, neighbour));
    // The surface is captured by value because grid is a local that ends with this call.
    n.surface = [s = grid.surface](const Vec2& p) { return s.evaluate(p[0], p[1]); };
    n.grid[0] = std::move(grid.u_values);
    n.grid[1] = std::move(grid.v_values);
    n.crossing_member = grid.plane_edges.contains(edge);
    return std::optional<Neighbour>{std::move(n)};
}

}  // namespace

// Works in the neighbour's parameters, where its grid and the bisection are defined, then carries
// each point through space into this plane's parameters. The stored samples of both sides must
// agree first, since the result replaces them.
Result<Segment> refined_plane_edge(const ObjectGraph& graph, PointerIndex index, std::size_t face, std::size_t edge,
                                   std::size_t side, const Segment& own, std::size_t neighbour,
                                   std::size_t neighbour_surface, std::uint64_t remaining) {
    const auto curved = TRY(curved_neighbour(graph, edge, neighbour, neighbour_surface));
    if (!curved) return own;
    const Neighbour& n = *curved;
    // The edge has two sides, 0 and 1, so 1 - side picks the neighbour's samples.
    const auto theirs = TRY(side_samples(graph.objects[edge].value, 1 - side, "edge interior samples"));
    const auto axis = isoparametric_axis(theirs);
    const auto surface = TRY(index.resolve(face, graph.objects[face].value["m_pSurf"]));
    if (!surface) return fail("plane surface missing");
    if (graph.objects[*surface].class_name != "Plane") return fail("edge refinement requires a plane");
    const auto plane = TRY(PlaneFrame::read(graph.objects[*surface].value));
    if (!std::isfinite(plane.det) || !(plane.det > 1e-24)) return fail("singular shared plane basis");
    if (theirs.size() != own.size()) return fail("shared edge sample count mismatch");
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        const auto p = TRY(plane.parameters(TRY(n.surface(theirs[i]))));
        // Compares sample by sample, so own must run in the same direction as the neighbour's
        // samples. The 1e-7 is measured in plane parameters, not in space.
        if (!(std::hypot(p[0] - own[i][0], p[1] - own[i][1]) < 1e-7)) return fail("shared edge surface samples disagree");
    }
    if (axis) {
        const auto a = static_cast<std::size_t>(*axis);
        const double first = theirs.front()[a], last = theirs.back()[a];
        const double lo = std::min(first, last), hi = std::max(first, last);
        std::vector<double> values{lo};
        for (const double g : n.grid[a])
            if (g > lo + 1e-12 && g < hi - 1e-12) values.push_back(g);
        values.push_back(hi);
        if (first > last) std::reverse(values.begin(), values.end());
        const std::uint64_t allowed = remaining == std::numeric_limits<std::uint64_t>::max() ? remaining : remaining + 1;
        if (values.size() > allowed) return fail("planar face budget exceeded");
        Segment out;
        for (const double w : values) {
            // The other parameter is constant along the edge, so the first sample supplies it for
            // each point.
            Vec2 q = theirs.front();
            q[a] = w;
            out.push_back(TRY(plane.parameters(TRY(n.surface(q)))));
        }
        return out;
    }
    if (n.crossing_member) return own;
    // The plane's axes need not have unit length; the normalised normal turns the crossing value
    // into a distance.
    const auto normal = TRY(unit_normal(plane.x, plane.y));
    // The tolerance and halving limit match those in refined_curved_edge. Different values would
    // give the two faces of one edge different points.
    const RefinementBound bound{point_limit(remaining), 0.00025, 32};
    auto refined = refine_crossing_edge_within(n.surface, plane_crossing(plane.origin, normal), theirs, bound);
    if (!refined) return std::unexpected(budget_error(refined.error(), bound.point_limit, "planar face budget exceeded"));
    if (n.envelope) *refined = within_envelope(std::move(*refined), theirs, *n.envelope);
    Segment out;
    for (const auto& q : *refined) out.push_back(TRY(plane.parameters(TRY(n.surface(q)))));
    return out;
}

// The cylinder's side of a plane edge. Its own samples already lie in the parameters being
// bisected, so unlike in refined_plane_edge the result needs no conversion.
Result<Segment> refined_curved_edge(const Fv& cylinder_surface_value, const Fv& plane_surface, const Segment& own,
                                    std::uint64_t remaining) {
    const auto origin = TRY(point<3>(plane_surface["m_origin"]));
    const auto px = TRY(point<3>(plane_surface["m_xVec"]));
    const auto py = TRY(point<3>(plane_surface["m_yVec"]));
    const auto normal = TRY(unit_normal(px, py));
    const Fv& c = cylinder_surface_value;
    const auto center = TRY(point<3>(c["m_center"]));
    const auto x = TRY(point<3>(c["m_xVec"]));
    const auto y = TRY(point<3>(c["m_yVec"]));
    const auto z = TRY(point<3>(c["m_zVec"]));
    const auto radius = c["m_radius"].as_f64();
    if (!radius) return fail("cylinder radius");
    const auto envelope = TRY(cylinder_envelope(c["m_Envelope"]["m_corners"]));
    const RefinementBound bound{point_limit(remaining), 0.00025, 32};
    auto refined = refine_crossing_edge_within(cylinder_surface(center, *radius, x, y, z), plane_crossing(origin, normal),
                                               own, bound);
    if (!refined)
        return std::unexpected(budget_error(refined.error(), bound.point_limit, "cylinder trim budget exceeded"));
    return within_envelope(std::move(*refined), own, envelope);
}

// Bisects in the frame of side 0 whichever face asks, so both faces derive their points from the
// same calculation. Only the last step picks the parameters of the requested side.
Result<Segment> refined_cylinder_pair_edge(const ObjectGraph& graph, std::size_t edge, std::size_t side,
                                           const Segment& own, const Fv& own_surface, const Fv& other_surface,
                                           std::uint64_t remaining) {
    const Fv& e = graph.objects[edge].value;
    const auto s0 = TRY(side_samples(e, 0, "edge interior points"));
    const auto s1 = TRY(side_samples(e, 1, "edge interior points"));
    // An edge along a parameter line of either cylinder keeps its stored samples, as does one
    // whose sides cannot be paired sample by sample.
    if (isoparametric_axis(s0) || isoparametric_axis(s1) || s0.size() != s1.size()) return own;
    // c0 must belong to side 0 and c1 to side 1, so the two surfaces change places when side 1
    // asks.
    const auto c0 = TRY(CylinderFrame::read(side == 0 ? own_surface : other_surface));
    const auto c1 = TRY(CylinderFrame::read(side == 0 ? other_surface : own_surface));
    const RefinementBound bound{point_limit(remaining), 0.0005, 32};
    const auto surface = cylinder_surface(c0.center, c0.radius, c0.x_axis, c0.y_axis, c0.z_axis);
    const auto crossing = cylinder_crossing(c1.center, c1.z_axis, c1.radius);
    // Each point with the sample it stands for, or none when inserted.
    std::vector<Vec2> points{s0[0]};
    std::vector<std::optional<std::size_t>> samples{0};
    for (std::size_t i = 0; i + 1 < s0.size(); ++i) {
        auto r = bisect_crossing_edge(surface, crossing, bound, s0[i], s0[i + 1], 0, points);
        if (!r) {
            // Only a spent face budget is reported. After another refinement error, the cap of
            // kRefinedPoints included, the edge falls back to its stored samples.
            if (bound.point_limit < kRefinedPoints && r.error().message() == kRefinementBudget)
                return fail("cylinder trim budget exceeded");
            return own;
        }
        // Growing the list gives inserted points an empty entry. If the first span inserts three,
        // points holds four, entries 1 to 3 are empty, and sample 1 follows at index 4.
        samples.resize(points.size());
        points.push_back(s0[i + 1]);
        samples.push_back(i + 1);
    }
    const Envelope e0 = ordered(c0.envelope), e1 = ordered(c1.envelope);
    // Angle of the preceding point on side 1, by which the jump of atan2 is undone.
    double previous = s1[0][0];
    Segment out;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const Vec2& p = points[k];
        const auto& sample = samples[k];
        Vec2 q1;
        if (sample) {
            // A stored sample keeps its stored side 1 parameters, free of the rounding of a
            // recalculation.
            q1 = s1[*sample];
        } else {
            const Vec3 d = sub(TRY(surface(p)), c1.center);
            const double t = std::atan2(dot(d, c1.y_axis), dot(d, c1.x_axis));
            // Adds the whole turns that bring the angle closest to the preceding one. With
            // previous = 6.2 and t = 0.05, turns is 1 and the angle becomes about 6.333 instead of
            // jumping back.
            const double turns = std::round((previous - t) / (2 * std::numbers::pi));
            q1 = {t + 2 * std::numbers::pi * turns, dot(d, c1.z_axis)};
        }
        // Updated for dropped points too; otherwise the next angle would be compared with one
        // further back.
        previous = q1[0];
        // Stored samples stay even outside the envelopes. An inserted point has to lie in both, a
        // test that does not depend on side, so both faces keep the same points.
        if (sample || (inside(p, e0) && inside(q1, e1))) out.push_back(side == 0 ? p : q1);
    }
    return out;
}

}  // namespace rvt::research::native_saved_mesh
