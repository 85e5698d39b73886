// Landing types and the slabs of monolithic landings.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "rvt/field_names.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"
#include "rvt/research/native_stairs.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/stair_bodies.hpp"
#include "rvt/research/partition_schema_mvp/stair_scans.hpp"

namespace rvt::research::partition_schema_mvp::stair_bodies {

namespace {

using partition_beam_axes::BoundedLine;
using Point = std::array<double, 2>;

constexpr std::uint32_t kMaxId = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kLandingCategory = -2000920;
// Serves as the greatest gap between heights or end points that count as equal, and also as the
// area a ring has to exceed.
constexpr double kTol = 1e-6;
constexpr std::uint64_t kWindowSearch = 16384;

double distance(const Point& a, const Point& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }
bool near(const Point& a, const Point& b) { return distance(a, b) <= kTol; }

// orient(P; A, B)
double orient(const Point& p, const Point& a, const Point& b) {
    // The cross product of AB and AP: positive with P to the left of the line from A to B,
    // negative to the right, zero on it. For A (0,0), B (1,0) and P (0,1) it is 1.
    return (p[1] - a[1]) * (b[0] - a[0]) - (p[0] - a[0]) * (b[1] - a[1]);
}

// True when two edges cross or merely touch, so edges that share a corner must not be passed in.
bool edges_conflict(const Point& a0, const Point& a1, const Point& b0, const Point& b1) {
    const double o1 = orient(a0, b0, b1), o2 = orient(a1, b0, b1);
    // Both ends of the first edge lie on the second one's line, where the sign test below cannot
    // tell overlap from separation. The edges conflict if their ranges meet in x and in y.
    if (o1 == 0 && o2 == 0) {
        const bool x = std::max(a0[0], a1[0]) >= std::min(b0[0], b1[0]) && std::max(b0[0], b1[0]) >= std::min(a0[0], a1[0]);
        const bool y = std::max(a0[1], a1[1]) >= std::min(b0[1], b1[1]) && std::max(b0[1], b1[1]) >= std::min(a0[1], a1[1]);
        return x && y;
    }
    const double o3 = orient(b0, a0, a1), o4 = orient(b1, a0, a1);
    // Each edge must have its ends on opposite sides of the other, or on it. The diagonals
    // (0,0)-(2,2) and (0,2)-(2,0) give -4 and 4, then 4 and -4, so they conflict.
    return o1 * o2 <= 0 && o3 * o4 <= 0;
}

}  // namespace

// Works in three stages: segments with touching ends are linked into chains, the chains are joined
// into one ring, and the ring is checked. The input order decides where the ring starts and which
// way it runs.
std::optional<std::vector<Point>> landing_outline(std::span<const BoundedLine> lines, double top) {
    std::vector<std::pair<Point, Point>> segments;
    for (const auto& l : lines) {
        const auto p0 = l.start(), p1 = l.end();
        // Both ends have to be at the height, which drops sloping and upright lines as well as
        // those of other levels. The height is then no longer needed and the rest is plane
        // geometry.
        if (std::abs(p0[2] - top) <= kTol && std::abs(p1[2] - top) <= kTol)
            segments.push_back({Point{p0[0], p0[1]}, Point{p1[0], p1[1]}});
    }
    if (segments.size() < 3) return std::nullopt;

    std::vector<std::vector<Point>> chains;
    while (!segments.empty()) {
        std::vector<Point> chain{segments.front().first, segments.front().second};
        segments.erase(segments.begin());
        // Repeats until a full pass adds nothing, since a segment passed over earlier may fit the
        // new end.
        for (bool grown = true; grown;) {
            grown = false;
            for (auto it = segments.begin(); it != segments.end(); ++it) {
                const auto [a, b] = *it;
                if (near(a, chain.back()) || near(b, chain.back())) {
                    // The end that touches the chain is already in it, so the other one is added.
                    chain.push_back(near(a, chain.back()) ? b : a);
                    segments.erase(it);
                    grown = true;
                    // The erase has made the iterator invalid, so the search has to start again.
                    break;
                }
            }
            // The front is tried only when nothing fits the back any more.
            if (grown) continue;
            for (auto it = segments.begin(); it != segments.end(); ++it) {
                const auto [a, b] = *it;
                if (near(a, chain.front()) || near(b, chain.front())) {
                    chain.insert(chain.begin(), near(b, chain.front()) ? a : b);
                    segments.erase(it);
                    grown = true;
                    break;
                }
            }
        }
        chains.push_back(std::move(chain));
    }

    // The chains that remain have gaps between them. Each turn takes the chain with an end nearest
    // to the ring's last point, however far that is; a poor join is left to the crossing test at
    // the end.
    std::vector<Point> ring = std::move(chains.front());
    chains.erase(chains.begin());
    while (!chains.empty()) {
        std::size_t best = 0;
        bool reversed = false;
        double shortest = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < chains.size(); ++k) {
            const double to_first = distance(ring.back(), chains[k].front()), to_last = distance(ring.back(), chains[k].back());
            if (to_first < shortest) shortest = to_first, best = k, reversed = false;
            // The chain is turned round when its last point is the nearer one. If the ring ends at
            // (4,0), a chain from (9,9) to (4,1) is at distance 1 and wins, reversed, over one
            // that starts at (6,0). On a tie the earlier candidate stays.
            if (to_last < shortest) shortest = to_last, best = k, reversed = true;
        }
        auto chain = std::move(chains[best]);
        chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(best));
        if (reversed) std::reverse(chain.begin(), chain.end());
        // A shared joint is kept once, since a doubled point would make an edge without length.
        if (near(chain.front(), ring.back())) chain.erase(chain.begin());
        ring.insert(ring.end(), chain.begin(), chain.end());
    }
    // The ring closes implicitly: the four sides of a square chain up to five points, and the last
    // one is dropped.
    if (ring.size() >= 2 && near(ring.back(), ring.front())) ring.pop_back();

    const std::size_t n = ring.size();
    if (n <= 2) return std::nullopt;
    double area = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % n];
        // The shoelace sum, twice the signed area: 12 or -12 for a 2 by 3 rectangle, depending on
        // the direction. The test below takes the absolute value, so either direction passes.
        area += p[0] * q[1] - q[0] * p[1];
    }
    if (!(std::abs(area * 0.5) > kTol)) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            // The first and last edge are neighbours too. In a triangle this leaves no pair to
            // test.
            if (i == 0 && j == n - 1) continue;
            if (edges_conflict(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n])) return std::nullopt;
        }
    return ring;
}

namespace {

// Gives landings with a slab record a plan profile from their sketch lines plus a bottom and top
// height. The bounding box serves as a cross-check in plan and height, and a landing that fails
// any test gets none of the fields.
void slab_bodies(RevitFile& file, std::span<DecodedElement> elements, const std::map<std::uint32_t, native_stairs::NativeLanding>& slabs) {
    std::set<std::uint32_t> ids;
    for (const auto& [id, landing] : slabs) ids.insert(id);
    const auto lines = record_lines(file, ids, kWindowSearch, "landing_lines");
    for (auto& e : elements) {
        if (e.class_name != "StairsLanding" || !e.id) continue;
        const auto slab = slabs.find(*e.id);
        const auto own = lines.find(*e.id);
        const auto box = element_record_bbox(e.fields);
        if (slab == slabs.end() || own == lines.end() || !box ||
            has_field(e.fields, field_names::plan_profile_outer))
            continue;
        // The base elevation is the upper face and the slab hangs below it: 10 with a thickness of
        // 0.5 spans 9.5 to 10.
        const double top = slab->second.base_elevation, bottom = top - slab->second.thickness;
        // A slack of 0.001 allows for rounding in the box. Written as a negation, the test also
        // fails for heights that are not numbers.
        if (!(top <= box->max[2] + 0.001 && bottom >= box->min[2] - 0.001)) continue;
        const auto outline = landing_outline(own->second, top);
        if (!outline) continue;
        const bool inside = std::all_of(outline->begin(), outline->end(), [&](const Point& p) {
            return box->min[0] - 0.001 <= p[0] && p[0] <= box->max[0] + 0.001 && box->min[1] - 0.001 <= p[1] &&
                   p[1] <= box->max[1] + 0.001;
        });
        if (!inside) continue;
        std::vector<element_record_plan_profiles::Line2> edges;
        for (std::size_t i = 0; i < outline->size(); ++i) {
            const auto& p = (*outline)[i];
            // The modulo adds the closing edge from the last point back to the first.
            const auto& q = (*outline)[(i + 1) % outline->size()];
            edges.push_back({{p[0], p[1]}, {q[0], q[1]}});
        }
        const auto profile = element_record_plan_profiles::plan_profile_from_lines(edges);
        if (!profile) continue;
        for (auto& [n, v] : profile->fields()) {
            // The source label set by the profile builder is replaced, so that readers can tell
            // the outline came from the landing's partition lines.
            if (n == field_names::plan_profile_source)
                v = InstanceField::text_value("partition_landing_lines");
            e.fields.emplace_back(std::move(n), std::move(v));
        }
        push(e.fields, field_names::landing_body_bottom, float8(bottom));
        push(e.fields, field_names::landing_body_top, float8(top));
    }
}

// Flattens a curve into 5 or 7 numbers. The leading 0 or 1 tells whether a third point follows the
// first two, so a reader has to check it before going further. A curve from (0,0) to (4,0) without
// a third point becomes 0, 0, 0, 4, 0.
InstanceField curve_field(const native_stairs::LandingCurve& c) {
    std::vector<InstanceField> values{float8(c.third ? 1.0 : 0.0), float8(c.first[0]), float8(c.first[1]), float8(c.second[0]),
                                      float8(c.second[1])};
    if (c.third) {
        values.push_back(float8((*c.third)[0]));
        values.push_back(float8((*c.third)[1]));
    }
    return InstanceField::list_of(std::move(values));
}

// Handles the typed landings that have no slab record. The runs and their types go into the same
// read, since the result for a landing also draws on run types.
void tread_bodies(RevitFile& file, std::span<DecodedElement> elements, const std::map<std::uint64_t, std::uint64_t>& types,
                  const std::map<std::uint32_t, native_stairs::NativeLanding>& slabs, const TypeOf& run_type_of,
                  const RecordWalk& walk) {
    std::map<std::uint64_t, std::uint64_t> runs;
    for (const auto& e : elements)
        if (e.class_name == "StairsRun" && e.id)
            if (const auto t = run_type_of(e)) runs.emplace(*e.id, *t);
    std::map<std::uint64_t, std::uint64_t> treads;
    // The range test comes before the cast, so a large id cannot be mistaken for that of a slab.
    for (const auto& [id, type] : types)
        if (id > kMaxId || !slabs.contains(static_cast<std::uint32_t>(id))) treads.emplace(id, type);
    if (treads.empty()) return;
    const auto found = native_stairs::native_tread_landings(file, treads, runs, walk);
    if (!found) return;
    // Holds pointers into `found`, which must therefore stay alive and unchanged until the last
    // loop is done.
    std::map<std::uint64_t, const native_stairs::NativeTreadLanding*> by_id;
    for (const auto& t : *found) by_id.emplace(t.id, &t);
    if (file.value_sources())
        for (const auto& t : *found) {
            if (t.id > kMaxId) continue;
            const auto landing = static_cast<std::uint32_t>(t.id);
            // at() relies on the reader returning just landings that were asked for; for any other
            // id it would throw.
            if (const auto type = treads.at(t.id); type <= kMaxId)
                file.attribute_value_source(static_cast<std::uint32_t>(type), "native_landing", landing, "native_landing_type");
            std::set<std::uint32_t> run_types;
            for (const auto type : t.run_types)
                if (type <= kMaxId) run_types.insert(static_cast<std::uint32_t>(type));
            // The landing's values rest on several run types, so the whole set is noted beside the
            // landing type.
            file.attribute_value_sources(std::move(run_types), "native_landing", landing, "native_run_type");
        }
    for (auto& e : elements) {
        if (e.class_name != "StairsLanding" || !e.id) continue;
        const auto it = by_id.find(*e.id);
        const auto box = element_record_bbox(e.fields);
        if (it == by_id.end() || !box) continue;
        const auto& t = *it->second;
        const double top = t.base_elevation, bottom = top - t.thickness;
        if (!(top <= box->max[2] + 0.001 && bottom >= box->min[2] - 0.001)) continue;
        auto inside = [&](const native_stairs::Vec2& p) {
            return box->min[0] - 0.001 <= p[0] && p[0] <= box->max[0] + 0.001 && box->min[1] - 0.001 <= p[1] &&
                   p[1] <= box->max[1] + 0.001;
        };
        // The curves are tested at the points that define them, including the third where there is
        // one.
        const bool fits = std::all_of(t.outline.begin(), t.outline.end(), [&](const native_stairs::LandingCurve& c) {
            return inside(c.first) && inside(c.second) && (!c.third || inside(*c.third));
        });
        if (!fits) continue;
        std::vector<InstanceField> outline;
        for (const auto& c : t.outline) outline.push_back(curve_field(c));
        push(e.fields, field_names::landing_tread_outline, InstanceField::list_of(std::move(outline)));
        push(e.fields, field_names::landing_tread_bottom, float8(bottom));
        push(e.fields, field_names::landing_tread_top, float8(top));
    }
}

}  // namespace

void attach_landing_slabs(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements) {
    // Clearing the two lowest bits maps 2024 to 2027 onto 2024, since 2024 is a multiple of four.
    // 2023 becomes 2020 and 2028 stays 2028, so both are turned away.
    if ((release & ~3u) != 2024) return;
    if (std::none_of(elements.begin(), elements.end(), [](const DecodedElement& e) { return e.class_name == "StairsLanding"; }))
        return;
    const auto landing_type = type_by_reference(file, release, kLandingCategory);
    const auto run_type = type_by_reference(file, release, -2000919);
    // Both resolvers are needed, because the treads of a landing depend on the types of the runs.
    // If either is missing, not even the landing types are added.
    if (landing_type && run_type) attach_landing_slabs(file, release, elements, *landing_type, *run_type, native_graph_reads::extract_graphs());
}

// One graph read supplies both the slab records and the type names. Type fields are added first,
// then slab bodies, then tread bodies for the landings without a slab record.
void attach_landing_slabs(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements, const TypeOf& type_of,
                          const TypeOf& run_type_of, const RecordWalk& walk) {
    if ((release & ~3u) != 2024) return;
    std::map<std::uint64_t, std::uint64_t> types;
    for (const auto& e : elements)
        if (e.class_name == "StairsLanding" && e.id)
            if (const auto t = type_of(e)) types.emplace(*e.id, *t);
    if (types.empty()) return;
    const auto native = native_stairs::native_landings_and_type_names(file, types, walk);
    if (!native) return;
    std::map<std::uint32_t, native_stairs::NativeLanding> slabs;
    for (const auto& l : native->landings)
        if (l.id <= kMaxId) slabs.emplace(static_cast<std::uint32_t>(l.id), l);
    // Noted for each landing with a slab record, whether or not a body can be built from it later.
    for (const auto& [id, landing] : slabs)
        if (const auto type = types.at(id); type <= kMaxId)
            file.attribute_value_source(static_cast<std::uint32_t>(type), "native_landing", id, "native_landing_type");

    for (auto& e : elements) {
        if (e.class_name != "StairsLanding" || !e.id) continue;
        const auto type = types.find(*e.id);
        // A landing that already has a type name keeps it, and no second type id is added.
        if (type == types.end() || type->second > kMaxId || has_field(e.fields, field_names::type_name))
            continue;
        const auto name = native->type_names.find(type->second);
        if (name == native->type_names.end()) continue;
        push(e.fields, field_names::type_id, element_ref(static_cast<std::uint32_t>(type->second)));
        push(e.fields, field_names::type_name, InstanceField::text_value(name->second));
    }
    // Slab outlines are built for 2024 alone, yet `slabs` is passed on for the other releases too,
    // so that tread_bodies leaves those landings out.
    if (release == 2024 && !slabs.empty()) slab_bodies(file, elements, slabs);
    tread_bodies(file, elements, types, slabs, run_type_of, walk);
}


}  // namespace rvt::research::partition_schema_mvp::stair_bodies
