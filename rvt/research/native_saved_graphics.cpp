/*
 * Turns the graphics saved in an element's object graph into triangle meshes in the element's
 * space. The traversal selects the nodes to draw, polymesh or geometry reads one node into a list
 * of primitives, and place then applies the node's transform. Only a node that passes both steps
 * adds its primitives to the result; a failing one leaves an issue text and the others go on.
 * Pointer and trim indexes are built on first use and shared by the nodes of the same owner graph.
 */
#include "rvt/research/native_saved_graphics.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "rvt/research/native_empty_faces.hpp"
#include "rvt/research/native_metadata.hpp"
#include "rvt/research/native_saved_mesh.hpp"
#include "rvt/research/native_saved_mesh_faces.hpp"

namespace rvt::research::native_saved_graphics {

namespace {

using graph_value::Fv;
using native_graphics_traversal::SelectedGraphics;
using native_graphics_traversal::Transform;
using native_saved_mesh::fail;
using native_saved_mesh::PointerIndex;
using native_saved_mesh::with_context;
using rvt::error::Error;
template <typename T>
using Result = native_saved_mesh::Result<T>;
using Owner = std::optional<std::uint64_t>;

Point3 sub(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point3 cross(const Point3& a, const Point3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const Point3& a) { return std::sqrt(dot(a, a)); }

// Invalid input is reported by its bare message, while other kinds of error keep their full text.
std::string describe(const Error& e) { return e.kind() == rvt::error::Kind::InvalidInput ? e.message() : e.text(); }

// `missing` is the failure text for a value that is no list. An empty list is accepted and gives
// no points, but one bad entry fails the whole list.
Result<std::vector<Point3>> points_of(const Fv& value, const char* missing) {
    const auto* list = value.as_list();
    if (!list) return fail(missing);
    std::vector<Point3> out;
    out.reserve(list->size());
    for (const auto& entry : *list) {
        auto p = native_saved_mesh::point<3>(entry);
        if (!p) return std::unexpected(std::move(p.error()));
        out.push_back(*p);
    }
    return out;
}

// The tag may be stored signed or unsigned. An unsigned value of 2^63 or more doesn't fit the
// result and gives -1, just as a missing tag does.
std::int64_t graphics_tag(const Fv& value) {
    const Fv& tag = value["m_GInfo"]["m_tag"];
    if (const auto* i = tag.as_i64()) return *i;
    if (const auto* u = tag.as_u64(); u && *u < (std::uint64_t{1} << 63)) return static_cast<std::int64_t>(*u);
    return -1;
}

// Object positions have meaning only within one graph, so both indexes are kept by owner. The key
// without a value stands for the element's own graph.
struct Caches {
    std::map<Owner, PointerIndex> pointers;
    std::map<Owner, native_empty_faces::EmptyTrimIndex> empty_trims;
};

Result<void> polymesh(const ObjectGraph& graph, PointerIndex pointers, const SelectedGraphics& node, bool legacy,
                      std::vector<Primitive>& out) {
    const Fv& value = graph.objects[node.position].value;
    // The result has three cases: an error, a pointer that leads nowhere, or a position in the
    // graph. The second is a failure here because a mesh needs its topology.
    const auto topology_at = pointers.resolve(node.position, value["m_pFacetedTopology"]);
    if (!topology_at) return std::unexpected(topology_at.error());
    if (!*topology_at) return fail("faceted topology");
    const auto& topology = graph.objects[**topology_at];
    // The second topology layout is accepted only with `legacy`, and it asks for a different
    // normals flag and a stricter check of the normals.
    const bool nine = topology.class_name == "FacetedTopology9";
    if (topology.class_name != "FacetedTopology0" && !(nine && legacy)) return fail("unsupported faceted topology");
    const Fv& t = topology.value;
    auto points = points_of(t["m_pointsArr"], "mesh points");
    if (!points) return std::unexpected(std::move(points.error()));
    auto normals = points_of(t["m_normalsArr"], "mesh normals");
    if (!normals) return std::unexpected(std::move(normals.error()));
    const auto* binding = t["m_normalsFlag"].as_u64();
    if (!binding || *binding != (nine ? 2u : 0u)) return fail("unsupported normal binding");
    const auto* facets = t["m_facetsArr"].as_list();
    if (!facets) return fail("mesh facets");
    // Three unshared vertices per facet; their indices must stay in 32 bits.
    if (facets->size() > std::numeric_limits<std::uint32_t>::max() / 3) return fail("mesh facets");
    std::vector<Triangle> corners;
    corners.reserve(facets->size());
    for (const auto& facet : *facets) {
        const auto* l = facet.as_list();
        if (!l) return fail("facet array");
        if (l->size() != 3) return fail("nontriangle facet");
        Triangle tri{};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto* index = (*l)[k].as_u64();
            if (!index) return fail("facet index");
            // The width is tested before the bounds, so an index too large for 32 bits gets its
            // own message.
            if (*index > std::numeric_limits<std::uint32_t>::max()) return fail("out of range integral type conversion attempted");
            // The loop that builds the primitive reads points without a test and relies on this
            // one.
            if (*index >= points->size()) return fail("facet index bounds");
            tri[k] = static_cast<std::uint32_t>(*index);
        }
        corners.push_back(tri);
    }
    // This layout needs one normal for each facet, pointing the way the facet winds, and a mesh
    // without facets fails too. The other layout may leave the normals out altogether.
    if (nine) {
        if (!normals_follow_winding(*points, corners, *normals)) return fail("stored normals do not follow the winding");
    } else if (!normals->empty() && normals->size() != corners.size()) {
        return fail("unsupported normal cardinality");
    }
    const auto style = native_metadata::identifier(value["m_interiorGStyleID"]);
    if (!style) return std::unexpected(with_context("polymesh style", style.error()));
    const auto material = native_metadata::identifier(value["m_materialID"]);
    if (!material) return std::unexpected(with_context("polymesh material", material.error()));

    Primitive p;
    p.owner = node.owner;
    // A negative id means that no material is set, so the field stays empty.
    if (*material >= 0) p.material = *material;
    p.points.reserve(corners.size() * 3);
    p.normals.reserve(corners.size() * 3);
    p.triangles.reserve(corners.size());
    for (std::size_t f = 0; f < corners.size(); ++f) {
        const auto& [a, b, c] = corners[f];
        // A missing normal comes from the winding and is not yet of unit length. For (0,0,0),
        // (2,0,0), (0,3,0) it is (0,0,6), which place scales to (0,0,1). A facet without area
        // gives a zero normal, and place then refuses the node.
        const Point3 n = normals->empty() ? cross(sub((*points)[b], (*points)[a]), sub((*points)[c], (*points)[a]))
                                          : (*normals)[f];
        // Corners are copied for each facet, so that a point shared by two facets can carry both
        // normals.
        for (const auto k : {a, b, c}) {
            p.points.push_back((*points)[k]);
            p.normals.push_back(n);
        }
        // Facet 2 starts at vertex 6 and becomes the triangle 6, 7, 8.
        const auto base = static_cast<std::uint32_t>(3 * f);
        p.triangles.push_back({base, base + 1, base + 2});
    }
    p.node = node.position;
    p.tag = graphics_tag(value);
    p.style = *style;
    p.hidden = node.hidden;
    p.conditional = node.conditional;
    out.push_back(std::move(p));
    return {};
}

Result<void> geometry(const ObjectGraph& graph, PointerIndex pointers, const SelectedGraphics& node, Caches& caches,
                      GraphicsMeshes& meshes, std::vector<Primitive>& out) {
    const auto* faces = graph.objects[node.position].value["m_pFaces"].as_list();
    if (!faces) return fail("geometry faces");
    for (const auto& entry : *faces) {
        const auto face = pointers.resolve(node.position, entry);
        if (!face) return std::unexpected(face.error());
        if (!*face) return fail("null geometry face");
        // A face without a mesh is not an error; it comes back empty and is counted below.
        auto mesh = native_saved_mesh::face_indexed(graph, pointers, **face);
        if (!mesh) return std::unexpected(std::move(mesh.error()));
        if (!*mesh) {
            // The trim index is built at the first empty face of an owner, so graphs without empty
            // faces don't pay for it.
            auto it = caches.empty_trims.find(node.owner);
            if (it == caches.empty_trims.end())
                it = caches.empty_trims.emplace(node.owner, native_empty_faces::build_index(graph, pointers)).first;
            if (native_empty_faces::qualified_empty_face(graph, pointers, it->second, **face))
                ++meshes.qualified_empty_faces;
            else
                ++meshes.unqualified_empty_faces;
            continue;
        }
        const auto surface = pointers.resolve(**face, graph.objects[**face].value["m_pSurf"]);
        if (!surface) return std::unexpected(surface.error());
        // Notes a ruled surface with a profile curve whose pointer token is 0. A missing token
        // doesn't count. Like the empty-face counts, the flag goes straight into the result and
        // stays there even if a later face fails the node.
        if (*surface && graph.objects[**surface].class_name == "RuledSurf") {
            const Fv& s = graph.objects[**surface].value;
            const auto null_token = [](const Fv& v) {
                const auto* t = v["pointer_token"].as_u64();
                return t && *t == 0;
            };
            if (null_token(s["m_pProfileCurve1"]) || null_token(s["m_pProfileCurve2"])) meshes.collapsed_ruled_profile = true;
        }
        auto& m = **mesh;
        Primitive p;
        p.owner = node.owner;
        p.points = std::move(m.points);
        p.triangles = std::move(m.triangles);
        // With one normal for each vertex they are taken as they are; otherwise the face's single
        // normal is repeated for all points.
        if (m.normals.size() == p.points.size())
            p.normals = std::move(m.normals);
        else
            p.normals.assign(p.points.size(), m.normal);
        p.node = node.position;
        p.tag = m.tag;
        p.style = m.render_style;
        p.hidden = node.hidden;
        p.conditional = node.conditional;
        out.push_back(std::move(p));
    }
    return {};
}

// Places the node's primitives in the element's space.
Result<void> place(const Transform& t, std::vector<Primitive>& primitives) {
    if (primitives.empty()) return {};
    // The transform holds three rows of four, with the translation at t[3], t[7] and t[11]. This
    // is its linear part.
    const double m[3][3] = {{t[0], t[1], t[2]}, {t[4], t[5], t[6]}, {t[8], t[9], t[10]}};
    const double d = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A transform that flattens space has no inverse for the normals, and the division below would
    // blow up.
    if (!std::isfinite(d) || std::abs(d) <= 1e-12) return fail("singular graphics transform");
    // The inverse transpose is the cofactor matrix over the determinant.
    double c[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Counting the indices round gives each cofactor its sign without a separate factor.
            // For i = 0, j = 1 the term is m[1][2] * m[2][0] - m[1][0] * m[2][2].
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            c[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / d;
        }
    for (auto& p : primitives) {
        for (auto& v : p.points) {
            Point3 r{};
            // Points take the translation as well; the normals below do not, because they are
            // directions.
            for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2] + t[4 * i + 3];
            if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || !std::isfinite(r[2]))
                return fail("nonfinite transformed vertex");
            v = r;
        }
        for (auto& n : p.normals) {
            Point3 r{};
            // Normals need the inverse transpose to stay at right angles to a stretched face. If x
            // is doubled, (1,1,0) becomes (0.5,1,0) before scaling to unit length.
            for (int i = 0; i < 3; ++i) r[i] = c[i][0] * n[0] + c[i][1] * n[1] + c[i][2] * n[2];
            const double len = length(r);
            if (!std::isfinite(len) || len <= 1e-12) return fail("invalid transformed normal");
            n = {r[0] / len, r[1] / len, r[2] / len};
        }
        // A mirroring transform reverses the winding but not the normals, so two corners are
        // swapped to make them agree: (0,1,2) becomes (0,2,1).
        if (d < 0)
            for (auto& tri : p.triangles) std::swap(tri[1], tri[2]);
    }
    return {};
}

}  // namespace

// True only if there is at least one triangle, each has its own normal, and each normal points
// almost exactly along the triangle's winding. Indices are tested here as well, so callers need
// not do it first.
bool normals_follow_winding(std::span<const Point3> points, std::span<const Triangle> triangles,
                            std::span<const Point3> normals) {
    if (triangles.size() != normals.size() || triangles.empty()) return false;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const auto& [a, b, c] = triangles[i];
        if (a >= points.size() || b >= points.size() || c >= points.size()) return false;
        const double nl = length(normals[i]);
        // Written as a negated comparison so that a NaN length fails too; the two tests below do
        // the same.
        if (!(nl > 1e-9)) return false;
        const Point3 w = cross(sub(points[b], points[a]), sub(points[c], points[a]));
        const double wl = length(w);
        if (!(wl > 1e-12)) return false;
        // The quotient is the cosine of the angle between the two directions, so neither length
        // matters. A normal pointing the opposite way gives -1 and fails.
        if (!(dot(normals[i], w) / (nl * wl) >= 0.9999984769132877)) return false;
    }
    return true;
}

GraphicsMeshes graphics_impl(const ObjectGraph& graph, const GraphOf& graph_of, std::uint64_t detail_level,
                             bool include_hidden, bool include_conditional, bool legacy_instances) {
    // Asking for conditional nodes also turns on the hidden ones in the selection.
    auto selection = native_graphics_traversal::select_graphics_impl(graph, graph_of, detail_level,
                                                                     include_hidden || include_conditional,
                                                                     include_conditional, legacy_instances);
    GraphicsMeshes out;
    for (const auto& issue : selection.issues) out.issues.push_back(fmt::format("object {}: {}", issue.position, issue.message));
    Caches caches;
    for (const auto& node : selection.selected) {
        // A node without an owner lies in the element's own graph; any other is looked up again,
        // and one whose graph is no longer found becomes an issue.
        const ObjectGraph* g = node.owner ? graph_of(*node.owner) : &graph;
        if (!g) {
            out.issues.push_back(fmt::format("resolved graphics owner {} disappeared", *node.owner));
            continue;
        }
        auto it = caches.pointers.find(node.owner);
        if (it == caches.pointers.end()) it = caches.pointers.emplace(node.owner, PointerIndex(*g)).first;
        // A fresh list for each node, so that a failure half way through leaves none of its
        // primitives in the result.
        std::vector<Primitive> primitives;
        const auto& cls = g->objects[node.position].class_name;
        // Starts out as success. A selected node of another class therefore adds nothing and
        // reports nothing.
        Result<void> r;
        if (cls == "GPolyMesh")
            r = polymesh(*g, it->second, node, legacy_instances, primitives);
        else if (cls == "Geometry")
            r = geometry(*g, it->second, node, caches, out, primitives);
        if (r) r = place(node.transform, primitives);
        if (!r) {
            out.issues.push_back(fmt::format("object {}: {}", node.position, describe(r.error())));
            continue;
        }
        // Reached only when the node was both read and placed, so everything in `out.primitives`
        // is in the element's space.
        std::move(primitives.begin(), primitives.end(), std::back_inserter(out.primitives));
    }
    out.notes = std::move(selection.notes);
    out.filtered_nodes = selection.filtered_nodes;
    out.hidden_nodes = selection.hidden_nodes;
    out.curve_nodes = selection.curve_nodes;
    return out;
}

}  // namespace rvt::research::native_saved_graphics
