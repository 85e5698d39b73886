/*
 * Rings are first brought to a known winding, then triangulated, and the result is accepted only
 * if the triangles add up to the area the rings enclose. That area check is what turns bad input
 * into none, since the triangulator may return triangles for rings it cannot cover properly.
 * Triangle indices refer to one point list, the outer ring followed by the voids in order.
 */
#include "rvt/ifc/mapping/section.hpp"

#include <algorithm>
#include <cmath>

#include "support/triangulate.hpp"

namespace rvt::ifc::mapping {

namespace {

using entities::Point2;
namespace tri = support::triangulate;

std::vector<tri::Point> as_points(const std::vector<Point2>& ring) {
    std::vector<tri::Point> out;
    out.reserve(ring.size());
    for (const auto& p : ring) out.push_back({p.x, p.y});
    return out;
}

// Drops repeated points (the closing one too) and turns the ring the given
// way; none for fewer than three points or no area.
std::optional<std::vector<Point2>> cleaned(const std::vector<Point2>& ring, bool counter_clockwise) {
    std::vector<Point2> out;
    for (const auto& p : ring) {
        // A NaN would slip through the later comparisons, so it is refused here, before any area
        // is computed.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        if (out.empty() || !(out.back() == p)) out.push_back(p);
    }
    while (out.size() > 1 && out.front() == out.back()) out.pop_back();
    if (out.size() < 3) return std::nullopt;
    const double area = tri::signed_area(as_points(out));
    if (area == 0 || !std::isfinite(area)) return std::nullopt;
    // Reversal happens after the zero-area test, so the sign is known to mean a direction.
    if ((area > 0) != counter_clockwise) std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

std::optional<Section> build_section(const std::vector<Point2>& outer, const std::vector<std::vector<Point2>>& voids) {
    Section s;
    auto o = cleaned(outer, true);
    if (!o) return std::nullopt;
    s.rings.push_back(std::move(*o));
    for (const auto& v : voids) {
        auto r = cleaned(v, false);
        if (!r) return std::nullopt;
        s.rings.push_back(std::move(*r));
    }
    std::vector<std::vector<tri::Point>> holes;
    for (std::size_t i = 1; i < s.rings.size(); ++i) holes.push_back(as_points(s.rings[i]));
    const auto outer_points = as_points(s.rings[0]);
    const auto indices = tri::triangulate_rings(outer_points, holes);
    if (indices.empty()) return std::nullopt;
    // The same ring order as the triangulator was given, otherwise its indices would pick the
    // wrong points.
    for (const auto& r : s.rings) s.points.insert(s.points.end(), r.begin(), r.end());
    // A 4 by 4 square with a 1 by 1 void expects 16 - 1 = 15.
    double expected = tri::signed_area(outer_points);
    for (const auto& h : holes) expected -= std::abs(tri::signed_area(h));
    double covered = 0.0;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] >= s.points.size() || indices[i + 1] >= s.points.size() || indices[i + 2] >= s.points.size())
            return std::nullopt;
        const auto& a = s.points[indices[i]];
        const auto& b = s.points[indices[i + 1]];
        const auto& c = s.points[indices[i + 2]];
        // Signed on purpose: a triangle wound clockwise lowers the sum and so fails the comparison
        // below.
        covered += ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        s.triangles.push_back({indices[i], indices[i + 1], indices[i + 2]});
    }
    // The tolerance is relative above an area of 1 and absolute below it: 200 allows 0.0002, 0.5
    // allows 0.000001. The negated tests also refuse NaN.
    if (!(expected > 0) || !(std::abs(covered - expected) <= 1e-6 * std::max(1.0, expected))) return std::nullopt;
    return s;
}

}  // namespace rvt::ifc::mapping
