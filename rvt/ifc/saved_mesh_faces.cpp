// Level triangles, pieces and flat top and bottom areas of saved faces.

#include <cmath>
#include <compare>
#include <map>
#include <set>
#include <tuple>

#include "rvt/ifc/mesh_vectors.hpp"
#include "rvt/ifc/saved_mesh_pass.hpp"

namespace rvt::ifc::saved_meshes {

namespace {

using namespace mesh_vectors;

// Finds the representative of x and shortens the chain on the way by pointing visited entries at
// their grandparents. Entries must start as their own parents, as part_roots sets them.
std::size_t root(std::vector<std::size_t>& parents, std::size_t x) {
    while (parents[x] != x) {
        parents[x] = parents[parents[x]];
        x = parents[x];
    }
    return x;
}

bool in_range(const Primitive& p, const research::native_saved_graphics::Triangle& t) {
    const auto n = p.points.size();
    return t[0] < n && t[1] < n && t[2] < n;
}

}  // namespace

// Returns one entry per triangle in the same order, left empty when the triangle has a bad index,
// no area or too much tilt, so callers can still match entries by position.
std::vector<std::optional<HorizontalTriangle>> horizontal_triangles(const Primitive& primitive) {
    std::vector<std::optional<HorizontalTriangle>> out;
    const bool with_normals = primitive.normals.size() == primitive.points.size();
    for (const auto& t : primitive.triangles) {
        auto& entry = out.emplace_back();
        if (!in_range(primitive, t)) continue;
        const Point3 a = point(primitive.points[t[0]]), b = point(primitive.points[t[1]]), c = point(primitive.points[t[2]]);
        const Point3 n = normal_of(a, b, c);
        const double m = norm(n);
        if (m < 1e-12 || !std::isfinite(m)) continue;
        double nz = n.z;
        if (with_normals) {
            Point3 sum;
            for (const auto k : t) sum = add(sum, point(primitive.normals[k]));
            // The point normals decide which way the triangle faces: when their sum opposes the
            // winding, the sign of nz flips. The tilt test below uses the absolute value and is
            // not affected.
            if (dot(n, sum) < 0) nz = -n.z;
        }
        // Lets through a tilt of up to about 2.6 degrees.
        if (std::abs(nz) / m < 0.999) continue;
        entry = HorizontalTriangle{rounded(a.z * 1000.0), {a, b, c}, m * 0.5, nz > 0};
    }
    return out;
}

// Joins triangles that share a corner key, so touching at one point is enough to be one part. Two
// results are equal exactly when their triangles belong together.
std::vector<std::size_t> part_roots(std::span<const Corners> triangles) {
    std::vector<std::size_t> parents(triangles.size());
    for (std::size_t k = 0; k < parents.size(); ++k) parents[k] = k;
    std::map<GridKey, std::size_t> first;
    for (std::size_t f = 0; f < triangles.size(); ++f)
        for (const auto& corner : triangles[f]) {
            const auto [it, fresh] = first.try_emplace(scaled_key(corner, 1e6), f);
            if (fresh) continue;
            const auto rf = root(parents, f), rg = root(parents, it->second);
            if (rf != rg) parents[rf] = rg;
        }
    std::vector<std::size_t> out;
    for (std::size_t f = 0; f < triangles.size(); ++f) out.push_back(root(parents, f));
    return out;
}

std::size_t pieces(std::span<const Corners> triangles) {
    const auto roots = part_roots(triangles);
    return std::set<std::size_t>(roots.begin(), roots.end()).size();
}

bool one_part(std::span<const Primitive> primitives) {
    std::vector<Corners> all;
    for (const auto& p : primitives)
        for (const auto& t : p.triangles)
            if (in_range(p, t)) all.push_back({point(p.points[t[0]]), point(p.points[t[1]]), point(p.points[t[2]])});
    return pieces(all) == 1;
}

// Adds up areas per level and facing over all primitives, then compares the largest upward group
// with the largest downward one. Each must be one piece.
std::optional<double> one_piece_face_area(std::span<const Primitive> primitives) {
    struct Level {
        double sum = 0.0;
        std::vector<Corners> triangles;
    };
    std::map<std::pair<std::int64_t, bool>, Level> levels;
    for (const auto& p : primitives)
        for (const auto& entry : horizontal_triangles(p)) {
            if (!entry) continue;
            auto& level = levels[{entry->level, entry->up}];
            level.sum += entry->area;
            level.triangles.push_back(entry->corners);
        }
    const Level* top = nullptr;
    const Level* bottom = nullptr;
    for (const auto& [key, level] : levels) {
        const Level*& pick = key.second ? top : bottom;
        // Levels come in ascending order and a tie replaces the pick, so of equal areas the
        // highest level wins.
        if (!pick || std::strong_order(level.sum, pick->sum) >= 0) pick = &level;
    }
    if (!top || !bottom || pieces(top->triangles) != 1 || pieces(bottom->triangles) != 1) return std::nullopt;
    // Areas of 100.0 and 100.05 agree, 100.0 and 100.2 do not. The negated form also refuses a sum
    // that is not a number.
    if (!(std::abs(top->sum - bottom->sum) <= 0.001 * std::fmax(top->sum, bottom->sum))) return std::nullopt;
    return bottom->sum;
}

}  // namespace rvt::ifc::saved_meshes
