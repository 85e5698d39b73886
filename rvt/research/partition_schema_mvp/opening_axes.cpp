// The plan orientation of placed family instances, doors and windows, read
// from their placements: the axis of instances turned off the world axes,
// the facing of openings, and the x axis of openings that run along a world
// axis and their host wall, reversed by their flips.

#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string_view>

#include "rvt/field_names.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/openings.hpp"

namespace rvt::research::partition_schema_mvp::openings {

namespace {

using Kind = InstanceField::Kind;

// Both ends count. The attach steps below test this before they scan placements, so other releases
// leave the elements unchanged.
bool from_2024_to_2027(std::uint32_t release) { return release >= 2024 && release <= 2027; }

bool is_family_instance(const DecodedElement& e) {
    for (const auto& [n, f] : e.fields)
        if (n == field_names::revit_class && f.kind == Kind::Text && f.text == "FamilyInstance") return true;
    return false;
}

// A field with the right name but another kind is passed over, so a Float field of that name
// further on is still found.
std::optional<double> first_float_in(mep::FieldSpan fields, std::string_view name) {
    for (const auto& [n, f] : fields)
        if (n == name && f.kind == Kind::Float) return f.number;
    return std::nullopt;
}

// Needs both components; if either is missing there is no direction at all. The length is neither
// checked nor normalised, so callers that need a unit vector must divide by it themselves.
std::optional<PlanVector> plan_vector(mep::FieldSpan fields, std::string_view x, std::string_view y) {
    const auto a = first_float_in(fields, x);
    const auto b = first_float_in(fields, y);
    if (!a || !b) return std::nullopt;
    return PlanVector{*a, *b};
}

// The angle from a plan direction to the nearer of the world x and y axes.
double off_world_axes(double x, double y) {
    // The absolute values fold the direction into the first quadrant, so a lies between 0 and pi/2
    // and the y axis is pi/2 - a away. For (0.6, 0.8) a is about 0.927, the distance to y about
    // 0.644, and 0.644 is returned; (-1, 0) gives 0.
    const double a = std::atan2(std::abs(y), std::abs(x));
    return std::min(a, std::numbers::pi / 2 - a);
}

}  // namespace

// Ids are gathered over all lists first so that placements are scanned once. The second pass then
// writes direction and origin together, so an instance has all four fields or gets none of them
// here.
void attach_instance_axes(RevitFile& file, std::uint32_t release, std::span<ElementList* const> lists) {
    std::set<std::uint32_t> ids;
    for (const auto* list : lists)
        for (const auto& e : *list)
            if (e.id && is_family_instance(e)) ids.insert(*e.id);
    if (ids.empty() || !from_2024_to_2027(release)) return;
    const auto placements = partition_instance_transforms::scan_transforms_in_layout(file, release, ids);
    if (!placements) return;
    for (auto* list : lists)
        for (auto& e : *list) {
            const auto p = e.id ? placements->find(*e.id) : placements->end();
            if (p == placements->end()) continue;
            // The rotation holds the placement's x, y and z axes as three consecutive triples, so
            // entries 2, 5 and 8 are their world z components. One of them must be 1 or -1: some
            // axis stands vertical, pointing up or down, and the instance is turned in plan rather
            // than tilted.
            const auto& r = p->second.rotation;
            if (std::abs(std::abs(r[2]) - 1) > 1e-9 && std::abs(std::abs(r[5]) - 1) > 1e-9 &&
                std::abs(std::abs(r[8]) - 1) > 1e-9)
                continue;
            // When the placement's own x axis is the vertical one, this gives its y axis, so the x
            // axis fields below can hold another axis of the placement.
            const double* axis = level_axis(p->second);
            if (!axis) continue;
            const double h = std::hypot(axis[0], axis[1]);
            // Written as a negated comparison so that a NaN length is rejected too. It also keeps
            // the division below away from zero.
            if (!(h > 0.5)) continue;
            const double ux = axis[0] / h, uy = axis[1] / h;
            // Instances within 0.0001 radians of a world axis get no fields. A direction of (1,
            // 0.00005) is left out, while one turned by a degree, about 0.01745, is kept.
            if (!(off_world_axes(ux, uy) >= 0.0001)) continue;
            push(e.fields, field_names::instance_x_axis_x, float8(ux));
            push(e.fields, field_names::instance_x_axis_y, float8(uy));
            push(e.fields, field_names::instance_origin_x, float8(p->second.origin[0]));
            push(e.fields, field_names::instance_origin_y, float8(p->second.origin[1]));
        }
}

std::optional<PlanVector> instance_x_axis_from_fields(mep::FieldSpan fields) {
    return plan_vector(fields, field_names::instance_x_axis_x, field_names::instance_x_axis_y);
}

// Takes every door and window with an id, whatever its class field says, and requires neither an
// upright placement nor a minimum length. Readers of the facing must allow for a vector that is
// not of unit length.
void attach_opening_facings(RevitFile& file, std::uint32_t release, ElementList& doors, ElementList& windows) {
    std::set<std::uint32_t> ids;
    for (const auto* list : {&doors, &windows})
        for (const auto& e : *list)
            if (e.id) ids.insert(*e.id);
    if (ids.empty() || !from_2024_to_2027(release)) return;
    const auto placements = partition_instance_transforms::scan_transforms_in_layout(file, release, ids);
    if (!placements) return;
    for (auto* list : {&doors, &windows})
        for (auto& e : *list)
            if (const auto p = e.id ? placements->find(*e.id) : placements->end(); p != placements->end()) {
                // Entries 3 and 4 are the plan part of the placement's y axis, stored as read.
                push(e.fields, field_names::opening_facing_x, float8(p->second.rotation[3]));
                push(e.fields, field_names::opening_facing_y, float8(p->second.rotation[4]));
            }
}

namespace {

struct ResolvedOpening {
    // Copied from the wall's fields as stored, so its length can be other than 1.
    PlanVector host_direction;
    // For a curtain wall host this already includes the wall's own flip.
    bool reversed = false;
    // Set only when the host came from the host read; empty when the opening's hostId field named
    // a plain wall. The last pass uses it to choose the marker field.
    std::optional<std::uint32_t> native_host;
};

// Whether the placement axis runs along the host direction, both taken as
// unit vectors (stored wall directions need not be).
bool along_host(PlanVector axis, PlanVector direction) {
    // The absolute dot product accepts opposite directions as well: (1, 0) against (-5, 0) gives 5
    // / (1 * 5) = 1. The limit 0.999 allows about 2.6 degrees. Zero, infinite and NaN lengths
    // return false before the division.
    const double a = std::hypot(axis.first, axis.second);
    const double d = std::hypot(direction.first, direction.second);
    if (!(a > 0) || !(d > 0) || !std::isfinite(a) || !std::isfinite(d)) return false;
    return std::abs(axis.first * direction.first + axis.second * direction.second) / (a * d) >= 0.999;
}

}  // namespace

// First finds a host direction and a reversal for each opening, from its hostId field or else from
// the host read, then scans placements for the resolved ids alone. An opening that fails any test
// is left without the axis fields.
void attach_opening_placement_axes(RevitFile& file, std::uint32_t release, const ElementList& walls, ElementList& doors,
                                   ElementList& windows, const HostRead& hosts) {
    if (!from_2024_to_2027(release)) return;
    std::map<std::uint32_t, PlanVector> plain, curtain;
    std::map<std::uint32_t, bool> wall_flips;
    for (const auto& w : walls) {
        if (!w.id) continue;
        // Curtain walls are kept apart because their openings also need the wall's flip. A hostId
        // naming a curtain wall therefore misses in plain and goes the longer way through pending.
        if (const auto d = plan_vector(w.fields, field_names::wall_native_direction_x, field_names::wall_native_direction_y))
            (w.class_name == "CurtainWall" ? curtain : plain)[*w.id] = *d;
        if (const auto* f = first_of(w.fields, field_names::wall_native_flipped, Kind::Bool)) wall_flips[*w.id] = f->flag;
    }

    std::map<std::uint32_t, ResolvedOpening> resolved;
    std::map<std::uint32_t, bool> pending;
    for (const auto* list : {&doors, &windows})
        for (const auto& e : *list) {
            const auto* hand = first_of(e.fields, hand_flipped, Kind::Bool);
            const auto* facing = first_of(e.fields, facing_flipped, Kind::Bool);
            // A missing flip flag does not count as false; the opening is skipped.
            if (!e.id || !hand || !facing) continue;
            // The two flips cancel: one alone reverses the axis, both together leave it as placed.
            const bool reversed = hand->flag != facing->flag;
            const auto host = first_ref_id(e.fields, field_names::hostId);
            if (const auto d = host ? plain.find(*host) : plain.end(); d != plain.end())
                resolved.insert_or_assign(*e.id, ResolvedOpening{d->second, reversed, std::nullopt});
            else
                pending.insert_or_assign(*e.id, reversed);
        }
    if (!pending.empty()) {
        std::set<std::uint64_t> wanted;
        for (const auto& [id, r] : pending) wanted.insert(id);
        // A reader passed by the caller replaces the file's own.
        const auto found = hosts ? hosts(wanted)
                                 : native_symbol_cuts::instance_hosts(file, native_symbol_cuts::Ids(wanted.begin(), wanted.end()));
        if (found)
            for (const auto& [id, reversed] : pending) {
                const auto h = found->find(id);
                // An id above 32 bits is dropped, because the cast below would cut it down to the
                // id of some other element.
                if (h == found->end() || h->second > 0xFFFFFFFFull) continue;
                const auto host = static_cast<std::uint32_t>(h->second);
                const auto d = curtain.find(host);
                const auto f = wall_flips.find(host);
                // Both the direction and the flip of the curtain wall must be known. The flips
                // combine as before: a reversed opening in a flipped wall ends up not reversed.
                if (d != curtain.end() && f != wall_flips.end())
                    resolved.insert_or_assign(id, ResolvedOpening{d->second, reversed != f->second, host});
            }
    }
    if (resolved.empty()) return;
    std::set<std::uint32_t> ids;
    for (const auto& [id, r] : resolved) ids.insert(id);
    const auto placements = partition_instance_transforms::scan_transforms_in_layout(file, release, ids);
    if (!placements) return;
    for (auto* list : {&doors, &windows})
        for (auto& e : *list) {
            if (!e.id) continue;
            const auto o = resolved.find(*e.id);
            const auto p = placements->find(*e.id);
            if (o == resolved.end() || p == placements->end() || !stands_upright(p->second)) continue;
            const double ax = p->second.rotation[0], ay = p->second.rotation[1];
            if (!std::isfinite(ax) || !std::isfinite(ay) || !along_host({ax, ay}, o->second.host_direction)) continue;
            // The counterpart of the limit in attach_instance_axes: here the axis must lie within
            // 0.0001 radians of a world axis. A NaN angle fails.
            if (!(off_world_axes(ax, ay) < 0.0001)) continue;
            // Reversal turns the stored axis by half a turn, so (1, 0) becomes (-1, 0). The
            // components are otherwise written unscaled.
            const double s = o->second.reversed ? -1 : 1;
            push(e.fields, field_names::opening_placement_x_axis_x, float8(s * ax));
            push(e.fields, field_names::opening_placement_x_axis_y, float8(s * ay));
            // Both branches report the host wall for this opening, but only a host from the host
            // read gets the marker that opening_placement_from_stored_host looks for.
            if (const auto h = o->second.native_host) {
                push(e.fields, field_names::opening_placement_from_stored_host, InstanceField::boolean(true));
                file.attribute_value_source(*h, "native_wall", *e.id, "opening_host_wall");
            } else if (const auto host = first_ref_id(e.fields, field_names::hostId)) {
                file.attribute_value_source(*host, "native_wall", *e.id, "opening_host_wall");
            }
        }
}

std::optional<PlanVector> opening_placement_x_axis_from_fields(mep::FieldSpan fields) {
    return plan_vector(fields, field_names::opening_placement_x_axis_x, field_names::opening_placement_x_axis_y);
}

// An absent marker reads as false.
bool opening_placement_from_stored_host(mep::FieldSpan fields) {
    for (const auto& [n, f] : fields)
        if (n == field_names::opening_placement_from_stored_host && f.kind == Kind::Bool && f.flag) return true;
    return false;
}

}  // namespace rvt::research::partition_schema_mvp::openings
