// Wall tops cut at the floors, roofs and footings that cover them: flat at
// one whole cover, stepped under partial covers, or along the underside of
// one sloped roof.

#include <algorithm>
#include <cmath>
#include <compare>
#include <string>

#include <fmt/format.h>

#include "rvt/budget.hpp"
#include "rvt/ifc/wall_tops.hpp"

namespace rvt::ifc::wall_tops {

using entities::Element;
using entities::Property;
using entities::PropertyValue;
using entities::SolidShape;

namespace {

// Limits the rings held while subtracting, as each cut can split one ring into several. Going over
// it ends the attempt instead of letting the work grow.
constexpr std::size_t kMaxPieces = 128;
// Limits the rings one finished step may have after joining; above it the wall gets no stepped
// cut.
constexpr std::size_t kMaxStepPieces = 32;

bool contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) { return std::ranges::find(ids, id) != ids.end(); }

// Cover triangles keep the order they were triangulated in, so they are turned counter-clockwise
// before serving as the cutting ring.
Ring ring_of(const PlanTriangle& t) { return counter_clockwise(Ring{t[0], t[1], t[2]}); }

double total_area(const std::vector<Ring>& rings) {
    double sum = 0.0;
    for (const auto& r : rings) sum += area(r);
    return sum;
}

// Every piece minus the convex ring; false when more than the cap result.
bool subtract_all(std::vector<Ring>& pieces, const Ring& convex) {
    std::vector<Ring> out;
    for (const auto& p : pieces) {
        auto parts = subtract_convex(p, convex);
        out.insert(out.end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
        if (out.size() > kMaxPieces) return false;
    }
    pieces = std::move(out);
    return true;
}

struct PartialCover {
    double bottom = 0.0;
    std::uint32_t id = 0;
};

// Covers whose undersides lie within 0.001 of the first one's, treated as one level.
struct StepGroup {
    double bottom = 0.0;
    std::vector<std::uint32_t> ids;
};

struct IndexedWall {
    EntityIndex index = 0;
    Wall wall;
};

// Whether the sliver lies inside the neighbour walls.
bool embedded(const std::vector<Ring>& sliver, const std::vector<const Wall*>& neighbours) {
    const double whole = total_area(sliver);
    std::vector<Ring> rest = sliver;
    for (const Wall* n : neighbours) {
        const auto pieces = convex_pieces(n->outline);
        if (!pieces) continue;
        for (const auto& q : *pieces) {
            if (!subtract_all(rest, q)) {
                budget::stopped("wall_top_embedded_pieces");
                return false;
            }
            if (rest.empty()) return true;
        }
    }
    return total_area(rest) <= 0.01 * whole;
}

// Holds references to the entities and roof flags, and gathered_ points into the entities, so both
// must outlive it and the entities must not change meanwhile. All walls are measured up front, so
// each decision sees its neighbours at uncut height.
class Decider {
public:
    Decider(const std::vector<IfcEntity>& entities, const RoofFlags& roof_flags)
        : entities_(entities), roof_flags_(roof_flags), gathered_(gather(entities)) {
        for (EntityIndex i = 0; i < entities.size(); ++i)
            if (auto w = build_wall(entities[i])) walls_.push_back({i, std::move(*w)});
    }

    // Compares the wall with each candidate cover: one that covers its whole plan gives a flat
    // cut, and covers over parts of it go on to stepped(). No value means the wall is not cut
    // here.
    std::optional<Decision> decide(const Pending& p) {
        if (gathered_.profile_hosts.contains(p.index) || p.index >= entities_.size()) return std::nullopt;
        const auto wall = build_wall(entities_[p.index]);
        if (!wall || gathered_.covers_by_tag.empty()) return std::nullopt;

        std::optional<PartialCover> whole;
        std::vector<PartialCover> partial;
        for (const std::uint32_t id : p.cutters) {
            const Cutter* c = cutter(id);
            if (!c) continue;
            // The underside must lie inside the wall's height, clear of both ends by 0.001;
            // otherwise the cut would leave no wall or change nothing.
            if (!(c->bottom > wall->base + 0.001 && c->bottom < wall->top - 0.001)) continue;
            // An id listed in pair_only counts only if the cover also reaches the wall's top.
            if (contains(p.pair_only, id) && !(c->top >= wall->top - 0.001)) continue;
            double covered = 0.0, holes = 0.0;
            for (const auto& t : c->pieces) covered += overlap(*wall, t);
            for (const auto& t : c->holes) holes += overlap(*wall, t);
            // Whole means the covered area equals the plan area and practically no hole lies above
            // the wall. For a plan of 2.0 with 2.0 covered and 0.3 of holes, the cover is partial,
            // because 1.7 is still over the limit.
            if (std::abs(covered - wall->plan_area) <= 1e-4 && holes <= 1e-4) {
                if (!whole || c->bottom < whole->bottom) whole = PartialCover{c->bottom, id};
            } else if (covered - holes > 1e-4) {
                partial.push_back({c->bottom, id});
            }
        }
        // A whole cover settles the matter even if partial ones were found; among several, the
        // lowest underside wins.
        if (whole) return Decision{p.index, FlatCut{whole->bottom, whole->id, false}};
        if (partial.empty()) return std::nullopt;
        // Lowest first, then by id, so the outcome does not depend on the order of the cutters.
        // stepped() needs this rising order.
        std::ranges::stable_sort(partial, [](const PartialCover& a, const PartialCover& b) {
            if (const auto c = std::strong_order(a.bottom, b.bottom); c != 0) return c < 0;
            return a.id < b.id;
        });
        std::vector<StepGroup> groups;
        for (const auto& c : partial) {
            // The distance is measured from the group's first cover, so small differences do not
            // add up: 3.0000 and 3.0008 share a group, but 3.0016 starts a new one.
            if (!groups.empty() && std::abs(c.bottom - groups.back().bottom) <= 0.001) groups.back().ids.push_back(c.id);
            else groups.push_back({c.bottom, {c.id}});
        }
        return stepped(p.index, *wall, groups);
    }

private:
    const Cutter* cutter(std::uint32_t id) {
        return cover_cutter(cache_, entities_, gathered_, roof_flags_, id, false);
    }

    // Walls that share more than 0.5 of height with this one and whose bounding boxes touch or
    // overlap it. The pointers lead into walls_, which is not changed after construction.
    std::vector<const Wall*> neighbours(EntityIndex index, const Wall& w) const {
        std::vector<const Wall*> out;
        for (const auto& n : walls_) {
            if (n.index == index) continue;
            const double common = std::min(n.wall.top, w.top) - std::max(n.wall.base, w.base);
            if (!(common > 0.5)) continue;
            if (n.wall.low_x > w.high_x || w.low_x > n.wall.high_x || n.wall.low_y > w.high_y || w.low_y > n.wall.high_y)
                continue;
            out.push_back(&n.wall);
        }
        return out;
    }

    // Works upwards through the levels. Each group's covers are taken out of the plan, and what
    // remains is the wall's shape from that underside up to the next.
    std::optional<Decision> stepped(EntityIndex index, const Wall& wall, const std::vector<StepGroup>& groups) {
        const auto pieces = convex_pieces(wall.outline);
        if (!pieces) return std::nullopt;
        // Carried from one level to the next without a reset, since a part stopped by a lower
        // cover must not reappear above a higher one.
        std::vector<Ring> remaining = *pieces;
        SteppedCut cut;
        bool stub = false;
        for (std::size_t k = 0; k < groups.size(); ++k) {
            const StepGroup& g = groups[k];
            for (const std::uint32_t id : g.ids) {
                // The pointer needs no test here: decide() only lists ids whose cutter was built,
                // and the cache returns the same one.
                for (const auto& t : cutter(id)->pieces) {
                    if (!(overlap(wall, t) > 1e-9)) continue;
                    if (!subtract_all(remaining, ring_of(t))) {
                        budget::stopped("wall_top_pieces");
                        return std::nullopt;
                    }
                }
            }
            std::vector<Ring> given_back;
            const bool single = groups.size() == 1 && g.ids.size() == 1;
            for (const std::uint32_t id : g.ids) {
                for (const auto& t : cutter(id)->holes) {
                    if (!(overlap(wall, t) > 1e-9)) continue;
                    // Wall under a hole is given back only when a single cover is involved. With
                    // several, another cover could lie over the same spot, so the wall is left
                    // without a stepped cut.
                    if (!single) return std::nullopt;
                    const Ring hole = ring_of(t);
                    for (const auto& piece : *pieces) {
                        Ring under = clip_convex(piece, hole);
                        if (under.size() < 3 || !(area(under) > 1e-9)) continue;
                        std::vector<Ring> part{std::move(under)};
                        bool within = true;
                        // Takes out what is still standing and what earlier hole triangles
                        // returned, so that no area is counted twice in the step.
                        for (const auto& r : remaining) within = within && subtract_all(part, r);
                        for (std::size_t b = 0; within && b < given_back.size(); ++b)
                            within = subtract_all(part, given_back[b]);
                        if (!within) {
                            budget::stopped("wall_top_pieces");
                            return std::nullopt;
                        }
                        given_back.insert(given_back.end(), part.begin(), part.end());
                        if (given_back.size() > kMaxPieces) {
                            budget::stopped("wall_top_pieces");
                            return std::nullopt;
                        }
                    }
                }
            }
            std::vector<Ring> step_pieces;
            for (const auto& r : remaining) step_pieces.push_back(simplify(r));
            for (const auto& r : given_back) step_pieces.push_back(simplify(r));
            step_pieces = join_pieces(std::move(step_pieces));
            // Drops slivers, and also rings that simplify() reduced to fewer than three points, as
            // their area is 0.
            std::erase_if(step_pieces, [](const Ring& r) { return area(r) < 1e-4; });
            if (step_pieces.size() > kMaxStepPieces) return std::nullopt;
            // A tiny remainder at the lowest level that lies inside neighbouring walls is dropped,
            // so the wall gets one flat cut instead of a thin post. The flag records this for the
            // property rows.
            if (k == 0 && !step_pieces.empty() && total_area(step_pieces) < 0.05 &&
                embedded(step_pieces, neighbours(index, wall))) {
                step_pieces.clear();
                stub = true;
            }
            cut.steps.push_back({g.bottom, std::move(step_pieces)});
            cut.covers.insert(cut.covers.end(), g.ids.begin(), g.ids.end());
        }
        // Nothing rises above the lowest underside, so a flat cut is enough. Two covers at one
        // height, each over half of the wall, end here although neither covers it whole.
        if (cut.steps.front().pieces.empty())
            return Decision{index, FlatCut{cut.steps.front().bottom, groups.front().ids.front(), stub}};
        return Decision{index, std::move(cut)};
    }

    const std::vector<IfcEntity>& entities_;
    const RoofFlags& roof_flags_;
    Gathered gathered_;
    std::vector<IndexedWall> walls_;
    CutterCache cache_;
};

// One underside triangle of the roof in plan, with its plane as z = a*x + b*y + c.
struct Patch {
    PlanTriangle plan;
    double a = 0.0, b = 0.0, c = 0.0;
    double height(Point2 p) const { return a * p.x + b * p.y + c; }
};

}  // namespace

std::vector<Decision> decide(const std::vector<IfcEntity>& entities, const std::vector<Pending>& pending,
                             const RoofFlags& roof_flags) {
    Decider d(entities, roof_flags);
    std::vector<Decision> out;
    for (const auto& p : pending)
        if (auto decision = d.decide(p)) out.push_back(std::move(*decision));
    return out;
}

// Builds a wall body that follows the underside of a single faceted roof. It gives up unless
// exactly one cutter outside pair_only exists, that cutter is in roof_cuts, and exactly one
// element carries its tag.
std::optional<SlopedTop> sloped_top_solid(const std::vector<IfcEntity>& entities, const Pending& pending,
                                          const std::set<std::uint32_t>& roof_cuts) {
    std::optional<std::uint32_t> only;
    for (const std::uint32_t id : pending.cutters) {
        if (contains(pending.pair_only, id)) continue;
        if (only) return std::nullopt;
        only = id;
    }
    if (!only || !roof_cuts.contains(*only)) return std::nullopt;
    if (pending.index >= entities.size()) return std::nullopt;
    const auto* wall = entities[pending.index].as<Element>();
    if (!wall || !wall->profile || !wall->location || wall->solid) return std::nullopt;

    const std::string tag = fmt::format("{}", *only);
    const Element* roof = nullptr;
    for (const auto& entity : entities) {
        const auto* e = entity.as<Element>();
        if (!e || e->tag != tag) continue;
        if (roof) return std::nullopt;
        roof = e;
    }
    if (!roof || !roof->location || roof->class_name != "IFCROOF" || !roof->solid) return std::nullopt;
    const auto* mesh = std::get_if<SolidShape::FacetedBrep>(&roof->solid->shape);
    if (!mesh) return std::nullopt;

    const auto rings = body_geometry::extrusion_rings(*wall->profile);
    if (!rings || !rings->holes.empty()) return std::nullopt;

    const PlanPlacement roof_at = placement_of(*roof);
    std::vector<Patch> patches;
    for (const auto& t : mesh->triangles) {
        std::array<entities::Point3, 3> p;
        for (std::size_t k = 0; k < 3; ++k) {
            if (t[k] >= mesh->vertices.size()) return std::nullopt;
            const auto& v = mesh->vertices[t[k]];
            const Point2 plan = roof_at.place({v.x, v.y});
            p[k] = {plan.x, plan.y, v.z + roof_at.z};
        }
        const double ux = p[1].x - p[0].x, uy = p[1].y - p[0].y, uz = p[1].z - p[0].z;
        const double vx = p[2].x - p[0].x, vy = p[2].y - p[0].y, vz = p[2].z - p[0].z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // Keeps triangles whose normal points down, which is the underside when faces are wound
        // outwards. Degenerate and nearly vertical ones are skipped, as the slopes below divide by
        // nz.
        if (!(length > 0.0) || !std::isfinite(length) || !(nz < -1e-6 * length)) continue;
        Patch patch;
        const Ring plan = counter_clockwise(Ring{{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}});
        if (!(area(plan) > 1e-9)) continue;
        patch.plan = {plan[0], plan[1], plan[2]};
        // Solves the plane equation for z. The corners (0,0,3), (0,1,3) and (1,0,4) have the
        // normal (1,0,-1), which gives a = 1, b = 0 and c = 3, so the height at x = 1 is 4.
        patch.a = -nx / nz;
        patch.b = -ny / nz;
        patch.c = p[0].z - patch.a * p[0].x - patch.b * p[0].y;
        patches.push_back(patch);
    }

    const PlanPlacement wall_at = placement_of(*wall);
    Ring plan;
    for (const Point2 q : rings->outer) plan.push_back(wall_at.place(q));
    plan = counter_clockwise(std::move(plan));
    const auto pieces = convex_pieces(plan);
    if (!pieces || pieces->empty() || patches.empty()) return std::nullopt;

    const double base = wall->location->z;
    const double depth = wall->profile->depth;
    std::vector<SolidShape> bodies;
    double covered = 0.0;
    for (const auto& piece : *pieces) {
        for (const auto& patch : patches) {
            const Ring clipped = clip_convex(piece, Ring{patch.plan[0], patch.plan[1], patch.plan[2]});
            if (clipped.size() < 3 || !(area(clipped) > 1e-9)) continue;
            for (const Point2 q : clipped) {
                const double h = patch.height(q) - base;
                // The top is a plane, so its extremes lie at the corners and testing those covers
                // the whole piece. A roof that dips to the wall's base or rises above its top
                // rejects the wall.
                if (!(h > 0.001 && h <= depth + 0.001)) return std::nullopt;
            }
            // The mesh is built in the wall's local coordinates, while the patch is in plan, so
            // each point is placed before its height is read.
            const auto upper = [&](Point2 local) { return patch.height(wall_at.place(local)) - base; };
            auto body = body_geometry::between_surfaces_mesh(to_local(clipped, wall_at), [](Point2) { return 0.0; },
                                                             upper);
            if (!body) return std::nullopt;
            bodies.push_back(SolidShape{SolidShape::FacetedBrep{std::move(body->points), std::move(body->triangles)}});
            covered += area(clipped);
        }
    }
    // The pieces must add up to the wall's plan. A gap in the underside gives too little and
    // overlapping faces too much; either way there is no sloped top.
    if (bodies.empty() || !(std::abs(covered - area(plan)) <= 1e-4)) return std::nullopt;
    if (bodies.size() == 1) return SlopedTop{pending.index, *only, std::move(bodies.front())};
    return SlopedTop{pending.index, *only, SolidShape{SolidShape::Compound{std::move(bodies)}}};
}

namespace {

// Returns null unless the element has the expected property set. The pointer leads into the
// element itself, so rows added through it end up there.
std::vector<Property>* geometry_rows(Element& e) {
    if (!e.property_set || e.property_set->name != "RvtElementRecordGeometry") return nullptr;
    return &e.property_set->properties;
}

// Stacks the full profile up to the first underside and then one layer per step. For a base of 10,
// a depth of 4 and steps at 12 and 13, the full part is 2 deep and the layers start at 2 and 3,
// each 1 deep. The last layer uses the profile's depth, so that must still be the uncut one.
SolidShape stepped_body(const Element& e, const SteppedCut& cut) {
    const double oz = e.location->z;
    const PlanPlacement at = placement_of(e);
    SolidShape::Compound list;
    entities::Extrusion below = *e.profile;
    below.depth = cut.steps.front().bottom - oz;
    list.members.push_back(SolidShape{SolidShape::Extruded{std::move(below)}});
    for (std::size_t k = 0; k < cut.steps.size(); ++k) {
        const double bottom = cut.steps[k].bottom - oz;
        const double depth = k + 1 < cut.steps.size() ? cut.steps[k + 1].bottom - cut.steps[k].bottom
                                                       : e.profile->depth - bottom;
        for (const auto& piece : cut.steps[k].pieces) {
            SolidShape::PlacedExtrusion x;
            x.origin = {0.0, 0.0, bottom};
            x.axis = {0.0, 0.0, 1.0};
            x.reference_direction = {1.0, 0.0, 0.0};
            x.depth = depth;
            // Step pieces are in plan coordinates, but the body is placed with the wall, so they
            // are taken back to local ones.
            x.profile = entities::ProfileDef{entities::ProfileDef::Polygon{to_local(piece, at)}};
            list.members.push_back(SolidShape{std::move(x)});
        }
    }
    return SolidShape{std::move(list)};
}

}  // namespace

void cut_wall_tops(std::vector<IfcEntity>& entities, const std::vector<Pending>& pending, const RoofFlags& roof_flags,
                   const std::set<std::uint32_t>& roof_cuts) {
    // All cuts are worked out before any entity is changed: the decisions compare walls at their
    // uncut heights and read profiles that the loops below alter.
    const auto decisions = decide(entities, pending, roof_flags);
    std::set<EntityIndex> decided;
    for (const auto& d : decisions) decided.insert(d.index);
    std::vector<SlopedTop> sloped;
    // The sloped cut is tried only for walls without a flat or stepped decision, so no wall
    // receives both.
    for (const auto& p : pending)
        if (!decided.contains(p.index))
            if (auto s = sloped_top_solid(entities, p, roof_cuts)) sloped.push_back(std::move(*s));

    for (auto& s : sloped) {
        if (s.index >= entities.size()) continue;
        auto* e = std::get_if<Element>(&entities[s.index].value);
        if (!e) continue;
        e->solid = std::move(s.body);
        if (auto* rows = geometry_rows(*e)) {
            rows->push_back({"BodyHeightSource", PropertyValue::Text("wall_top_cut_along_sloped_roof")});
            rows->push_back({"TopCoverElementId", PropertyValue::Integer(s.roof)});
        }
    }
    for (const auto& d : decisions) {
        if (d.index >= entities.size()) continue;
        auto* e = std::get_if<Element>(&entities[d.index].value);
        if (!e || !e->profile || !e->location) continue;
        std::vector<std::uint32_t> covers;
        const char* source = nullptr;
        bool stub = false;
        if (const auto* flat = std::get_if<FlatCut>(&d.cut)) {
            // A flat cut only shortens the extrusion: a cover at 12.8 over a base of 10 leaves a
            // depth of 2.8. No separate body is needed.
            e->profile->depth = flat->height - e->location->z;
            covers = {flat->cover};
            stub = flat->stub;
            source = "wall_top_cut_at_covering_floor";
        } else {
            const auto& steps = std::get<SteppedCut>(d.cut);
            e->solid = stepped_body(*e, steps);
            covers = steps.covers;
            source = "wall_top_stepped_at_covering_floor";
        }
        auto* rows = geometry_rows(*e);
        // The shape has already been changed at this point; without the property set only the
        // explanatory rows are left out.
        if (!rows) continue;
        rows->push_back({"BodyHeightSource", PropertyValue::Text(source)});
        // The list is never empty: a flat cut names one cover, and each step group has at least
        // one. The full list is added only when there are several.
        rows->push_back({"TopCoverElementId", PropertyValue::Integer(covers.front())});
        if (covers.size() > 1)
            rows->push_back({"TopCoverElementIds", PropertyValue::Text(fmt::format("{}", fmt::join(covers, ",")))});
        if (stub) rows->push_back({"TopCoverStub", PropertyValue::Text("inside_another_wall")});
    }
}

}  // namespace rvt::ifc::wall_tops
