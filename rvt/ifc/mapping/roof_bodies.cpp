/*
 * Turns the stored top and bottom lines of a roof section into a closed triangle solid. The reader
 * only checks that the fields are present and can be read as points; the builder joins the lines
 * into one ring, places a copy at each end of the sweep, caps both ends and walls the sides.
 * Vertices come out relative to (ox, oy, oz), and a section that can't be triangulated
 * consistently yields no solid.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/mapping/roof_bodies.hpp"

#include <cmath>
#include <limits>

#include "rvt/ifc/mapping/field_readers.hpp"
#include "support/triangulate.hpp"

namespace rvt::ifc::mapping {

using entities::Point2;
using entities::Point3;
using entities::SolidShape;

// Yields nothing unless the axis is 0 or 1 and both lines decode; their lengths are checked later,
// by the solid builder.
std::optional<RoofExtrusion> roof_extrusion_from_fields(Fields fields) {
    const auto axis = integer_field(fields, field_names::roof_extrusion_axis);
    const auto* top = first_named(fields, field_names::roof_extrusion_top);
    const auto* bottom = first_named(fields, field_names::roof_extrusion_bottom);
    if (!axis || (*axis != 0 && *axis != 1) || !top || !bottom) return std::nullopt;
    auto t = points_from_field(*top);
    auto b = points_from_field(*bottom);
    if (!t || !b) return std::nullopt;
    return RoofExtrusion{static_cast<int>(*axis), std::move(*t), std::move(*b)};
}

std::optional<SolidShape> roof_extrusion_solid(double ox, double w, double oy, double d, double oz, const RoofExtrusion& roof) {
    if (roof.top.size() < 2 || roof.bottom.size() < 2) return std::nullopt;
    const bool along_x = roof.axis == 0;
    const double c = along_x ? ox : oy, s = along_x ? w : d;
    const double lo = c - s / 2, hi = c + s / 2;
    // Written as a negated comparison so that NaN fails along with a zero or negative size.
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) return std::nullopt;
    std::vector<Point2> ring(roof.top);
    ring.insert(ring.end(), roof.bottom.rbegin(), roof.bottom.rend());
    const std::size_t k = ring.size();
    // The far end's indices run up to 2k - 1 and have to fit in 32 bits.
    if (k > std::numeric_limits<std::uint32_t>::max() / 2) return std::nullopt;
    const double other = along_x ? oy : ox;
    auto point = [&](Point2 p, double along) {
        return along_x ? Point3{along, p.x - other, p.y - oz} : Point3{p.x - other, along, p.y - oz};
    };
    SolidShape::FacetedBrep brep;
    for (const auto& p : ring) brep.vertices.push_back(point(p, lo - c));
    for (const auto& p : ring) brep.vertices.push_back(point(p, hi - c));

    std::vector<support::triangulate::Point> flat;
    for (const auto& p : ring) flat.push_back({p.x, p.y});
    const auto tri = support::triangulate::triangulate(flat, {});
    // A simple ring of k corners without holes cuts into k - 2 triangles, so another count means
    // the section was not fully covered.
    if (tri.size() != 3 * (k - 2)) return std::nullopt;
    for (const auto i : tri)
        if (i >= k) return std::nullopt;
    auto cross2 = [](Point2 a, Point2 b, Point2 o) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    double s2 = 0.0, t2 = 0.0;
    for (std::size_t j = 1; j + 1 < k; ++j) s2 += cross2(ring[j], ring[j + 1], ring[0]);
    for (std::size_t i = 0; i < tri.size(); i += 3) t2 += std::abs(cross2(ring[tri[i + 1]], ring[tri[i + 2]], ring[tri[i]]));
    // The unsigned triangle areas must add up to the ring's own area; overlapping triangles or a
    // self-crossing ring make the sums differ.
    if (!std::isfinite(s2) || s2 == 0 || !(std::abs(t2 - std::abs(s2)) <= 1e-9 * std::max(std::abs(s2), 1.0)))
        return std::nullopt;

    const Point3 axis = along_x ? Point3{1, 0, 0} : Point3{0, 1, 0};
    // Swaps two corners when the triangle's normal points against the hint, so callers may pass
    // corners in either winding.
    auto face = [&](std::uint32_t a, std::uint32_t b, std::uint32_t cc, Point3 hint) {
        const Point3 &pa = brep.vertices[a], &pb = brep.vertices[b], &pc = brep.vertices[cc];
        const Point3 u{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z}, v{pc.x - pa.x, pc.y - pa.y, pc.z - pa.z};
        const Point3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        if (n.x * hint.x + n.y * hint.y + n.z * hint.z < 0) std::swap(b, cc);
        brep.triangles.push_back({a, b, cc});
    };
    const auto kk = static_cast<std::uint32_t>(k);
    for (std::size_t i = 0; i < tri.size(); i += 3) {
        face(tri[i], tri[i + 1], tri[i + 2], {-axis.x, -axis.y, 0});
        face(tri[i] + kk, tri[i + 1] + kk, tri[i + 2] + kk, axis);
    }
    for (std::uint32_t g = 0; g < kk; ++g) {
        const std::uint32_t n = (g + 1) % kk;
        const double du = ring[n].x - ring[g].x, dv = ring[n].y - ring[g].y;
        // The hint is the edge's left normal in (u, v): a top edge with du = 1, dv = 0 gives (0,
        // 0, 1), facing up.
        const Point3 hint = along_x ? Point3{0, -dv, du} : Point3{-dv, 0, du};
        face(g, n, kk + n, hint);
        face(g, kk + n, kk + g, hint);
    }
    return SolidShape{std::move(brep)};
}

}  // namespace rvt::ifc::mapping
