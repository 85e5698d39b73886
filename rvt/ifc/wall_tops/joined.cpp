// The walls an end may join, as they stand in the model, the face search
// across a wall's end, and the end plan of a stepped wall with the pass that
// gives such a wall its stepped body.

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <string_view>

#include "rvt/ifc/step_writer/type_objects.hpp"
#include "rvt/ifc/wall_ends.hpp"

namespace rvt::ifc::wall_tops {

using entities::Element;
using entities::ProfileDef;
using entities::SolidShape;

namespace {

// The slack for matching points to a face and for closing gaps between spans across the wall's
// end.
constexpr double kEps = 0.001;

// Returns a view of the text held in the element, not a copy, so it must not outlive that
// property.
std::optional<std::string_view> height_source(const Element& e) {
    if (!e.property_set) return std::nullopt;
    for (const auto& p : e.property_set->properties)
        if (p.name == "BodyHeightSource" && p.value.kind == entities::PropertyValue::Kind::Text) return p.value.text;
    return std::nullopt;
}

// Marks a wall whose compound body is made of a lower part and steps above it. Other compound
// bodies are not read as walls to join.
constexpr std::string_view kStepped = "wall_top_stepped_at_covering_floor";

// Takes a polygon from the wall's own frame into model plan coordinates, the reverse of the
// to_local calls in pieces.
Ring placed(const std::vector<Point2>& local, const PlanPlacement& at) {
    Ring out;
    out.reserve(local.size());
    for (const Point2 p : local) out.push_back(at.place(p));
    return out;
}

}  // namespace

// Gives the outline first, at full height, then one piece per step ring up to that ring's own top.
// Rings are kept in model coordinates and made local only here, so the placement must be the one
// the wall has after its ends have moved.
std::vector<SteppedPlan::Piece> SteppedPlan::pieces(const PlanPlacement& at, double base, double top) const {
    std::vector<Piece> out;
    out.reserve(step_rings.size() + 1);
    out.push_back({to_local(outline, at), top - base});
    for (const auto& [ring, ring_top] : step_rings) out.push_back({to_local(ring, at), ring_top - base});
    return out;
}

// Turns a stepped wall back into a plain one that build_wall can read: the solid is dropped and
// the depth becomes that of the first member, the lowest part. Returns none for any other body.
std::optional<IfcEntity> stepped_whole(const IfcEntity& entity) {
    const auto* e = entity.as<Element>();
    if (!e || !e->solid) return std::nullopt;
    const auto* list = std::get_if<SolidShape::Compound>(&e->solid->shape);
    if (!list || list->members.empty() || height_source(*e) != kStepped) return std::nullopt;
    const auto* first = std::get_if<SolidShape::Extruded>(&list->members.front().shape);
    if (!first) return std::nullopt;
    IfcEntity copy = entity;
    auto& c = std::get<Element>(copy.value);
    c.solid.reset();
    if (c.profile) c.profile->depth = first->extrusion.depth;
    return copy;
}

// Collects the walls whose shape can be read, by element id, as pieces that each have an outline
// and a height range. The first piece is always the wall's whole outline, and read_end relies on
// that.
FollowedMap followed_walls(const std::vector<IfcEntity>& entities, const std::set<EntityIndex>& left_out) {
    FollowedMap out;
    std::set<std::uint32_t> ambiguous;
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        if (left_out.contains(i)) continue;
        const auto* e = entities[i].as<Element>();
        if (!e || !e->profile || !e->location || !e->tag) continue;
        const auto id = step_writer::element_id_of(e->tag);
        if (!id) continue;
        const auto source = height_source(*e);
        Followed f;
        if (!e->solid) {
            const auto w = build_wall(entities[i]);
            if (!w) continue;
            f.pieces.push_back({w->outline, e->location->z, e->location->z + e->profile->depth});
        } else if (const auto* list = std::get_if<SolidShape::Compound>(&e->solid->shape)) {
            if (source != kStepped) continue;
            const auto whole = stepped_whole(entities[i]);
            const auto w = whole ? build_wall(*whole) : std::nullopt;
            if (!w) continue;
            // The lowest part carries the full plan and ends where the first step begins.
            f.pieces.push_back({w->outline, e->location->z, w->top});
            const PlanPlacement at = placement_of(*e);
            bool readable = true;
            // A single member that is not a placed polygon drops the whole wall, since a partly
            // read one would show wrong faces. Members are placed by their height only, as
            // finish_wall_ends writes them.
            for (std::size_t k = 1; k < list->members.size() && readable; ++k) {
                const auto* x = std::get_if<SolidShape::PlacedExtrusion>(&list->members[k].shape);
                const auto* polygon = x ? std::get_if<ProfileDef::Polygon>(&x->profile.shape) : nullptr;
                if (!polygon) {
                    readable = false;
                    break;
                }
                const double base = e->location->z + x->origin.z;
                f.pieces.push_back({placed(polygon->points, at), base, base + x->depth});
            }
            if (!readable) continue;
        } else {
            continue;
        }
        f.index = i;
        f.base = e->location->z;
        f.top = e->location->z + e->profile->depth;
        // False when a covering floor cut the top, so that what stands above it is not taken for
        // open air. A wall with no recorded source counts as having its own top.
        f.top_own = source != "wall_top_cut_at_covering_floor";
        // Two walls with the same id cannot be told apart, so neither is kept. They are erased
        // after the loop, because erasing at once would let a third one back in.
        if (!out.insert_or_assign(*id, std::move(f)).second) ambiguous.insert(*id);
    }
    for (const auto id : ambiguous) out.erase(id);
    return out;
}

// Lists the walls that followed_walls did not take, with a plan outline where one can be made.
// Those without an outline stay in the list, and stands_in treats them as possibly standing
// anywhere.
std::vector<Unread> unread_walls(const std::vector<IfcEntity>& entities, const std::set<EntityIndex>& followed) {
    std::vector<Unread> out;
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        if (followed.contains(i)) continue;
        const auto* e = entities[i].as<Element>();
        if (!e || (e->class_name != "IFCWALLSTANDARDCASE" && e->class_name != "IFCWALL")) continue;
        Unread u;
        u.index = i;
        u.tag_id = step_writer::element_id_of(e->tag);
        // A wall drawn from a shared representation gets no outline. One with neither solid nor
        // profile has no body and is not listed at all.
        if (!e->representation_map) {
            std::optional<body_geometry::Mesh> mesh;
            if (e->solid)
                mesh = body_geometry::solid_mesh(*e->solid);
            else if (e->profile)
                mesh = body_geometry::extrusion_mesh(*e->profile);
            else
                continue;
            const PlanPlacement at = e->location ? placement_of(*e) : PlanPlacement{0.0, 0.0, 0.0, 0.0, 0.0};
            if (mesh && !mesh->points.empty()) {
                u.bottom = std::numeric_limits<double>::infinity();
                u.top = -std::numeric_limits<double>::infinity();
                // The height range comes from the mesh, lifted by the placement, because the plan
                // outline carries no heights.
                for (const auto& p : mesh->points) {
                    u.bottom = std::min(u.bottom, at.z + p.z);
                    u.top = std::max(u.top, at.z + p.z);
                }
                const auto outline = e->solid ? body_geometry::plan_outline(*e->solid, at)
                                              : body_geometry::plan_outline(*e->profile, at);
                if (outline && outline->outer.size() >= 3 && std::isfinite(u.bottom) && u.bottom < u.top)
                    u.outline = outline->outer;
            }
        }
        out.push_back(std::move(u));
    }
    return out;
}

// Finds the face that a wall's end would meet, given the joined outlines at one height and the
// end's range c to d across the wall. The face must span that whole range, or the result is
// NotStanding.
FaceRange standing(const std::vector<Ring>& outlines, int axis, bool at_start, double c, double d) {
    constexpr double kFar = 1e7;
    const Ring band = axis == 0 ? Ring{{-kFar, c}, {kFar, c}, {kFar, d}, {-kFar, d}}
                                : Ring{{c, -kFar}, {d, -kFar}, {d, kFar}, {c, kFar}};
    const auto along = [axis](Point2 p) { return axis == 0 ? p.x : p.y; };
    const auto across = [axis](Point2 p) { return axis == 0 ? p.y : p.x; };
    std::vector<Ring> kept;
    for (const auto& outline : outlines) {
        Ring clipped = clip_convex(outline, band);
        // Outlines that miss the strip in front of the end, or only touch its edge, are ignored.
        if (clipped.size() < 3 || !(std::abs(area(clipped)) > 1e-9)) continue;
        double a0 = std::numeric_limits<double>::infinity(), a1 = -a0, c0 = a0, c1 = -a0;
        for (const Point2 p : outline) {
            a0 = std::min(a0, along(p));
            a1 = std::max(a1, along(p));
            c0 = std::min(c0, across(p));
            c1 = std::max(c1, across(p));
        }
        // The joined wall must be longer across the end than along it. This is measured on the
        // whole outline, since the clipped one is no wider than the end itself.
        if (!(c1 - c0 > a1 - a0)) return {FaceRange::Kind::NotStanding};
        kept.push_back(std::move(clipped));
    }
    if (kept.empty()) return {};
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const auto& r : kept)
        for (const Point2 p : r) {
            low = std::min(low, along(p));
            high = std::max(high, along(p));
        }
    // The near face: a wall's start looks toward lower values and meets the highest edge there,
    // while its end meets the lowest.
    const double face = at_start ? high : low;
    std::vector<std::pair<double, double>> spans;
    // A slanted face has only some corners at this position, so its span comes out too short and
    // fails the reach test below.
    for (const auto& r : kept) {
        double s0 = std::numeric_limits<double>::infinity(), s1 = -s0;
        for (const Point2 p : r)
            if (std::abs(along(p) - face) <= kEps) {
                s0 = std::min(s0, across(p));
                s1 = std::max(s1, across(p));
            }
        if (s0 <= s1) spans.emplace_back(s0, s1);
    }
    std::ranges::stable_sort(spans, [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) < 0; });
    // Walks the sorted spans and extends the reach while they connect. For c 0 and d 0.6, spans 0
    // to 0.3 and 0.3 to 0.6 reach 0.6 and pass; if the second began at 0.4, the reach would stop
    // at 0.3.
    double reach = c;
    for (const auto& [s0, s1] : spans)
        if (s0 <= reach + kEps) reach = std::max(reach, s1);
    if (reach < d - kEps) return {FaceRange::Kind::NotStanding};
    return {FaceRange::Kind::Found, face, low, high};
}

// Builds the stepped bodies from the plans of extend_wall_ends. A wall that already has a solid is
// left alone, so an existing body is not overwritten.
void finish_wall_ends(std::vector<IfcEntity>& entities, const EndPlans& plans) {
    for (const auto& [index, plan] : plans) {
        if (index >= entities.size()) continue;
        auto* e = std::get_if<Element>(&entities[index].value);
        if (!e || !e->profile || !e->location || e->solid) continue;
        const auto rings = plan.pieces(placement_of(*e), e->location->z, e->location->z + e->profile->depth);
        if (rings.empty()) continue;
        // The lowest top among the pieces. Up to this height all pieces stand, and together they
        // fill the wall's extended rectangle.
        double k = std::numeric_limits<double>::infinity();
        for (const auto& r : rings)
            if (!std::isnan(r.height)) k = std::min(k, r.height);
        // Also catches the case where no height was usable, since k is then still infinite.
        if (!(k > 1e-9) || !std::isfinite(k)) continue;
        SolidShape::Compound list;
        // One extrusion of the full profile covers everything up to k. With a main part 10 high
        // and a step 6 high, it is 6 deep, and the main part is added above it from 6 to 10.
        entities::Extrusion lower = *e->profile;
        lower.depth = k;
        list.members.push_back(SolidShape{SolidShape::Extruded{std::move(lower)}});
        for (const auto& r : rings) {
            // A piece that ends at k is already contained in the lower part, and adding it would
            // make an extrusion of no depth.
            if (!(r.height > k + 1e-9)) continue;
            SolidShape::PlacedExtrusion x;
            // Placed relative to the wall, so followed_walls adds the location's height to get the
            // model height.
            x.origin = {0.0, 0.0, k};
            x.axis = {0.0, 0.0, 1.0};
            x.reference_direction = {1.0, 0.0, 0.0};
            x.depth = r.height - k;
            x.profile = ProfileDef{ProfileDef::Polygon{r.local}};
            list.members.push_back(SolidShape{std::move(x)});
        }
        e->solid = SolidShape{std::move(list)};
    }
}

}  // namespace rvt::ifc::wall_tops
