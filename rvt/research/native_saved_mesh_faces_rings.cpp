// Edge rings: one loop of a face read edge by edge into segments of the
// face's surface parameters (edges shared with curved faces refined first),
// then joined end to end into one closed ring. Also the small cylinder and
// parameter-space helpers the rings and refined edges share.

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "rvt/research/native_saved_mesh_faces_steps.hpp"
#include "support/try.hpp"

namespace rvt::research::native_saved_mesh {

// The first corner becomes the low bound and the second the high bound, flattened as low u, low v,
// high u, high v. within_envelope indexes the result in that order, so corners (0, 1) and (3, 5)
// give {0, 1, 3, 5}.
Result<Envelope> cylinder_envelope(const Fv& corners) {
    const auto* list = corners.as_list();
    if (!list) return fail("cylinder envelope");
    if (list->size() != 2) return fail("cylinder envelope bounds");
    const auto lo = TRY(point<2>((*list)[0]));
    const auto hi = TRY(point<2>((*list)[1]));
    return Envelope{lo[0], lo[1], hi[0], hi[1]};
}

// Stops at the first field that cannot be read, so a caller gets either a complete frame or an
// error. The axes are kept as stored, without normalising.
Result<CylinderFrame> CylinderFrame::read(const Fv& surface) {
    CylinderFrame f;
    f.center = TRY(point<3>(surface["m_center"]));
    f.x_axis = TRY(point<3>(surface["m_xVec"]));
    f.y_axis = TRY(point<3>(surface["m_yVec"]));
    f.z_axis = TRY(point<3>(surface["m_zVec"]));
    const auto radius = surface["m_radius"].as_f64();
    if (!radius) return fail("cylinder radius");
    f.radius = *radius;
    f.envelope = TRY(cylinder_envelope(surface["m_Envelope"]["m_corners"]));
    return f;
}

// Keeps the surviving points in their order. Points in exempt stay even outside the envelope, but
// only on exact equality, so they must be passed bit for bit as they occur in points.
std::vector<Vec2> within_envelope(std::vector<Vec2> points, const std::vector<Vec2>& exempt, const Envelope& e) {
    std::erase_if(points, [&](const Vec2& p) {
        if (std::find(exempt.begin(), exempt.end(), p) != exempt.end()) return false;
        // The negated form also drops a point with a NaN coordinate, since comparisons with NaN
        // are false. The 1e-9 slack keeps points that rounding pushed just past a bound.
        return !(e[0] - 1e-9 <= p[0] && p[0] <= e[2] + 1e-9 && e[1] - 1e-9 <= p[1] && p[1] <= e[3] + 1e-9);
    });
    return points;
}

// Returns the index of the parameter that varies while the other stays constant. (0, 3) to (2, 3)
// gives 0, but an interior point (1, 3.5) turns that into no result. A single point or a polyline
// that ends where it starts also gives none, because neither parameter differs between the ends.
std::optional<int> isoparametric_axis(const std::vector<Vec2>& polyline) {
    if (polyline.empty()) return std::nullopt;
    const auto& f = polyline.front();
    const auto& l = polyline.back();
    int axis;
    if (std::abs(f[1] - l[1]) < 1e-7 && std::abs(f[0] - l[0]) > 1e-7)
        axis = 0;
    else if (std::abs(f[0] - l[0]) < 1e-7 && std::abs(f[1] - l[1]) > 1e-7)
        axis = 1;
    else
        return std::nullopt;
    const std::size_t constant = axis == 0 ? 1 : 0;
    for (const auto& p : polyline)
        if (!(std::abs(p[constant] - f[constant]) < 1e-7)) return std::nullopt;
    return axis;
}

double distance_to_chord(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double t = 0;
    // Clamping t measures to the segment and not to the infinite line through it. When a and b
    // coincide, dd is 0, t stays 0 and the result is the distance to a, with no division by zero.
    if (dd > 0) t = std::clamp(((p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1] + (p[2] - a[2]) * d[2]) / dd, 0.0, 1.0);
    return std::hypot(p[0] - (a[0] + t * d[0]), p[1] - (a[1] + t * d[1]), p[2] - (a[2] + t * d[2]));
}

// Builds a function that turns a step in surface parameters into a length in space, for planes and
// cylinders only. Any other surface, or an unreadable field, gives no metric, and joined_ring then
// has no fallback for gaps in parameter space.
std::optional<StepMetric> step_length(const ObjectGraph& graph, PointerIndex index, std::size_t face) {
    const auto surface = index.resolve(face, graph.objects[face].value["m_pSurf"]);
    if (!surface || !*surface) return std::nullopt;
    const auto& object = graph.objects[**surface];
    const Fv& v = object.value;
    if (object.class_name == "Plane") {
        const auto x = point<3>(v["m_xVec"]);
        const auto y = point<3>(v["m_yVec"]);
        if (!x || !y) return std::nullopt;
        // The axes are captured by value, so the metric holds no reference into the graph. The
        // length is that of du * x + dv * y, which stays right when the axes are not unit length.
        return StepMetric([x = *x, y = *y](const Vec2& a, const Vec2& b) {
            const double du = b[0] - a[0], dv = b[1] - a[1];
            return std::hypot(du * x[0] + dv * y[0], du * x[1] + dv * y[1], du * x[2] + dv * y[2]);
        });
    }
    if (object.class_name == "CylSurf") {
        const auto r = v["m_radius"].as_f64();
        if (!r) return std::nullopt;
        const auto z = point<3>(v["m_zVec"]);
        if (!z) return std::nullopt;
        const double zl = std::hypot((*z)[0], (*z)[1], (*z)[2]);
        // The first parameter is an angle, so its step is scaled by the radius; the second is
        // scaled by the length of the axis vector. With radius 2, a step of (0.5, 0) measures 1.
        return StepMetric([r = *r, zl](const Vec2& a, const Vec2& b) {
            return std::hypot(r * (b[0] - a[0]), zl * (b[1] - a[1]));
        });
    }
    return std::nullopt;
}

namespace {

// ring_segments compares refinement errors with the cylinder text literally, so changing the
// wording here means changing it there too.
const char* budget_message(bool curved) { return curved ? "cylinder trim budget exceeded" : "planar face budget exceeded"; }

bool is_curved_surface(std::string_view c) {
    return c == "CylSurf" || c == "SurfRev" || c == "ConeSurf" || c == "RuledSurf";
}

// The two faces listed on an edge's sides.
Result<const Fv::List*> face_pair(const Fv& edge) {
    const auto* faces = edge["m_pFace"].as_list();
    if (!faces) return fail("edge face pair");
    if (faces->size() != 2) return fail("edge face pair length");
    return faces;
}

Result<Segment> planar_shared_edge(const ObjectGraph& graph, PointerIndex index, std::size_t face, std::size_t edge,
                                   std::size_t side, Segment segment, std::uint64_t remaining) {
    const auto* faces = TRY(face_pair(graph.objects[edge].value));
    // face_pair has already ensured exactly two entries, so 1 - side is the opposite one. An edge
    // with no face there keeps its stored points.
    const auto other = TRY(index.resolve(edge, (*faces)[1 - side]));
    if (!other) return segment;
    const auto surface = TRY(index.resolve(*other, graph.objects[*other].value["m_pSurf"]));
    if (!surface) return fail("shared edge surface missing");
    if (!is_curved_surface(graph.objects[*surface].class_name)) return segment;
    return refined_plane_edge(graph, index, face, edge, side, segment, *other, *surface, remaining);
}

Result<Segment> curved_shared_edge(const ObjectGraph& graph, PointerIndex index, std::size_t face, std::size_t edge,
                                   std::size_t side, const Segment& segment, std::uint64_t remaining) {
    // An edge along one constant parameter is returned as it is, before the neighbouring face is
    // looked up.
    if (isoparametric_axis(segment)) return segment;
    const auto* faces = TRY(face_pair(graph.objects[edge].value));
    const auto other = TRY(index.resolve(edge, (*faces)[1 - side]));
    if (!other) return segment;
    const auto other_surface = TRY(index.resolve(*other, graph.objects[*other].value["m_pSurf"]));
    if (!other_surface) return segment;
    const auto own_surface = TRY(index.resolve(face, graph.objects[face].value["m_pSurf"]));
    if (!own_surface) return segment;
    const auto& theirs = graph.objects[*other_surface];
    const auto& ours = graph.objects[*own_surface];
    // Only a cylinder's own edges are refined here, and only against a plane or another cylinder;
    // other pairings return the segment unchanged.
    if (ours.class_name != "CylSurf") return segment;
    if (theirs.class_name == "Plane") return refined_curved_edge(ours.value, theirs.value, segment, remaining);
    if (theirs.class_name == "CylSurf")
        return refined_cylinder_pair_edge(graph, edge, side, segment, ours.value, theirs.value, remaining);
    return segment;
}

bool add_within(std::uint64_t& total, std::uint64_t n, std::uint64_t budget) {
    // The first test catches wraparound before the sum is formed. On failure total is left alone:
    // total 8, n 3 and budget 10 returns false with total still 8.
    if (n > std::numeric_limits<std::uint64_t>::max() - total || total + n > budget) return false;
    total += n;
    return true;
}

}  // namespace

Result<std::vector<Segment>> ring_segments(const ObjectGraph& graph, PointerIndex index, std::size_t face,
                                           std::size_t loop, bool curved, std::uint64_t point_budget) {
    const auto& loop_object = graph.objects[loop];
    if (loop_object.class_name != "EdgeLoopWithChainEnvelopes" && loop_object.class_name != "EdgeLoop")
        return fail(fmt::format("unsupported loop {}", loop_object.class_name));
    // A missing or non-boolean flag is rejected just like a loop marked open.
    const auto* open = loop_object.value["m_open"].as_bool();
    if (!open || *open) return fail("open face loop");
    const auto owner = TRY(index.resolve(loop, loop_object.value["m_pFace"]));
    if (!owner || *owner != face) return fail("loop owner mismatch");
    const auto first = TRY(index.resolve(loop, loop_object.value["m_next"]));
    if (!first) return fail("empty loop");
    std::vector<Segment> segments;
    // The chain ends by pointing back at the loop object, so a loop that points at itself has no
    // edges. The empty result is not an error here, but joined_ring refuses it.
    if (*first == loop) return segments;
    const char* over = budget_message(curved);
    std::uint64_t total = 0;
    std::set<std::size_t> visited;
    std::size_t edge = *first;
    while (true) {
        // Meeting an edge twice means the chain never returns to the loop object, so this check
        // guarantees the walk ends.
        if (!visited.insert(edge).second) return fail("edge chain cycle before loop sentinel");
        const auto& object = graph.objects[edge];
        if (object.class_name != "Edge") return fail("nonedge loop member");
        const Fv& v = object.value;
        const auto* faces = v["m_pFace"].as_list();
        if (!faces) return fail("edge face pair");
        std::optional<std::size_t> side;
        std::size_t sides = 0;
        for (std::size_t i = 0; i < faces->size(); ++i) {
            const auto target = TRY(index.resolve(edge, (*faces)[i]));
            if (target && *target == face) {
                side = i;
                ++sides;
            }
        }
        // The face must appear on exactly one side, since that index selects both the uv samples
        // and the next link. An edge with the same face on both sides is therefore refused.
        if (sides != 1) return fail("ambiguous edge face side");
        const std::size_t s = *side;
        const auto* ends = v["m_firstAndLastEdgePnts"].as_list();
        if (!ends) return fail("edge endpoints");
        if (ends->size() != 2) return fail("edge endpoint count");
        const auto* interior = v["m_interiorEdgePnts"].as_list();
        if (!interior) return fail("edge interior points");
        // Tests a copy of the total before any point is read, so an oversized edge fails early.
        // The real charge waits until after refinement, which may change the number of points.
        if (std::uint64_t probe = total; !add_within(probe, interior->size() + std::uint64_t{1}, point_budget))
            return fail(over);
        auto uv = [s](const Fv& sample) -> const Fv& {
            const auto* l = sample["uv"].as_list();
            // Static, so the returned reference stays valid when a sample has no uv entry for this
            // side.
            static const Fv null;
            return l && s < l->size() ? (*l)[s] : null;
        };
        Segment segment;
        segment.push_back(TRY(point<2>(uv((*ends)[0]))));
        for (const auto& sample : *interior) segment.push_back(TRY(point<2>(uv(sample))));
        segment.push_back(TRY(point<2>(uv((*ends)[1]))));
        const std::uint64_t remaining = point_budget - total;
        if (curved) {
            // On curved faces a failed refinement falls back to the stored points, which is why
            // segment is not moved into the call. Only an exhausted budget ends the loop. On
            // planar faces every refinement error is passed on.
            auto refined = curved_shared_edge(graph, index, face, edge, s, segment, remaining);
            if (refined)
                segment = std::move(*refined);
            else if (refined.error().message() == "cylinder trim budget exceeded")
                return std::unexpected(refined.error());
        } else {
            segment = TRY(planar_shared_edge(graph, index, face, edge, s, std::move(segment), remaining));
        }
        // Each edge costs one less than its points, because neighbours share an end. Edges of 3
        // and 4 points cost 2 + 3 = 5, the size of the ring once joined and closed. The empty
        // check keeps size() - 1 from wrapping.
        if (!add_within(total, segment.empty() ? 0 : segment.size() - 1, point_budget)) return fail(over);
        segments.push_back(std::move(segment));
        const auto* next = v["m_next"].as_list();
        // An edge holds one next link per side, and the link for this face's side must be followed
        // to stay on its loop.
        if (!next || s >= next->size() || (*next)[s].is_null()) return fail("null next edge");
        const auto target = TRY(index.resolve(edge, (*next)[s]));
        if (!target) return fail("null next edge");
        if (*target == loop) return segments;
        edge = *target;
    }
}

namespace {

double distance(const Vec2& a, const Vec2& b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

// The direction of the first segment fixes all the others, each being flipped if needed to
// continue from the current end. Take (0,0)-(1,0), (0,0)-(0,1) and (1,0)-(0,1): unreversed, the
// end (1,0) misses the second segment. With the first reversed, the ring runs (1,0), (0,0), (0,1)
// and closes.
std::optional<Ring> join_attempt(const std::vector<Segment>& segments, const StepMetric* metric, bool reverse_first) {
    Ring ring = segments[0];
    if (reverse_first) std::reverse(ring.begin(), ring.end());
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const auto& s = segments[i];
        const Vec2 e = ring.back();
        bool forward;
        if (distance(e, s.front()) < 1e-7) {
            forward = true;
        } else if (distance(e, s.back()) < 1e-7) {
            forward = false;
        } else if (metric) {
            const double df = (*metric)(e, s.front());
            const double dl = (*metric)(e, s.back());
            // Exactly one end must lie within 1e-5 in space. Distances 4e-6 and 0.5 pick the near
            // end, while 4e-6 and 6e-6 leave the direction undecided and the attempt fails.
            if (!(std::min(df, dl) < 1e-5 && std::max(df, dl) >= 1e-5)) return std::nullopt;
            forward = df < dl;
        } else {
            return std::nullopt;
        }
        // Skips the new segment's joining point, so the one already in the ring is kept when the
        // two differ slightly.
        if (forward)
            ring.insert(ring.end(), s.begin() + 1, s.end());
        else
            ring.insert(ring.end(), s.rbegin() + 1, s.rend());
    }
    const bool closed = distance(ring.front(), ring.back()) < 1e-7 || (metric && (*metric)(ring.back(), ring.front()) < 1e-5);
    if (!closed) return std::nullopt;
    // The last point repeats the first, so it is dropped and closure is implied from here on.
    ring.pop_back();
    return ring;
}

}  // namespace

std::optional<Ring> joined_within(const std::vector<Segment>& segments, const StepMetric* metric) {
    if (segments.empty()) return std::nullopt;
    // join_attempt calls front() and back() without checks, so empty segments must be stopped
    // first.
    for (const auto& s : segments)
        if (s.empty()) return std::nullopt;
    if (auto ring = join_attempt(segments, metric, false)) return ring;
    return join_attempt(segments, metric, true);
}

Result<Ring> joined_ring(std::vector<Segment> segments, const ObjectGraph& graph, PointerIndex index, std::size_t face) {
    const std::vector<Segment> owned = std::move(segments);
    if (owned.size() < 2) return fail("too few boundary edges");
    for (const auto& s : owned)
        if (s.empty()) return fail("empty boundary edge");
    // Matching in parameter space is tried first; the spatial metric serves only when that fails,
    // for ends that differ in parameters but nearly meet on the surface.
    auto ring = joined_within(owned, nullptr);
    if (!ring) {
        const auto metric = step_length(graph, index, face);
        if (!metric) return fail("disconnected UV boundary");
        // A segment whose own ends are closer than 1e-5 could match either way round under the
        // metric, so it rules the fallback out.
        for (const auto& s : owned)
            if (!((*metric)(s.front(), s.back()) >= 1e-5)) return fail("disconnected UV boundary");
        ring = joined_within(owned, &*metric);
        if (!ring) return fail("disconnected UV boundary");
    }
    Ring clean;
    for (const auto& p : *ring)
        if (clean.empty() || !(distance(clean.back(), p) < 1e-7)) clean.push_back(p);
    // Sums cross products to twice the signed area, wrapping from the last point to the first.
    // (0,0), (2,0), (2,1) gives 2, so an area of 1. The absolute value below accepts either
    // winding, and the ring keeps the one it has.
    double area = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const auto& p = clean[i];
        const auto& q = clean[(i + 1) % clean.size()];
        area += p[0] * q[1] - q[0] * p[1];
    }
    if (clean.size() < 3 || !(std::abs(area / 2) > 1e-12)) return fail("degenerate boundary");
    return clean;
}

// The budget is counted from zero on each call, so it limits one loop and not the whole face.
Result<Ring> ring_impl(const ObjectGraph& graph, PointerIndex index, std::size_t face, std::size_t loop, bool curved,
                       std::uint64_t point_budget) {
    auto segments = TRY(ring_segments(graph, index, face, loop, curved, point_budget));
    return joined_ring(std::move(segments), graph, index, face);
}

}  // namespace rvt::research::native_saved_mesh
