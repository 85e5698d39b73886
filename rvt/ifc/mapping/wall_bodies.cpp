/*
 * Turns decoded walls, wall axes, record boxes and arcs into placed boxes, plan outlines and
 * solids, with no shared state. A straight axis goes through wall_centreline_body, which tests it
 * against the record box and yields an axis-parallel box or a turned wall; tapered_wall_solid
 * needs that result together with the same axis to sweep a cross-section along the run.
 * Comparisons such as !(T > 0) are negated so that a NaN is refused as well.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/mapping/wall_bodies.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rvt/geometry/recovery.hpp"
#include "rvt/typed_views.hpp"

namespace rvt::ifc::mapping {

namespace {
using entities::Property;
using entities::PropertyValue;
using entities::SolidShape;

// The run of an axis-parallel or fitted wall between its trims or the box.
struct Run {
    Point2 centre;
    double length;
};
// Measures the run along the axis from its start, from -start_trim to L + end_trim; a missing trim
// falls back to the extent centred on t. A positive trim lengthens the wall, a negative one
// shortens it. With L = 10, start_trim = 0.5 and end_trim = -0.25 the run goes from -0.5 to 9.75:
// length 10.25, centre 4.625 along the axis.
Run fit_run(const WallAxis& a, Point2 d, double L, double t, Point2 point, double extent) {
    const double lo = a.start_trim ? -*a.start_trim : t - extent / 2;
    const double hi = a.end_trim ? L + *a.end_trim : t + extent / 2;
    if (hi - lo > 1e-6) {
        const double mid = (lo + hi) / 2;
        return {{a.start.x + d.x * mid, a.start.y + d.y * mid}, hi - lo};
    }
    // Trims that leave nothing of the wall are ignored in favour of the fitted run.
    return {point, extent};
}
}  // namespace

std::optional<WallRecordGeometry> wall_geometry_from_decoded(const DecodedElement& e) {
    const auto wall = views::Wall::from_decoded(e);
    const auto outcome = geometry::recover_wall_location_curve_from_wall(wall, e);
    const auto* curve = std::get_if<geometry::WallLocationCurve>(&outcome);
    if (!curve) return std::nullopt;
    const auto& s = curve->curve.start;
    const auto& t = curve->curve.end;
    const double L = std::hypot(t[0] - s[0], t[1] - s[1]);
    if (!std::isfinite(L) || L < 0.01) return std::nullopt;
    const auto height = wall.unconnected_height;
    if (!height || !std::isfinite(*height) || !(*height > 0)) return std::nullopt;
    WallRecordGeometry g;
    g.angle = std::atan2(t[1] - s[1], t[0] - s[0]);
    g.centre = {(s[0] + t[0]) / 2, (s[1] + t[1]) / 2};
    // The curve's own z is the base only when the wall view holds both endpoints itself; otherwise
    // the base offset is used, or 0.
    const bool own_endpoints =
        curve->source == geometry::WallLocationSource::SchemaEndpoints && wall.start && wall.end;
    g.base = own_endpoints ? s[2] : wall.base_offset.value_or(0.0);
    g.length = L;
    g.height = *height;
    g.set.name = "RvtWallGeometry";
    // The thickness stays at kDefaultWallThickness here, and this property says so.
    g.set.properties.push_back({"ThicknessResolved", PropertyValue::Boolean(false)});
    g.set.properties.push_back(
        {"LocationCurveSource", PropertyValue::Text(curve->source == geometry::WallLocationSource::ArcWallPartition
                                                        ? "ArcWallPartition"
                                                        : "SchemaEndpoints")});
    if (curve->handle) g.set.properties.push_back({"LocationCurveId", PropertyValue::Integer(curve->handle->value)});
    return g;
}

std::optional<CentrelineBody> wall_centreline_body(const WallAxis& a, const RecordPlanBox& box) {
    const double T = a.thickness;
    const double L = std::hypot(a.end.x - a.start.x, a.end.y - a.start.y);
    if (!std::isfinite(T) || !(T > 0) || !std::isfinite(L) || !(L > 1e-9)) return std::nullopt;
    const Point2 M{(a.start.x + a.end.x) / 2, (a.start.y + a.end.y) / 2};
    // The axis midpoint may lie outside the box by about one thickness at most, in x and in y;
    // beyond that the axis does not fit this record.
    if (!(std::abs(M.x - box.centre_x) <= box.size_x / 2 + T + 1e-6) ||
        !(std::abs(M.y - box.centre_y) <= box.size_y / 2 + T + 1e-6))
        return std::nullopt;
    const Point2 d{(a.end.x - a.start.x) / L, (a.end.y - a.start.y) / L};
    const Point2 c{box.centre_x, box.centre_y};
    if (std::abs(d.y) <= 1e-9 || std::abs(d.x) <= 1e-9) {
        const bool along_x = std::abs(d.y) <= 1e-9;
        const double size_run = along_x ? box.size_x : box.size_y;
        const double size_across = along_x ? box.size_y : box.size_x;
        const double s = along_x ? (c.x - a.start.x) * d.x : (c.y - a.start.y) * d.y;
        const double lo = a.start_trim ? -*a.start_trim : s - size_run / 2;
        const double hi = a.end_trim ? L + *a.end_trim : s + size_run / 2;
        AxisBox out{a.start_trim, a.end_trim, c, box.size_x, box.size_y, T};
        if (hi - lo > 1e-6) {
            const double mid = (lo + hi) / 2;
            out.centre = {a.start.x + d.x * mid, a.start.y + d.y * mid};
            (along_x ? out.size_x : out.size_y) = hi - lo;
        }
        // A box narrower than the wall refuses it; a wider one is cut down to the thickness.
        if (size_across < T - 1e-6) return std::nullopt;
        (along_x ? out.size_y : out.size_x) = T;
        return out;
    }
    Point2 point;
    double extent = 0.0;
    // A turned wall of length w fills a box of w*|dx| + T*|dy| by w*|dy| + T*|dx|, so each side
    // gives its own estimate of w. At 45 degrees with T = 1, a box of 7.778 by 7.778 gives about
    // 10 from both. If they agree and the box centre lies on the axis, the box sets the run.
    const double w = (box.size_x - T * std::abs(d.y)) / std::abs(d.x);
    const double w2 = (box.size_y - T * std::abs(d.x)) / std::abs(d.y);
    const double off_line = std::abs((c.y - a.start.y) * d.x - (c.x - a.start.x) * d.y);
    if (std::abs(w - w2) <= 1e-4 && off_line <= 1e-4 && w > 0) {
        point = c;
        extent = w;
    } else {
        // An exact axis must match its box. A loose one keeps its own midpoint and length,
        // provided the box exceeds the wall it draws by no more than twice the greater of T and 1.
        if (a.exact) return std::nullopt;
        const double m = std::max(T, 1.0);
        if (!(box.size_x - (L * std::abs(d.x) + T * std::abs(d.y)) <= 2 * m) ||
            !(box.size_y - (L * std::abs(d.y) + T * std::abs(d.x)) <= 2 * m))
            return std::nullopt;
        point = M;
        extent = L;
    }
    const double t = (point.x - a.start.x) * d.x + (point.y - a.start.y) * d.y;
    const Run run = fit_run(a, d, L, t, point, extent);
    return OrientedWall{std::atan2(d.y, d.x), a.start_trim, a.end_trim, run.centre, run.length, T, T};
}

std::optional<std::vector<Point2>> wall_arc_outline(const WallArc& arc) {
    const double sweep = arc.end_angle - arc.start_angle;
    if (!std::isfinite(sweep) || !(sweep > 0) || !(sweep <= 2 * std::numbers::pi)) return std::nullopt;
    const double h = arc.thickness / 2;
    if (!std::isfinite(h) || !(h > 0) || !(arc.radius > h)) return std::nullopt;
    const double ro = arc.radius + h;
    // A chord may stray from the outer arc by at most 0.0005, which allows a step of 2*acos(1 -
    // 0.0005/ro). For radius 10, thickness 1 and a quarter turn, ro is 10.5, the step about 0.0195
    // and n = 81, hence 164 points.
    const double n_real = std::ceil(sweep / (2 * std::acos(std::clamp(1 - 0.0005 / ro, -1.0, 1.0))));
    if (!std::isfinite(n_real) || n_real > 8192) return std::nullopt;
    const int n = std::max(2, static_cast<int>(n_real));
    std::vector<Point2> out;
    out.reserve(2 * static_cast<std::size_t>(n + 1));
    auto at = [&](int i, double r) {
        const double a = arc.start_angle + i * sweep / n;
        const double c = std::cos(a), s = std::sin(a);
        return Point2{arc.centre.x + (c * arc.x_axis.x + s * arc.y_axis.x) * r,
                      arc.centre.y + (c * arc.x_axis.y + s * arc.y_axis.y) * r};
    };
    for (int i = 0; i <= n; ++i) out.push_back(at(i, ro));
    for (int i = n; i >= 0; --i) out.push_back(at(i, arc.radius - h));
    return out;
}

std::optional<SolidShape> tapered_wall_solid(const CentrelineBody& body, const WallAxis& axis, const WallTaper& taper,
                                             double H) {
    const Point2 d{axis.end.x - axis.start.x, axis.end.y - axis.start.y};
    const double L = std::hypot(d.x, d.y);
    if (!(L > 1e-9) || !std::isfinite(L)) return std::nullopt;
    double length = 0.0;
    // The same 1e-9 test as in wall_centreline_body, so this reads the side that holds the run and
    // not the one set to the thickness.
    if (const auto* box = std::get_if<AxisBox>(&body)) length = std::abs(d.y / L) > 1e-9 ? box->size_y : box->size_x;
    else length = std::get<OrientedWall>(body).length;
    const double half = axis.thickness / 2;
    const double off = H * std::tan(taper.angle) / 2;
    const double s = (d.x / L) * taper.direction.y - (d.y / L) * taper.direction.x >= 0 ? 1.0 : -1.0;
    // One face is upright and the other slopes: with thickness 1, H = 10, tan = 0.1 and s = 1, the
    // base spans -1 to 1 and the top -1 to 0. The sign s picks the sloping side.
    std::vector<Point2> ring{{-s * (half + off), 0}, {s * (half + off), 0}, {s * (half - off), H}, {-s * (half + off), H}};
    if (doubled_signed_area(ring) < 0) std::reverse(ring.begin(), ring.end());
    if (!(H > 0) || !(length > 0)) return std::nullopt;
    SolidShape::PlacedExtrusion x;
    // Centred on the run. With the extrusion along x and the reference along y, profile x lies
    // across the wall and profile y points up.
    x.origin = {-length / 2, 0, 0};
    x.axis = {1, 0, 0};
    x.reference_direction = {0, 1, 0};
    x.depth = length;
    x.profile = entities::ProfileDef{entities::ProfileDef::Polygon{std::move(ring)}};
    return SolidShape{std::move(x)};
}

bool layered_wall(Fields fields) {
    for (const auto& [n, v] : fields) {
        if (n != field_names::wall_layers) continue;
        // The first layer field decides, even when no bands can be read from it.
        const auto bands = layer_bands_from_field(v);
        return bands && bands->size() > 1;
    }
    return false;
}

}  // namespace rvt::ifc::mapping
