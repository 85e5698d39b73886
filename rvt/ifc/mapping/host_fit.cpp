#include "rvt/ifc/mapping/host_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace rvt::ifc::mapping {

using entities::Element;
using entities::Point2;

namespace {

// The deepest host through which a door or window is still cut back, and
// the slack below which an edge counts as already inside.
constexpr double kThinHost = 3.0;
constexpr double kSlack = 1e-9;

// The host's plan outline in its local axes, or none for a body this step
// does not read.
std::optional<std::vector<Point2>> local_outline(const entities::Extrusion& body) {
    using P = entities::ProfileDef;
    auto rectangle = [](double x, double y) {
        return std::vector<Point2>{{-x / 2, -y / 2}, {x / 2, -y / 2}, {x / 2, y / 2}, {-x / 2, y / 2}};
    };
    if (!body.profile) return rectangle(body.length, body.width);
    return std::visit(
        [&](const auto& s) -> std::optional<std::vector<Point2>> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, P::Rectangle>) return rectangle(s.x_dim, s.y_dim);
            else if constexpr (std::is_same_v<S, P::Polygon>) return s.points;
            else if constexpr (std::is_same_v<S, P::PolygonWithVoids>) return s.outer;
            else if constexpr (std::is_same_v<S, P::IndexedPolyCurve>) return s.curve.points;
            else if constexpr (std::is_same_v<S, P::IndexedPolyCurveWithVoids>) return s.outer.points;
            else return std::nullopt;
        },
        body.profile->shape);
}

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void add(double v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    double size() const { return high - low; }
};

// Cuts [-extent/2, extent/2] back to the host range; the new extent and the
// shift of its middle, or none when nothing changes. A box that does not
// reach the host's middle plane is not the box of something set into the
// host but a misplaced one, and is not cut: it stays visible as it is.
std::optional<std::pair<double, double>> cut_back(double extent, const Range& host) {
    const double middle = (host.low + host.high) / 2;
    if (!(middle >= -extent / 2 && middle <= extent / 2)) return std::nullopt;
    const double low = std::max(-extent / 2, host.low);
    const double high = std::min(extent / 2, host.high);
    if (!(high - low > kSlack)) return std::nullopt;  // wholly outside, or not a number
    if (low <= -extent / 2 + kSlack && high >= extent / 2 - kSlack) return std::nullopt;
    return std::pair{high - low, (low + high) / 2};
}

}  // namespace

bool fit_into_host(Element& filler, const Element& host) {
    if (!filler.location || !filler.profile || filler.profile->profile || filler.solid) return false;
    if (!host.location || !host.profile || host.solid) return false;
    const auto outline = local_outline(*host.profile);
    if (!outline || outline->empty()) return false;

    const double ah = host.rotation.value_or(0.0);
    const double ch = std::cos(ah), sh = std::sin(ah);
    const double af = filler.rotation.value_or(0.0);
    const double cf = std::cos(af), sf = std::sin(af);
    const auto& f = *filler.location;
    Range u, v;
    for (const auto& p : *outline) {
        const double x = host.location->x + ch * p.x - sh * p.y - f.x;
        const double y = host.location->y + sh * p.x + ch * p.y - f.y;
        u.add(cf * x + sf * y);
        v.add(cf * y - sf * x);
    }
    if (!std::isfinite(u.size()) || !std::isfinite(v.size())) return false;

    auto& box = *filler.profile;
    if (v.size() > 0 && v.size() <= kThinHost && v.size() < u.size() / 2) {
        const auto cut = cut_back(box.width, v);
        if (!cut) return false;
        box.width = cut->first;
        filler.location->x -= sf * cut->second;
        filler.location->y += cf * cut->second;
        return true;
    }
    if (u.size() > 0 && u.size() <= kThinHost && u.size() < v.size() / 2) {
        const auto cut = cut_back(box.length, u);
        if (!cut) return false;
        box.length = cut->first;
        filler.location->x += cf * cut->second;
        filler.location->y += sf * cut->second;
        return true;
    }
    return false;
}

}  // namespace rvt::ifc::mapping
