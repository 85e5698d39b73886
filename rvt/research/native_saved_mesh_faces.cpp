// The face meshing dispatcher: reads a "Face", finds its surface and hands it
// to the mesher of that surface kind.

#include "rvt/research/native_saved_mesh_faces.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "rvt/research/native_metadata.hpp"
#include "rvt/research/native_parametric_mesh.hpp"
#include "rvt/research/native_saved_mesh_faces_steps.hpp"
#include "support/try.hpp"

namespace rvt::research::native_saved_mesh {

namespace {

// A second triangulation after splitting the rings at their pinch points,
// when the first one covered a different area than the rings enclose.
Result<PlaneMesh> plane_mesh_with_retry(const std::vector<Ring>& rings, bool ccw, const Vec3& origin, const Vec3& x,
                                        const Vec3& y, std::uint64_t& work) {
    // Only an area mismatch leads to a second attempt; any other outcome is returned as it is. The
    // first error is also kept when there was nothing to split or when the second attempt fails
    // for a reason other than its budget. The match is on the start of the message, so putting a
    // context in front of that error would switch the retry off. Both attempts and the split share
    // one work counter.
    auto first = plane_mesh(rings, ccw, origin, x, y, work);
    if (first || !first.error().message().starts_with("triangulated area mismatch")) return first;
    auto split = TRY(split_pinched_rings(rings, work));
    if (!split) return first;
    auto second = plane_mesh(*split, ccw, origin, x, y, work);
    if (second || second.error().message().starts_with("planar face budget exceeded")) return second;
    return first;
}

Result<FaceMesh> planar_face(const ObjectGraph& graph, PointerIndex index, std::size_t face, std::size_t first_loop,
                             const Fv::List& regions, std::size_t surface) {
    const Fv& f = graph.objects[face].value;
    const Fv& plane = graph.objects[surface].value;
    std::uint64_t work = 0;
    // A face with regions is meshed from its loops alone, so the regions must first pass this
    // check; its work counts towards the same counter as the triangulation.
    if (!regions.empty()) TRY(plane_regions_tile(graph, index, face, surface, regions, work));
    const auto origin = TRY(point<3>(plane["m_origin"]));
    const auto x = TRY(point<3>(plane["m_xVec"]));
    const auto y = TRY(point<3>(plane["m_yVec"]));
    const auto* orient = plane["m_orientFlag"].as_bool();
    if (!orient) return fail("plane orientation");
    const auto* flags = f["m_faceFlags_v9"].as_u64();
    if (!flags) return fail("face flags");
    const Vec3 n{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    const double len = std::hypot(n[0], n[1], n[2]);
    if (!(len > 1e-12)) return fail("singular plane");
    // Bit 2 of the flags and the plane's orientation flag cancel each other when equal. With the
    // bit clear and the orientation true, ccw is true and axes (1,0,0) and (0,1,0) give the normal
    // (0,0,1); with both set, the normal is (0,0,-1).
    const bool ccw = ((*flags & 2) != 0) != *orient;
    const double sign = ccw ? 1.0 : -1.0;
    const Vec3 normal{sign * n[0] / len, sign * n[1] / len, sign * n[2] / len};

    std::vector<Ring> rings;
    std::set<std::size_t> visited;
    std::uint64_t used = 0;
    for (std::optional<std::size_t> loop = first_loop; loop;) {
        // A loop met twice means the list runs in a circle, which would otherwise never end.
        if (!visited.insert(*loop).second) return fail("loop-list cycle");
        // Each ring may use only what the earlier rings left of the face's point budget. The
        // subtraction cannot wrap, because exceeding the budget returns below before the next
        // round.
        auto ring = TRY(ring_impl(graph, index, face, *loop, false, kPlanarRingPoints - used));
        used += ring.size();
        if (used > kPlanarRingPoints) return fail("planar face budget exceeded");
        rings.push_back(std::move(ring));
        loop = TRY(index.resolve(*loop, graph.objects[*loop].value["m_nextLoop"]));
    }
    auto mesh = TRY(plane_mesh_with_retry(rings, ccw, origin, x, y, work));
    FaceMesh out;
    // The normals are sized from the points before those are moved out.
    out.normals.assign(mesh.points.size(), normal);
    out.points = std::move(mesh.points);
    out.triangles = std::move(mesh.triangles);
    out.face = face;
    out.normal = normal;
    return out;
}

// Faces on cones, ruled surfaces and surfaces of revolution, on the grid of
// their parametric surface.
Result<FaceMesh> parametric_face(const ObjectGraph& graph, std::size_t face) {
    namespace pm = native_parametric_mesh;
    const Fv& f = graph.objects[face].value;
    auto grid = TRY(pm::face_grid(graph, face));
    const auto* flags = f["m_faceFlags_v9"].as_u64();
    if (!flags) return fail("face flags");
    // Here a clear bit 2 means the mesh keeps the sense of the surface, and a set bit reverses it.
    const bool same_sense = (*flags & 2) == 0;
    // A rectangular domain is meshed as a plain grid between its bounds; any other needs its trim
    // rings.
    auto mesh = grid.rectangular
                    ? TRY(pm::tessellate_uv(grid.surface, grid.u_values, grid.v_values, grid.lo, grid.hi, same_sense))
                    : TRY(pm::tessellate_trimmed(grid.surface, grid.trim_rings, grid.u_values, grid.v_values,
                                                 grid.plane_edge_segments, same_sense));
    FaceMesh out;
    out.points = std::move(mesh.points);
    out.normals = std::move(mesh.normals);
    out.triangles = std::move(mesh.triangles);
    out.trim_uv = std::move(grid.trim_points);
    out.face = face;
    out.tag = face_tag(f);
    out.render_style = TRY(face_render_style(f));
    if (!out.normals.empty()) out.normal = out.normals.front();
    return out;
}

}  // namespace

std::int64_t face_tag(const Fv& face) {
    // The result is -1 when the tag is not an integer or is unsigned and above the signed 64-bit
    // maximum, so a caller cannot tell these cases from a stored -1.
    const Fv& tag = face["m_GInfo"]["m_tag"];
    if (const auto* i = tag.as_i64()) return *i;
    if (const auto* u = tag.as_u64(); u && *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(*u);
    return -1;
}

Result<std::int64_t> face_render_style(const Fv& face) { return native_metadata::identifier(face["m_renderStyleId"]); }

Result<std::optional<FaceMesh>> face_indexed(const ObjectGraph& graph, PointerIndex index, std::size_t face) {
    if (face >= graph.objects.size()) return fail("face index");
    const auto& object = graph.objects[face];
    if (object.class_name != "Face") return fail("not Face");
    const Fv& f = object.value;
    const auto first_loop = TRY(index.resolve(face, f["m_pFirstLoop"]));
    // This comes before the regions and the surface are looked at, so a face without loops yields
    // no mesh even if those are unusable.
    if (!first_loop) return std::optional<FaceMesh>{};
    const auto* regions = f["m_faceRegions"].as_list();
    if (!regions) return fail("face regions");
    const auto surface = TRY(index.resolve(face, f["m_pSurf"]));
    if (!surface) return fail("face surface");
    const std::string& kind = graph.objects[*surface].class_name;
    // The cylinder and parametric meshers fill in the tag and render style themselves and look up
    // the surface again from the face index; only the planar mesh is completed here.
    if (kind == "CylSurf") return std::optional<FaceMesh>{TRY(cylinder_face(graph, face))};
    if (kind == "ConeSurf" || kind == "RuledSurf" || kind == "SurfRev")
        return std::optional<FaceMesh>{TRY(parametric_face(graph, face))};
    if (kind != "Plane") return fail(fmt::format("unsupported surface {}", kind));
    auto mesh = TRY(planar_face(graph, index, face, *first_loop, *regions, *surface));
    mesh.tag = face_tag(f);
    auto style = face_render_style(f);
    if (!style) return std::unexpected(with_context("render style id", style.error()));
    mesh.render_style = *style;
    return std::optional<FaceMesh>{std::move(mesh)};
}

}  // namespace rvt::research::native_saved_mesh
