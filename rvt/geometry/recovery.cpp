/*
 * Searches the decoded fields of an element for numbers that can serve as a floor's plan outline
 * or a wall's location line, and checks them before handing them out. For floors, every field is
 * tried for the shape of a point list, a boundary-like name beats a mere match of shape, and the
 * chosen points are reduced to distinct vertices that must enclose an area. For walls, coordinates
 * are gathered by normalised field name, and the variant that also takes a typed wall prefers that
 * wall's own endpoints. No state is kept between calls.
 */
#include "rvt/geometry/recovery.hpp"

#include <fmt/format.h>

#include <cmath>

namespace rvt::geometry {

namespace {

using K = InstanceField::Kind;
// The machine epsilon of double, used as an absolute bound: it catches areas and plan offsets that
// are zero but for rounding, not ones that are merely small.
constexpr double kEps = 2.220446049250313e-16;

// Expects a normalised name, as the comparison is exact. The listed words must match the whole
// name, while boundary, sketch and profile also match inside it: slabprofileid passes, innerloop
// does not.
bool boundary_like(const std::string& n) {
    for (std::string_view w : {"loop", "sketch", "profile", "outline", "boundary", "polyline", "outerloop", "boundaryloop", "floorboundary"})
        if (n == w) return true;
    return n.find("boundary") != std::string::npos || n.find("sketch") != std::string::npos ||
           n.find("profile") != std::string::npos;
}

std::optional<std::vector<std::pair<double, double>>> candidate(const InstanceField& v) {
    if (v.kind != K::List) return std::nullopt;
    // A list of point lists.
    std::vector<std::pair<double, double>> pts;
    bool ok = !v.list.empty();
    for (const auto& item : v.list) {
        if (item.kind != K::List) {
            ok = false;
            break;
        }
        std::vector<double> fl;
        for (const auto& x : item.list)
            if (x.kind == K::Float) fl.push_back(x.number);
        // One unusable item abandons the nested reading as a whole, because skipping it would lose
        // a vertex and change the outline.
        if (fl.size() < 2) {
            ok = false;
            break;
        }
        pts.emplace_back(fl[0], fl[1]);
    }
    if (ok && pts.size() >= 3) return pts;
    // A flat list of coordinates.
    std::vector<double> fl;
    for (const auto& x : v.list)
        if (x.kind == K::Float) fl.push_back(x.number);
    pts.clear();
    if (fl.size() >= 6) {
        // Triples go before pairs and lose their third number: 12 numbers give four points, 8 give
        // four pairs. Six numbers are read as three pairs, since two triples could not form a
        // ring, and 7 give nothing.
        if (fl.size() % 3 == 0 && fl.size() >= 9) {
            for (std::size_t i = 0; i + 2 < fl.size(); i += 3) pts.emplace_back(fl[i], fl[i + 1]);
        } else if (fl.size() % 2 == 0) {
            for (std::size_t i = 0; i + 1 < fl.size(); i += 2) pts.emplace_back(fl[i], fl[i + 1]);
        }
    }
    if (pts.size() >= 3) return pts;
    return std::nullopt;
}

bool near(const std::pair<double, double>& a, const std::pair<double, double>& b) {
    return std::fabs(a.first - b.first) <= 1e-9 && std::fabs(a.second - b.second) <= 1e-9;
}

}  // namespace

RecoveryOutcome<FloorBoundary> recover_floor_boundary(const DecodedElement& e) {
    std::optional<std::vector<std::pair<double, double>>> chosen;
    bool is_source_loop = false;
    // A pass of its own, because the search below stops at the first boundary-like field and the
    // marker may come after it.
    for (const auto& [name, value] : e.fields) {
        const std::string n = views::normalise_field_name(name);
        if (n == "source" && value.kind == K::Text && value.text == "partition_plan_loop") is_source_loop = true;
    }
    for (const auto& [name, value] : e.fields) {
        auto c = candidate(value);
        if (!c) continue;
        if (boundary_like(views::normalise_field_name(name))) {
            chosen = std::move(c);
            break;
        }
        // Without a boundary-like name the first field of fitting shape stays, so field order
        // decides.
        if (!chosen) chosen = std::move(c);
    }
    if (!chosen) return Failed{"no floor boundary / sketch polyline on decoded Floor fields", "floor_boundary_missing"};
    FloorBoundary fb;
    // Read from the raw points, since the loop below removes the repeated closing point.
    fb.closed = near(chosen->front(), chosen->back());
    for (const auto& p : *chosen) {
        bool dup = false;
        // Compared with all vertices kept so far, so a, b, c, d, a leaves four.
        for (const auto& q : fb.points) dup = dup || near(p, q);
        if (!dup) fb.points.push_back(p);
    }
    if (fb.points.size() < 3)
        return Failed{fmt::format("floor boundary has fewer than 3 unique vertices ({})", fb.points.size()), "floor_boundary_degenerate"};
    double twice = 0;
    for (std::size_t i = 0; i < fb.points.size(); ++i) {
        const auto& a = fb.points[i];
        const auto& b = fb.points[(i + 1) % fb.points.size()];
        twice += a.first * b.second - b.first * a.second;
    }
    // The absolute value lets both orientations pass; the points keep the one they came in.
    if (std::fabs(0.5 * twice) <= kEps) return Failed{"floor boundary encloses zero area", "floor_boundary_zero_area"};
    fb.source = is_source_loop ? FloorBoundarySource::PartitionPlanLoop : FloorBoundarySource::SchemaSketch;
    return fb;
}

RecoveryOutcome<WallLocationCurve> recover_wall_location_curve(const DecodedElement& e) {
    std::optional<ElementId> handle;
    std::optional<double> sx, sy, sz, ex, ey, ez;
    for (const auto& [name, v] : e.fields) {
        const std::string n = views::normalise_field_name(name);
        // The first non-zero reference is kept as the handle, whereas a later coordinate field
        // overwrites an earlier one of the same role.
        if (!handle && (n == "curveline" || n == "curvelineid" || n == "locationcurve" || n == "locationcurveid") &&
            v.kind == K::Reference && v.reference_id() != 0)
            handle = ElementId{static_cast<std::int64_t>(v.reference_id())};
        if (v.kind != K::Float) continue;
        auto is = [&](std::initializer_list<std::string_view> names) {
            for (auto x : names)
                if (n == x) return true;
            return false;
        };
        if (is({"startx", "curvestartx", "locationstartx", "endpoint0x"})) sx = v.number;
        else if (is({"starty", "curvestarty", "locationstarty", "endpoint0y"})) sy = v.number;
        else if (is({"startz", "curvestartz", "locationstartz", "endpoint0z"})) sz = v.number;
        else if (is({"endx", "curveendx", "locationendx", "endpoint1x"})) ex = v.number;
        else if (is({"endy", "curveendy", "locationendy", "endpoint1y"})) ey = v.number;
        else if (is({"endz", "curveendz", "locationendz", "endpoint1z"})) ez = v.number;
    }
    // Heights are optional and default to 0. Ends that differ only in z are refused, as the line
    // would have no extent in plan.
    if (sx && sy && ex && ey && !(std::fabs(*ex - *sx) < kEps && std::fabs(*ey - *sy) < kEps)) {
        WallLocationCurve w;
        w.handle = handle;
        w.curve = {{*sx, *sy, sz.value_or(0)}, {*ex, *ey, ez.value_or(0)}};
        return w;
    }
    if (handle)
        return Failed{fmt::format("Wall carries location_curve_id={} but no start/end endpoints were decoded", handle->text()),
                      "wall_location_curve_unresolved_handle"};
    return Failed{"no location curve endpoints or curve handle on decoded Wall fields", "wall_location_curve_missing"};
}

RecoveryOutcome<WallLocationCurve> recover_wall_location_curve_from_wall(const views::Wall& wall, const DecodedElement& e) {
    if (wall.start && wall.end) {
        WallLocationCurve w;
        w.handle = wall.location_curve_id;
        w.curve = {*wall.start, *wall.end};
        return w;
    }
    auto r = recover_wall_location_curve(e);
    if (auto* ok = std::get_if<WallLocationCurve>(&r)) {
        // A handle found in the fields takes precedence; the typed wall only fills the gap.
        if (!ok->handle) ok->handle = wall.location_curve_id;
        return r;
    }
    // Here the typed wall knows a curve id, so its absence from the fields must not be reported as
    // a missing curve.
    if (wall.location_curve_id)
        return Failed{fmt::format("Wall carries location_curve_id={} but no start/end endpoints were decoded",
                                  wall.location_curve_id->text()),
                      "wall_location_curve_unresolved_handle"};
    return r;
}

}  // namespace rvt::geometry
