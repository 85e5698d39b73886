// Closed-mesh volumes, flat faces and prisms of saved meshes.

#include "rvt/ifc/mesh_volume.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "rvt/ifc/mesh_vectors.hpp"

namespace rvt::ifc::mesh_volume {

namespace {

using namespace mesh_vectors;

// Welds the corners of a triangle list, tests that every edge is met once from each side, and sums
// signed tetrahedra for the volume. Separately it sorts triangles into planes, to see a mesh as
// two caps and its sides along a given axis. The longest-prism search joins both: it takes volume
// and counts from the closed-mesh test, collects edge directions as candidate axes and tries each
// through the plane sorting. State is local to a call, except the parent array that callers hand
// to join_roots.
constexpr double kWeldStep = 1e-6;
constexpr std::size_t kMaxPlanes = 32;
constexpr std::size_t kMaxDirections = 48;

// Each step points x at its grandparent before moving there, which shortens later lookups without
// changing the root that is found.
std::uint32_t root_of(std::vector<std::uint32_t>& parents, std::uint32_t x) {
    while (parents[x] != x) {
        parents[x] = parents[parents[x]];
        x = parents[x];
    }
    return x;
}

// The normal and offset stay those of the first triangle on the plane; later ones are compared
// with it, not with an average. centroid_sum is weighted by area and must be divided by it before
// use.
struct PlaneGroup {
    Point3 normal;
    double offset = 0.0;
    double area = 0.0;
    Point3 centroid_sum;
};

}  // namespace

// Every chain in the array must end at an entry that names itself, since the root search stops
// only there.
void join_roots(std::vector<std::uint32_t>& parents, std::uint32_t a, std::uint32_t b) {
    const auto ra = root_of(parents, a), rb = root_of(parents, b);
    if (ra != rb) parents[rb] = ra;
}

std::optional<ClosedMesh> closed_mesh(std::span<const Point3> points, std::span<const Triangle> triangles) {
    if (points.empty()) return std::nullopt;
    absl::flat_hash_map<GridKey, std::uint32_t> weld;
    std::vector<std::uint32_t> remap;
    Point3 sum;
    for (const auto& p : points) {
        if (!finite(p)) return std::nullopt;
        const auto next = weld.size();
        if (next > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        // Corners that round to the same 1e-6 cell share one id, numbered by first appearance:
        // 2.0000003 and 2.0 both fall in cell 2000000.
        const auto [it, fresh] = weld.try_emplace(grid_key(p, kWeldStep), static_cast<std::uint32_t>(next));
        remap.push_back(it->second);
        sum = add(sum, p);
    }
    // A closed surface gives the same volume from any reference point; the mean keeps the products
    // small when the mesh lies far from the origin, so less precision is lost.
    const Point3 c = scale(sum, 1.0 / static_cast<double>(points.size()));
    std::vector<std::uint32_t> parents(weld.size());
    for (std::uint32_t k = 0; k < parents.size(); ++k) parents[k] = k;

    absl::flat_hash_map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> edges;
    absl::flat_hash_set<std::uint32_t> used;
    std::uint64_t kept = 0;
    double volume = 0.0;
    for (const auto& t : triangles) {
        if (t[0] >= points.size() || t[1] >= points.size() || t[2] >= points.size()) return std::nullopt;
        const std::uint32_t p = remap[t[0]], q = remap[t[1]], r = remap[t[2]];
        // A triangle that welding squeezed into an edge is dropped, and its two neighbours then
        // pair with each other across that edge.
        if (p == q || q == r || r == p) continue;
        used.insert(p);
        used.insert(q);
        used.insert(r);
        join_roots(parents, p, q);
        join_roots(parents, q, r);
        ++kept;
        ++edges[{p, q}];
        ++edges[{q, r}];
        ++edges[{r, p}];
        const Point3 a = sub(points[t[0]], c), b = sub(points[t[1]], c), d = sub(points[t[2]], c);
        // Adds six times the signed volume of the tetrahedron between the mean point and this
        // triangle.
        volume += dot(a, cross(b, d));
    }
    if (edges.empty()) return std::nullopt;
    for (const auto& [edge, count] : edges) {
        // Two triangles running the same way along an edge, or three sharing it, give a count
        // above one; an open border lacks the reverse edge.
        if (count != 1) return std::nullopt;
        const auto back = edges.find(std::pair{edge.second, edge.first});
        if (back == edges.end() || back->second != 1) return std::nullopt;
    }
    absl::flat_hash_set<std::uint32_t> roots;
    // Only corners of kept triangles are walked, so stray points do not count as components.
    for (const auto v : used) {
        auto x = v;
        while (parents[x] != x) x = parents[x];
        roots.insert(x);
    }
    // The sign depends on whether the winding faces in or out. Shells wound opposite ways
    // subtract, so a cavity reduces the sum.
    const double enclosed = std::abs(volume) / 6.0;
    if (!(enclosed > 0.0) || !std::isfinite(enclosed)) return std::nullopt;
    return ClosedMesh{enclosed, used.size(), kept, roots.size()};
}

bool all_faces_flat(std::span<const Primitive> primitives) {
    if (primitives.empty()) return false;
    for (const auto& p : primitives) {
        if (p.normals.empty()) return false;
        const auto& first = p.normals.front();
        // The reference is the first normal of the same primitive, so separate faces may point
        // different ways. The negated test also refuses NaN.
        for (const auto& n : p.normals)
            for (int k = 0; k < 3; ++k)
                if (!(std::abs(n[k] - first[k]) <= 1e-9)) return false;
    }
    return true;
}

std::optional<AxisPrism> prism_along(std::span<const Point3> points, std::span<const Triangle> triangles, Point3 axis) {
    const double l2 = dot(axis, axis), l = std::sqrt(l2);
    if (!(l2 > 0.0) || !std::isfinite(l)) return std::nullopt;
    const Point3 d = scale(axis, 1.0 / l);
    std::vector<PlaneGroup> groups;
    double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
    for (const auto& t : triangles) {
        if (t[0] >= points.size() || t[1] >= points.size() || t[2] >= points.size()) return std::nullopt;
        const Point3 a = points[t[0]], b = points[t[1]], c = points[t[2]];
        if (!finite(a) || !finite(b) || !finite(c)) return std::nullopt;
        const Point3 n = normal_of(a, b, c);
        const double m = norm(n);
        // m is twice the area, so slivers below 1e-11 are skipped before the division, and they do
        // not extend the length either.
        if (m < 2e-11) continue;
        const Point3 u = scale(n, 1.0 / m);
        const double o = dot(u, a);
        PlaneGroup* match = nullptr;
        for (auto& g : groups) {
            const double cosine = dot(u, g.normal), s = cosine < 0 ? -1.0 : 1.0;
            // A triangle facing the other way on the same plane has cosine and offset both
            // negated: normal (0,0,1) at 3 against (0,0,-1) at -3 gives s = -1 and a difference of
            // 0. The cosine limit allows about 0.26 degrees.
            if (std::abs(cosine) > 0.99999 && std::abs(o - s * g.offset) < 7e-4) {
                match = &g;
                break;
            }
        }
        for (const double e : {dot(d, a), dot(d, b), dot(d, c)}) {
            lo = std::min(lo, e);
            hi = std::max(hi, e);
        }
        const double area = m * 0.5;
        const Point3 centre = scale(add(add(a, b), c), 1.0 / 3.0);
        if (match) {
            match->area += area;
            match->centroid_sum = add(match->centroid_sum, scale(centre, area));
        } else {
            if (groups.size() == kMaxPlanes) return std::nullopt;
            groups.push_back({u, o, area, scale(centre, area)});
        }
    }
    if (groups.empty()) return std::nullopt;
    AxisPrism out;
    std::size_t caps = 0;
    for (const auto& g : groups) {
        const double e = std::abs(dot(d, g.normal));
        // e is 0 for a plane along the axis and 1 for one square to it. Anything above 0.001 is a
        // cap, even a slanted one.
        if (e <= 0.001) {
            out.side_area += g.area;
            continue;
        }
        // Further caps are counted but not stored, since the array holds two; the count then
        // refuses the mesh.
        if (caps < 2) out.caps[caps] = {g.area, scale(g.centroid_sum, 1.0 / g.area), e > 0.9999};
        ++caps;
    }
    if (caps != 2) return std::nullopt;
    out.length = hi - lo;
    return out;
}

std::optional<FlatPrism> longest_flat_prism(std::span<const Point3> points, std::span<const Triangle> triangles) {
    const auto closed = closed_mesh(points, triangles);
    // A closed triangle mesh has 3F/2 edges, so Euler's V - E + F = 2 becomes 2V - F = 4. A box
    // passes with 8 corners and 12 triangles; a ring with a hole through it gives 0 and is
    // refused.
    if (!closed || closed->components != 1 ||
        2 * static_cast<std::int64_t>(closed->vertices) - static_cast<std::int64_t>(closed->triangles) != 4)
        return std::nullopt;
    std::vector<Point3> directions;
    for (const auto& t : triangles) {
        if (t[0] >= points.size() || t[1] >= points.size() || t[2] >= points.size()) return std::nullopt;
        const std::pair<std::uint32_t, std::uint32_t> edges[] = {{t[0], t[1]}, {t[1], t[2]}, {t[2], t[0]}};
        for (const auto& [from, to] : edges) {
            const Point3 v = sub(points[to], points[from]);
            const double l = norm(v);
            if (!std::isfinite(l) || !(l * l > 0.0)) continue;
            const Point3 u = scale(v, 1.0 / l);
            bool known = false;
            // Parallel and opposite edges count as one direction, and the first one met keeps its
            // sign.
            for (const auto& w : directions)
                if (std::abs(dot(u, w)) > 0.99999) {
                    known = true;
                    break;
                }
            if (known) continue;
            if (directions.size() == kMaxDirections) return std::nullopt;
            directions.push_back(u);
        }
    }
    std::optional<FlatPrism> best;
    bool tie = false;
    for (const auto& u : directions) {
        const auto prism = prism_along(points, triangles, u);
        if (!prism) continue;
        const double a0 = prism->caps[0].area, a1 = prism->caps[1].area;
        if (!(std::abs(a0 - a1) <= 1e-4 * std::max(a0, a1)) || !prism->caps[0].square || !prism->caps[1].square ||
            !(prism->length > 0.0))
            continue;
        if (!best) {
            best = FlatPrism{*prism, u, 0.0, 0.0};
            tie = false;
            continue;
        }
        const double len = prism->length;
        if (std::abs(len - best->length) <= 1e-6 * std::max(len, best->length)) {
            // Equal length along an axis more than about 2.6 degrees away leaves no single longest
            // prism, so a cube is refused.
            if (std::abs(dot(u, best->direction)) < 0.999) tie = true;
            continue;
        }
        if (len < best->length) continue;
        best = FlatPrism{*prism, u, 0.0, 0.0};
        // A longer prism settles earlier ties: a 2 x 2 x 5 box may tie at 2 until 5 is found.
        tie = false;
    }
    if (!best || tie) return std::nullopt;
    best->cap_area = (best->caps[0].area + best->caps[1].area) * 0.5;
    best->volume = closed->volume;
    if (!(std::abs(closed->volume - best->length * best->cap_area) <= 1e-4 * closed->volume)) return std::nullopt;
    return best;
}

}  // namespace rvt::ifc::mesh_volume
