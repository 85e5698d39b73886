/*
 * Builds a wall's plan outline in a frame along and across its location line, then carries it into
 * the body's frame. Each layer gets its own ends on both faces, and these are joined into one
 * closed ring that is cleaned of needless points and wound counter-clockwise. The box test runs
 * the same construction on an adjusted copy of the wall and compares the ring's bounds with the
 * box.
 */
#include "rvt/ifc/layered_wall_profile.hpp"

#include <algorithm>
#include <cmath>

namespace rvt::ifc {

using entities::Point2;

std::optional<std::vector<Point2>> layered_wall_profile(const LayeredWall& w) {
    const double lx = w.end.x - w.start.x, ly = w.end.y - w.start.y;
    const double length = std::hypot(lx, ly);
    // Guards the division below. The negated comparisons here and in the next checks also turn
    // away NaN.
    if (!std::isfinite(length) || !(length > 1e-9)) return std::nullopt;
    const Point2 d{lx / length, ly / length};
    double sum = 0.0;
    for (const double t : w.layers) sum += t;
    if (!(std::abs(d.x * w.exterior.x + d.y * w.exterior.y) <= 1e-6)) return std::nullopt;
    if (!(std::abs(std::hypot(w.exterior.x, w.exterior.y) - 1.0) <= 1e-6)) return std::nullopt;
    if (!(std::abs(sum - w.thickness) <= 1e-4)) return std::nullopt;
    const std::size_t n = w.layers.size();
    if ((w.start_offsets && w.start_offsets->size() != n) || (w.end_offsets && w.end_offsets->size() != n))
        return std::nullopt;

    // Length used for ends without offsets. An unturned wall along y takes extent_y; a turned body
    // has its length along its own x axis.
    const double h = std::abs(d.y) > 1e-9 && !w.rotation ? w.extent_y : w.extent_x;
    // Distance of the centre along the line from its start. For a line from (0,0) to (10,0) with
    // centre (5,0) and extent 10.4, k is 5 and the ends fall at -0.2 and 10.2.
    const double k = d.x * (w.centre.x - w.start.x) + d.y * (w.centre.y - w.start.y);
    struct Layer {
        double a1, b1, a2, b2, top, bottom;
    };
    std::vector<Layer> layers;
    // Faces step down from the exterior: layers of 0.1 and 0.2 lie at 0.15, 0.05 and -0.15.
    double side = sum / 2;
    for (std::size_t i = 0; i < n; ++i) {
        Layer l{};
        l.a1 = l.a2 = k - h / 2;
        l.b1 = l.b2 = k + h / 2;
        if (w.start_offsets) {
            // The start is 0 on the line, so a reach of 0.2 past it becomes -0.2.
            l.a1 = -(*w.start_offsets)[i].first;
            l.a2 = -(*w.start_offsets)[i].second;
        }
        if (w.end_offsets) {
            l.b1 = length + (*w.end_offsets)[i].first;
            l.b2 = length + (*w.end_offsets)[i].second;
        }
        if (!(l.b1 - l.a1 > 1e-6) || !(l.b2 - l.a2 > 1e-6)) return std::nullopt;
        l.top = side;
        l.bottom = side - w.layers[i];
        side = l.bottom;
        layers.push_back(l);
    }
    // An empty layer list with a thickness near zero passes the checks above, and layers[0] is
    // read next.
    if (layers.empty()) return std::nullopt;

    // (along, across) around the wall: down the end side layer by layer and
    // back up the start side.
    std::vector<Point2> outline{{layers[0].a1, layers[0].top}};
    for (const auto& l : layers) {
        outline.push_back({l.b1, l.top});
        outline.push_back({l.b2, l.bottom});
    }
    // The top start point of layer 0 is skipped because it opened the outline.
    for (std::size_t i = n; i-- > 0;) {
        outline.push_back({layers[i].a2, layers[i].bottom});
        if (i > 0) outline.push_back({layers[i].a1, layers[i].top});
    }
    std::vector<Point2> kept;
    for (const Point2 p : outline)
        if (kept.empty() || std::abs(p.x - kept.back().x) > 1e-12 || std::abs(p.y - kept.back().y) > 1e-12) kept.push_back(p);
    std::vector<Point2> corners;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Point2 prev = kept[(i + kept.size() - 1) % kept.size()], p = kept[i], next = kept[(i + 1) % kept.size()];
        // A zero cross product means the point lies on a straight run between its neighbours.
        // Indices wrap so the first and last points are tested too.
        const double cross = (p.x - prev.x) * (next.y - p.y) - (p.y - prev.y) * (next.x - p.x);
        if (std::abs(cross) > 1e-12) corners.push_back(p);
    }

    const double angle = w.rotation.value_or(0.0), c = std::cos(angle), s = std::sin(angle);
    std::vector<Point2> ring;
    ring.reserve(corners.size());
    for (const Point2 q : corners) {
        const double px = w.start.x + q.x * d.x + q.y * w.exterior.x;
        const double py = w.start.y + q.x * d.y + q.y * w.exterior.y;
        const double dx = px - w.centre.x, dy = py - w.centre.y;
        // Rotates by minus the angle, from plan axes to body axes: at a quarter turn (0,1) becomes
        // (1,0).
        ring.push_back({c * dx + s * dy, c * dy - s * dx});
    }
    double area = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2 p = ring[i], q = ring[(i + 1) % ring.size()];
        area += p.x * q.y - p.y * q.x;
    }
    // The exterior may lie on either side of the line's direction, so the ring can come out either
    // way round.
    if (area < 0.0) std::reverse(ring.begin(), ring.end());
    return ring;
}

bool box_holds_joined_wall(LayeredWall wall, Point2 centre, double size_x, double size_y) {
    // With both lists filled, the outline never takes its ends from the extents. Reaches of 0.3
    // and -0.1 become 0.3 and 0. A list of the wrong length is not resized, so the outline fails
    // and the answer is false.
    for (auto* ends : {&wall.start_offsets, &wall.end_offsets}) {
        if (!*ends) ends->emplace(wall.layers.size(), std::pair{0.0, 0.0});
        for (auto& [exterior, interior] : **ends) {
            exterior = std::max(exterior, 0.0);
            interior = std::max(interior, 0.0);
        }
    }
    wall.centre = centre;
    wall.rotation.reset();
    const auto ring = layered_wall_profile(wall);
    if (!ring || ring->empty()) return false;
    double lo_x = ring->front().x, hi_x = lo_x, lo_y = ring->front().y, hi_y = lo_y;
    for (const Point2 p : *ring) {
        lo_x = std::min(lo_x, p.x);
        hi_x = std::max(hi_x, p.x);
        lo_y = std::min(lo_y, p.y);
        hi_y = std::max(hi_y, p.y);
    }
    constexpr double kAgree = 1e-4;
    // The ring is measured from the box centre, so a box 4 wide must span -2 to 2.
    return std::abs(lo_x + size_x / 2) <= kAgree && std::abs(hi_x - size_x / 2) <= kAgree &&
           std::abs(lo_y + size_y / 2) <= kAgree && std::abs(hi_y - size_y / 2) <= kAgree;
}

}  // namespace rvt::ifc
