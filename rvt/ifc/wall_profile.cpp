/*
 * Groups openings and pockets by host wall, then settles each host that has an opening. Openings
 * whose outline matches a pocket of the same host are set aside, and the rest are subtracted from
 * the host's body. Once that succeeds, or when nothing needs cutting, the opening outlines are
 * emptied and the host's pockets become openings that keep their outlines. A host whose cut fails
 * keeps its body, openings and pockets as they were. A second run would refuse the hosts already
 * settled, because an emptied outline makes no cutting solid.
 */
#include "rvt/ifc/wall_profile.hpp"

#include <cmath>
#include <map>

#include "support/text.hpp"

namespace rvt::ifc::wall_profile {

using entities::Element;
using entities::EntityIndex;
using entities::Point2;
using entities::SolidShape;
using entities::WallProfileOpening;
using entities::WallProfilePocket;

namespace {

constexpr double kTolerance = 0.001;
// Each cut wraps the previous body in another boolean result, so this also bounds how deeply the
// tree nests.
constexpr std::size_t kMaxCuts = 512;

// The tolerance applies to x and y separately, so two points 0.001 apart on both axes still match.
// A NaN coordinate matches nothing.
bool close(Point2 a, Point2 b) { return std::abs(a.x - b.x) <= kTolerance && std::abs(a.y - b.y) <= kTolerance; }

// The prism of one opening through the whole wall, 0.01 proud of each face.
std::optional<SolidShape> cutting_solid(const WallProfileOpening& o) {
    if (o.outline.size() < 3) return std::nullopt;
    for (const Point2 p : o.outline)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    if (!std::isfinite(o.angle) || !std::isfinite(o.offset) || !std::isfinite(o.depth) || !(o.depth > 0.0))
        return std::nullopt;
    // The prism starts beyond one face and runs back through the wall. With offset 0 and depth
    // 0.5, s is 0.26 and the length 0.52, so it ends at -0.26. Without the overshoot, its ends
    // would coincide with the wall faces.
    const double s = o.offset + o.depth * 0.5 + 0.01;
    const double sin = std::sin(o.angle), cos = std::cos(o.angle);
    SolidShape::PlacedExtrusion x;
    x.origin = {-sin * s, cos * s, 0.0};
    // With this axis and reference direction the profile's x runs along the wall and its y points
    // straight up.
    x.axis = {sin, -cos, 0.0};
    x.reference_direction = {cos, sin, 0.0};
    x.depth = o.depth + 0.02;
    x.profile = entities::ProfileDef{entities::ProfileDef::Polygon{o.outline}};
    return SolidShape{std::move(x)};
}

// The host's body as it stands, or none for a host this pass leaves alone.
std::optional<SolidShape> host_body(const Element& host) {
    if (host.representation_map) return std::nullopt;
    const std::string upper = support::text::to_ascii_upper(host.class_name);
    if (upper != "IFCWALLSTANDARDCASE" && upper != "IFCWALL") return std::nullopt;
    // An existing solid wins over the plain profile, so cuts add to earlier shaping. Both are
    // copied, leaving the host untouched if the cut is given up.
    if (host.solid) return *host.solid;
    if (host.profile) return SolidShape{SolidShape::Extruded{*host.profile}};
    return std::nullopt;
}

// The new body of the host: its body minus every cutting solid in order.
std::optional<SolidShape> cut_body(const std::vector<entities::IfcEntity>& entities, EntityIndex host,
                                   const std::vector<EntityIndex>& cuts) {
    // All or nothing: too many cuts or one unusable outline refuses the whole host, so no wall
    // ends up partly cut.
    if (cuts.size() > kMaxCuts) return std::nullopt;
    std::vector<SolidShape> solids;
    for (const EntityIndex i : cuts) {
        const auto* o = entities[i].as<WallProfileOpening>();
        auto solid = o ? cutting_solid(*o) : std::nullopt;
        if (!solid) return std::nullopt;
        solids.push_back(std::move(*solid));
    }
    if (host >= entities.size()) return std::nullopt;
    const auto* e = entities[host].as<Element>();
    auto body = e ? host_body(*e) : std::nullopt;
    if (!body) return std::nullopt;
    for (auto& s : solids)
        body = SolidShape{SolidShape::BooleanResult{entities::IfcBooleanOp::Difference, std::move(*body), std::move(s)}};
    return body;
}

}  // namespace

std::vector<Point2> outline_corners(const std::vector<Point2>& points) {
    std::vector<Point2> out;
    for (const Point2 p : points)
        if (out.empty() || !close(p, out.back())) out.push_back(p);
    while (out.size() > 1 && close(out.back(), out.front())) out.pop_back();
    // One point goes per round and the scan restarts, since a removal gives its neighbours new
    // lines to be measured against. For (0,0), (5,0.0005), (10,0), (10,8) the second point lies
    // 0.0005 off its line and is dropped.
    while (out.size() > 2) {
        const std::size_t n = out.size();
        bool removed = false;
        for (std::size_t k = 0; k < n; ++k) {
            const Point2 prev = out[(k + n - 1) % n], p = out[k], next = out[(k + 1) % n];
            const double dx = next.x - prev.x, dy = next.y - prev.y;
            const double length = std::hypot(dx, dy);
            // Coinciding neighbours define no line, so the point between them stays.
            if (!(length > 0.0)) continue;
            const double distance = std::abs((p.x - prev.x) * dy - (p.y - prev.y) * dx) / length;
            if (distance <= kTolerance) {
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(k));
                removed = true;
                break;
            }
        }
        if (!removed) break;
    }
    return out;
}

bool repeats_outline(const std::vector<Point2>& opening, const std::vector<Point2>& pocket) {
    const auto a = outline_corners(opening), b = outline_corners(pocket);
    const std::size_t n = a.size();
    if (n < 3 || b.size() != n) return false;
    // Tries each corner of b as the start: A B C D matches C D A B at j = 2. A reversed outline
    // does not match unless it also agrees in this direction.
    for (std::size_t j = 0; j < n; ++j) {
        bool all = true;
        for (std::size_t k = 0; k < n && all; ++k) all = close(a[k], b[(j + k) % n]);
        if (all) return true;
    }
    return false;
}

void cut_wall_profiles(std::vector<entities::IfcEntity>& entities) {
    std::map<EntityIndex, std::vector<EntityIndex>> openings, pockets;
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        if (const auto* o = entities[i].as<WallProfileOpening>()) openings[o->host].push_back(i);
        else if (const auto* p = entities[i].as<WallProfilePocket>()) pockets[p->host].push_back(i);
    }
    // Pockets of a host without openings are never visited and stay pockets.
    for (const auto& [host, list] : openings) {
        std::vector<EntityIndex> host_pockets;
        if (const auto it = pockets.find(host); it != pockets.end()) host_pockets = std::move(it->second);
        std::vector<EntityIndex> cuts, repeated;
        for (const EntityIndex i : list) {
            const auto& outline = entities[i].as<WallProfileOpening>()->outline;
            bool repeats = false;
            for (const EntityIndex p : host_pockets)
                repeats = repeats || repeats_outline(outline, entities[p].as<WallProfilePocket>()->outline);
            (repeats ? repeated : cuts).push_back(i);
        }
        if (!cuts.empty()) {
            auto body = cut_body(entities, host, cuts);
            if (!body) continue;
            // A returned body proves that the host index is in range and holds an Element, so this
            // get cannot throw.
            auto& e = std::get<Element>(entities[host].value);
            e.solid = std::move(*body);
            if (e.property_set && e.property_set->name == "RvtElementRecordGeometry")
                e.property_set->properties.push_back(
                    {"ProfileCutSource", entities::PropertyValue::Text("wall_profile_cut_in_body")});
        }
        // The outlines must last until here, because both the pocket comparison and the cutting
        // solids read them.
        for (const auto* group : {&cuts, &repeated})
            for (const EntityIndex i : *group) std::get<WallProfileOpening>(entities[i].value).outline.clear();
        for (const EntityIndex p : host_pockets) {
            // Built as a separate object first, since assigning to value destroys the pocket it is
            // taken from.
            WallProfileOpening o = std::get<WallProfilePocket>(entities[p].value);
            entities[p].value = std::move(o);
        }
    }
}

}  // namespace rvt::ifc::wall_profile
