// Wall ends redrawn to the faces of the walls joined at them.

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <numbers>

#include "rvt/ifc/wall_ends.hpp"

namespace rvt::ifc::wall_tops {

using entities::Element;
using entities::Property;
using entities::PropertyValue;

namespace {

// Differences up to this much count as none: heights, face positions and end moves are compared
// with this slack, so rounding alone does not create a step, a gap or a clash.
constexpr double kEps = 0.001;

// A wall whose ends may be moved: its plan box and height range in model coordinates, and the
// lengths already trimmed off its two ends. The box is lined up with the axes, which is why
// candidate accepts quarter turns only.
struct Candidate {
    EntityIndex index = 0;
    double base = 0.0, top = 0.0;
    double low_x = 0.0, low_y = 0.0, high_x = 0.0, high_y = 0.0;
    bool quarter_turned = false;
    double trim_start = 0.0, trim_end = 0.0;
};

// One height range of the end, with the move that the wall joined_id asks for there. A positive
// length makes the wall longer, a negative one shorter.
struct Band {
    double low = 0.0, high = 0.0;
    double length = 0.0;
    std::uint32_t joined_id = 0;
};

// The two dimensions of a rectangle body, or none for any other profile.
std::optional<std::pair<double*, double*>> rectangle_dims(entities::Extrusion& x) {
    // The pointers lead into the extrusion passed in, so writing through them resizes that body,
    // and they last no longer than it does.
    if (!x.profile) return std::pair{&x.length, &x.width};
    if (auto* r = std::get_if<entities::ProfileDef::Rectangle>(&x.profile->shape)) return std::pair{&r->x_dim, &r->y_dim};
    return std::nullopt;
}

// Reads a trim from the property set, which must be present; candidate checks that before calling.
// A row with the right name but another kind is passed over, while a negative or non-finite length
// ends the search with none.
std::optional<double> trim(const Element& e, std::string_view name) {
    for (const auto& p : e.property_set->properties) {
        if (p.name != name || p.value.kind != PropertyValue::Kind::LengthFeet) continue;
        if (!std::isfinite(p.value.real) || p.value.real < 0.0) return std::nullopt;
        return p.value.real;
    }
    return std::nullopt;
}

// Accepts a wall only when a plain box describes it fully: a rectangle profile, no solid or shared
// representation, a finite location, a quarter-turn rotation and both trims. Anything else gives
// none, and the wall keeps its ends.
std::optional<Candidate> candidate(const IfcEntity& entity, EntityIndex index) {
    const auto* e = entity.as<Element>();
    if (!e || !e->profile || e->solid || e->representation_map || !e->location) return std::nullopt;
    // Works on a copy, because rectangle_dims wants a body it can change and the entity is const
    // here.
    auto body = *e->profile;
    const auto dims = rectangle_dims(body);
    if (!dims) return std::nullopt;
    if (e->class_name != "IFCWALLSTANDARDCASE" && e->class_name != "IFCWALL") return std::nullopt;
    const auto& o = *e->location;
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z)) return std::nullopt;
    const double q = e->rotation ? *e->rotation / (std::numbers::pi / 2.0) : 0.0;
    if (!std::isfinite(q)) return std::nullopt;
    const double m = std::round(q);
    if (std::abs(q - m) > 1e-6) return std::nullopt;
    // After an odd number of quarter turns the first dimension runs along model y, so the two
    // extents swap. A 10 by 0.5 wall turned once is 0.5 wide in x and 10 in y.
    const bool odd = std::fmod(std::abs(m), 2.0) == 1.0;
    const double ex = odd ? *dims->second : *dims->first;
    const double ey = odd ? *dims->first : *dims->second;
    const double depth = body.depth;
    // Written as a negated comparison, so zero and negative sizes are both turned away.
    if (!std::isfinite(ex) || !(ex > 0.0) || !std::isfinite(ey) || !(ey > 0.0)) return std::nullopt;
    if (!std::isfinite(depth) || !(depth > 0.0)) return std::nullopt;
    if (!e->property_set || e->property_set->name != "RvtElementRecordGeometry") return std::nullopt;
    const auto ts = trim(*e, "JoinTrimStart");
    const auto te = trim(*e, "JoinTrimEnd");
    if (!ts || !te) return std::nullopt;
    // The location is the centre of the rectangle, so the box reaches half an extent to either
    // side; in height it is the base, and the depth is added above it.
    return Candidate{index, o.z, o.z + depth, o.x - ex / 2, o.y - ey / 2, o.x + ex / 2, o.y + ey / 2, odd, *ts, *te};
}

// Lengthens the rectangle by each end's move, keeping the far end in place.
void apply_ends(Element& e, const std::vector<End>& ends, bool quarter_turned) {
    // For a wall from 0 to 10, a move of 0.5 at the end makes the dimension 10.5 and shifts the
    // centre from 5 to 5.25, so the start stays at 0. At the start the centre goes to 4.75 instead
    // and the wall spans -0.5 to 10. Both ends can be applied in turn, since their changes add up.
    auto dims = rectangle_dims(*e.profile);
    if (!dims) return;
    for (const auto& end : ends) {
        *(((end.axis == 0) != quarter_turned) ? dims->first : dims->second) += end.length;
        (end.axis == 0 ? e.location->x : e.location->y) += end.length * (end.at_start ? -0.5 : 0.5);
    }
}

// Builds a box from a range along the wall and a range across it. The corners run
// counter-clockwise for either axis as long as the ranges are ascending.
Ring box_ring(int axis, double a0, double a1, double c0, double c1) {
    if (axis == 0) return {{a0, c0}, {a1, c0}, {a1, c1}, {a0, c1}};
    return {{c0, a0}, {c1, a0}, {c1, a1}, {c0, a1}};
}

// The first word noted for a wall stays, since emplace leaves an existing entry alone. Later
// reasons for the same wall are dropped.
void note(EndWords& words, EntityIndex index, const char* word) { words.emplace(index, word); }

// Decides single ends against the walls as they stood before any end was moved. It holds
// references only, so the maps and lists must outlive it.
struct Decider {
    const std::vector<IfcEntity>& entities;
    const FollowedMap& followed;
    const std::vector<Unread>& unread;
    EndWords& refusals;
    EndWords& unmarked;

    // One end of a wall: none when the end stays as it is.
    std::optional<End> read_end(const Candidate& w, int axis, bool at_start, double position, double lo, double hi,
                                double across_lo, double across_hi, const std::vector<std::uint32_t>& ids) const {
        // Height ranges of the end that no joined wall has claimed yet. The ids are taken in list
        // order and an earlier wall wins the heights it covers, so the order matters.
        std::vector<std::pair<double, double>> uncovered{{w.base, w.top}};
        std::vector<Band> bands;
        bool order_dependent = false;
        const auto refuse = [&](const char* word, bool always = false) -> std::optional<End> {
            // A failure counts as a refusal once some band has already called for a longer wall,
            // or when the caller forces it. Otherwise it is only noted as unmarked.
            const bool reached = std::ranges::any_of(bands, [](const Band& b) { return b.length > 0.0; });
            note(always || reached ? refusals : unmarked, w.index, word);
            return std::nullopt;
        };
        for (const auto id : ids) {
            const auto found = followed.find(id);
            if (found == followed.end()) {
                // An unknown wall matters only while some height is still open; after that it
                // could not change the result.
                if (!uncovered.empty()) return refuse("joined_wall_not_read");
                continue;
            }
            const Followed& j = found->second;
            if (j.index == w.index) continue;
            // When the joined wall's top was cut by a floor, its true top is unknown. If open
            // height remains above that top, nothing can be said about what stands there.
            if (!uncovered.empty() && !j.top_own &&
                std::ranges::any_of(uncovered, [&](const auto& u) { return u.second > j.top + kEps; }))
                return refuse("joined_wall_top_not_read");
            const double c0 = std::max(w.base, j.base), c1 = std::min(w.top, j.top);
            if (c1 - c0 <= kEps) continue;
            // Whether this wall would claim any open height. If not, a poor fit is skipped instead
            // of failing the end.
            const bool needed = std::ranges::any_of(
                uncovered, [&](const auto& u) { return std::min(u.second, c1) - std::max(u.first, c0) > kEps; });
            const auto face = standing({j.pieces.front().outline}, axis, at_start, across_lo, across_hi);
            // The first piece is the wall's whole outline. The untrimmed end position has to fall
            // within that wall's thickness, or the join is not where the list says it is.
            if (face.kind != FaceRange::Kind::Found || !(face.low - kEps <= position && position <= face.high + kEps)) {
                if (!needed) continue;
                return refuse("joined_wall_does_not_meet_the_end");
            }
            // An end may move by no more than the joined wall's thickness, in either direction.
            const double limit = face.high - face.low + kEps;
            // Cuts the shared height wherever a piece of the joined wall starts or stops and
            // wherever an open range does. Within one slab the outlines and the covered state are
            // then constant, so testing the middle is enough.
            std::vector<double> heights{c0, c1};
            for (const auto& p : j.pieces)
                for (const double h : {p.base, p.top})
                    if (h > c0 + kEps && h < c1 - kEps) heights.push_back(h);
            for (const auto& [l, h] : uncovered)
                for (const double v : {l, h})
                    if (v > c0 + kEps && v < c1 - kEps) heights.push_back(v);
            std::ranges::sort(heights, [](double a, double b) { return std::strong_order(a, b) < 0; });
            // Cuts closer together than the tolerance are merged, so no sliver slabs arise.
            std::vector<double> kept;
            for (const double h : heights)
                if (kept.empty() || std::abs(h - kept.back()) > kEps) kept.push_back(h);
            for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
                const double h0 = kept[k], h1 = kept[k + 1], mid = (h0 + h1) / 2.0;
                const bool covered =
                    std::ranges::none_of(uncovered, [&](const auto& u) { return u.first <= mid && mid < u.second; });
                // Only the pieces present at this height count, so a stepped wall can show a
                // different face lower down than higher up.
                std::vector<Ring> outlines;
                for (const auto& p : j.pieces)
                    if (p.base <= mid && mid < p.top) outlines.push_back(p.outline);
                const auto slab = standing(outlines, axis, at_start, across_lo, across_hi);
                if (slab.kind == FaceRange::Kind::None) {
                    if (covered) continue;
                    return refuse("joined_wall_top_not_read");
                }
                if (slab.kind == FaceRange::Kind::NotStanding) {
                    if (covered) continue;
                    return refuse("joined_wall_does_not_meet_the_end");
                }
                // The distance from the box end out to the joined wall's near face. With the start
                // at 0 and the face at -0.2 the length is 0.2; with the face at 0.1 it is -0.1 and
                // the wall gets shorter.
                double length = at_start ? lo - slab.face : slab.face - hi;
                if (std::abs(length) <= kEps) length = 0.0;
                // An earlier wall already owns this slab. The two are still compared: if they ask
                // for different moves, another list order would have given another end, and the
                // result is flagged.
                if (covered) {
                    const auto band = std::ranges::find_if(bands, [&](const Band& b) { return b.low <= mid && mid < b.high; });
                    if (band != bands.end() && std::abs(band->length - length) > kEps) order_dependent = true;
                    continue;
                }
                if (length < -limit) return refuse("joined_wall_face_inside_the_wall", true);
                if (length > limit) return refuse("joined_wall_does_not_meet_the_end");
                bands.push_back({h0, h1, length, id});
            }
            // Takes the joined wall's height out of the open ranges. With 0 to 10 open and a wall
            // from 0 to 6, only 6 to 10 remains; a wall from 4 to 6 would leave 0 to 4 and 6 to
            // 10.
            std::vector<std::pair<double, double>> rest;
            for (const auto& [l, h] : uncovered) {
                if (const double top = std::min(h, j.base); top - l > kEps) rest.emplace_back(l, top);
                if (const double bottom = std::max(l, j.top); h - bottom > kEps) rest.emplace_back(bottom, h);
            }
            uncovered = std::move(rest);
        }
        if (!uncovered.empty()) return refuse("joined_walls_do_not_reach_the_wall_height");

        // Bands were added in list order, but the steps below need them from the bottom up.
        std::ranges::stable_sort(bands, [](const Band& a, const Band& b) { return std::strong_order(a.low, b.low) < 0; });
        // The deepest cut any band asks for, or 0 when none shortens the wall. The full-height
        // part of the wall ends here, and longer bands are added on top as strips, so the extras
        // below are never negative.
        double common = 0.0;
        for (const auto& b : bands) common = std::min(common, b.length);
        std::vector<std::pair<double, double>> steps;  // extra, top
        for (const auto& b : bands) {
            const double extra = b.length - common;
            // Neighbouring bands with the same face become one step that reaches to the upper
            // band's top.
            if (!steps.empty() && std::abs(steps.back().first - extra) <= kEps)
                steps.back().second = b.high;
            else
                steps.emplace_back(extra, b.high);
        }
        // Going up, a step may only get shorter. With 0.5 up to height 6 and 0.2 up to 10, the
        // strips are 0.2 to 0.5 with top 6, and 0 to 0.2 with top 10. Each strip starts at the
        // wall's base, so a longer step above a shorter one cannot be expressed and is refused.
        std::vector<Strip> strips;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const double next = k + 1 < steps.size() ? steps[k + 1].first : 0.0;
            if (next > steps[k].first + kEps) return refuse("joined_wall_faces_overhang_the_lower_end", true);
            if (steps[k].first - next > kEps) strips.push_back({common + next, common + steps[k].first, steps[k].second});
        }
        // Nothing to add and nothing to cut: the end already lies on the joined faces.
        if (strips.empty() && common >= -kEps) return std::nullopt;
        if (!strips.empty() && stands_in(w, axis, at_start, lo, hi, across_lo, across_hi, ids, strips)) return std::nullopt;
        End end;
        end.strips = std::move(strips);
        // Names one wall as the cover of this end: the lowest id among those whose band really
        // moves it.
        for (const auto& b : bands)
            if (std::abs(b.length) > kEps && (!end.cover_id || b.joined_id < *end.cover_id)) end.cover_id = b.joined_id;
        end.axis = axis;
        // The first strip belongs to the lowest step and reaches furthest out, so its far edge is
        // the move of the whole box. Without strips the end is simply cut back by the common
        // length.
        end.length = end.strips.empty() ? common : end.strips.front().to;
        end.common = common;
        end.at_start = at_start;
        end.order_dependent = order_dependent;
        return end;
    }

    // Whether another wall stands where the strips would add to the end.
    bool stands_in(const Candidate& w, int axis, bool at_start, double lo, double hi, double c0, double c1,
                   const std::vector<std::uint32_t>& ids, const std::vector<Strip>& strips) const {
        // Walls joined at this end are expected to touch it and are left out of both searches
        // below.
        const auto joined = [&](std::uint32_t id) { return std::ranges::find(ids, id) != ids.end(); };
        const auto along = [&](const Strip& s) {
            return at_start ? std::pair{lo - s.to, lo - s.from} : std::pair{hi + s.from, hi + s.to};
        };
        // Followed walls are tested by the bounding boxes of their pieces, and must overlap the
        // strip by more than the tolerance in height and in both plan directions. Merely touching
        // it is no clash.
        for (const auto& s : strips) {
            const auto [a0, a1] = along(s);
            const double bx0 = axis == 0 ? a0 : c0, bx1 = axis == 0 ? a1 : c1;
            const double by0 = axis == 0 ? c0 : a0, by1 = axis == 0 ? c1 : a1;
            for (const auto& [id, f] : followed) {
                if (f.index == w.index || joined(id)) continue;
                for (const auto& p : f.pieces) {
                    if (!(std::min(p.top, s.top) - std::max(p.base, w.base) > kEps)) continue;
                    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
                    for (const Point2 q : p.outline) {
                        x0 = std::min(x0, q.x);
                        x1 = std::max(x1, q.x);
                        y0 = std::min(y0, q.y);
                        y1 = std::max(y1, q.y);
                    }
                    if (std::min(x1, bx1) - std::max(x0, bx0) > kEps && std::min(y1, by1) - std::max(y0, by0) > kEps) {
                        note(refusals, w.index, "wall_stands_in_the_added_end");
                        return true;
                    }
                }
            }
        }
        for (const auto& s : strips) {
            const auto [a0, a1] = along(s);
            // The box is drawn in by the tolerance on all sides so that contact does not count. A
            // strip too thin for that would turn inside out, so it is skipped.
            if (!(a1 - a0 > 2 * kEps) || !(c1 - c0 > 2 * kEps)) continue;
            const Ring ring = box_ring(axis, a0 + kEps, a1 - kEps, c0 + kEps, c1 - kEps);
            for (const auto& u : unread) {
                if (u.index == w.index || (u.tag_id && joined(*u.tag_id))) continue;
                // A wall without a readable outline could be anywhere, so it blocks the strip. One
                // with an outline blocks it only if the heights overlap and the clipped area is
                // not negligible.
                const bool may_stand = !u.outline || (std::min(u.top, s.top) - std::max(u.bottom, w.base) > kEps &&
                                                      std::abs(area(clip_convex(*u.outline, ring))) > 1e-9);
                if (may_stand) {
                    note(refusals, w.index, "unread_wall_stands_in_the_added_end");
                    return true;
                }
            }
        }
        return false;
    }
};

}  // namespace

// Works out the end moves without changing the entities, so every wall is judged against the same
// untouched model and the order of walls does not matter. Each candidate goes through three
// stages: its two ends are read, a stepped plan is made if a strip stops below the top, and the
// result is tried on a copy. Walls that fail the trial are left out, with a word in refusals.
std::vector<WallEnds> decide_ends(const std::vector<IfcEntity>& entities, const std::vector<BaseItem>& base_items,
                                  const std::vector<EndJoinItem>& joins, const SlabTops& slab_tops,
                                  const RoofFlags& roof_flags, EndWords& refusals, EndWords& unmarked) {
    std::set<EntityIndex> profile_hosts;
    for (const auto& entity : entities)
        if (const auto* o = entity.as<entities::WallProfileOpening>()) profile_hosts.insert(o->host);
    std::map<EntityIndex, const EndJoinItem*> join_map;
    for (const auto& j : joins) join_map[j.index] = &j;
    std::vector<Candidate> candidates;
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        // Only walls that host a profile opening and have a join item are considered.
        if (!profile_hosts.contains(i) || !join_map.contains(i)) continue;
        if (auto c = candidate(entities[i], i)) candidates.push_back(*c);
    }
    if (candidates.empty()) return {};
    // Walls with a base item are kept out of the followed map. They then fall among the unread
    // walls and can still block an added end.
    std::set<EntityIndex> base_cut;
    for (const auto& b : base_items) base_cut.insert(b.index);
    const FollowedMap followed = followed_walls(entities, base_cut);
    std::set<EntityIndex> followed_indices;
    for (const auto& [id, f] : followed) followed_indices.insert(f.index);
    const std::vector<Unread> unread = unread_walls(entities, followed_indices);
    const BaseContext context{entities, gather(entities), slab_tops, roof_flags};
    CutterCache cache;
    const Decider decider{entities, followed, unread, refusals, unmarked};

    std::vector<WallEnds> out;
    for (const auto& w : candidates) {
        const EndJoinItem& item = *join_map.at(w.index);
        // The wall runs along its longer side; a square plan counts as running along x.
        const int axis = (w.high_y - w.low_y) > (w.high_x - w.low_x) ? 1 : 0;
        const double lo = axis == 0 ? w.low_x : w.low_y, hi = axis == 0 ? w.high_x : w.high_y;
        const double across_lo = axis == 0 ? w.low_y : w.low_x, across_hi = axis == 0 ? w.high_y : w.high_x;
        const double curve_start = axis == 0 ? item.curve_start.x : item.curve_start.y;
        const double curve_end = axis == 0 ? item.curve_end.x : item.curve_end.y;
        bool start_used = false, end_used = false;
        std::vector<End> ends;
        for (const bool at_start : {true, false}) {
            const double trimmed = at_start ? w.trim_start : w.trim_end;
            // Adding the trim back gives the point where the wall's curve should end. A box
            // starting at 0.3 with a trim of 0.3 is expected to meet the curve at 0.
            const double position = at_start ? lo - trimmed : hi + trimmed;
            const bool meets_start = std::abs(curve_start - position) <= kEps;
            const bool meets_end = std::abs(curve_end - position) <= kEps;
            // The curve may run against the axis, so either of its ends can lie at the low side of
            // the box. Exactly one must match; with none or both, the join lists cannot be
            // assigned to this end.
            if (meets_start == meets_end) {
                if (trimmed > kEps) note(unmarked, w.index, "end_join_curve_not_at_the_box_end");
                continue;
            }
            (meets_start ? start_used : end_used) = true;
            const auto& ids = meets_start ? item.start_ids : item.end_ids;
            // A missing list differs from an empty one. Missing means unknown, and is noted if the
            // end was trimmed; empty means nothing is joined there.
            if (!ids) {
                if (trimmed > kEps) note(unmarked, w.index, "end_join_list_not_read");
                continue;
            }
            if (ids->empty()) continue;
            if (auto end = decider.read_end(w, axis, at_start, position, lo, hi, across_lo, across_hi, *ids))
                ends.push_back(std::move(*end));
        }
        // A filled list whose curve end matched neither side of the box would otherwise be lost
        // without a word.
        if ((!start_used && item.start_ids && !item.start_ids->empty()) ||
            (!end_used && item.end_ids && !item.end_ids->empty()))
            note(unmarked, w.index, "end_join_curve_not_at_the_box_end");
        if (ends.empty()) continue;

        // A plan is needed only when some strip stops below the wall's top. If all strips reach
        // the top, lengthening the rectangle says everything.
        std::optional<SteppedPlan> plan;
        const bool low_step = std::ranges::any_of(ends, [&](const End& e) {
            return std::ranges::any_of(e.strips, [&](const Strip& s) { return s.top < w.top - kEps; });
        });
        if (low_step) {
            double start_common = 0.0, end_common = 0.0;
            for (const auto& e : ends) (e.at_start ? start_common : end_common) = e.common;
            SteppedPlan p;
            // The full-height outline stops at the common length, which is zero or negative. The
            // strips fill the rest out to the longest step, including those that reach the top.
            p.outline = box_ring(axis, lo - start_common, hi + end_common, across_lo, across_hi);
            for (const auto& e : ends)
                for (const auto& s : e.strips) {
                    const double a0 = e.at_start ? lo - s.to : hi + s.from;
                    const double a1 = e.at_start ? lo - s.from : hi + s.to;
                    p.step_rings.emplace_back(box_ring(axis, a0, a1, across_lo, across_hi), s.top);
                }
            plan = std::move(p);
        }
        // Tries the moves on a copy, so a wall that fails below leaves the model as it was.
        IfcEntity copy = entities[w.index];
        auto& ce = std::get<Element>(copy.value);
        apply_ends(ce, ends, w.quarter_turned);
        if (plan) {
            const auto pieces = plan->pieces(placement_of(ce), ce.location->z, ce.location->z + ce.profile->depth);
            if (std::ranges::any_of(pieces, [](const auto& p) { return !(p.height > kEps); })) {
                note(refusals, w.index, "wall_stands_in_the_added_end");
                continue;
            }
        }
        // A wall whose base is also to be cut must still allow that cut over its longer plan. The
        // cut is worked out for the old and the new body, so the word can tell a cut that is lost
        // from one that was not possible before either.
        const auto base = std::ranges::find_if(base_items, [&](const BaseItem& b) { return b.index == w.index; });
        if (base != base_items.end()) {
            const auto before = decide_base(context, cache, build_wall(entities[w.index]), base->cutters);
            const auto after = decide_base(context, cache, build_wall(copy), base->cutters);
            const char* word = nullptr;
            if (std::holds_alternative<const char*>(after))
                word = std::holds_alternative<const char*>(before) ? "base_not_cut_over_the_extended_plan"
                                                                   : "base_cut_lost_on_extended_plan";
            else if (!wall_base_solid(*ce.profile, *ce.location, ce.rotation, std::get<BaseCut>(after), plan ? &*plan : nullptr))
                word = "base_solid_not_made_over_the_extended_plan";
            if (word) {
                // Replaces a word noted earlier for one of the ends, because this failure drops
                // the whole wall.
                refusals.insert_or_assign(w.index, word);
                continue;
            }
        }
        out.push_back({std::move(ends), std::move(plan), w.index, w.quarter_turned});
    }
    return out;
}

// Applies the decided moves to the entities and writes their outcome into the properties. The
// stepped plans are returned by wall index; finish_wall_ends turns them into solids, so until then
// a stepped wall has its full, longest rectangle.
EndPlans extend_wall_ends(std::vector<IfcEntity>& entities, const std::vector<BaseItem>& base_items,
                          const std::vector<EndJoinItem>& joins, const SlabTops& slab_tops,
                          const RoofFlags& roof_flags, ExtraProperties& extra) {
    EndPlans plans;
    const bool has_profile_opening =
        std::ranges::any_of(entities, [](const IfcEntity& e) { return e.as<entities::WallProfileOpening>() != nullptr; });
    if (joins.empty() || entities.empty() || !has_profile_opening) return plans;
    EndWords refusals, unmarked;
    // All walls are decided before the first one changes, otherwise a moved wall would alter the
    // faces its neighbours are measured against.
    auto decided = decide_ends(entities, base_items, joins, slab_tops, roof_flags, refusals, unmarked);
    for (auto& wall : decided) {
        if (wall.index >= entities.size()) continue;
        auto* e = std::get_if<Element>(&entities[wall.index].value);
        if (!e || !e->profile || !e->location) continue;
        // Remembered so the shift of the centre can be measured after the ends are applied.
        const double x0 = e->location->x, y0 = e->location->y;
        apply_ends(*e, wall.ends, wall.quarter_turned);
        const double dx = e->location->x - x0, dy = e->location->y - y0;
        const double theta = e->rotation && std::isfinite(*e->rotation) ? *e->rotation : 0.0;
        // The centre's shift turned into the wall's own frame: s along the wall, n across it.
        const double s = dx * std::cos(theta) + dy * std::sin(theta);
        const double n = dy * std::cos(theta) - dx * std::sin(theta);
        for (auto& entity : entities) {
            auto* o = std::get_if<entities::WallProfileOpening>(&entity.value);
            if (!o) o = std::get_if<entities::WallProfilePocket>(&entity.value);
            if (!o || o->host != wall.index) continue;
            // Openings and pockets are measured from the wall's centre, so they move back by its
            // shift. If the centre moves 0.25 along the wall and the opening has angle 0, an
            // outline point at x 2 becomes 1.75 and keeps its place in the model.
            const double along = s * std::cos(o->angle) + n * std::sin(o->angle);
            for (auto& p : o->outline) p.x -= along;
            o->offset -= n * std::cos(o->angle) - s * std::sin(o->angle);
        }
        if (wall.plan) plans.insert_or_assign(wall.index, std::move(*wall.plan));
        if (!e->property_set || e->property_set->name != "RvtElementRecordGeometry") continue;
        auto& rows = e->property_set->properties;
        rows.push_back({"BodyEndSource", PropertyValue::Text("wall_end_stepped_to_joined_walls")});
        // Counts ends, so the value written is 1 or 2, and the row is left out when it would be 0.
        const auto dependent = std::ranges::count_if(wall.ends, [](const End& end) { return end.order_dependent; });
        if (dependent > 0) rows.push_back({"EndOrderDependent", PropertyValue::Integer(dependent)});
        std::optional<std::uint32_t> cover;
        for (const auto& end : wall.ends)
            if (end.cover_id && (!cover || *end.cover_id < *cover)) cover = end.cover_id;
        if (cover) rows.push_back({"EndCoverElementId", PropertyValue::Integer(*cover)});
    }
    for (const auto& [index, reason] : unmarked) extra[index].push_back({"EndNotMarked", PropertyValue::Text(reason)});
    // A wall can carry a refusal and still have been extended, when one end failed and the other
    // was moved.
    for (const auto& [index, word] : refusals) {
        if (index >= entities.size()) continue;
        auto* e = std::get_if<Element>(&entities[index].value);
        if (e && e->property_set && e->property_set->name == "RvtElementRecordGeometry")
            e->property_set->properties.push_back({"BodyEndRefusal", PropertyValue::Text(word)});
    }
    return plans;
}

}  // namespace rvt::ifc::wall_tops
