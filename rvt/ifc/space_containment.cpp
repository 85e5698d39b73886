/*
 * Assigns free-standing furnishings and terminals to the spaces of their storey. contain_in_spaces
 * first gathers the plan outlines of the spaces, grouped by storey, then tests each product's
 * location against those of its own storey, and falls back on its rectangular footprint when no
 * outline holds the location. The matches are collected per space and appended to the entity list
 * as containments only after all tests are done, so a run stopped by the work budget leaves the
 * list as it was.
 */
#include "rvt/ifc/space_containment.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string_view>

#include "rvt/budget.hpp"

namespace rvt::ifc {

namespace {

using entities::Element;
using entities::EntityIndex;
using entities::Point2;
using body_geometry::Ring;
using body_geometry::Rings;

constexpr std::uint64_t kBudget = 1'000'000'000;

constexpr std::array<std::string_view, 8> kContained = {
    "IFCFURNITURE",         "IFCAIRTERMINAL",           "IFCWASTETERMINAL",        "IFCSANITARYTERMINAL",
    "IFCELECTRICAPPLIANCE", "IFCBUILDINGELEMENTPROXY", "IFCSYSTEMFURNITUREELEMENT", "IFCFIRESUPPRESSIONTERMINAL"};

bool has_text(const Element& e, std::string_view name, std::string_view value) {
    if (!e.property_set) return false;
    return std::any_of(e.property_set->properties.begin(), e.property_set->properties.end(), [&](const entities::Property& p) {
        return p.name == name && p.value.kind == entities::PropertyValue::Kind::Text && p.value.text == value;
    });
}

// Even-odd, walking from the last point to the first and then along the ring.
bool inside(const Ring& ring, Point2 p) {
    bool in = false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2 a = ring[i == 0 ? ring.size() - 1 : i - 1], b = ring[i];
        // A vertex level with the point counts as below it, so passing through one toggles once,
        // and level edges are skipped, which keeps the divisor from zero. In a square from 0 to 2,
        // the point (1, 1) has only the right side, at x = 2, beyond it and is inside; a point on
        // the left side counts as inside, one on the right side as outside.
        if ((b.y > p.y) != (a.y > p.y)) {
            const double xi = b.x + (a.x - b.x) * (p.y - b.y) / (a.y - b.y);
            if (p.x < xi) in = !in;
        }
    }
    return in;
}

bool holds(const Rings& space, Point2 p) {
    if (space.outer.empty() || !inside(space.outer, p)) return false;
    return std::none_of(space.holes.begin(), space.holes.end(), [&](const Ring& h) { return !h.empty() && inside(h, p); });
}

std::uint64_t points_of(const Rings& r) {
    std::uint64_t n = r.outer.size();
    for (const auto& h : r.holes) n += h.size();
    return n;
}

// Sticks at the maximum, since a wrapped sum would fall back under the budget.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The index is the place in the entity list; by_storey instead holds places in the list of spaces.
struct Space {
    Rings outline;
    EntityIndex index = 0;
};

}  // namespace

std::optional<Rings> space_plan_outline(const entities::Extrusion& shape, double x, double y, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    auto place = [&](Point2 p) { return Point2{x + p.x * c - p.y * s, y + p.x * s + p.y * c}; };
    auto placed = [&](const Ring& ring) {
        Ring out;
        for (const auto& p : ring) out.push_back(place(p));
        return out;
    };
    // Without a profile definition the shape is a rectangle centred on its origin: length 4 and
    // width 2 give corners at x = -2 and 2, y = -1 and 1 before placing. This case always yields
    // an outline.
    if (!shape.profile) {
        const double hx = shape.length / 2, hy = shape.width / 2;
        return Rings{placed({{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}}), {}};
    }
    const auto& kind = shape.profile->shape;
    if (const auto* p = std::get_if<entities::ProfileDef::Polygon>(&kind)) return Rings{placed(p->points), {}};
    if (const auto* p = std::get_if<entities::ProfileDef::PolygonWithVoids>(&kind)) {
        Rings out{placed(p->outer), {}};
        for (const auto& v : p->voids) out.holes.push_back(placed(v));
        return out;
    }
    if (std::holds_alternative<entities::ProfileDef::IndexedPolyCurve>(kind) ||
        std::holds_alternative<entities::ProfileDef::IndexedPolyCurveWithVoids>(kind)) {
        auto rings = body_geometry::profile_rings(*shape.profile);
        if (!rings) return std::nullopt;
        Rings out{placed(rings->outer), {}};
        for (const auto& h : rings->holes) out.holes.push_back(placed(h));
        return out;
    }
    return std::nullopt;
}

void contain_in_spaces(std::vector<entities::IfcEntity>& entities) {
    std::vector<Space> spaces;
    std::map<std::size_t, std::vector<std::size_t>> by_storey;
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        const auto* e = entities[i].as<Element>();
        if (!e || !e->storey || !e->location || !e->profile || e->class_name != "IFCSPACE") continue;
        if (has_text(*e, "RevitClass", "FamilyInstance") || has_text(*e, "SpaceKind", "area")) continue;
        auto outline = space_plan_outline(*e->profile, e->location->x, e->location->y, e->rotation.value_or(0.0));
        if (!outline) continue;
        // Taken before the push, the size is the place the new space will get.
        by_storey[*e->storey].push_back(spaces.size());
        spaces.push_back({std::move(*outline), i});
    }
    if (spaces.empty()) return;

    std::map<EntityIndex, std::vector<EntityIndex>> contained;
    std::uint64_t work = 0;
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        // Work counts outline points, and the check runs between elements, so one element can
        // overrun the budget.
        if (work > kBudget) {
            budget::stopped("space_containment");
            return;
        }
        const auto* e = entities[i].as<Element>();
        if (!e || !e->storey || !e->location || e->host) continue;
        if (std::find(kContained.begin(), kContained.end(), e->class_name) == kContained.end()) continue;
        if (!has_text(*e, "RevitClass", "FamilyInstance")) continue;
        const auto storey = by_storey.find(*e->storey);
        if (storey == by_storey.end()) continue;
        const Point2 at{e->location->x, e->location->y};
        std::optional<EntityIndex> found;
        // Where outlines overlap, the first in entity order wins.
        for (const auto k : storey->second) {
            work = sat_add(work, points_of(spaces[k].outline));
            if (holds(spaces[k].outline, at)) {
                found = spaces[k].index;
                break;
            }
        }
        // Limited to plain rectangles, for which space_plan_outline always returns an outline, so
        // the footprint is used without a test.
        if (!found && e->profile && !e->profile->profile) {
            const auto footprint = space_plan_outline(*e->profile, at.x, at.y, e->rotation.value_or(0.0));
            std::vector<EntityIndex> matches;
            for (const auto k : storey->second) {
                const auto& space = spaces[k].outline;
                bool match = false;
                for (const auto& corner : footprint->outer) {
                    work = sat_add(work, points_of(space));
                    if (holds(space, corner)) {
                        match = true;
                        break;
                    }
                }
                // Catches a space smaller than the footprint: a 1 by 1 space in the middle of a 4
                // by 4 footprint holds none of the footprint's corners, but its own corners lie
                // inside it.
                if (!match && !space.outer.empty())
                    match = std::any_of(space.outer.begin(), space.outer.end(), [&](Point2 p) { return inside(footprint->outer, p); });
                if (match) matches.push_back(spaces[k].index);
            }
            // A footprint that matches two spaces gives no clear answer, so the product stays
            // unplaced.
            if (matches.size() == 1) found = matches.front();
        }
        if (found) contained[*found].push_back(i);
    }
    // Appending may reallocate the list, so it waits until no element pointer is in use.
    for (auto& [space, products] : contained)
        entities.push_back(entities::IfcEntity{entities::SpaceContainment{std::move(products), space}});
}

}  // namespace rvt::ifc
