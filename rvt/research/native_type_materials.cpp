/*
 * Reads the material map at the root of each type's record and sorts the findings into three
 * collections of increasing strictness: types that have a map, types whose map has entries, and
 * types whose entries name a known material. One walk fills them all, and a failed walk returns
 * its error instead.
 */
#include "rvt/research/native_type_materials.hpp"

#include <algorithm>
#include <limits>

namespace rvt::research::native_type_materials {

namespace {

// Material id of an entry that has no material assigned.
constexpr std::int64_t kUnset = -1;

// A signed value, or an unsigned one below 2^63.
std::optional<std::int64_t> signed_value(const native_graph_reads::Fv* value) { return native_graph_reads::integer(value); }

}  // namespace

std::optional<std::int64_t> non_negative_id(const native_graph_reads::Fv* value) {
    const auto v = signed_value(value);
    if (!v || *v < 0) return std::nullopt;
    return v;
}

std::expected<GeometryMaps, rvt::error::Error> geometry_maps(RevitFile& file, const native_graph_reads::Ids& types,
                                                             const std::set<std::uint32_t>& known,
                                                             const native_graph_reads::RecordWalk& walk) {
    GeometryMaps out;
    auto walked = walk(file, native_graph_reads::walk_options(types, {2023, 2027}), [&](native_graph_reads::Record r) {
        if (!r.graph || r.graph->objects.empty()) return;
        const auto& root = r.graph->objects.front().value;
        if (!root.as_obj()) return;
        const auto* map = root.get("m_geomTag2MaterialId");
        const auto* entries = map ? map->as_list() : nullptr;
        if (!entries) return;
        // Recorded before the entries are looked at, so a type with an empty map appears here but
        // not in families.
        out.mapped.insert(r.element_id);
        const auto* family_id = root.get("m_familyId");
        const auto family = non_negative_id(family_id ? family_id->pointer("/m_id/m_id64") : nullptr);
        if (entries->empty()) return;
        GeometryMaterials found{family, {}, false};
        bool all_unset = true;
        for (const auto& entry : *entries) {
            const auto material = signed_value(entry.pointer("/second/m_id/m_id64"));
            // An unreadable id is not equal to -1, so it counts as neither unset nor a material,
            // and it makes all_unset false.
            const bool unset = material == kUnset;
            all_unset = all_unset && unset;
            if (unset) {
                found.has_unset = true;
            } else if (material && *material >= 0 && *material <= std::numeric_limits<std::uint32_t>::max()) {
                const auto m = static_cast<std::uint32_t>(*material);
                if (known.contains(m) && std::find(found.materials.begin(), found.materials.end(), m) == found.materials.end())
                    found.materials.push_back(m);
            }
        }
        out.families.insert_or_assign(r.element_id, std::pair{family, all_unset});
        // With known {7}, entries -1, 7, 7, 9 give materials {7} with has_unset true; entries -1,
        // 9 give no element in maps.
        if (!found.materials.empty()) out.maps.insert_or_assign(r.element_id, std::move(found));
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

}  // namespace rvt::research::native_type_materials
