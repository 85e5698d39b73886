// Planar faces: outer rings triangulated with their holes, every boundary
// point kept in the mesh, the covered area checked against the rings'; the
// check that region faces tile their face; and the split of pinched rings.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "rvt/research/native_saved_mesh_faces_steps.hpp"
#include "support/triangulate.hpp"
#include "support/try.hpp"

namespace rvt::research::native_saved_mesh {

namespace {

namespace tri = support::triangulate;

// Work of one triangulation; over it the triangulator gives nothing.
constexpr std::uint64_t kTriangulationWork = 100'000'000;

// holes lists the index in points at which each hole ring starts. The result is a flat list of
// vertex indices, three per triangle, and both callers turn an empty one into an error.
std::vector<std::uint32_t> triangulate(const std::vector<Vec2>& points, const std::vector<std::size_t>& holes) {
    std::vector<tri::Point> flat;
    flat.reserve(points.size());
    for (const auto& p : points) flat.push_back({p[0], p[1]});
    tri::Options options;
    options.max_work = kTriangulationWork;
    options.whole_or_nothing = true;
    return tri::triangulate(flat, holes, options);
}

// Twice the signed area of the triangle, positive when a, b, c run counterclockwise: (0,0), (1,0),
// (0,1) gives 1.
double cross(const Vec2& a, const Vec2& b, const Vec2& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Even-odd test against the ring's edges.
bool inside(const Vec2& pt, const Ring& ring) {
    bool in = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % n];
        // The strict comparison on both ends counts a vertex at the height of pt for only one of
        // its two edges when the ring passes through that height. It also ensures that q[1] and
        // p[1] differ before the division. A point exactly on an edge may fall either way.
        if ((pt[1] < p[1]) != (pt[1] < q[1]) && pt[0] < p[0] + (pt[1] - p[1]) * (q[0] - p[0]) / (q[1] - p[1]))
            in = !in;
    }
    return in;
}

// Shoelace sum without its sign, so the ring's direction does not matter. An empty ring gives 0.
double ring_area(const Ring& ring) {
    double sum = 0;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % n];
        sum += p[0] * q[1] - q[0] * p[1];
    }
    return std::abs(sum / 2);
}

// Plain decimal text with the fewest digits that read back exactly.
std::string plain(double v) {
    // Fixed notation can be long, as 1e300 alone takes 301 digits, hence the large buffer. Should
    // it still not fit, the default format is used.
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : fmt::format("{}", v);
}

// The sum stops at the maximum instead of wrapping, so a spent budget cannot look unspent again.
// The counter keeps the excess, which lets a caller recognise it later.
bool add_work(std::uint64_t& work, std::uint64_t n) {
    work = n > std::numeric_limits<std::uint64_t>::max() - work ? std::numeric_limits<std::uint64_t>::max() : work + n;
    return work <= kPlanarFaceWork;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    // The test for zero protects the division. A product that would overflow becomes the maximum,
    // which any work limit then rejects.
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

// True only strictly between the ends: for a = (0,0), b = (2,0) the point (1,0) gives wd = 2 and
// dd = 4 and passes, while a itself gives wd = 0 and fails. The last term is distance times edge
// length, so long edges are judged more strictly.
bool on_edge(const Vec2& v, const Vec2& a, const Vec2& b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double wx = v[0] - a[0], wy = v[1] - a[1];
    const double dd = dx * dx + dy * dy;
    const double wd = wx * dx + wy * dy;
    return dd > 1e-24 && wd > 1e-12 && wd < dd - 1e-12 && std::abs(dx * wy - dy * wx) <= 1e-8;
}

using EdgeKey = std::pair<std::uint32_t, std::uint32_t>;
// The smaller index goes first, so an edge is found whichever way a triangle runs along it.
EdgeKey key(std::uint32_t a, std::uint32_t b) { return {std::min(a, b), std::max(a, b)}; }

// The remainder closes the ring: start 10 and count 4 give 10-11, 11-12, 12-13 and 10-13.
void add_ring_edges(std::set<EdgeKey>& edges, std::uint32_t start, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        edges.insert(key(start + static_cast<std::uint32_t>(i), start + static_cast<std::uint32_t>((i + 1) % count)));
}

// Puts every buffer vertex that the triangles leave out back on the triangle
// edge it lies on, or accepts it beside a kept vertex.
Result<void> repair_boundary(const std::vector<Vec2>& buffer, const std::set<EdgeKey>& boundary,
                             std::vector<Triangle>& triangles, std::uint64_t& work) {
    // The triangles' indices are used unchecked here; plane_mesh has tested them against the
    // buffer size beforehand.
    std::vector<bool> marked(buffer.size(), false);
    for (const auto& t : triangles)
        for (const auto i : t) marked[i] = true;
    auto collinear = [&](const Vec2& p, const Vec2& q, const Vec2& x) { return std::abs(cross(p, q, x)) <= 1e-8; };
    for (std::size_t vi = 0; vi < buffer.size(); ++vi) {
        if (marked[vi]) continue;
        const Vec2& v = buffer[vi];
        bool taken = false;
        for (std::size_t ti = 0; ti < triangles.size() && !taken; ++ti) {
            for (int e = 0; e < 3 && !taken; ++e) {
                // A copy, because the entry is overwritten below and push_back may move the whole
                // array.
                const auto t = triangles[ti];
                const std::uint32_t a = t[e], b = t[(e + 1) % 3], c = t[(e + 2) % 3];
                if (!add_work(work, 1)) return fail("planar face budget exceeded");
                // Quick case: the triangle edge is itself a ring edge.
                bool test = boundary.contains(key(a, b));
                if (!test) {
                    // When the triangulator skips v between a and b, the rings hold a-v and v-b
                    // but not a-b. The scan then finds a ring edge on the same line as a, b and v.
                    // It is charged with the full boundary size before it starts.
                    if (!add_work(work, boundary.size())) return fail("planar face budget exceeded");
                    for (const auto& [p, q] : boundary)
                        if (collinear(buffer[p], buffer[q], buffer[a]) && collinear(buffer[p], buffer[q], buffer[b]) &&
                            collinear(buffer[p], buffer[q], v)) {
                            test = true;
                            break;
                        }
                }
                if (test && on_edge(v, buffer[a], buffer[b])) {
                    const auto vv = static_cast<std::uint32_t>(vi);
                    // Cutting a, b, c at v into a, v, c and v, b, c keeps the winding and the
                    // total area. The appended half is searched for later vertices too, so several
                    // skipped points on one edge are put back in turn.
                    triangles[ti] = {a, vv, c};
                    triangles.push_back({vv, b, c});
                    marked[vi] = true;
                    taken = true;
                }
            }
        }
        if (taken) continue;
        // A vertex within 1e-7 of one already used, as where a hole touches the outer ring, needs
        // no triangle of its own.
        for (std::size_t o = 0; o < buffer.size() && !taken; ++o)
            taken = o != vi && marked[o] && std::hypot(buffer[o][0] - v[0], buffer[o][1] - v[1]) < 1e-7;
        if (!taken) return fail("boundary sample was discarded by triangulation");
        // Marking it lets a further duplicate be accepted beside this one.
        marked[vi] = true;
    }
    return {};
}

}  // namespace

// Each outer ring is meshed with its direct holes in a local buffer, repaired, checked by area and
// then appended. A failure of one ring fails the whole face.
Result<PlaneMesh> plane_mesh(const std::vector<Ring>& rings, bool ccw, const Vec3& origin, const Vec3& x_axis,
                             const Vec3& y_axis, std::uint64_t& work) {
    std::vector<std::size_t> depth(rings.size(), 0);
    for (std::size_t i = 0; i < rings.size(); ++i)
        for (std::size_t j = 0; j < rings.size(); ++j)
            if (i != j && !rings[i].empty() && inside(rings[i][0], rings[j])) ++depth[i];
    PlaneMesh out;
    for (std::size_t o = 0; o < rings.size(); ++o) {
        if (depth[o] % 2 != 0 || rings[o].empty()) continue;
        std::vector<Vec2> buffer = rings[o];
        std::set<EdgeKey> boundary;
        add_ring_edges(boundary, 0, buffer.size());
        double expected = ring_area(rings[o]);
        std::vector<std::size_t> holes;
        for (std::size_t h = 0; h < rings.size(); ++h) {
            // Only holes exactly one level deeper and inside this ring belong to it; deeper rings
            // are handled as islands of their own.
            if (h == o || rings[h].empty() || depth[h] != depth[o] + 1 || !inside(rings[h][0], rings[o])) continue;
            holes.push_back(buffer.size());
            add_ring_edges(boundary, static_cast<std::uint32_t>(buffer.size()), rings[h].size());
            buffer.insert(buffer.end(), rings[h].begin(), rings[h].end());
            // An outer ring of area 100 with a hole of area 4 leaves an expected area of 96.
            expected -= ring_area(rings[h]);
        }
        const auto flat = triangulate(buffer, holes);
        if (flat.empty() || flat.size() % 3 != 0) return fail("triangulation failed");
        std::vector<Triangle> triangles;
        for (std::size_t i = 0; i < flat.size(); i += 3) {
            const Triangle t{flat[i], flat[i + 1], flat[i + 2]};
            for (const auto v : t)
                if (v >= buffer.size()) return fail("triangle bounds");
            // Slivers are dropped before the repair, so a vertex used only by slivers counts as
            // left out and is put back on a proper edge.
            if (std::abs(cross(buffer[t[0]], buffer[t[1]], buffer[t[2]])) > 1e-12) triangles.push_back(t);
        }
        // Has to run while the triangles still hold buffer indices, before the offset is added.
        TRY(repair_boundary(buffer, boundary, triangles, work));
        // Offsets stay within 32 bits: the output never holds more points.
        if (out.points.size() + buffer.size() > std::numeric_limits<std::uint32_t>::max())
            return fail("triangle bounds");
        const auto offset = static_cast<std::uint32_t>(out.points.size());
        double area = 0;
        for (const auto& t : triangles) {
            for (const auto v : t)
                if (v >= buffer.size()) return fail("triangle bounds");
            const double c = cross(buffer[t[0]], buffer[t[1]], buffer[t[2]]);
            area += std::abs(c) / 2;
            // The repair can create new slivers, so they are filtered again here.
            if (!(std::abs(c) > 1e-12)) continue;
            // Swapping the last two vertices reverses a triangle, so the whole output follows ccw
            // whatever direction the triangulator returned.
            if (ccw == (c > 0))
                out.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
            else
                out.triangles.push_back({t[0] + offset, t[2] + offset, t[1] + offset});
        }
        // The tolerance is relative above an area of 1 and a fixed 1e-7 below it. A NaN area fails
        // the negated comparison.
        const double scale = std::isnan(expected) ? 1.0 : std::max(expected, 1.0);
        if (!(std::abs(area - expected) <= 1e-7 * scale))
            return fail(fmt::format("{}: {} vs {}", "triangulated area mismatch", plain(area), plain(expected)));
        // The whole buffer is appended in its order, as offset + index relies on it, and so each
        // boundary sample is kept.
        for (const auto& p : buffer)
            out.points.push_back({origin[0] + p[0] * x_axis[0] + p[1] * y_axis[0],
                                  origin[1] + p[0] * x_axis[1] + p[1] * y_axis[1],
                                  origin[2] + p[0] * x_axis[2] + p[1] * y_axis[2]});
    }
    // Reached without triangles when the rings are all empty or none were given.
    if (out.triangles.empty()) return fail("no bounded triangles");
    return out;
}

// The ring is taken without holes and each triangle is turned counterclockwise, which
// shared_area_of needs for its clipping.
Result<std::vector<CoordTriangle>> triangles_of(const Ring& polygon) {
    const auto flat = triangulate(polygon, {});
    std::vector<CoordTriangle> out;
    double area = 0;
    for (std::size_t i = 0; i + 2 < flat.size(); i += 3) {
        if (flat[i] >= polygon.size() || flat[i + 1] >= polygon.size() || flat[i + 2] >= polygon.size())
            return fail("face regions need subdivision");
        CoordTriangle t{polygon[flat[i]], polygon[flat[i + 1]], polygon[flat[i + 2]]};
        const double c = cross(t[0], t[1], t[2]);
        if (!(std::abs(c) > 1e-14)) continue;
        // Swapping two corners changes a negative signed area into a positive one.
        if (c < 0) std::swap(t[1], t[2]);
        out.push_back(t);
        area += std::abs(c) / 2;
    }
    const double expected = ring_area(polygon);
    // The floor of 1e-6 keeps a usable tolerance for tiny polygons: area 0.5 allows 5e-8, and
    // anything below the floor 1e-13. An empty triangulation also ends here.
    if (out.empty() || !(std::abs(area - expected) <= 1e-7 * std::max(expected, 1e-6)))
        return fail("face regions need subdivision");
    return out;
}

// Clips each triangle of a against the three edge lines of each triangle of b and adds up what
// remains. Triangles within one list must not overlap, or their common area would be counted
// twice.
Result<double> shared_area_of(const std::vector<CoordTriangle>& a, const std::vector<CoordTriangle>& b,
                              std::uint64_t& pairs) {
    // add_work serves only as a saturating sum here; its own limit does not apply. The count runs
    // on across calls that pass the same counter, so the bound of four million covers a whole
    // regions_cover check.
    add_work(pairs, saturating_mul(a.size(), b.size()));
    if (pairs > 4'000'000) return fail("face regions need subdivision");
    double total = 0;
    std::vector<Vec2> poly, next;
    for (const auto& ta : a)
        for (const auto& tb : b) {
            poly.assign(ta.begin(), ta.end());
            for (int e = 0; e < 3 && poly.size() >= 3; ++e) {
                const Vec2& s0 = tb[e];
                const Vec2& s1 = tb[(e + 1) % 3];
                next.clear();
                for (std::size_t i = 0; i < poly.size(); ++i) {
                    const Vec2& p = poly[i];
                    const Vec2& q = poly[(i + 1) % poly.size()];
                    const double sp = cross(s0, s1, p), sq = cross(s0, s1, q);
                    // The inner side is where the value is not negative, which holds only for a
                    // counterclockwise tb.
                    if (sp >= 0) next.push_back(p);
                    if ((sp >= 0) != (sq >= 0)) {
                        // The signs differ, so the divisor cannot be zero. With sp = 1 and sq =
                        // -3, t is 0.25 and the cut lies a quarter of the way from p to q.
                        const double t = sp / (sp - sq);
                        next.push_back({p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t});
                    }
                }
                poly.swap(next);
            }
            if (poly.size() >= 3) total += ring_area(poly);
        }
    return total;
}

namespace {

using Placement = std::array<double, 9>;

// Origin, x axis and y axis in one array, so that two planes can be compared number by number.
Result<Placement> plane_placement(const Fv& plane) {
    const auto o = TRY(point<3>(plane["m_origin"]));
    const auto x = TRY(point<3>(plane["m_xVec"]));
    const auto y = TRY(point<3>(plane["m_yVec"]));
    return Placement{o[0], o[1], o[2], x[0], x[1], x[2], y[0], y[1], y[2]};
}

std::unexpected<rvt::error::Error> subdivide() { return fail("face regions need subdivision"); }

// The ring of a face that has exactly one loop; `remaining` ring points are
// shared by the face and all its regions.
Result<Ring> single_loop_ring(const ObjectGraph& graph, PointerIndex index, std::size_t face, std::uint64_t& remaining) {
    const auto loop = TRY(index.resolve(face, graph.objects[face].value["m_pFirstLoop"]));
    if (!loop) return subdivide();
    // A second loop, such as a hole, ends the check, because the area comparison works with a
    // single ring per face.
    const auto second = TRY(index.resolve(*loop, graph.objects[*loop].value["m_nextLoop"]));
    if (second) return subdivide();
    auto segments = TRY(ring_segments(graph, index, face, *loop, true, remaining));
    auto ring = TRY(joined_ring(std::move(segments), graph, index, face));
    // Taking no more than what is left keeps the unsigned counter from wrapping below zero.
    remaining -= std::min<std::uint64_t>(remaining, ring.size());
    return ring;
}

bool on_boundary(const Vec2& pt, const Ring& ring) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % ring.size()];
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const double dd = dx * dx + dy * dy;
        // Projects the point onto the edge and clamps it to the ends. An edge of zero length gives
        // t = 0, so the distance to its one point is measured.
        double t = dd > 0 ? ((pt[0] - a[0]) * dx + (pt[1] - a[1]) * dy) / dd : 0;
        t = std::clamp(t, 0.0, 1.0);
        if (std::hypot(pt[0] - (a[0] + t * dx), pt[1] - (a[1] + t * dy)) <= 1e-7) return true;
    }
    return false;
}

// Region corners commonly lie on the face's border, where the even-odd test may go either way; the
// distance test settles those in favour of inside.
bool inside_or_on(const Vec2& pt, const Ring& ring) {
    bool in = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % n];
        if ((a[1] > pt[1]) != (b[1] > pt[1]) && pt[0] < a[0] + (pt[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1])) in = !in;
    }
    return in || on_boundary(pt, ring);
}

// The area comparisons of the tiling check; false when the regions do not
// tile the face (an error of the helpers counts as not tiling).
bool regions_cover(const Ring& face_ring, const std::vector<Ring>& region_rings, std::uint64_t& work) {
    // Three area tests together prove the tiling: each region lies within the face, no two
    // overlap, and their sum equals the face. All share a tolerance of 1e-7 of the face area, so
    // 1e-5 for an area of 100.
    const double face_area = ring_area(face_ring);
    const auto face_triangles = triangles_of(face_ring);
    if (!face_triangles) return false;
    const double tolerance = std::max(face_area, 1e-6) * 1e-7;
    std::uint64_t pairs = 0;
    std::vector<std::vector<CoordTriangle>> kept;
    double sum = 0;
    for (const auto& r : region_rings) {
        if (!add_work(work, saturating_mul(r.size(), face_ring.size()))) return false;
        // Corners inside are necessary but not enough: in a concave face the edge between two
        // inner corners may run outside. The shared area below catches that.
        for (const auto& p : r)
            if (!inside_or_on(p, face_ring)) return false;
        auto triangles = triangles_of(r);
        if (!triangles) return false;
        const double area = ring_area(r);
        const auto shared = shared_area_of(*triangles, *face_triangles, pairs);
        if (!shared || !(std::abs(*shared - area) <= tolerance)) return false;
        kept.push_back(std::move(*triangles));
        sum += area;
    }
    for (std::size_t i = 0; i < kept.size(); ++i)
        for (std::size_t j = i + 1; j < kept.size(); ++j) {
            const auto shared = shared_area_of(kept[i], kept[j], pairs);
            // Neighbouring regions share only borders, so their common area has to vanish apart
            // from rounding.
            if (!shared || !(*shared <= tolerance)) return false;
        }
    return std::abs(sum - face_area) <= tolerance;
}

}  // namespace

Result<void> plane_regions_tile(const ObjectGraph& graph, PointerIndex index, std::size_t face, std::size_t plane,
                                const Fv::List& regions, std::uint64_t& work) {
    const auto placement = TRY(plane_placement(graph.objects[plane].value));
    // One allowance of ring points for the face and all its regions together, reduced by each
    // single_loop_ring call.
    std::uint64_t remaining = kPlanarRingPoints;
    const auto face_ring = TRY(single_loop_ring(graph, index, face, remaining));
    // Limits the comparison of each region with each other, whose number grows with the square of
    // the count.
    if (regions.size() > 256) return subdivide();
    std::set<std::size_t> seen;
    std::vector<Ring> region_rings;
    for (const auto& entry : regions) {
        const auto region = TRY(index.resolve(face, entry));
        // An entry that resolves to nothing or to a region already seen is refused; a repeated
        // region would overlap itself.
        if (!region || !seen.insert(*region).second) return subdivide();
        const auto& object = graph.objects[*region];
        const auto* own = object.value["m_faceRegions"].as_list();
        // A region must have an empty region list of its own, so nesting is not followed.
        if (object.class_name != "Face" || !own || !own->empty()) return subdivide();
        const auto surface = TRY(index.resolve(*region, object.value["m_pSurf"]));
        if (!surface || graph.objects[*surface].class_name != "Plane") return subdivide();
        const auto theirs = TRY(plane_placement(graph.objects[*surface].value));
        // The rings are compared as plain parameter pairs, which mean the same points only in the
        // same frame. Even the same plane with turned axes is therefore refused.
        for (std::size_t i = 0; i < placement.size(); ++i)
            if (!(std::abs(theirs[i] - placement[i]) <= 1e-9)) return subdivide();
        region_rings.push_back(TRY(single_loop_ring(graph, index, *region, remaining)));
    }
    if (regions_cover(face_ring, region_rings, work)) return {};
    // regions_cover answers false for a spent budget as well, so the counter shows which case it
    // was.
    if (work > kPlanarFaceWork) return fail("planar face budget exceeded");
    return subdivide();
}

// Returns nothing when no ring touches itself, even if repeated points were found on the way. With
// a split, the result holds all rings, the untouched ones too, cleaned of repeated points.
Result<std::optional<std::vector<Ring>>> split_pinched_rings(const std::vector<Ring>& rings, std::uint64_t& work) {
    std::vector<Ring> out;
    bool split = false;
    for (const auto& input : rings) {
        std::vector<Ring> stack{input};
        while (!stack.empty()) {
            Ring& top = stack.back();
            Ring clean;
            // Repeated neighbours are removed first, and the loop below does the same across the
            // closing edge. Otherwise the search would take them for a pinch and cut off a ring of
            // one point.
            for (const auto& p : top)
                if (clean.empty() || !(std::hypot(p[0] - clean.back()[0], p[1] - clean.back()[1]) < 1e-7))
                    clean.push_back(p);
            while (clean.size() >= 2 &&
                   std::hypot(clean.back()[0] - clean.front()[0], clean.back()[1] - clean.front()[1]) < 1e-7)
                clean.pop_back();
            if (clean.empty()) {
                stack.pop_back();
                continue;
            }
            const std::size_t h = clean.size();
            std::optional<std::pair<std::size_t, std::size_t>> pinch;
            for (std::size_t k = 0; k + 1 < h && !pinch; ++k)
                for (std::size_t m = k + 1; m < h; ++m) {
                    if (work >= kPlanarFaceWork) {
                        // Set just above the limit so that a caller testing for work beyond
                        // kPlanarFaceWork sees the budget as spent.
                        work = std::max<std::uint64_t>(work, kPlanarFaceWork + 1);
                        return fail("planar face budget exceeded");
                    }
                    ++work;
                    if (std::hypot(clean[k][0] - clean[m][0], clean[k][1] - clean[m][1]) < 1e-7) {
                        pinch = std::pair{k, m};
                        break;
                    }
                }
            if (!pinch) {
                // A remainder of one or two points encloses nothing and is dropped.
                if (clean.size() >= 3) out.push_back(std::move(clean));
                stack.pop_back();
                continue;
            }
            split = true;
            const auto [k, m] = *pinch;
            // The ring is cut in two at the touching points k and m. With points 0 to 5 where 1
            // and 4 coincide, a becomes 2, 3, 1 and b becomes 0, 4, 5. Their sizes add up to the
            // old one and each is smaller, so the loop ends.
            Ring a(clean.begin() + static_cast<std::ptrdiff_t>(k) + 1, clean.begin() + static_cast<std::ptrdiff_t>(m));
            a.push_back(clean[k]);
            Ring b(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(k));
            b.insert(b.end(), clean.begin() + static_cast<std::ptrdiff_t>(m), clean.end());
            // With k = 0, b would start at the touching point; the rotation moves it to the end,
            // where a has it too. If 0 and 3 of six points coincide, 3, 4, 5 becomes 4, 5, 3.
            if (k == 0 && b.size() > 1) std::rotate(b.begin(), b.begin() + 1, b.end());
            // top refers into the stack, so it must be assigned before push_back, which may move
            // the elements. b is then examined first, and its rings come before those of a in the
            // output.
            top = std::move(a);
            stack.push_back(std::move(b));
        }
    }
    if (!split) return std::optional<std::vector<Ring>>{};
    return std::optional<std::vector<Ring>>{std::move(out)};
}

}  // namespace rvt::research::native_saved_mesh
