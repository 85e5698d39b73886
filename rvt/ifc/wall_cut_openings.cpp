/*
 * Turns the cut steps recorded for walls into opening entities placed on the wall's own axes.
 * Elements are first indexed by tag id as hosts, doors, curtain walls and cabinets; then the
 * readers supply the steps and the boxes those steps need. Each step of a host wall is worked out
 * as a cut through the shared pass state, checked against the wall's height and turned into an
 * opening, or else it is passed over or counted under a refusal reason. The entity list is only
 * appended to, and only after the last cut is worked out, so indices and pointers taken earlier
 * hold during the work.
 */
#include "rvt/ifc/wall_cut_openings.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <numbers>
#include <set>

#include "rvt/ifc/opening_cuts.hpp"
#include "rvt/research/revit_global_ids.hpp"
#include "support/text.hpp"

namespace rvt::ifc {

namespace {

using entities::Element;
using entities::EntityIndex;
using entities::IfcEntity;
using entities::Point2;
using research::native_wall_cuts::Box;
using research::native_wall_cuts::WallCutKind;
using research::native_wall_cuts::WallCutStep;

// The pointer leads into the element's property set, so it is good only while the entity list
// stays unchanged.
const std::string* text_property(const Element& e, std::string_view name) {
    if (!e.property_set) return nullptr;
    for (const auto& p : e.property_set->properties)
        if (p.name == name && p.value.kind == entities::PropertyValue::Kind::Text) return &p.value.text;
    return nullptr;
}

// Minimum and maximum, passing over NaN.
struct Range {
    // Starts inverted so that the first value sets both ends. A range that got no value has an
    // extent of minus infinity, which the later finite checks turn away.
    double lo = INFINITY, hi = -INFINITY;
    void add(double v) {
        if (std::isnan(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

// A wall as an upright prism with its own plan axes: u runs along the longer side and n across it,
// both measured from the wall's location. The ranges and the height are relative to that location,
// while x, y and z are model coordinates.
struct Host {
    std::uint64_t id = 0;
    std::string name;
    EntityIndex index = 0;
    double x = 0, y = 0, z = 0;
    // The quarter turn, or zero, from the element's own x axis to the long side; cos and sin
    // belong to the element's rotation plus this turn.
    double turn = 0;
    double cos = 1, sin = 0;
    Range along, across;
    double height = 0;

    // With the wall at (10, 5) and cos 0, sin 1, the point (10, 8) has u 3 and n 0.
    double u(double px, double py) const { return (px - x) * cos + (py - y) * sin; }
    double n(double px, double py) const { return -(px - x) * sin + (py - y) * cos; }
    // The box's plan corners on the wall's axes.
    std::pair<Range, Range> project(const Box& b) const {
        Range ru, rn;
        // All four corners are needed, since a turn can make any of them the smallest or largest.
        for (const auto& [px, py] : {std::pair{b[0], b[1]}, {b[3], b[1]}, {b[3], b[4]}, {b[0], b[4]}}) {
            ru.add(u(px, py));
            rn.add(n(px, py));
        }
        return {ru, rn};
    }
    // A negative result is the gap between the ranges: a wall along 0 to 10 and a range of 12 to
    // 13 give -2.
    double overlap_along(const Range& r) const { return std::min(r.hi, along.hi) - std::max(r.lo, along.lo); }
    double overlap_across(const Range& r) const { return std::min(r.hi, across.hi) - std::max(r.lo, across.lo); }
    // The axis-aligned model box of ranges on the wall's axes.
    Box model_box(const Range& ru, const Range& rn, double z0, double z1) const {
        Range rx, ry;
        for (const double a : {ru.lo, ru.hi})
            for (const double b : {rn.lo, rn.hi}) {
                // The inverse of u() and n(), giving model coordinates back.
                rx.add(x + a * cos - b * sin);
                ry.add(y + a * sin + b * cos);
            }
        return {rx.lo, ry.lo, z0, rx.hi, ry.hi, z1};
    }
};

// The wall's plan rectangle in its own axes, from its body profile.
std::optional<std::pair<Range, Range>> plan_rectangle(const Element& e) {
    if (!e.profile) return std::nullopt;
    Range rx, ry;
    if (!e.profile->profile) {
        // Without a detailed profile the rectangle is centred on the location, while a polygon
        // below keeps its own offset and is reduced to its bounding rectangle.
        rx = {-e.profile->length / 2, e.profile->length / 2};
        ry = {-e.profile->width / 2, e.profile->width / 2};
    } else if (const auto* r = std::get_if<entities::ProfileDef::Rectangle>(&e.profile->profile->shape)) {
        rx = {-r->x_dim / 2, r->x_dim / 2};
        ry = {-r->y_dim / 2, r->y_dim / 2};
    } else if (const auto* p = std::get_if<entities::ProfileDef::Polygon>(&e.profile->profile->shape)) {
        for (const auto& pt : p->points) {
            rx.add(pt.x);
            ry.add(pt.y);
        }
    } else {
        return std::nullopt;
    }
    const double wx = rx.hi - rx.lo, wy = ry.hi - ry.lo;
    // Also turns away a polygon without points, whose width is minus infinity.
    if (!std::isfinite(wx) || !std::isfinite(wy) || !(wx > 0) || !(wy > 0)) return std::nullopt;
    return std::pair{rx, ry};
}

std::optional<Host> host_of(const Element& e) {
    if (e.class_name != "IFCWALL" || !e.location || (!e.profile && !e.solid)) return std::nullopt;
    if (e.solid) {
        // A wall with a solid is taken only when a property tells that its top, end or base was
        // worked out separately; its profile still has to give the prism.
        const auto* top = text_property(e, "BodyHeightSource");
        const bool cut_top = top && (*top == "wall_top_cut_along_sloped_roof" || *top == "wall_top_stepped_at_covering_floor");
        if (!cut_top && !text_property(e, "BodyEndSource") && !text_property(e, "BodyBaseSource")) return std::nullopt;
    }
    // A curved wall's outline is a bent strip: its extent is no prism.
    if (const auto* source = text_property(e, "BodySource"); source && *source == "partition_wall_arc") return std::nullopt;
    const auto rect = plan_rectangle(e);
    if (!rect) return std::nullopt;
    const auto& [rx, ry] = *rect;
    const double rotation = e.rotation.value_or(0.0);
    Host h;
    h.name = e.name;
    h.x = e.location->x;
    h.y = e.location->y;
    h.z = e.location->z;
    // A square plan keeps the element's x axis as its long axis.
    h.turn = rx.hi - rx.lo < ry.hi - ry.lo ? std::numbers::pi / 2 : 0.0;
    const double theta = rotation + h.turn;
    // The doubled angle has a sine near zero just at multiples of 90 degrees: 90 gives sin 180,
    // which is 0, while 45 gives 1. Later code relies on this when it treats plan boxes as exact
    // and tells x from y by the cosine.
    if (!(std::abs(std::sin(2 * theta)) <= 1e-6)) return std::nullopt;
    h.cos = std::cos(theta);
    h.sin = std::sin(theta);
    const double rc = std::cos(rotation), rs = std::sin(rotation);
    for (const double a : {rx.lo, rx.hi})
        for (const double b : {ry.lo, ry.hi}) {
            // Corners go to the model directions and back onto the turned axes. A profile of 0.5
            // by 10 without rotation gets a turn of 90 degrees, so along becomes -5 to 5 and
            // across -0.25 to 0.25.
            const double wx = a * rc - b * rs, wy = a * rs + b * rc;
            h.along.add(wx * h.cos + wy * h.sin);
            h.across.add(-wx * h.sin + wy * h.cos);
        }
    h.height = e.profile->depth;
    return h;
}

// A box holds its three minima, then its three maxima. Boxes that merely touch do not overlap, as
// the shared length has to exceed the margin on all three axes.
bool overlaps(const Box& a, const Box& b, double by) {
    for (std::size_t k = 0; k < 3; ++k)
        if (!(std::min(a[k + 3], b[k + 3]) - std::max(a[k], b[k]) > by)) return false;
    return true;
}

// One cut worked out on a host's axes.
struct Cut {
    // Ranges on the host's axes; the heights below are measured from the host's base, not from the
    // model's zero.
    Range u, n;
    double z_lo = 0, z_hi = 0;
    EntityIndex cutter = 0;
    // Set when the cutter is thinner than the wall, so the opening becomes a recess.
    bool partial = false;
    // False only for a door that cuts a wall other than its host.
    bool direct = true;
};

// Working state of one run. It refers to the caller's refusal counts and entity list, so it must
// not outlive them, and the lookup maps and reads have to be filled before a cut is asked for.
struct Pass {
    WallCutRefusals& refusals;
    std::vector<IfcEntity>& entities;
    const std::map<EntityIndex, entities::OpeningCut>& opening_cuts;
    std::map<std::uint64_t, EntityIndex> doors, curtains, cabinets;
    std::map<std::uint64_t, std::vector<EntityIndex>> wall_entities;
    WallCutReads reads;
    std::vector<std::pair<std::uint64_t, Box>> other_walls;

    void refuse(const char* reason) { ++refusals[reason]; }

    bool known(std::uint64_t id) const { return doors.contains(id) || curtains.contains(id) || cabinets.contains(id); }

    const Element* element(EntityIndex i) const { return i < entities.size() ? entities[i].as<Element>() : nullptr; }

    // The door's cut in a second wall; none after counting its refusal.
    std::optional<Cut> door_in_second_wall(const Host& h, EntityIndex door_index) {
        const auto* door = element(door_index);
        const auto oc = opening_cuts.find(door_index);
        const double a = door ? door->rotation.value_or(0.0) : 0.0;
        // The box below is exact only for a door turned by a multiple of 90 degrees.
        if (!door || oc == opening_cuts.end() || !door->location || !oc->second.z_range_feet ||
            !(std::abs(std::sin(2 * a)) <= 1e-6)) {
            refuse("door_opening_box_not_read");
            return std::nullopt;
        }
        const auto& c = oc->second;
        const double ca = std::cos(a), sa = std::sin(a);
        // The offsets are in the door's own axes, so they are rotated before being added to its
        // location.
        const double cx = door->location->x + c.x_offset * ca - c.y_offset * sa;
        const double cy = door->location->y + c.x_offset * sa + c.y_offset * ca;
        // Here height is the second plan side, not the vertical extent. An opening of 3 by 0.5 has
        // dx 3 at 0 degrees and dx 0.5 at 90 degrees.
        const double dx = std::abs(ca) * c.width + std::abs(sa) * c.height;
        const double dy = std::abs(sa) * c.width + std::abs(ca) * c.height;
        // The second value of the z range is an extent and not an upper end: a door at 10 with the
        // range (0, 7) reaches from 10 to 17.
        Box box{cx - dx / 2, cy - dy / 2, door->location->z + c.z_range_feet->first,
                cx + dx / 2, cy + dy / 2, door->location->z + c.z_range_feet->first + c.z_range_feet->second};
        if (!std::all_of(box.begin(), box.end(), [](double v) { return std::isfinite(v); })) {
            refuse("door_opening_box_not_read");
            return std::nullopt;
        }
        const double ws = std::min(dx, dy), wl = std::max(dx, dy);
        // The longer side is taken as the direction of the door's wall, so it has to be clearly
        // longer: 3 by 0.5 passes, 3 by 2 is refused.
        if (ws <= 0.01 || wl < 2 * ws) {
            refuse("door_wall_axis_not_read");
            return std::nullopt;
        }
        const bool door_wall_along_x = dx >= dy;
        const bool wall_along_x = std::abs(h.cos) > 0.5;
        if (wall_along_x == door_wall_along_x) {
            // The part of the door's own y axis that points across its wall. It is near zero when
            // the longer side is not the opening's width, and then the sign cannot tell which face
            // to use.
            const double w = door_wall_along_x ? ca : -sa;
            if (std::abs(w) < 0.5) {
                refuse("door_second_wall_parallel_to_door_wall");
                return std::nullopt;
            }
            const auto* door_host = door->host ? element(*door->host) : nullptr;
            // A parallel second wall is cut only if its base and top match those of the door's
            // host.
            const bool same_heights = door_host && door_host->location && door_host->profile && std::abs(door_host->location->z - h.z) <= 0.01 &&
                                      std::abs(door_host->location->z + door_host->profile->depth - (h.z + h.height)) <= 0.01;
            if (!same_heights) {
                refuse("door_second_wall_spans_other_heights_than_door_wall");
                return std::nullopt;
            }
            const std::size_t k = door_wall_along_x ? 1 : 0;  // across the door's wall
            // The box is stretched to 5 on both sides of one face so that it reaches a parallel
            // wall. With w positive and an opening from y 2 to 2.5, the face is 2 and the box runs
            // from -3 to 7.
            const double face = w > 0 ? box[k] : box[k + 3];
            box[k] = face - 5;
            box[k + 3] = face + 5;
        }
        auto [ru, rn] = h.project(box);
        // Gaps of up to 0.25 are accepted, so a wall standing slightly off the opening is still
        // cut.
        if (h.overlap_across(rn) < -0.25 || h.overlap_along(ru) < -0.25) {
            refuse("door_opening_not_in_second_wall");
            return std::nullopt;
        }
        return Cut{ru, rn, box[2] - h.z, box[5] - h.z, door_index, false, false};
    }

    // The cut of one step of a host wall; none when it is passed over or refused.
    std::optional<Cut> cut_of(const Host& h, const WallCutStep& s) {
        const auto id = s.instance_id;
        switch (s.kind) {
            case WallCutKind::ShadowCutout:
                // A shadow cutout that still has its kind here found no step to repeat. It is
                // counted only when its cutter is among the indexed elements.
                if (known(id)) refuse("shadow_cutout_step_not_read");
                return std::nullopt;
            case WallCutKind::RectOpening: {
                const auto box = reads.opening_boxes.find(id);
                if (box == reads.opening_boxes.end()) {
                    refuse("rectangular_opening_not_read");
                    return std::nullopt;
                }
                const auto [ru, rn] = h.project(box->second);
                // The opening has to be read as a flat box lying within the wall's thickness. The
                // cut then takes the full thickness, and the wall itself stands as the cutter.
                if (!(rn.lo >= h.across.lo - 0.02 && rn.hi - rn.lo <= 0.02 && rn.hi <= h.across.hi + 0.02 &&
                      h.overlap_along(ru) > 0.01)) {
                    refuse("rectangular_opening_not_in_wall");
                    return std::nullopt;
                }
                return Cut{ru, h.across, box->second[2] - h.z, box->second[5] - h.z, h.index};
            }
            case WallCutKind::EmbedWall: {
                const auto curtain = curtains.find(id);
                // A curtain wall that is not in the index is passed over without a refusal.
                if (curtain == curtains.end()) return std::nullopt;
                const auto copies = reads.frame_boxes.find(id);
                if (copies == reads.frame_boxes.end() || copies->second.empty()) {
                    refuse("curtain_wall_box_not_read");
                    return std::nullopt;
                }
                const Box& first = copies->second.front();
                for (const auto& copy : copies->second)
                    for (std::size_t k = 0; k < 6; ++k)
                        if (!(std::abs(copy[k] - first[k]) <= 0.01)) {
                            refuse("curtain_wall_record_copies_disagree");
                            return std::nullopt;
                        }
                const auto [ru, rn] = h.project(first);
                if (h.overlap_across(rn) <= 0) {
                    refuse("curtain_wall_not_in_wall");
                    return std::nullopt;
                }
                // On a wall along 0 to 20, a curtain wall from 0.4 to 10 is refused and one from
                // 0.5 to 19.5 is kept.
                if (ru.lo < h.along.lo + 0.5 || ru.hi > h.along.hi - 0.5) {
                    refuse("curtain_wall_within_half_foot_of_wall_end");
                    return std::nullopt;
                }
                // The cut stands out 0.5 beyond both wall faces. That wider box, not the curtain
                // wall's own, is tested against the neighbours.
                Cut cut{ru, {h.across.lo - 0.5, h.across.hi + 0.5}, first[2] - h.z, first[5] - h.z, curtain->second};
                const Box model = h.model_box(cut.u, cut.n, first[2], first[5]);
                for (const auto& [owner, other] : other_walls)
                    if (owner != h.id && overlaps(model, other, 0.001)) {
                        refuse("curtain_wall_box_beside_another_wall");
                        return std::nullopt;
                    }
                return cut;
            }
            case WallCutKind::Cutout: {
                if (const auto cabinet = cabinets.find(id); cabinet != cabinets.end()) {
                    const auto box = reads.cabinet_boxes.find(id);
                    // An unset flag and a false one are both refused here, unlike for doors, where
                    // they mean different things.
                    if (s.cuts_something != true) {
                        refuse("cabinet_cut_flag_not_set");
                        return std::nullopt;
                    }
                    if (box == reads.cabinet_boxes.end()) {
                        refuse("cabinet_cut_solid_not_read");
                        return std::nullopt;
                    }
                    const auto [ru, rn] = h.project(box->second);
                    if (h.overlap_across(rn) < 0.05 || h.overlap_along(ru) <= 0.01) {
                        refuse("cabinet_not_reaching_wall");
                        return std::nullopt;
                    }
                    // A cabinet solid 0.3 deep in a wall 0.5 thick is partial; one at least as
                    // deep as the wall is not.
                    const bool partial = rn.hi - rn.lo < (h.across.hi - h.across.lo) - 1e-6;
                    return Cut{ru, rn, box->second[2] - h.z, box->second[5] - h.z, cabinet->second, partial};
                }
                const auto door = doors.find(id);
                if (door == doors.end()) return std::nullopt;
                if (!s.cuts_something) {
                    refuse("door_cut_flag_not_read");
                    return std::nullopt;
                }
                if (*s.cuts_something) {
                    const auto* e = element(door->second);
                    // The flag is true, so the door cuts this wall as its own; a door hosted here
                    // needs no further opening from this pass and is not a refusal.
                    if (e && e->host == h.index) return std::nullopt;
                    refuse("door_cuts_a_wall_it_is_not_hosted_in_as_its_own");
                    return std::nullopt;
                }
                // Only a flag that was read as false leads here.
                return door_in_second_wall(h, door->second);
            }
        }
        return std::nullopt;
    }

    // The steps of a wall that is no host, counted when their cutter is known.
    void count_unhosted(std::uint64_t wall, const std::vector<WallCutStep>& steps) {
        // Holds the entities that carry this wall's id, so that a door hosted in one of them can
        // be recognised as the wall's own.
        const auto walls = wall_entities.find(wall);
        for (const auto& s : steps) {
            const auto id = s.instance_id;
            bool counted = false;
            switch (s.kind) {
                case WallCutKind::EmbedWall: counted = curtains.contains(id); break;
                // A rectangular opening has no cutter to look up, so it is counted in any case.
                case WallCutKind::RectOpening: counted = true; break;
                case WallCutKind::ShadowCutout: counted = known(id); break;
                case WallCutKind::Cutout:
                    if (cabinets.contains(id)) {
                        counted = true;
                    } else if (const auto door = doors.find(id); door != doors.end()) {
                        const auto* e = element(door->second);
                        // Mirrors cut_of(): a door cutting its own host wall is no loss and stays
                        // uncounted.
                        const bool own = s.cuts_something == true && e && e->host && walls != wall_entities.end() &&
                                         std::find(walls->second.begin(), walls->second.end(), *e->host) != walls->second.end();
                        counted = !own;
                    }
                    break;
            }
            if (counted) refuse("wall_body_not_an_axis_aligned_prism");
        }
    }
};

}  // namespace

// The readers keep a reference to the file, so it has to outlive them.
WallCutReaders file_wall_cut_readers(RevitFile& file) {
    namespace nwc = research::native_wall_cuts;
    WallCutReaders r;
    r.steps = [&file](const WallCutReaders::Ids& walls) -> std::optional<decltype(WallCutReads::steps)> {
        auto steps = nwc::wall_cut_steps(file, walls);
        // Failed steps stay empty, which ends the whole run. The box readers below give an empty
        // map instead, so only the steps that needed a box are refused.
        if (!steps) return std::nullopt;
        return std::move(*steps);
    };
    r.frame_boxes = [&file](const WallCutReaders::Ids& ids) { return nwc::frame_boxes(file, ids); };
    r.cabinet_boxes = [&file](const WallCutReaders::Ids& ids) {
        return nwc::instance_cut_boxes(file, ids).value_or(decltype(WallCutReads::cabinet_boxes){});
    };
    r.opening_boxes = [&file](const WallCutReaders::Ids& ids) {
        return nwc::rect_opening_boxes(file, ids).value_or(decltype(WallCutReads::opening_boxes){});
    };
    r.global_ids = [&file] {
        return research::revit_global_ids::revit_global_ids(file).value_or(decltype(WallCutReads::global_ids){});
    };
    return r;
}

void attach_wall_cut_openings(WallCutRefusals& refusals, const WallCutReaders& readers, std::vector<IfcEntity>& entities,
                              const std::map<EntityIndex, entities::OpeningCut>& opening_cuts,
                              const HandoffProperties& handoffs) {
    Pass pass{refusals, entities, opening_cuts, {}, {}, {}, {}, {}, {}};
    // 1. Hosts and cutters; an id met twice is nobody's.
    std::map<std::uint64_t, Host> hosts;
    std::set<std::uint64_t> ambiguous;
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        const auto* e = entities[i].as<Element>();
        if (!e) continue;
        const auto id = tag_element_id(*e);
        if (!id) continue;
        // host_of() sees just the element, so the index and id are filled in here.
        if (auto h = host_of(*e)) {
            h->index = i;
            h->id = *id;
            if (!hosts.emplace(*id, std::move(*h)).second) ambiguous.insert(*id);
        }
        using support::text::equals_ignore_ascii_case;
        for (const auto& [name, map] : {std::pair{"IFCDOOR", &pass.doors}, {"IFCCURTAINWALL", &pass.curtains},
                                         {"IFCFIRESUPPRESSIONTERMINAL", &pass.cabinets}})
            if (equals_ignore_ascii_case(e->class_name, name) && !map->emplace(*id, i).second) ambiguous.insert(*id);
        // Walls that failed as hosts are kept here too, so that their steps are read and counted.
        if (equals_ignore_ascii_case(e->class_name, "IFCWALL")) pass.wall_entities[*id].push_back(i);
    }
    // An id is ambiguous when it repeats within one map, but it is then dropped from all four, so
    // no step can pick one of the candidates by chance.
    for (const auto id : ambiguous) {
        hosts.erase(id);
        pass.doors.erase(id);
        pass.curtains.erase(id);
        pass.cabinets.erase(id);
    }
    if (hosts.empty()) return;

    // 2. Cut steps, with each shadow cutout taking the kind of the step it repeats.
    WallCutReaders::Ids wall_ids;
    // Steps are asked for every wall, not just hosts, since a shadow cutout may repeat a step of
    // another wall.
    for (const auto& [id, list] : pass.wall_entities) wall_ids.insert(id);
    auto steps = readers.steps ? readers.steps(wall_ids) : std::nullopt;
    if (!steps) return;
    auto& reads = pass.reads;
    reads.steps = std::move(*steps);
    for (auto& [wall, list] : reads.steps)
        for (auto& s : list) {
            if (s.kind != WallCutKind::ShadowCutout || !s.source) continue;
            const auto other = reads.steps.find(s.source->first);
            if (other == reads.steps.end()) continue;
            for (const auto& o : other->second)
                if (o.step_id == s.source->second && o.instance_id == s.instance_id &&
                    (o.kind == WallCutKind::EmbedWall || o.kind == WallCutKind::Cutout)) {
                    s.kind = o.kind;
                    break;
                }
        }

    // 3. Boxes.
    WallCutReaders::Ids curtain_ids, cabinet_ids, opening_ids;
    for (const auto& [wall, list] : reads.steps)
        for (const auto& s : list) {
            if (s.kind == WallCutKind::EmbedWall && pass.curtains.contains(s.instance_id)) curtain_ids.insert(s.instance_id);
            if (s.kind == WallCutKind::Cutout && pass.cabinets.contains(s.instance_id)) cabinet_ids.insert(s.instance_id);
            if (s.kind == WallCutKind::RectOpening) opening_ids.insert(s.instance_id);
        }
    if (!curtain_ids.empty()) {
        // Neighbours matter only to curtain walls. Hosts give their prism, and walls with steps
        // but no host give the boxes read for them; this has to be complete before cut_of() runs.
        for (const auto& [id, h] : hosts) pass.other_walls.emplace_back(id, h.model_box(h.along, h.across, h.z, h.z + h.height));
        WallCutReaders::Ids unhosted;
        for (const auto& [wall, list] : reads.steps)
            if (!hosts.contains(wall)) unhosted.insert(wall);
        if (readers.frame_boxes && !unhosted.empty())
            for (const auto& [id, boxes] : readers.frame_boxes(unhosted))
                for (const auto& b : boxes) pass.other_walls.emplace_back(id, b);
        if (readers.frame_boxes) reads.frame_boxes = readers.frame_boxes(curtain_ids);
    }
    if (readers.cabinet_boxes && !cabinet_ids.empty()) reads.cabinet_boxes = readers.cabinet_boxes(cabinet_ids);
    if (readers.opening_boxes && !opening_ids.empty()) reads.opening_boxes = readers.opening_boxes(opening_ids);
    if (readers.global_ids) reads.global_ids = readers.global_ids();

    // 4 to 7. The walls in id order.
    std::vector<entities::WallCutOpening> openings;
    for (const auto& [wall, list] : reads.steps) {
        const auto host = hosts.find(wall);
        if (host == hosts.end()) {
            pass.count_unhosted(wall, list);
            continue;
        }
        const Host& h = host->second;
        std::set<std::uint64_t> used;
        std::uint32_t number = 0;
        for (const auto& s : list) {
            // Counted before any check, so refused steps use up a number: if the first step is
            // refused, the second still gives opening 2.
            ++number;
            const auto cut = pass.cut_of(h, s);
            if (!cut) continue;
            // In a wall 10 high, a cut from -0.04 to 10.03 passes and one up to 10.1 does not.
            // Rectangular openings may go beyond the wall.
            if (s.kind != WallCutKind::RectOpening && !(cut->z_lo >= -0.05 && cut->z_hi <= h.height + 0.05)) {
                pass.refuse("opening_outside_wall_height");
                continue;
            }
            const double extents[] = {cut->u.hi - cut->u.lo, cut->n.hi - cut->n.lo, cut->z_hi - cut->z_lo};
            if (!std::all_of(std::begin(extents), std::end(extents), [](double v) { return std::isfinite(v) && v > 0.01; })) {
                pass.refuse("opening_extent_not_positive");
                continue;
            }
            // Recorded only after the other checks, so a refused step does not block a later good
            // one with the same cutter.
            if (!used.insert(s.instance_id).second) {
                pass.refuse("cutter_named_again_in_wall");
                continue;
            }
            entities::WallCutOpening o;
            o.tag = fmt::format("{}", s.instance_id);
            o.name = h.name;
            // Corners run round from the lower left as pairs of distance along the wall and height
            // above its base.
            o.outline = {{cut->u.lo, cut->z_lo}, {cut->u.hi, cut->z_lo}, {cut->u.hi, cut->z_hi}, {cut->u.lo, cut->z_hi}};
            // The global ids are keyed by 32 bits; without this test a larger id would be cut
            // short and could match another element.
            if (s.instance_id <= 0xFFFFFFFFull)
                if (const auto g = reads.global_ids.find(static_cast<std::uint32_t>(s.instance_id)); g != reads.global_ids.end())
                    o.source = g->second;
            o.host = h.index;
            o.source_element = cut->cutter;
            // The angle is relative to the wall's own axes and leaves out its rotation in the
            // model.
            o.angle = h.turn;
            // An across range of 0.1 to 0.5 gives an offset of 0.3 and a depth of 0.4.
            o.offset = (cut->n.lo + cut->n.hi) / 2;
            o.depth = cut->n.hi - cut->n.lo;
            o.number = number;
            o.recess = cut->partial;
            o.width_flag = cut->direct;
            openings.push_back(std::move(o));
        }
    }

    // 8 and 9. The openings, then the property sets their cutters hand over.
    std::set<EntityIndex> cutters;
    // Collected before the openings are moved from, and as a set, so a cutter with openings in two
    // walls hands over its properties once.
    for (const auto& o : openings) cutters.insert(o.source_element);
    // Appending leaves the stored host and cutter indices valid, but may move the elements, so
    // pointers into the list are no longer used from here on.
    for (auto& o : openings) entities.push_back(IfcEntity{std::move(o)});
    constexpr std::string_view kPrefix = "OpeningElementCommon.";
    for (const auto index : cutters) {
        const auto handoff = handoffs.find(index);
        if (handoff == handoffs.end()) continue;
        entities::OpeningPropertySet set{"Pset_OpeningElementCommon", {}, index};
        for (const auto& p : handoff->second)
            if (p.name.starts_with(kPrefix)) set.properties.push_back({p.name.substr(kPrefix.size()), p.value});
        // A cutter with no matching property gets no empty set.
        if (!set.properties.empty()) entities.push_back(IfcEntity{std::move(set)});
    }
}

}  // namespace rvt::ifc
