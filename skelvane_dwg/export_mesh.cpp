// Triangle meshes as polyface meshes: edges between nearly coplanar
// triangles hidden, coplanar pairs merged into convex quadrilaterals, equal
// positions shared, and the result split where one polyface mesh would
// exceed the format's vertex or face limits.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include <absl/container/flat_hash_map.h>

#include "skelvane_dwg/export_convert.hpp"

namespace skelvane_dwg::export_ {

namespace {

using plotwerk::Vector3;

// Cosine of the angle between two unit normals; 0.94 is about 20 degrees, so edges bent less than
// that are hidden.
constexpr double kHideDot = 0.94;
// Far stricter than kHideDot, since a merged quadrilateral has to be practically flat. Every pair
// that passes this also passes kHideDot, so searching hidden edges alone misses no candidate.
constexpr double kMergeDot = 0.999999999999;
constexpr std::size_t kVertexLimit = 32768;  // a mesh is closed before reaching it
constexpr std::size_t kFaceLimit = 32767;
constexpr std::uint64_t kNone = UINT64_MAX;

// The normal stays invalid for a triangle without area or with a length that is not finite; such a
// triangle hides no edge and is never merged.
struct Normal {
    Vector3 unit{};
    bool valid = false;
};

// One output face: corners as position indices, and per side whether it is
// hidden (side i runs from corner i to the next).
struct Face {
    std::array<std::uint32_t, 4> corners{};
    std::uint8_t count = 3;
    std::array<bool, 4> hidden{};
};

// Ties on the key are broken by triangle and edge, which makes the sorted order, and so the
// output, the same on every run.
struct EdgeEntry {
    std::uint64_t key;
    std::uint32_t triangle;
    std::uint8_t edge;
    friend bool operator<(const EdgeEntry& a, const EdgeEntry& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.triangle != b.triangle) return a.triangle < b.triangle;
        return a.edge < b.edge;
    }
};

// Puts the smaller index in the upper half, so both directions of an edge give one key: 7 to 3 and
// 3 to 7 both give (3 << 32) | 7.
std::uint64_t edge_key(std::uint32_t a, std::uint32_t b) noexcept {
    const std::uint64_t lo = std::min(a, b), hi = std::max(a, b);
    return (lo << 32) | hi;
}

// Calls f(first, second) for every run of exactly two equal keys.
template <typename F>
void for_each_pair(std::vector<EdgeEntry>& edges, F&& f) {
    std::sort(edges.begin(), edges.end());
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i + 1;
        while (j < edges.size() && edges[j].key == edges[i].key) ++j;
        // A run of one is a border edge, and a run of three or more has no single partner, so
        // neither is reported. Keys 5, 5, 8, 9, 9, 9 lead to one call, for the two fives.
        if (j - i == 2) f(edges[i], edges[i + 1]);
        i = j;
    }
}

Vector3 at(const exchange::Mesh& m, std::uint32_t i) { return vec(m.positions[i]); }

// Turns triangles into output faces in four passes that must run in the order faces() gives:
// normals decide which edges are hidden, hidden edges define neighbours, and merging reads all
// three. It keeps a reference to the mesh, which must outlive it.
class Merger {
public:
    explicit Merger(const exchange::Mesh& mesh) : m_(mesh), n_(mesh.triangles.size()) {}

    std::vector<Face> faces() {
        compute_normals();
        hide_edges();
        find_neighbours();
        return merge();
    }

private:
    // Numbers each triangle side as 3 * t + k, with k wrapping round. Side 2 of triangle 5 is slot
    // 17, and merge gets both back from 17 / 3 = 5 and 17 % 3 = 2.
    std::size_t slot(std::size_t t, std::size_t k) const noexcept { return t * 3 + k % 3; }
    std::uint32_t corner(std::size_t t, std::size_t k) const noexcept { return m_.triangles[t][k % 3]; }

    void compute_normals() {
        normals_.resize(n_);
        for (std::size_t t = 0; t < n_; ++t) {
            const Vector3 a = at(m_, corner(t, 0)), b = at(m_, corner(t, 1)), c = at(m_, corner(t, 2));
            const Vector3 n = (b - a).cross(c - a);
            const double l2 = n.length_squared(), l = std::sqrt(l2);
            if (l2 > 0 && std::isfinite(l)) normals_[t] = {n / l, true};
        }
    }

    double dot(std::size_t a, std::size_t b) const noexcept { return normals_[a].unit.dot(normals_[b].unit); }
    bool both_valid(std::size_t a, std::size_t b) const noexcept { return normals_[a].valid && normals_[b].valid; }

    void hide_edges() {
        hidden_.assign(n_ * 3, false);
        std::vector<EdgeEntry> edges;
        edges.reserve(n_ * 3);
        for (std::size_t t = 0; t < n_; ++t)
            for (std::uint8_t k = 0; k < 3; ++k)
                edges.push_back({edge_key(corner(t, k), corner(t, k + 1u)), static_cast<std::uint32_t>(t), k});
        // Sides are matched by position index, not by coordinates, so triangles touching only
        // through duplicated positions are not paired here.
        for_each_pair(edges, [&](const EdgeEntry& a, const EdgeEntry& b) {
            if (both_valid(a.triangle, b.triangle) && dot(a.triangle, b.triangle) > kHideDot) {
                hidden_[slot(a.triangle, a.edge)] = true;
                hidden_[slot(b.triangle, b.edge)] = true;
            }
        });
    }

    void find_neighbours() {
        neighbour_.assign(n_ * 3, kNone);
        std::vector<EdgeEntry> edges;
        for (std::size_t t = 0; t < n_; ++t)
            for (std::uint8_t k = 0; k < 3; ++k)
                if (hidden_[slot(t, k)])
                    edges.push_back({edge_key(corner(t, k), corner(t, k + 1u)), static_cast<std::uint32_t>(t), k});
        for_each_pair(edges, [&](const EdgeEntry& a, const EdgeEntry& b) {
            neighbour_[slot(a.triangle, a.edge)] = slot(b.triangle, b.edge);
            neighbour_[slot(b.triangle, b.edge)] = slot(a.triangle, a.edge);
        });
    }

    // Strictly convex along n at every corner of p, q, r, s.
    static bool convex(Vector3 n, const std::array<Vector3, 4>& c) {
        for (std::size_t i = 0; i < 4; ++i) {
            const Vector3 e1 = c[i] - c[(i + 3) % 4], e2 = c[(i + 1) % 4] - c[i];
            // The tolerance is scaled by both edge lengths, so the result does not depend on the
            // size of the mesh. Straight corners and zero-length edges fail, and the negated
            // comparison rejects NaN as well.
            if (!(n.dot(e1.cross(e2)) > 1e-12 * e1.length() * e2.length())) return false;
        }
        return true;
    }

    // Greedy pass in triangle order: each triangle joins the first free neighbour that qualifies,
    // or goes out alone, so it ends up in exactly one face.
    std::vector<Face> merge() {
        std::vector<Face> out;
        std::vector<bool> used(n_, false);
        for (std::size_t l = 0; l < n_; ++l) {
            if (used[l]) continue;
            used[l] = true;
            bool merged = false;
            for (std::size_t k = 0; k < 3 && !merged; ++k) {
                const std::uint64_t other = neighbour_[slot(l, k)];
                if (other == kNone) continue;
                const std::size_t t = other / 3, j = other % 3;
                if (used[t]) continue;
                // The shared side must run in opposite directions in the two triangles, meaning
                // they are wound the same way; otherwise the corner order below would not trace an
                // outline.
                if (corner(l, k + 1) != corner(t, j) || corner(l, k) != corner(t, j + 1)) continue;
                if (!both_valid(l, t) || !(dot(l, t) > kMergeDot)) continue;
                // The far corner of t is inserted between the ends of the shared side. For l =
                // (0,1,2) and t = (0,2,3), k is 2 and j is 0, giving 2, 3, 0, 1. The hidden flags
                // below follow the same order: two sides of t, then two of l, with the shared side
                // gone.
                const std::array<std::uint32_t, 4> q{corner(l, k), corner(t, j + 2), corner(l, k + 1), corner(l, k + 2)};
                if (!convex(normals_[l].unit, {at(m_, q[0]), at(m_, q[1]), at(m_, q[2]), at(m_, q[3])})) continue;
                used[t] = true;
                merged = true;
                out.push_back({q, 4,
                               {hidden_[slot(t, j + 1)], hidden_[slot(t, j + 2)], hidden_[slot(l, k + 1)],
                                hidden_[slot(l, k + 2)]}});
            }
            if (!merged)
                out.push_back({{corner(l, 0), corner(l, 1), corner(l, 2), 0},
                               3,
                               {hidden_[slot(l, 0)], hidden_[slot(l, 1)], hidden_[slot(l, 2)], false}});
        }
        return out;
    }

    const exchange::Mesh& m_;
    std::size_t n_;
    std::vector<Normal> normals_;
    std::vector<bool> hidden_;
    std::vector<std::uint64_t> neighbour_;
};

// The first position with the same coordinates (-0.0 equal to +0.0).
std::vector<std::uint32_t> equivalence(const exchange::Mesh& mesh) {
    using Key = std::array<std::uint64_t, 3>;
    absl::flat_hash_map<Key, std::uint32_t> first;
    std::vector<std::uint32_t> out(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const auto& p = mesh.positions[i];
        // Adding 0.0 turns -0.0 into +0.0, so that comparing bit patterns treats the two as equal.
        const Key key{std::bit_cast<std::uint64_t>(p[0] + 0.0), std::bit_cast<std::uint64_t>(p[1] + 0.0),
                      std::bit_cast<std::uint64_t>(p[2] + 0.0)};
        out[i] = first.try_emplace(key, static_cast<std::uint32_t>(i)).first->second;
    }
    return out;
}

}  // namespace

// Numbers vertices while writing faces, so positions no face uses are left out. The result is
// empty when no face survives.
std::vector<plotwerk::PolyfaceMesh> convert_mesh(const exchange::Mesh& mesh, const std::string& layer,
                                                 plotwerk::Color color) {
    const std::vector<Face> faces = Merger(mesh).faces();
    const std::vector<std::uint32_t> same = equivalence(mesh);

    std::vector<plotwerk::PolyfaceMesh> out;
    plotwerk::PolyfaceMesh current = plotwerk::PolyfaceMesh::make();
    absl::flat_hash_map<std::uint32_t, std::int16_t> numbers;
    for (const Face& f : faces) {
        std::array<std::uint32_t, 4> eq{};
        for (std::size_t i = 0; i < f.count; ++i) eq[i] = same[f.corners[i]];
        bool collapsed = false;
        for (std::size_t i = 0; i < f.count; ++i)
            for (std::size_t j = i + 1; j < f.count; ++j) collapsed = collapsed || eq[i] == eq[j];
        // Corners with different indices may share a position; such a face has lost a side and is
        // dropped before it can add vertices.
        if (collapsed) continue;
        std::size_t fresh = 0;
        for (std::size_t i = 0; i < f.count; ++i) fresh += numbers.contains(eq[i]) ? 0 : 1;
        // Tested before anything is added, so a face never straddles two meshes. With 32765
        // vertices a triangle with two new ones still fits, making 32767; with three new ones it
        // starts the next mesh. This also keeps vertex numbers within 16 bits.
        if (current.vertices.size() + fresh >= kVertexLimit || current.faces.size() >= kFaceLimit) {
            out.push_back(std::move(current));
            current = plotwerk::PolyfaceMesh::make();
            // Vertex numbers belong to one mesh, so corners shared with the closed mesh are added
            // again in the new one.
            numbers.clear();
        }
        std::array<std::int16_t, 4> n{};
        for (std::size_t i = 0; i < f.count; ++i) {
            auto it = numbers.find(eq[i]);
            if (it == numbers.end()) {
                plotwerk::PolyfaceVertex v = plotwerk::PolyfaceVertex::make(vec(mesh.positions[eq[i]]));
                v.common.layer = plotwerk::InternedName(layer);
                v.common.color = color;
                const auto number = static_cast<std::int16_t>(current.add_vertex(std::move(v)));
                it = numbers.emplace(eq[i], number).first;
            }
            // A negative number hides the side starting at that corner, so hidden sides 0 and 2 on
            // vertices 4, 5, 6 give -4, 5, -6.
            n[i] = f.hidden[i] ? static_cast<std::int16_t>(-it->second) : it->second;
        }
        plotwerk::PolyfaceFace face = f.count == 4 ? plotwerk::PolyfaceFace::quad(n[0], n[1], n[2], n[3])
                                                   : plotwerk::PolyfaceFace::triangle(n[0], n[1], n[2]);
        face.common.layer = plotwerk::InternedName(layer);
        face.common.color = color;
        current.add_face(std::move(face));
    }
    if (!current.faces.empty()) out.push_back(std::move(current));
    return out;
}

}  // namespace skelvane_dwg::export_
