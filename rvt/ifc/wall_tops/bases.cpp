// Wall bases cut at the floors, footings and coverings they stand on: the
// whole body or the covered part of its plan starts at the cover's level or
// sloped top.

#include <algorithm>
#include <cmath>
#include <limits>

#include "rvt/budget.hpp"
#include "rvt/ifc/wall_tops.hpp"

namespace rvt::ifc::wall_tops {

using entities::Element;
using entities::PropertyValue;
using entities::SolidShape;

namespace {

// Slack for heights: a cover's top has to clear the wall's base and top by more than this to cut
// it.
constexpr double kHeight = 0.001;
// Plan area that may be missing or doubled before a cover stops counting as whole or a division of
// the plan is given up.
constexpr double kArea = 1e-4;
// Clipping leaves slivers along shared edges; areas up to this size are dropped.
constexpr double kPiece = 1e-9;
constexpr std::size_t kMaxClipped = 1024;
constexpr std::size_t kMaxMerged = 32;

// What the covers of one sort, whole or partial, came to: the usable cuts, and for the others
// where their tops lie against the wall.
struct Found {
    std::vector<BaseCut> cuts;
    bool crosses = false, above = false, below = false;
};

// The point is in plan coordinates and the result an absolute height; callers with local points
// place them first and subtract the base.
double plane_at(const BaseCut& cut, Point2 p) { return cut.a * p.x + cut.b * p.y + cut.c; }

// The convex parts of the wall plan inside one cover, or none.
std::optional<std::vector<Ring>> covered_pieces(const Wall& wall, const Cutter& cutter) {
    // Clipping works on convex rings, so the plan is split first and each of its parts is cut with
    // each cover triangle.
    const auto wall_pieces = convex_pieces(wall.outline);
    if (!wall_pieces) return std::nullopt;
    std::vector<Ring> kept;
    for (const auto& t : cutter.pieces) {
        if (!(overlap(wall, t) > kPiece)) continue;
        const Ring tri = counter_clockwise(Ring{t[0], t[1], t[2]});
        for (const auto& p : *wall_pieces) {
            Ring c = clip_convex(p, tri);
            if (c.size() >= 3 && area(c) > kPiece) kept.push_back(std::move(c));
        }
        // Tested after each triangle, so the count can pass the limit by one triangle's parts
        // before the work stops.
        if (kept.size() > kMaxClipped) {
            budget::stopped("wall_top_covered_parts");
            return std::nullopt;
        }
    }
    for (auto& k : kept) k = simplify(std::move(k));
    auto merged = join_pieces(std::move(kept));
    if (merged.empty() || merged.size() > kMaxMerged) return std::nullopt;
    // Overlapping parts would later yield two bodies in the same place. Each pair is intersected
    // by cutting one ring with all edges of the other, and more than kArea in common gives up the
    // cover.
    for (std::size_t i = 0; i < merged.size(); ++i) {
        for (std::size_t j = i + 1; j < merged.size(); ++j) {
            Ring common = merged[i];
            const Ring& other = merged[j];
            for (std::size_t k = 0; k < other.size() && common.size() >= 3; ++k)
                common = half_plane(common, true, other[k], other[(k + 1) % other.size()]);
            if (common.size() >= 3 && std::abs(area(common)) > kArea) return std::nullopt;
        }
    }
    return merged;
}

Ring placed(const Ring& ring, const PlanPlacement& at) {
    Ring out;
    out.reserve(ring.size());
    for (const Point2 p : ring) out.push_back(at.place(p));
    return out;
}

// One body item over a local ring from the cut up to the piece height.
std::optional<SolidShape> base_cut_item(const BaseCut& cut, const Ring& ring, double piece_height,
                                        const PlanPlacement& at, double base) {
    if (cut.kind == BaseCut::Kind::Level) {
        // The body starts higher and loses the same amount of depth, so its top stays put: with
        // base 10, cut height 10.5 and piece height 8, the offset is 0.5, the depth 7.5 and the
        // local top still 8.
        const double offset = cut.height - base;
        const double depth = piece_height - offset;
        if (!(depth > 1e-9)) return std::nullopt;
        SolidShape::PlacedExtrusion x;
        x.origin = {0.0, 0.0, offset};
        x.axis = {0.0, 0.0, 1.0};
        x.reference_direction = {1.0, 0.0, 0.0};
        x.depth = depth;
        x.profile = entities::ProfileDef{entities::ProfileDef::Polygon{ring}};
        return SolidShape{std::move(x)};
    }
    // The ring is local but the plane is in plan coordinates, so each point is placed before the
    // height is taken. The upper surface is flat at the piece height.
    auto mesh = body_geometry::between_surfaces_mesh(
        ring, [&](Point2 p) { return plane_at(cut, at.place(p)) - base; }, [&](Point2) { return piece_height; });
    if (!mesh) return std::nullopt;
    return SolidShape{SolidShape::TriangulatedMesh{std::move(mesh->points), std::move(mesh->triangles)}};
}

// The items of one plan piece under a partial cover: the covered parts from
// the cut, the rest from the wall's own base.
bool base_cut_piece(const BaseCut& cut, const Ring& ring, double piece_height, const PlanPlacement& at, double base,
                    std::vector<SolidShape>& items) {
    // Works in plan coordinates, where the cover's parts are given, and takes each result back to
    // local ones. After a false return, items may hold part of the bodies and must not be used.
    const Ring plan = counter_clockwise(placed(ring, at));
    const auto convex = convex_pieces(plan);
    if (!convex) return false;
    double sum = 0.0;
    for (const auto& c : *convex) {
        // rest starts as the whole convex part and loses each covered part in turn. What is left
        // after the last one stands on the wall's own base at full height.
        std::vector<Ring> rest{c};
        for (const auto& k : cut.pieces) {
            const Ring common = clip_convex(c, k);
            if (common.size() >= 3 && area(common) > kPiece) {
                auto item = base_cut_item(cut, to_local(common, at), piece_height, at, base);
                if (!item) return false;
                items.push_back(std::move(*item));
                sum += area(common);
            }
            std::vector<Ring> next;
            for (const auto& r : rest) {
                auto parts = subtract_convex(r, k);
                next.insert(next.end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
            }
            rest = std::move(next);
        }
        for (const auto& r : rest) {
            if (r.size() < 3 || !(area(r) > kPiece)) continue;
            entities::Extrusion x;
            x.profile = entities::ProfileDef{entities::ProfileDef::Polygon{to_local(r, at)}};
            x.depth = piece_height;
            items.push_back(SolidShape{SolidShape::Extruded{std::move(x)}});
            sum += area(r);
        }
    }
    // The bodies must fill the plan exactly once. A plan of 10 with 4 covered and 6 left passes; a
    // covered stretch of 0.5 counted twice gives 10.5 and fails.
    return std::abs(sum - area(plan)) <= kArea;
}

const char* outcome(const BaseCut& cut) {
    switch (cut.kind) {
        case BaseCut::Kind::SlopedWhole: return "wall_base_sloped_at_covering_floor";
        case BaseCut::Kind::SlopedPart: return "wall_base_sloped_at_floor_covering_in_part";
        case BaseCut::Kind::Level: break;
    }
    return cut.whole ? "wall_base_cut_at_covering_floor" : "wall_base_cut_at_floor_covering_in_part";
}

}  // namespace

// Sorts the named covers into whole and partial ones and returns a cut only if exactly one of the
// deciding sort is usable; otherwise a word tells why not. It changes no entity, though the cache
// may gain cutters.
BaseDecision decide_base(const BaseContext& context, CutterCache& cache, const std::optional<Wall>& wall,
                         const std::vector<std::uint32_t>& cutters) {
    if (!wall) return "wall_not_one_plain_extrusion";
    if (cutters.empty()) return "named_element_body_not_read";
    const double low = wall->base + kHeight, high = wall->top - kHeight;
    Found whole, part;
    bool whole_seen = false, body_read = false, part_unread = false;
    for (const std::uint32_t id : cutters) {
        const SlabTop* top = nullptr;
        if (const auto it = context.slab_tops.find(id); it != context.slab_tops.end()) top = &it->second;
        // One element with an unread shape refuses the whole wall, whatever the others would give.
        // An id absent from slab_tops is treated as level.
        if (top && top->state == SlabTop::State::ShapeNotRead) return "slab_shape_not_read";
        const bool sloped = top && top->state == SlabTop::State::Sloped;
        const Cutter* c = cover_cutter(cache, context.entities, context.gathered, context.roof_flags, id, sloped);
        if (!c) continue;
        body_read = true;
        double covered = 0.0, in_holes = 0.0;
        for (const auto& t : c->pieces) covered += overlap(*wall, t);
        for (const auto& t : c->holes) in_holes += overlap(*wall, t);

        BaseCut cut;
        cut.cover = id;
        if (sloped) {
            cut.a = top->a;
            cut.b = top->b;
            cut.c = top->c;
        }
        Found* into = nullptr;
        // The difference is taken without sign, so triangles that overlap and count area twice
        // also fail to make a whole cover.
        if (std::abs(wall->plan_area - covered) <= kArea && in_holes <= kArea) {
            whole_seen = true;
            into = &whole;
            cut.kind = sloped ? BaseCut::Kind::SlopedWhole : BaseCut::Kind::Level;
            cut.height = c->top;
        } else {
            // The cover touches the wall by no more than the slack, or its holes take the touching
            // area away again; it has no say in the result.
            if (covered - in_holes <= kArea) continue;
            // A hole reaching into the wall's plan is not worked into the covered parts, so the
            // cover is noted as unread.
            if (in_holes > kArea) {
                part_unread = true;
                continue;
            }
            auto pieces = covered_pieces(*wall, *c);
            if (!pieces) {
                part_unread = true;
                continue;
            }
            into = &part;
            cut.kind = sloped ? BaseCut::Kind::SlopedPart : BaseCut::Kind::Level;
            cut.height = c->top;
            cut.whole = false;
            cut.pieces = std::move(*pieces);
        }
        double lowest = cut.height, highest = cut.height;
        // A plane takes its extremes over a polygon at the corners, so checking the corners of the
        // covered plan is enough.
        if (cut.kind != BaseCut::Kind::Level) {
            lowest = std::numeric_limits<double>::infinity();
            highest = -lowest;
            const auto span = [&](const Ring& r) {
                for (const Point2 p : r) {
                    const double h = plane_at(cut, p);
                    lowest = std::min(lowest, h);
                    highest = std::max(highest, h);
                }
            };
            if (cut.kind == BaseCut::Kind::SlopedWhole) span(wall->outline);
            else
                for (const auto& r : cut.pieces) span(r);
        }
        // For a wall from 0 to 10, a level top at 0.5 is a usable cut, a slope from -0.2 to 0.3
        // crosses, a level top at 10 is above and one at 0 is below. A level top cannot end up as
        // crossing.
        if (lowest > low && highest < high) into->cuts.push_back(std::move(cut));
        else if (highest > low && lowest < high) into->crosses = true;
        else if (highest > low) into->above = true;
        else into->below = true;
    }
    // Once a cover takes the whole plan, partial ones no longer count, even if the whole one gives
    // no cut. One usable cut wins over covers that cross or miss.
    const Found& found = whole_seen ? whole : part;
    if (found.cuts.size() == 1) return found.cuts.front();
    if (found.cuts.size() > 1) return "several_elements_cover_the_wall";
    if (found.crosses) return "top_crosses_the_wall_base_or_top";
    if (found.above) return "top_at_or_above_the_wall_top";
    if (found.below) return "top_at_or_below_the_wall_base";
    if (!whole_seen && part_unread) return "partly_covered_plan_not_read";
    if (body_read) return "no_element_covers_the_wall_plan";
    return "named_element_body_not_read";
}

// Builds the body anew from the profile or the end plan, always with flat tops. A profile with
// holes gives no result, and one piece that fails gives up the whole body.
std::optional<SolidShape> wall_base_solid(const entities::Extrusion& body, const entities::Point3& origin,
                                          std::optional<double> rotation, const BaseCut& cut, const SteppedPlan* plan) {
    const auto rings = body_geometry::extrusion_rings(body);
    if (!rings || !rings->holes.empty()) return std::nullopt;
    PlanPlacement at{origin.x, origin.y, origin.z};
    if (rotation && std::isfinite(*rotation)) {
        at.cos = std::cos(*rotation);
        at.sin = std::sin(*rotation);
    }
    const double base = origin.z;
    // Piece heights are measured from the wall's own base, not from the cut; base_cut_item takes
    // the offset off.
    const auto pieces = plan ? plan->pieces(at, base, base + body.depth)
                             : std::vector<SteppedPlan::Piece>{{rings->outer, body.depth}};
    const bool whole = cut.kind == BaseCut::Kind::SlopedWhole || (cut.kind == BaseCut::Kind::Level && cut.whole);
    std::vector<SolidShape> items;
    for (const auto& piece : pieces) {
        if (whole) {
            auto item = base_cut_item(cut, piece.local, piece.height, at, base);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
        } else if (!base_cut_piece(cut, piece.local, piece.height, at, base, items)) {
            return std::nullopt;
        }
    }
    // A single body is returned as it is, without a compound around it.
    if (items.size() == 1) return std::move(items.front());
    return SolidShape{SolidShape::Compound{std::move(items)}};
}

void cut_wall_bases(std::vector<IfcEntity>& entities, const std::vector<BaseItem>& items, const SlabTops& slab_tops,
                    const RoofFlags& roof_flags, const EndPlans& plans) {
    // All decisions are made before any wall changes, so none depends on the order of the items.
    // The context borrows rings from the entities and ends with the block; a kept cut owns its
    // pieces.
    std::vector<std::pair<EntityIndex, BaseDecision>> kept;
    {
        const BaseContext context{entities, gather(entities), slab_tops, roof_flags};
        CutterCache cache;
        for (const auto& item : items) {
            std::optional<Wall> wall;
            if (item.index < entities.size()) wall = build_wall(entities[item.index]);
            auto decision = decide_base(context, cache, wall, item.cutters);
            if (std::holds_alternative<BaseCut>(decision)) {
                kept.emplace_back(item.index, std::move(decision));
                continue;
            }
            // A refusal among level floors only is no news.
            const bool telling = std::ranges::any_of(item.cutters, [&](std::uint32_t id) {
                const auto it = slab_tops.find(id);
                return it != slab_tops.end() && it->second.state != SlabTop::State::Level;
            });
            if (telling) kept.emplace_back(item.index, std::move(decision));
        }
    }
    for (auto& [index, decision] : kept) {
        if (index >= entities.size()) continue;
        auto* e = std::get_if<Element>(&entities[index].value);
        if (!e || !e->profile || !e->location) continue;
        auto* rows = e->property_set && e->property_set->name == "RvtElementRecordGeometry" ? &e->property_set->properties
                                                                                             : nullptr;
        // The new body would have a flat top and replace the one cut along the roof, so the base
        // cut gives way and is recorded as a refusal.
        if (e->property_set && std::holds_alternative<BaseCut>(decision)) {
            for (const auto& p : e->property_set->properties) {
                if (p.name == "BodyHeightSource" && p.value.kind == PropertyValue::Kind::Text &&
                    p.value.text == "wall_top_cut_along_sloped_roof") {
                    decision = "base_cut_left_under_a_sloped_top";
                    break;
                }
            }
        }
        if (const auto* refusal = std::get_if<const char*>(&decision)) {
            if (rows) rows->push_back({"BaseCoverRefusal", PropertyValue::Text(*refusal)});
            continue;
        }
        const auto& cut = std::get<BaseCut>(decision);
        const auto plan = plans.find(index);
        auto solid = wall_base_solid(*e->profile, *e->location, e->rotation, cut, plan != plans.end() ? &plan->second : nullptr);
        // The wall keeps the body it had, and the reason is recorded where there is a set for it.
        if (!solid) {
            if (rows) rows->push_back({"BaseCoverRefusal", PropertyValue::Text("base_cut_solid_not_made")});
            continue;
        }
        // Only the solid is replaced; the profile and its depth stay as they were. A wall without
        // the record set gets the new body but no record of it.
        e->solid = std::move(*solid);
        if (rows) {
            rows->push_back({"BodyBaseSource", PropertyValue::Text(outcome(cut))});
            rows->push_back({"BaseCoverElementId", PropertyValue::Integer(cut.cover)});
        }
    }
}

}  // namespace rvt::ifc::wall_tops
