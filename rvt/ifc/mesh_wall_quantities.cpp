// Wall volumes, heights and side areas from saved faces.

#include "rvt/ifc/mesh_wall_quantities.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <map>
#include <set>

#include <absl/container/flat_hash_map.h>

#include "rvt/ifc/mesh_vectors.hpp"
#include "rvt/ifc/mesh_volume.hpp"

namespace rvt::ifc::mesh_wall_quantities {

namespace {

using namespace mesh_vectors;
using Corners = std::array<Point3, 3>;

// Sorts the saved faces of a wall into vertical sides, level faces and sloped ones, while
// gathering their triangles into one list that has to close as a single solid. That solid gives
// volume and height; if it does not close, nothing is returned. Side areas come last, and are
// filled in only when there are one to four vertical faces or when the opening boxes explain the
// surplus ones. A side's net area is summed from its triangles and its gross area from its
// outline, with NaN standing for an outline that could not be followed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMargin = 0.01;

// Starts with lo above hi, so the first value added sets both ends.
struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Within the other range widened by the margin; NaN is outside.
    bool inside(const Range& o) const { return lo >= o.lo - kMargin && hi <= o.hi + kMargin; }
};

// Extents in the frame turned by the wall angle, the same one PlanBox uses, so the two compare
// directly.
struct FaceBox {
    Range u, v, z;
};

struct LevelFace {
    Range u, v;
    double z = 0.0;
};

struct PlanBox {
    Range u, v;
    double bottom = 0.0, top = 0.0;
};

// The area the outline of a vertical face encloses: its boundary edges
// followed from vertex to vertex, the largest loop counted.
double outline_area(const std::vector<Corners>& triangles, double nx, double ny) {
    absl::flat_hash_map<GridKey, std::uint32_t> weld;
    std::vector<Point3> at;
    const auto id_of = [&](Point3 p) {
        // Triangles bring their own copies of shared corners; welding gives the copies one id,
        // without which no edge would find its reverse.
        const auto [it, fresh] = weld.try_emplace(grid_key(p, 1e-6), static_cast<std::uint32_t>(at.size()));
        if (fresh) at.push_back(p);
        return it->second;
    };
    std::set<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (const auto& t : triangles) {
        const std::uint32_t a = id_of(t[0]), b = id_of(t[1]), c = id_of(t[2]);
        edges.insert({a, b});
        edges.insert({b, c});
        edges.insert({c, a});
    }
    std::map<std::uint32_t, std::uint32_t> successor;
    for (const auto& [a, b] : edges) {
        // An edge inside the face is run both ways by its two triangles and drops out; what
        // remains is the outline and the rims of holes.
        if (edges.contains({b, a})) continue;
        // Two border edges leaving one vertex, as where two loops touch, make the way on
        // ambiguous.
        if (!successor.emplace(a, b).second) return kNaN;
    }
    if (successor.empty()) return kNaN;
    // Horizontal position within the face, measured at right angles to its normal: for normal (1,
    // 0) it is simply y.
    const auto along = [&](std::uint32_t w) { return nx * at[w].y - ny * at[w].x; };
    std::set<std::uint32_t> visited;
    double largest = 0.0;
    for (const auto& [start, first_next] : successor) {
        if (visited.contains(start)) continue;
        double sum = 0.0;
        std::uint32_t p = start;
        for (;;) {
            visited.insert(p);
            const auto next = successor.find(p);
            if (next == successor.end()) return kNaN;
            const std::uint32_t q = next->second;
            // Shoelace term in the plane of the face. An outline 4 wide and 3 high sums to 24 and
            // so gives 12; a 1 x 1 window loop gives 1 and loses to it, which is why the result
            // includes the holes.
            sum += along(p) * at[q].z - at[p].z * along(q);
            if (q == start) break;
            // Meeting a visited vertex other than the start means the path never closes on itself.
            if (visited.contains(q)) return kNaN;
            p = q;
        }
        largest = std::max(largest, std::abs(sum) / 2.0);
    }
    return largest == 0.0 ? kNaN : largest;
}

}  // namespace

SideAreas largest_side_areas(std::span<const Side> sides) {
    if (sides.empty()) return {};
    if (sides.size() == 1) return {SideAreas::Kind::NetOnly, sides.front().net, 0.0};
    // The two largest by net area (total order), the earlier of equal ones first.
    const auto largest = [&](std::optional<std::size_t> skip) {
        std::optional<std::size_t> best;
        for (std::size_t k = 0; k < sides.size(); ++k)
            if (k != skip && (!best || std::strong_order(sides[k].net, sides[*best].net) > 0)) best = k;
        // There is a best only if a side is left after the skip; the early returns above ensure at
        // least two.
        return *best;
    };
    const std::size_t first = largest(std::nullopt);
    const Side& s0 = sides[first];
    const Side& s1 = sides[largest(first)];
    const double g0 = s0.gross, g1 = s1.gross;
    // Gross is reported only when the two largest sides face opposite ways and their outlines
    // agree to 1e-5, so 12 and 12.0001 pass. A NaN outline falls through to net only.
    if (s0.nx * s1.nx + s0.ny * s1.ny < -0.999 && std::isfinite(g0) && std::isfinite(g1) &&
        std::abs(g0 - g1) <= 1e-5 * std::max(g0, g1))
        return {SideAreas::Kind::NetAndGross, s0.net, std::max(g0, g1)};
    return {SideAreas::Kind::NetOnly, s0.net, 0.0};
}

std::optional<WallMeshQuantities> wall_mesh_quantities(std::span<const Primitive> primitives,
                                                       std::span<const OpeningBox> boxes, bool openings_unread,
                                                       double angle) {
    // Turns plan coordinates so that u runs along the wall angle and v across it; at 90 degrees u
    // is y and v is -x.
    const double c = std::cos(angle), s = std::sin(angle);
    const auto u_of = [&](Point3 p) { return c * p.x + s * p.y; };
    const auto v_of = [&](Point3 p) { return c * p.y - s * p.x; };

    std::vector<Side> sides;
    std::vector<FaceBox> face_boxes;
    std::vector<LevelFace> levels;
    std::vector<Point3> soup;
    bool sloped = false;
    for (const auto& primitive : primitives) {
        const auto& pts = primitive.points;
        const bool with_normals = primitive.normals.size() == pts.size();
        std::vector<Corners> kept;
        std::vector<Point3> normals;  // unnormalised, after re-orientation
        for (const auto& t : primitive.triangles) {
            if (t[0] >= pts.size() || t[1] >= pts.size() || t[2] >= pts.size()) return std::nullopt;
            Point3 a = point(pts[t[0]]), b = point(pts[t[1]]), cc = point(pts[t[2]]);
            if (!finite(a) || !finite(b) || !finite(cc)) return std::nullopt;
            Point3 n = normal_of(a, b, cc);
            if (norm(n) < 1e-12) continue;
            if (with_normals) {
                const Point3 sum = add(add(point(primitive.normals[t[0]]), point(primitive.normals[t[1]])),
                                       point(primitive.normals[t[2]]));
                // The saved normals decide the facing, not the winding. Swapping two corners
                // reverses the triangle's edges, which both the outline and the closed-mesh test
                // rely on being consistent.
                if (dot(n, sum) < 0) {
                    std::swap(b, cc);
                    n = scale(n, -1.0);
                }
            }
            kept.push_back({a, b, cc});
            normals.push_back(n);
        }
        if (kept.empty()) continue;
        const Point3 u0 = scale(normals.front(), 1.0 / norm(normals.front()));
        double net = 0.0;
        for (const auto& n : normals) {
            const double m = norm(n);
            // Each face must be flat to within about 0.003 degrees, so one curved face refuses the
            // whole wall.
            if (!(dot(u0, scale(n, 1.0 / m)) >= 0.999999999)) return std::nullopt;
            net += m / 2.0;
        }
        const double vertical = std::abs(u0.z);
        if (vertical <= 1e-6) {
            const double h = std::hypot(u0.x, u0.y);
            Side side{u0.x / h, u0.y / h, net, 0.0};
            side.gross = outline_area(kept, side.nx, side.ny);
            sides.push_back(side);
            FaceBox box;
            for (const auto& t : kept)
                for (const auto& p : t) {
                    box.u.add(u_of(p));
                    box.v.add(v_of(p));
                    box.z.add(p.z);
                }
            face_boxes.push_back(box);
        } else if (vertical >= 0.999999) {
            LevelFace level;
            // A level face has one height, so any corner will do.
            level.z = kept.front()[0].z;
            for (const auto& t : kept)
                for (const auto& p : t) {
                    level.u.add(u_of(p));
                    level.v.add(v_of(p));
                }
            levels.push_back(level);
        } else {
            // Sloped faces still count for volume and height; they only rule out the opening check
            // further down.
            sloped = true;
        }
        for (const auto& t : kept) soup.insert(soup.end(), t.begin(), t.end());
    }

    if (soup.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    std::vector<body_geometry::Triangle> triangles;
    // Each triangle has three corners of its own in the list, and closed_mesh welds them across
    // faces.
    for (std::uint32_t k = 0; k + 2 < soup.size(); k += 3) triangles.push_back({k, k + 1, k + 2});
    const auto closed = mesh_volume::closed_mesh(soup, triangles);
    if (!closed || closed->components != 1) return std::nullopt;
    Range z;
    for (const auto& p : soup) z.add(p.z);

    WallMeshQuantities out;
    out.volume = closed->volume;
    out.height = z.hi - z.lo;
    const std::size_t v_count = sides.size();
    // A plain straight wall has four vertical faces: two sides and two ends.
    if (v_count >= 1 && v_count <= 4) {
        out.side_areas = largest_side_areas(sides);
        return out;
    }
    // Surplus vertical faces need opening boxes to explain them; without a full set, only volume
    // and height are given.
    if (boxes.empty() || openings_unread) return out;
    std::vector<PlanBox> plan;
    for (const auto& b : boxes) {
        PlanBox p;
        for (int k = 0; k < 4; ++k) {
            // The first eight numbers of a box are four x, y corners, followed by bottom and top.
            const Point3 corner{b[2 * k], b[2 * k + 1], 0.0};
            p.u.add(u_of(corner));
            p.v.add(v_of(corner));
        }
        p.bottom = b[8];
        p.top = b[9];
        plan.push_back(p);
    }
    std::size_t unexplained = 0;
    for (const auto& f : face_boxes) {
        const bool in_opening = std::any_of(plan.begin(), plan.end(), [&](const PlanBox& p) {
            return f.u.inside(p.u) && f.v.inside(p.v) && f.z.lo >= p.bottom - kMargin && f.z.hi <= p.top + kMargin;
        });
        if (!in_opening) ++unexplained;
    }
    // A wall with one window has six vertical faces; the two jambs lie inside its box, leaving the
    // four outer ones.
    if (unexplained > 4 || sloped) return out;
    for (const auto& level : levels) {
        // Faces at the wall's own top or bottom need no explanation; one in between has to be a
        // sill or head, level with the bottom or top of an opening that contains it in plan.
        if (!(level.z > z.lo + kMargin && level.z < z.hi - kMargin)) continue;
        const bool in_opening = std::any_of(plan.begin(), plan.end(), [&](const PlanBox& p) {
            return level.u.inside(p.u) && level.v.inside(p.v) &&
                   (std::abs(p.bottom - level.z) <= kMargin || std::abs(p.top - level.z) <= kMargin);
        });
        if (!in_opening) return out;
    }
    // Zero sides can get this far because the earlier branch takes only one to four.
    if (v_count == 0) return out;
    out.side_areas = largest_side_areas(sides);
    return out;
}

}  // namespace rvt::ifc::mesh_wall_quantities
