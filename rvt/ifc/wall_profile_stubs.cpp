// Walls whose edited profile stops short of the wall: the top lowered to the
// profile's top when the profile spans the wall, and the profile's openings
// at a short end carried on to the wall's end.

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <map>
#include <numbers>
#include <set>

#include "rvt/field_names.hpp"
#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/ifc/wall_profile.hpp"
#include "rvt/research/partition_schema_mvp/wall_profiles.hpp"

namespace rvt::ifc::wall_profile {

using entities::Element;
using entities::EntityIndex;
using entities::Point2;
using entities::Property;
using entities::PropertyValue;
using entities::WallProfileOpening;
using entities::WallProfilePocket;

namespace {

// One slack serves both plan distances and heights: values no further apart than this count as
// equal, and a gap must exceed it to be worked on.
constexpr double kTolerance = 0.001;
// mark, take_top_at_profile and extend_profile_stubs leave a wall alone unless its property set
// bears this name.
constexpr char kRecordSet[] = "RvtElementRecordGeometry";

bool finite_all(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// A missing or non-finite rotation counts as none, so the cosines and sines taken from it stay
// finite.
double used_angle(const std::optional<double>& rotation) {
    return rotation && std::isfinite(*rotation) ? *rotation : 0.0;
}

// What one wall's ends came to.
struct WallStubs {
    bool low = false, high = false;        // ends at which a stub was carried
    bool sloped = false, level = false;    // kinds of cut carried
    // The first refusal of the wall stays; later ones are dropped by refuse in carry_end. The view
    // owns no text, so it has to point at string literals.
    std::optional<std::string_view> refusal;
    std::vector<std::string> checks;       // the height-check texts, in order
};

// The slope is measured outwards at both ends, so "rising" means rising towards the wall's end,
// whichever end that is.
const char* slope_word(double m) { return m > 1e-6 ? "rising" : m < -1e-6 ? "falling" : "level"; }
const char* height_word(double d) { return std::abs(d) <= kTolerance ? "equal" : d >= 0 ? "above" : "below"; }

// One end of one opening; returns the outline to go on with (changed when
// the stub was carried).
void carry_end(std::vector<Point2>& outline, double p, double sigma, bool high_end, double gap, double depth,
               double thickness, WallStubs& wall) {
    // In the outline, x runs along the wall and y up from its base. p is the x where the profile
    // stops, sigma the outward direction (-1 low, +1 high) and gap the distance left to the wall's
    // end. The two corners standing at p are moved out by gap. Every early return leaves the
    // outline as it was.
    const double top_limit = depth - kTolerance;
    auto refuse = [&](std::string_view word) {
        if (!wall.refusal) wall.refusal = word;
    };
    const std::size_t n = outline.size();
    std::vector<std::size_t> on;
    for (std::size_t i = 0; i < n; ++i)
        if (std::abs(sigma * (outline[i].x - p)) <= kTolerance) on.push_back(i);
    // An opening with no corner at p does not reach this end, and corners all at or above the
    // wall's top do not count either, so unread stays silent for both.
    const bool below = std::any_of(on.begin(), on.end(), [&](std::size_t i) { return outline[i].y < top_limit; });
    auto unread = [&] {
        if (below) refuse("profile_cut_not_read_at_the_wall_end");
    };
    if (on.size() != 2 || n < 3) return unread();
    const std::size_t i0 = on[0], i1 = on[1];
    // The modulo pairs the last point with the first: in a ring of four, corners 3 and 0 are
    // neighbours.
    const bool neighbours = (i0 + 1) % n == i1 || (i1 + 1) % n == i0;
    if (!neighbours) return unread();
    // Finds the corner's neighbour that is not the other corner at p, which is where the edge
    // leading back into the opening starts.
    auto inward = [&](std::size_t i, std::size_t other) {
        const std::size_t pred = (i + n - 1) % n;
        return pred == other ? (i + 1) % n : pred;
    };
    const std::size_t q0 = inward(i0, i1), q1 = inward(i1, i0);
    // Both edges must lead inwards by at least the tolerance. This also keeps the divisor of the
    // slope below positive.
    auto inside = [&](std::size_t q) { return sigma * (outline[q].x - p) <= -kTolerance; };
    if (!inside(q0) || !inside(q1)) return unread();
    auto level_edge = [&](std::size_t c, std::size_t q) { return std::abs(outline[c].y - outline[q].y) <= kTolerance; };
    const bool level0 = level_edge(i0, q0), level1 = level_edge(i1, q1);
    std::size_t c = 0, d = 0, q = 0;
    bool sloped = false;
    // With one level and one non-level edge, the non-level edge is the cut. From here c is the
    // corner on the cut, q the inner end of its edge and d the opposite corner at p.
    if (level0 != level1) {
        sloped = true;
        c = level0 ? i1 : i0;
        d = level0 ? i0 : i1;
        q = level0 ? q1 : q0;
    } else if (!level0) {
        return unread();
    } else {
        // With two level edges the cut is the one strictly between the wall's base and top. Two
        // such edges leave the choice open and are refused; with none, the end is refused only if
        // a corner lies below the top.
        auto strictly_inside = [&](std::size_t i) { return outline[i].y > kTolerance && outline[i].y < top_limit; };
        const bool in0 = strictly_inside(i0), in1 = strictly_inside(i1);
        if (in0 && in1) return refuse("profile_level_cut_between_two_lines");
        if (!in0 && !in1) {
            if (below) refuse("profile_level_cut_spans_the_wall");
            return;
        }
        c = in0 ? i0 : i1;
        d = in0 ? i1 : i0;
        q = in0 ? q0 : q1;
    }
    const double vc = outline[c].y, vd = outline[d].y;
    // Rise per unit of length outwards. With sigma 1, q at (8, 6), c at (10, 7) and gap 0.5, m is
    // 1 / 2 = 0.5 and v_end is 7.25. A level cut keeps its height.
    const double m = sloped ? (vc - outline[q].y) / (sigma * (p - outline[q].x)) : 0.0;
    const double v_end = vc + gap * m;
    const char* end_word = high_end ? "high" : "low";
    bool carried = false;
    // The height check of a sloped cut is written however the end turns out.
    struct Check {
        bool sloped;
        const bool& carried;
        const char* end;
        double m, over;
        std::vector<std::string>& out;
        // Runs at every return from here on. carried is held by reference, so the text tells the
        // final result; it is declared before check and therefore outlives it.
        ~Check() {
            if (sloped)
                out.push_back(fmt::format("{}_sloped_{}_{}_{}", carried ? "carried" : "kept", end, slope_word(m), height_word(over)));
        }
    } check{sloped, carried, end_word, m, v_end - depth, wall.checks};
    if (gap > thickness + kTolerance) return refuse("profile_stub_longer_than_the_wall_is_thick");
    if (std::abs(vd - vc) <= kTolerance) return refuse("profile_slope_leaves_the_cut");
    // The carried cut has to stay above the base and on its own side of d. With vd 8, vc 6, m 5
    // and gap 0.5, v_end is 8.5, past d, and the product 2 * -0.5 is negative.
    if (v_end <= kTolerance || (vd - vc) * (vd - v_end) < 0 || std::abs(vd - v_end) <= kTolerance)
        return refuse("profile_slope_leaves_the_cut");
    // With d at or below c the opening lies under the cut and must reach above the base; otherwise
    // it lies over the cut and must start below the wall's top. An opening outside the wall's
    // height is left without a refusal.
    const bool carry = vd <= vc ? std::max(vc, v_end) > kTolerance : std::min(vc, v_end) < top_limit;
    if (!carry) return;
    carried = true;
    const double u = p + sigma * gap;
    // The corners are replaced in place, so the ring keeps its point count and order. d keeps its
    // height, and a sloped c stays on the line from q.
    outline[c] = {u, v_end};
    outline[d] = {u, vd};
    (high_end ? wall.high : wall.low) = true;
    (sloped ? wall.sloped : wall.level) = true;
    // Check writes nothing for a level cut, so its text is added here.
    if (!sloped) wall.checks.push_back(fmt::format("carried_level_{}", end_word));
}

}  // namespace

// Appends without looking for a property of the same name. An index out of range, an entity that
// is no Element or a set of another name is passed over silently.
void mark(std::vector<entities::IfcEntity>& entities, EntityIndex index, std::string_view name, std::string_view text) {
    if (index >= entities.size()) return;
    auto* e = std::get_if<Element>(&entities[index].value);
    if (!e || !e->property_set || e->property_set->name != kRecordSet) return;
    e->property_set->properties.push_back({std::string(name), PropertyValue::Text(std::string(text))});
}

// Lowers the body in place when every check holds, and otherwise returns with body and set
// untouched.
void take_top_at_profile(const std::vector<std::pair<std::string, InstanceField>>& fields, const entities::Point3& origin,
                         std::optional<double> rotation, entities::Extrusion& body, entities::PropertySet& set) {
    if (mapping::bool_field(fields, field_names::wall_uncut) != true || set.name != kRecordSet ||
        body.profile)
        return;
    const auto* height_field =
        mapping::first_of_kind(fields, field_names::profile_height, InstanceField::Kind::List);
    const auto height = height_field ? mapping::float_list(*height_field, 2) : std::nullopt;
    const auto extent = research::partition_schema_mvp::wall_profiles::profile_extent_from_fields(fields);
    if (!height || !extent) return;
    const double angle = used_angle(rotation);
    const auto& [p1, p2] = *extent;
    if (!finite_all({(*height)[0], (*height)[1], p1[0], p1[1], p2[0], p2[1], body.length, body.width, body.depth, origin.x,
                     origin.y, origin.z, angle}))
        return;
    // The axis has to follow the longer side, so a body wider than long is turned by a quarter. a
    // and b are then the profile's ends along that axis, measured from the wall's origin.
    const double phi = angle + (body.length < body.width ? std::numbers::pi / 2 : 0.0);
    const double c = std::cos(phi), s = std::sin(phi);
    const double a = c * (p1[0] - origin.x) + s * (p1[1] - origin.y);
    const double b = c * (p2[0] - origin.x) + s * (p2[1] - origin.y);
    const double h = std::max(body.length, body.width) / 2;
    // The profile must span the whole wall: for a long side of 20, h is 10 and the ends must lie
    // at -10 and 10 within the tolerance.
    if (!(std::abs(h + std::min(a, b)) <= kTolerance && std::abs(h - std::max(a, b)) <= kTolerance)) return;
    if (!(std::abs((*height)[0] - origin.z) <= kTolerance)) return;
    // The field holds absolute heights, the body a depth above its origin. With origin.z 10, a
    // profile top of 18 and a depth of 9, the depth becomes 8. A top at or above the body's
    // changes nothing.
    const double top = (*height)[1] - origin.z;
    if (!(top > kTolerance && body.depth - top > kTolerance)) return;
    body.depth = top;
    set.properties.push_back({"ProfileTopSource", PropertyValue::Text("wall_top_at_profile_top")});
}

// Changes opening outlines in place and marks the wall with the result. The height-check texts are
// not written to the wall but collected in pending under its index.
void extend_profile_stubs(std::vector<entities::IfcEntity>& entities, const std::vector<ProfileItem>& items,
                          std::map<EntityIndex, std::vector<Property>>& pending) {
    if (items.empty()) return;
    std::map<EntityIndex, std::vector<EntityIndex>> openings;
    std::map<EntityIndex, std::vector<std::vector<Point2>>> pockets;
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        if (const auto* o = entities[i].as<WallProfileOpening>()) openings[o->host].push_back(i);
        else if (const auto* k = entities[i].as<WallProfilePocket>()) pockets[k->host].push_back(k->outline);
    }
    for (const auto& item : items) {
        const auto hosted = openings.find(item.wall);
        if (hosted == openings.end() || item.wall >= entities.size()) continue;
        const auto* wall = entities[item.wall].as<Element>();
        if (!wall || !wall->profile || wall->profile->profile || !wall->location || !wall->property_set ||
            wall->property_set->name != kRecordSet)
            continue;
        const double depth = wall->profile->depth, theta = used_angle(wall->rotation);
        const auto& origin = *wall->location;
        const auto pocket_list = pockets.find(item.wall);
        WallStubs stubs;
        for (const EntityIndex index : hosted->second) {
            auto* o = std::get_if<WallProfileOpening>(&entities[index].value);
            if (!o) continue;
            // An opening that repeats a pocket of the same wall is not carried.
            if (pocket_list != pockets.end() &&
                std::any_of(pocket_list->second.begin(), pocket_list->second.end(),
                            [&](const auto& pocket) { return repeats_outline(o->outline, pocket); }))
                continue;
            const double phi = theta + o->angle, c = std::cos(phi), s = std::sin(phi);
            const double a = c * (item.x1 - origin.x) + s * (item.y1 - origin.y);
            const double b = c * (item.x2 - origin.x) + s * (item.y2 - origin.y);
            const double lo = std::min(a, b), hi = std::max(a, b);
            // An opening turned by 45 degrees or more from the wall runs along its width, so half
            // of that side bounds it.
            const double h = (std::abs(o->angle) >= std::numbers::pi / 4 ? wall->profile->width : wall->profile->length) / 2;
            // The wall runs from -h to h on this axis. With h 10, lo -9.4 and hi 9.5, the low gap
            // is 0.6 and the high gap 0.5. The high end works on the outline the low end may
            // already have changed.
            const struct {
                double p, sigma;
                bool high;
                double gap;
            } ends[] = {{lo, -1, false, h + lo}, {hi, 1, true, h - hi}};
            for (const auto& end : ends)
                if (end.gap > kTolerance && !o->outline.empty())
                    carry_end(o->outline, end.p, end.sigma, end.high, end.gap, depth, o->depth, stubs);
        }
        if (stubs.low || stubs.high) {
            const char* kind = stubs.sloped && stubs.level ? "sloped_and_level" : stubs.sloped ? "sloped" : "level";
            const char* where = stubs.low && stubs.high ? "both_ends" : stubs.high ? "the_high_end" : "the_low_end";
            mark(entities, item.wall, "ProfileStubSource", fmt::format("wall_profile_{}_past_{}", kind, where));
        }
        // One end may be carried while another is refused, so a wall can bear both properties.
        if (stubs.refusal) mark(entities, item.wall, "ProfileStubRefusal", *stubs.refusal);
        for (auto& text : stubs.checks)
            pending[item.wall].push_back({"ProfileStubHeightCheck", PropertyValue::Text(std::move(text))});
    }
}

}  // namespace rvt::ifc::wall_profile
