// Closed meshes of slab-like bodies whose top and bottom are each made of
// several planes: the plan is cut into convex pieces along every line where
// the surfaces change, so that both are linear over each piece.

#include <algorithm>
#include <cmath>
#include <limits>

#include "rvt/budget.hpp"
#include "rvt/ifc/body_geometry.hpp"
#include "rvt/ifc/body_geometry/internal.hpp"

namespace rvt::ifc::body_geometry {

namespace {

// Bounds on the work. With 32 planes the plane pairs and floors alone give 496 + 496 + 1024 = 2016
// cutting lines, and each line can double the number of pieces.
constexpr std::size_t kMaxPlanes = 32;
constexpr std::size_t kMaxPieces = 65536;
constexpr std::size_t kMaxPiecePoints = 1048576;
constexpr std::size_t kMaxWallSegments = 65536;

double value(const Line& l, Point2 p) { return l.d + l.nx * p.x + l.ny * p.y; }

bool in_region(const Region& region, Point2 p) {
    // The slack puts a point on a border shared by two regions into both, so rounding leaves no
    // uncovered seam.
    return std::all_of(region.begin(), region.end(), [&](const Line& l) { return value(l, p) >= -1e-7; });
}

// The least of the values, NaN ignored; +infinity when none.
template <typename Planes, typename Height>
double least(const Planes& planes, const std::vector<Region>& regions, Point2 p, Height height) {
    // A point outside all regions keeps this infinity, which the final checks of the mesh turn
    // into a refusal.
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < planes.size(); ++i) {
        if (!in_region(regions[i], p)) continue;
        const double h = height(planes[i], p);
        if (h < best) best = h;
    }
    return best;
}

// A piece is cut only if it has corners clearly on both sides. A line that merely touches a corner
// or runs along an edge leaves it whole, which avoids slivers.
bool splits(const Ring& piece, const Line& line) {
    bool above = false, below = false;
    for (const Point2 p : piece) {
        const double v = value(line, p);
        above = above || v > 1e-9;
        below = below || v < -1e-9;
    }
    return above && below;
}

}  // namespace

std::optional<Mesh> envelope_slab_mesh_split(const Ring& outer, const std::vector<Ring>& holes,
                                             const std::vector<TopPlane>& tops, const std::vector<BottomPlane>& bottoms,
                                             const std::vector<Region>& top_regions,
                                             const std::optional<std::vector<Region>>& bottom_regions) {
    const std::size_t n = tops.size();
    // Planes and regions are matched by index, so their counts must agree before anything is
    // indexed.
    if (n < 1 || n > kMaxPlanes || bottoms.size() != n || top_regions.size() != n ||
        (bottom_regions && bottom_regions->size() != n))
        return std::nullopt;
    const auto section = build_section(outer, holes, true);
    if (!section) return std::nullopt;
    const std::vector<Region>& bottom_in = bottom_regions ? *bottom_regions : top_regions;

    auto top_at = [&](Point2 p) {
        return least(tops, top_regions, p, [](const TopPlane& t, Point2 q) { return t.c + t.a * q.x + t.b * q.y; });
    };
    auto bottom_at = [&](Point2 p) {
        return least(bottoms, bottom_in, p, [](const BottomPlane& b, Point2 q) {
            const double h = b.c + b.a * q.x + b.b * q.y;
            return std::isnan(b.floor) ? h : std::max(h, b.floor);
        });
    };

    std::vector<Line> lines;
    // Two planes change order where their difference is zero. Tops of height 10 and 12 - x give
    // the line x - 2 = 0, and cutting there leaves each piece under one plane.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            lines.push_back({tops[i].a - tops[j].a, tops[i].b - tops[j].b, tops[i].c - tops[j].c});
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j)
            lines.push_back({bottoms[i].a - bottoms[j].a, bottoms[i].b - bottoms[j].b, bottoms[i].c - bottoms[j].c});
        // Each bottom plane is paired with every floor, not just its own, because the lowest
        // surface can pass from one plane to another's floor. A NaN floor yields NaN values, which
        // count as neither side and so cut nothing.
        for (std::size_t j = 0; j < n; ++j) lines.push_back({bottoms[i].a, bottoms[i].b, bottoms[i].c - bottoms[j].floor});
    }
    // Region borders cut as well, since a plane can start or stop applying there.
    for (const auto& r : top_regions) lines.insert(lines.end(), r.begin(), r.end());
    if (bottom_regions)
        for (const auto& r : *bottom_regions) lines.insert(lines.end(), r.begin(), r.end());
    // Parallel planes differ by a constant and have no line in plan. The negated test also removes
    // a normal of NaN length.
    std::erase_if(lines, [](const Line& l) { return !(std::hypot(l.nx, l.ny) > 1e-9); });

    std::vector<Ring> pieces;
    for (const auto& t : section->triangles) {
        Ring r{section->points[t[0]], section->points[t[1]], section->points[t[2]]};
        // Counter-clockwise pieces are what makes the top and bottom faces below point outwards.
        // Triangles are convex, and half-plane cuts keep them so.
        if (signed_area(r) < 0) std::reverse(r.begin(), r.end());
        pieces.push_back(std::move(r));
    }
    for (const Line& line : lines) {
        std::vector<Ring> next;
        next.reserve(pieces.size());
        std::size_t points = 0;
        auto keep = [&](Ring r) {
            // Drops slivers, and the negated comparison drops a NaN area too.
            if (r.size() < 3 || !(std::abs(signed_area(r)) > 1e-12)) return;
            points += r.size();
            next.push_back(std::move(r));
        };
        for (auto& piece : pieces) {
            if (splits(piece, line)) {
                keep(clip_convex(piece, line, true));
                keep(clip_convex(piece, line, false));
            } else {
                keep(std::move(piece));
            }
        }
        // Checked after every line, so the lists cannot grow far past the caps before the work
        // stops.
        if (next.size() > kMaxPieces || points > kMaxPiecePoints) {
            rvt::budget::stopped("envelope_pieces");
            return std::nullopt;
        }
        pieces = std::move(next);
    }

    Mesh m;
    auto add_point = [&](Point2 p, double z) { m.points.push_back({p.x, p.y, z}); };
    for (const auto& piece : pieces) {
        // A fan from corner 0, valid because the piece is convex: four corners give two triangles
        // above and two below. The bottom swaps its last two points to face down.
        for (std::size_t g = 1; g + 1 < piece.size(); ++g) {
            auto k = static_cast<std::uint32_t>(m.points.size());
            add_point(piece[0], top_at(piece[0]));
            add_point(piece[g], top_at(piece[g]));
            add_point(piece[g + 1], top_at(piece[g + 1]));
            m.triangles.push_back({k, k + 1, k + 2});
            k = static_cast<std::uint32_t>(m.points.size());
            add_point(piece[0], bottom_at(piece[0]));
            add_point(piece[g + 1], bottom_at(piece[g + 1]));
            add_point(piece[g], bottom_at(piece[g]));
            m.triangles.push_back({k, k + 1, k + 2});
        }
    }
    std::size_t segments = 0;
    // Walls follow the section's rings, not the pieces, because cuts inside the plan have solid on
    // both sides.
    for (const auto& ring : section->rings) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Point2 p1 = ring[i], p2 = ring[(i + 1) % ring.size()];
            std::vector<double> params{0.0, 1.0};
            for (const Line& line : lines) {
                const double v1 = value(line, p1), v2 = value(line, p2);
                // Breaks the wall where a surface may bend, so that its edges follow those of the
                // top and bottom. Values 3 and -1 at the ends give the parameter 3 / 4 = 0.75.
                if ((v1 > 1e-9 && v2 < -1e-9) || (v1 < -1e-9 && v2 > 1e-9)) params.push_back(v1 / (v1 - v2));
            }
            std::sort(params.begin(), params.end(), total_less);
            std::vector<double> kept;
            // Several lines may cross the edge at one place; repeated parameters would make walls
            // of no width.
            for (const double t : params)
                if (kept.empty() || !(std::abs(t - kept.back()) <= 1e-12)) kept.push_back(t);
            segments += kept.size() - 1;
            if (segments > kMaxWallSegments) {
                rvt::budget::stopped("envelope_pieces");
                return std::nullopt;
            }
            for (std::size_t s = 0; s + 1 < kept.size(); ++s) {
                const double t = kept[s], u = kept[s + 1];
                const Point2 qt{p1.x + (p2.x - p1.x) * t, p1.y + (p2.y - p1.y) * t};
                const Point2 qu{p1.x + (p2.x - p1.x) * u, p1.y + (p2.y - p1.y) * u};
                // Lower edge forwards, then upper edge back. With a counter-clockwise outer ring
                // and clockwise holes this faces away from the solid.
                const auto k = static_cast<std::uint32_t>(m.points.size());
                add_point(qt, bottom_at(qt));
                add_point(qu, bottom_at(qu));
                add_point(qu, top_at(qu));
                add_point(qt, top_at(qt));
                m.triangles.push_back({k, k + 1, k + 2});
                m.triangles.push_back({k, k + 2, k + 3});
            }
        }
    }

    // Top and bottom may touch, but an infinite height or a top below the bottom refuses the whole
    // mesh.
    auto defined = [&](Point2 p) {
        const double t = top_at(p);
        return std::isfinite(t) && t >= bottom_at(p) - 1e-9;
    };
    for (const auto& piece : pieces)
        if (!std::all_of(piece.begin(), piece.end(), defined)) return std::nullopt;
    for (const auto& ring : section->rings)
        if (!std::all_of(ring.begin(), ring.end(), defined)) return std::nullopt;
    // Also covers the wall points made at crossings, which the corner checks above did not visit.
    for (const auto& p : m.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return std::nullopt;
    return m;
}

}  // namespace rvt::ifc::body_geometry
