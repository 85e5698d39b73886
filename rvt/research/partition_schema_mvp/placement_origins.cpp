/*
 * Gives doors without a host the origin of their own placement. The ids of qualifying doors are
 * collected first, so that one scan of the file serves them all, and the origin is then written as
 * three fields that opening_placement_origin_from_fields reads back as a point. A failed scan
 * leaves the doors unchanged.
 */
#include "rvt/research/partition_schema_mvp/placement_origins.hpp"

#include <cmath>
#include <set>

#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/openings.hpp"

namespace rvt::research::partition_schema_mvp::placement_origins {

namespace {

// Needs an id for the lookup. The geometry flag excludes a door only when it is a true Bool; a
// false one does not.
bool qualifies(const DecodedElement& door) {
    if (!door.id || has_field(door.fields, field_names::hostId)) return false;
    for (const auto& [n, f] : door.fields)
        if (n == field_names::type_without_geometry && f.kind == InstanceField::Kind::Bool && f.flag) return false;
    return true;
}

}  // namespace

void attach_opening_placement_origins(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& doors) {
    std::set<std::uint32_t> ids;
    for (const auto& d : doors)
        if (qualifies(d)) ids.insert(*d.id);
    if (ids.empty() || release < 2024 || release > 2027) return;
    const auto placements = partition_instance_transforms::scan_transforms_in_layout(file, release, ids);
    if (!placements) return;
    for (auto& d : doors) {
        // Tested again because the lookup goes by id alone, and a door that does not qualify could
        // share its id with one that does.
        if (!qualifies(d)) continue;
        const auto p = placements->find(*d.id);
        if (p == placements->end() || !openings::stands_upright(p->second)) continue;
        const auto& o = p->second.origin;
        // All three coordinates are checked before the first push, so a door gets the whole point
        // or none of it.
        if (!std::isfinite(o[0]) || !std::isfinite(o[1]) || !std::isfinite(o[2])) continue;
        push(d.fields, field_names::opening_placement_origin_x, float8(o[0]));
        push(d.fields, field_names::opening_placement_origin_y, float8(o[1]));
        push(d.fields, field_names::opening_placement_origin_z, float8(o[2]));
    }
}

std::optional<mep::Point3> opening_placement_origin_from_fields(mep::FieldSpan fields) {
    return mep::point_from_fields(fields, field_names::opening_placement_origin_x, field_names::opening_placement_origin_y,
                                  field_names::opening_placement_origin_z);
}

}  // namespace rvt::research::partition_schema_mvp::placement_origins
