/*
 * Builds a room's plan outline from the walls of its solid whose lower edge lies at the bottom of
 * the record box. wall_edges turns faces into plan edges, snap_ends_within closes small gaps,
 * plan_profile_from_lines joins the lines, and profile_on_box accepts the result only if it
 * reaches the sides of the box. walk_outline takes that path with tight tolerances. span_outline
 * snaps more loosely and, when the edges do not close cleanly, rebuilds the boundary through
 * region_boundary. Snapping has to come before joining, and a step that fails gives no outline
 * rather than a partial one.
 */
#include "rvt/research/partition_room_outlines.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <map>
#include <set>

#include "rvt/research/partition_element_records.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_room_boundaries {

namespace {

using Bytes = std::span<const std::byte>;
using element_record_plan_profiles::Line2;
using element_record_plan_profiles::PlanPoint;

constexpr double kDirection = 1e-9;
constexpr double kHeight = 0.001;
constexpr std::size_t kMaxEdges = 2048;
constexpr std::size_t kMaxFaces = 512;

bool vertical_axis(const Vec3& v) { return std::abs(std::abs(v[2]) - 1) < kDirection; }
bool horizontal(const Vec3& v) { return std::abs(v[2]) < kDirection; }
double cross_z(const Vec3& a, const Vec3& b) { return a[0] * b[1] - a[1] * b[0]; }

// Both plan directions must be horizontal too. This keeps the test apart from wall_face, which
// needs one of them vertical, so no face can give both a wall edge and an arc.
bool vertical_cylinder(const RoomFace& f) {
    return f.cylinder && vertical_axis(f.cylinder->axis) && horizontal(f.x_axis) && horizontal(f.y_axis);
}

// The bottom of a cylinder, the lower of its two ends along the axis.
double cylinder_bottom(const RoomFace& f) {
    // Reads the cylinder unchecked, so callers must test for one first, as wall_edges does through
    // vertical_cylinder. The axis may point down, hence the smaller of both ends.
    const double a = f.origin[2] + f.cylinder->axis[2] * f.v_start;
    const double b = f.origin[2] + f.cylinder->axis[2] * f.v_end;
    return std::fmin(a, b);
}

// A vertical plane's wall edge: its vertical range and its plan edge, when
// one of its directions is vertical.
struct WallFace {
    double bottom = 0;
    PlanEdge edge{};
};
std::optional<WallFace> wall_face(const RoomFace& f) {
    const Vec3* plan = nullptr;
    double s = 0, r0 = 0, r1 = 0, a = 0, b = 0;
    // Whichever direction is vertical carries the height, and the other one with its range gives
    // the plan edge. The sign s matters: with origin z 10, x_axis z -1 and u from 0 to 3 the ends
    // lie at 10 and 7, so the bottom is 7.
    if (std::abs(std::abs(f.x_axis[2]) - 1) < kDirection && std::abs(f.y_axis[2]) < kDirection) {
        s = f.x_axis[2];
        r0 = f.u_start, r1 = f.u_end;
        plan = &f.y_axis;
        a = f.v_start, b = f.v_end;
    } else if (std::abs(std::abs(f.y_axis[2]) - 1) < kDirection && std::abs(f.x_axis[2]) < kDirection) {
        s = f.y_axis[2];
        r0 = f.v_start, r1 = f.v_end;
        plan = &f.x_axis;
        a = f.u_start, b = f.u_end;
    } else {
        return std::nullopt;
    }
    WallFace w;
    w.bottom = std::fmin(f.origin[2] + s * r0, f.origin[2] + s * r1);
    w.edge = {f.origin[0] + a * (*plan)[0], f.origin[1] + a * (*plan)[1], f.origin[0] + b * (*plan)[0], f.origin[1] + b * (*plan)[1]};
    return w;
}

std::vector<Line2> lines_of(std::span<const PlanEdge> edges) {
    std::vector<Line2> out;
    out.reserve(edges.size());
    for (const auto& e : edges) out.push_back({PlanPoint{e[0], e[1]}, PlanPoint{e[2], e[3]}});
    return out;
}

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

bool in_box_plan(double x, double y, const RecordBox& box) {
    return x >= box[0] - kHeight && x <= box[3] + kHeight && y >= box[1] - kHeight && y <= box[4] + kHeight;
}
bool in_box_height(double z, const RecordBox& box) { return z >= box[2] - kHeight && z <= box[5] + kHeight; }

// Every face of the solid within the record box (0.001 of slack).
bool faces_in_box(std::span<const RoomFace> faces, const RecordBox& box) {
    for (const auto& f : faces) {
        if (f.cylinder) {
            // One tilted cylinder, or one whose arc cannot be cut into segments, refuses the whole
            // solid.
            if (!vertical_cylinder(f)) return false;
            const auto segments = f.arc_segments();
            if (!segments) return false;
            const double a = f.origin[2] + f.cylinder->axis[2] * f.v_start;
            const double b = f.origin[2] + f.cylinder->axis[2] * f.v_end;
            if (!in_box_height(std::min(a, b), box) || !in_box_height(std::max(a, b), box)) return false;
            for (const auto& s : *segments)
                if (!in_box_plan(s[0], s[1], box) || !in_box_plan(s[2], s[3], box)) return false;
            continue;
        }
        // This is the z part of the plane's normal, near zero for a vertical plane. Floors,
        // ceilings and slopes are skipped without a test.
        if (!(std::abs(cross_z(f.x_axis, f.y_axis)) < kDirection)) continue;  // not a vertical plane
        for (const double u : {f.u_start, f.u_end})
            for (const double v : {f.v_start, f.v_end})
                if (!in_box_height(f.origin[2] + u * f.x_axis[2] + v * f.y_axis[2], box)) return false;
        // A vertical plane whose directions are both slanted has no wall edge, so only the heights
        // of its corners are tested.
        if (const auto w = wall_face(f))
            if (!in_box_plan(w->edge[0], w->edge[1], box) || !in_box_plan(w->edge[2], w->edge[3], box)) return false;
    }
    return true;
}

// The winding number of a point against the edges.
int winding(std::span<const PlanEdge> edges, double px, double py) {
    int w = 0;
    for (const auto& e : edges) {
        const double c = (e[2] - e[0]) * (py - e[1]) - (px - e[0]) * (e[3] - e[1]);
        // Counts the edges that pass the point's height on its right: +1 going up, -1 going down.
        // Each edge includes its lower end and leaves out its upper one, so a corner at exactly
        // that height is not counted twice. A point inside a counter-clockwise square gets 1 from
        // the right side and nothing from the left.
        if (e[1] <= py) {
            if (e[3] > py && c > 0) ++w;
        } else if (e[3] <= py && c < 0) {
            --w;
        }
    }
    return w;
}

}  // namespace

std::optional<std::vector<PlanEdge>> wall_edges(std::span<const RoomFace> faces, std::uint8_t mode, bool arcs, double z) {
    std::vector<PlanEdge> out;
    for (const auto& f : faces) {
        if (mode == 2 || !f.cylinder)
            if (const auto w = wall_face(f); w && std::abs(w->bottom - z) <= kHeight) out.push_back(w->edge);
        if (arcs && vertical_cylinder(f) && std::abs(cylinder_bottom(f) - z) <= kHeight) {
            const auto segments = f.arc_segments();
            // Leaving out one arc would open a gap in the outline, so the whole result is dropped.
            if (!segments) return std::nullopt;
            out.insert(out.end(), segments->begin(), segments->end());
        }
        if (out.size() > kMaxEdges) return std::nullopt;
    }
    return out;
}

void snap_ends_within(std::vector<PlanEdge>& edges, double t) {
    // Kept points never move, so snapping does not drift along a chain. With t = 0.0025, ends at x
    // = 0, 0.002 and 0.004 (same y) become 0, 0 and 0.004, as the third is compared with 0. The
    // result depends on the order of the edges, and a very short edge may shrink to a point.
    std::vector<std::array<double, 2>> known;
    auto snap = [&](double& x, double& y) {
        for (const auto& k : known)
            if (std::abs(k[0] - x) <= t && std::abs(k[1] - y) <= t) {
                x = k[0];
                y = k[1];
                return;
            }
        known.push_back({x, y});
    };
    for (auto& e : edges) {
        snap(e[0], e[1]);
        snap(e[2], e[3]);
    }
}

std::optional<PlanProfile> profile_on_box(PlanProfile profile, const RecordBox& box, double t) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double lx = inf, ly = inf, hx = -inf, hy = -inf;
    bool any = false;
    auto take = [&](const element_record_plan_profiles::Ring& ring) {
        for (const auto& p : ring) {
            lx = std::min(lx, p.x), ly = std::min(ly, p.y), hx = std::max(hx, p.x), hy = std::max(hy, p.y);
            any = true;
        }
    };
    take(profile.outer);
    for (const auto& piece : profile.pieces) {
        take(piece.outer);
        for (const auto& hole : piece.inner) take(hole);
    }
    // Without points the limits stay infinite, and there is no rectangle to compare.
    if (!any) return std::nullopt;
    auto fits = [&](double inside_low, double inside_high) {
        return inside_low >= -kHeight && inside_low <= t + kHeight && inside_high >= -kHeight && inside_high <= t + kHeight;
    };
    // Each value tells how far a side of the profile lies inside the matching side of the box.
    // With t = 0.5 a side 0.3 inside passes, while one 0.002 outside fails. With t = 0 all four
    // sides must match the box within 0.001.
    if (!fits(lx - box[0], box[3] - hx) || !fits(ly - box[1], box[4] - hy)) return std::nullopt;
    return profile;
}

std::optional<PlanProfile> walk_outline(std::span<const RoomFace> faces, const RecordBox& box, bool arcs) {
    // Mode 2 lets a face that read as a cylinder also count as a plane if one of its directions is
    // vertical.
    auto edges = wall_edges(faces, 2, arcs, box[2]);
    if (!edges) return std::nullopt;
    snap_ends_within(*edges, 1e-4);
    auto profile = element_record_plan_profiles::plan_profile_from_lines(lines_of(*edges));
    if (!profile) return std::nullopt;
    return profile_on_box(std::move(*profile), box, 0);
}

std::optional<PlanProfile> room_outline_at(Bytes bytes, std::uint64_t s, const RecordBox& box) {
    const auto faces = solid_faces(bytes, s);
    if (auto outline = walk_outline(faces, box, true)) return outline;
    // Without a cylinder the arcs flag changes nothing, so a second walk would only repeat the
    // first. With one, the second walk leaves the arcs out.
    if (std::any_of(faces.begin(), faces.end(), [](const RoomFace& f) { return f.cylinder.has_value(); }))
        return walk_outline(faces, box, false);
    return std::nullopt;
}

std::pair<std::vector<double>, std::vector<double>> cut_parameters(const PlanEdge& p, const PlanEdge& q) {
    const double dpx = p[2] - p[0], dpy = p[3] - p[1], dqx = q[2] - q[0], dqy = q[3] - q[1];
    const double lp = std::hypot(dpx, dpy), lq = std::hypot(dqx, dqy);
    const double wx = q[0] - p[0], wy = q[1] - p[1];
    // Segments this short have no usable direction, and the divisions below need both lengths to
    // be above zero.
    if (lp <= 1e-6 || lq <= 1e-6) return {};
    const double c = cross(dpx, dpy, dqx, dqy);
    // c is the product of the lengths and the sine of the angle between the segments, so the limit
    // on the angle does not depend on their size. For p from (0, 0) to (4, 0) and q from (1, -1)
    // to (1, 1), c is 8, sp = 2 / 8 = 0.25 and sq = 4 / 8 = 0.5.
    if (std::abs(c) > lp * lq * 1e-9) {
        const double sp = cross(wx, wy, dqx, dqy) / c;
        const double sq = cross(wx, wy, dpx, dpy) / c;
        // Dividing 1e-6 by the length turns a distance in the plan into a position along the
        // segment, so long and short segments get the same slack.
        if (sq >= -1e-6 / lq && sq <= 1 + 1e-6 / lq && sp >= -1e-6 / lp && sp <= 1 + 1e-6 / lp) return {{sp}, {sq}};
        return {};
    }
    // The largest double below 1e-5.
    if (std::abs(cross(dpx, dpy, wx, wy)) / lp <= 9.999999999999999e-6) {
        const double lp2 = lp * lp, lq2 = lq * lq;
        // Projects the ends of each segment onto the other without clipping. For p from 0 to 4 and
        // q from 3 to 6 on one line this gives 0.75 and 1.5 along p, and -1 and 1/3 along q.
        // Callers must drop the values outside 0 to 1.
        return {{(wx * dpx + wy * dpy) / lp2, ((q[2] - p[0]) * dpx + (q[3] - p[1]) * dpy) / lp2},
                {((p[0] - q[0]) * dqx + (p[1] - q[1]) * dqy) / lq2, ((p[2] - q[0]) * dqx + (p[3] - q[1]) * dqy) / lq2}};
    }
    return {};
}

bool crosses(std::span<const PlanEdge> edges) {
    // Leaving out the ends lets neighbouring edges share a corner, while an edge that ends in the
    // middle of another counts. Two identical edges give only 0 and 1 and do not count.
    auto inside = [](double s) { return s > 1e-9 && s < 0.999999999; };
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
            const auto [a, b] = cut_parameters(edges[i], edges[j]);
            if (std::any_of(a.begin(), a.end(), inside) || std::any_of(b.begin(), b.end(), inside)) return true;
        }
    return false;
}

// Works in four steps: cut the edges wherever they meet, merge the cut points into shared
// vertices, keep the pieces with the inside on just one side, and check that these close into
// loops. Inside means a winding above zero, so the area of a lone clockwise loop counts as
// outside.
std::optional<std::vector<PlanEdge>> region_boundary(std::span<const PlanEdge> edges) {
    constexpr std::size_t kBudget = 4096;
    const std::size_t n = edges.size();
    std::vector<std::vector<double>> cuts(n);
    std::size_t values = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            auto [a, b] = cut_parameters(edges[i], edges[j]);
            values += a.size() + b.size();
            // Bounds the number of pieces, and with it the winding tests below, each of which runs
            // over all the edges.
            if (n + values > kBudget) return std::nullopt;
            cuts[i].insert(cuts[i].end(), a.begin(), a.end());
            cuts[j].insert(cuts[j].end(), b.begin(), b.end());
        }
    std::vector<std::array<double, 2>> vertices;
    // Gives points within 1e-6 of each other in x and y one index, so that pieces of different
    // edges can be joined by comparing indices.
    auto intern = [&](double x, double y) {
        for (std::size_t k = 0; k < vertices.size(); ++k)
            if (std::abs(vertices[k][0] - x) <= 1e-6 && std::abs(vertices[k][1] - y) <= 1e-6) return k;
        vertices.push_back({x, y});
        return vertices.size() - 1;
    };
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = edges[i];
        const double dx = e[2] - e[0], dy = e[3] - e[1];
        const double length = std::hypot(dx, dy);
        if (length <= 1e-6) continue;
        std::vector<double> at{0, 1};
        // Drops cuts at the ends, which are in the list already, and those beyond them that
        // cut_parameters gives for collinear edges.
        for (const double s : cuts[i])
            if (length * s > 1e-6 && length * (1 - s) > 1e-6) at.push_back(s);
        std::sort(at.begin(), at.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
        std::vector<double> kept;
        // Several edges may cut at the same spot; without this, pieces of almost no length would
        // arise.
        for (const double s : at)
            if (kept.empty() || (s - kept.back()) * length > 1e-6) kept.push_back(s);
        for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
            const auto a = intern(e[0] + kept[k] * dx, e[1] + kept[k] * dy);
            const auto b = intern(e[0] + kept[k + 1] * dx, e[1] + kept[k + 1] * dy);
            if (a != b) pieces.emplace_back(a, b);
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    for (const auto& [a, b] : pieces) {
        const auto& p = vertices[a];
        const auto& q = vertices[b];
        const double dx = q[0] - p[0], dy = q[1] - p[1];
        const double len = std::hypot(dx, dy);
        const double mx = (p[0] + q[0]) / 2, my = (p[1] + q[1]) / 2;
        // The length cannot be zero here, since a and b differ and distinct vertices lie more than
        // 1e-6 apart.
        const double nx = -dy / len, ny = dx / len;
        // Probes 1e-5 to either side of the middle, well beyond the merging distance. Where the
        // squares from x = 0 to 2 and from x = 1 to 3 overlap, both counter-clockwise, the side at
        // x = 1 has winding 1 on its left and 2 on its right. Both are inside, so the piece goes
        // and the squares merge.
        const bool left = winding(edges, mx + 1e-5 * nx, my + 1e-5 * ny) > 0;
        const bool right = winding(edges, mx - 1e-5 * nx, my - 1e-5 * ny) > 0;
        if (left && !right) kept.emplace_back(a, b);
        else if (right && !left) kept.emplace_back(b, a);
    }
    // Overlapping walls leave the same piece more than once, by now in the same direction. The
    // copies must go before the count below, which would take them for a branch.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    if (kept.size() < 3) return std::nullopt;
    std::vector<std::size_t> leaving(vertices.size(), 0), entering(vertices.size(), 0);
    for (const auto& [a, b] : kept) {
        ++leaving[a];
        ++entering[b];
    }
    // Each vertex in use must have exactly one piece in and one out. This refuses loose ends, and
    // also loops that touch at a corner, where the way on would be ambiguous.
    for (std::size_t v = 0; v < vertices.size(); ++v)
        if (leaving[v] > 1 || leaving[v] != entering[v]) return std::nullopt;
    std::vector<PlanEdge> out;
    // The pieces come out in order of vertex index, not in order along the loop, so the caller has
    // to join them again.
    for (const auto& [a, b] : kept) out.push_back({vertices[a][0], vertices[a][1], vertices[b][0], vertices[b][1]});
    return out;
}

std::optional<std::pair<PlanProfile, bool>> span_outline(std::span<const RoomFace> faces, const RecordBox& box, double t) {
    if (faces.size() > kMaxFaces || !faces_in_box(faces, box)) return std::nullopt;
    // Mode 1 keeps cylinders from being read as planes; they can add edges only as arcs.
    auto edges = wall_edges(faces, 1, true, box[2]);
    if (!edges) return std::nullopt;
    snap_ends_within(*edges, 0.0025);
    // A profile that closes but has separate pieces or crossing edges is not taken as direct and
    // goes on to the rebuild.
    if (auto direct = element_record_plan_profiles::plan_profile_from_lines(lines_of(*edges));
        direct && direct->pieces.empty() && !crosses(*edges)) {
        auto fitted = profile_on_box(std::move(*direct), box, t);
        // A clean outline that misses the box ends the search; the rebuild is not tried.
        if (!fitted) return std::nullopt;
        return std::pair{std::move(*fitted), true};
    }
    // The rebuild handles straight walls only, so a cylinder anywhere in the solid rules it out,
    // even one that gave no edge at the floor.
    if (std::any_of(faces.begin(), faces.end(), [](const RoomFace& f) { return f.cylinder.has_value(); })) return std::nullopt;
    if (edges->size() < 3 || edges->size() > kMaxFaces) return std::nullopt;
    for (const auto& e : *edges)
        if (!std::all_of(e.begin(), e.end(), [](double v) { return std::isfinite(v); })) return std::nullopt;
    const auto boundary = region_boundary(*edges);
    if (!boundary) return std::nullopt;
    auto profile = element_record_plan_profiles::plan_profile_from_lines(lines_of(*boundary));
    if (!profile) return std::nullopt;
    auto fitted = profile_on_box(std::move(*profile), box, t);
    if (!fitted) return std::nullopt;
    return std::pair{std::move(*fitted), false};
}

}  // namespace rvt::research::partition_room_boundaries
