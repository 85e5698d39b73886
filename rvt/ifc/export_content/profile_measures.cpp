/*
 * Walks a closed outline corner by corner and sorts each one by the dot and cross products of its
 * two edges, both measured against the product of the edge lengths so that the tolerances do not
 * depend on the outline's size.
 */
#include "rvt/ifc/export_content/profile_measures.hpp"

#include <cmath>
#include <vector>

namespace rvt::ifc::export_content {

std::optional<std::size_t> square_corner_count(std::span<const entities::Point2> points) {
    std::vector<entities::Point2> p;
    p.reserve(points.size());
    for (const auto& q : points) {
        if (p.empty() || !(q == p.back())) p.push_back(q);
    }
    if (p.size() > 1 && p.back() == p.front()) p.pop_back();
    const std::size_t n = p.size();
    std::size_t count = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const auto& prev = p[(j + n - 1) % n];
        const auto& cur = p[j];
        const auto& next = p[(j + 1) % n];
        const double d1x = cur.x - prev.x;
        const double d1y = cur.y - prev.y;
        const double d2x = next.x - cur.x;
        const double d2y = next.y - cur.y;
        const double e = std::hypot(d1x, d1y) * std::hypot(d2x, d2y);
        // A single remaining point is its own neighbour on both sides, so e is 0 and the result is
        // nothing.
        if (!(e > 0.0) || !std::isfinite(e)) return std::nullopt;
        const double dot = d1x * d2x + d1y * d2y;
        const double cross = d1x * d2y - d1y * d2x;
        // The sign test keeps reversals out: edges (1,0) and (-1,0) have cross 0 but dot -1, so
        // they fall through and are refused below.
        if (dot > 0.0 && std::abs(cross) <= 1e-9 * e) continue;
        if (std::abs(dot) > 1e-6 * e) return std::nullopt;
        ++count;
    }
    return count;
}

}  // namespace rvt::ifc::export_content
