// Table keys put back in step with renamed records before writing, and the
// renames of layers, line types and text styles carried into the names that
// refer to them.

#include <absl/container/flat_hash_map.h>

#include "plotwerk/current_records.hpp"
#include "plotwerk/document.hpp"
#include "plotwerk/document_table_order.hpp"

namespace plotwerk {

namespace {

using RenameMap = absl::flat_hash_map<std::string, std::string>;

// Old upper-case name -> new name, carried by record identity: the record
// that a name found before the resync (the one held under the plain key)
// is the record the name means afterwards, whatever the other records of
// the table were renamed to. So two records that swap names swap their
// references too, and a rename cycle cannot lose a record.
template <typename T>
RenameMap table_renames(const std::vector<std::string>& keys_before, const Table<T>& table) {
    RenameMap map;
    const std::vector<std::string>& keys = table.keys();
    for (std::size_t i = 0; i < keys.size() && i < keys_before.size(); ++i) {
        const std::string& old_key = keys_before[i];
        if (old_key == keys[i] || old_key.find('\0') != std::string::npos) continue;
        const std::string& name = table.at(i).name;
        if (old_key == table_key(name)) continue;
        map.insert_or_assign(old_key, name);
    }
    return map;
}

// The new name of a renamed record, or nothing.
const std::string* renamed_to(const RenameMap& map, std::string_view name) {
    if (map.empty()) return nullptr;
    auto it = map.find(table_key(name));
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

bool CadDocument::has_stale_table_keys() const {
    bool stale = false;
    for_each_table(*this, [&](const auto& table) { stale = stale || table.has_stale_keys(); });
    return stale;
}

std::size_t CadDocument::resync_table_keys() {
    const std::vector<std::string> layer_keys = layers.keys(), line_type_keys = line_types.keys(),
                                   text_style_keys = text_styles.keys();
    std::size_t count = layers.resync_stale_keys().size();
    count += line_types.resync_stale_keys().size();
    count += text_styles.resync_stale_keys().size();
    count += dim_styles.resync_stale_keys().size();
    count += app_ids.resync_stale_keys().size();
    count += views.resync_stale_keys().size();
    count += vports.resync_stale_keys().size();
    count += ucss.resync_stale_keys().size();
    count += vx_table.resync_stale_keys().size();
    count += block_records.resync_stale_keys().size();
    if (count == 0) return 0;

    const RenameMap layer_map = table_renames(layer_keys, layers);
    const RenameMap line_type_map = table_renames(line_type_keys, line_types);
    const RenameMap text_style_map = table_renames(text_style_keys, text_styles);
    if (layer_map.empty() && line_type_map.empty() && text_style_map.empty()) return count;

    // The header's names of records of the renamed tables.
    for (const CurrentRecord& r : current_records::all()) {
        if (r.naming != Naming::Name) continue;
        const RenameMap* map = r.kind == RecordKind::Layer       ? &layer_map
                               : r.kind == RecordKind::LineType  ? &line_type_map
                               : r.kind == RecordKind::TextStyle ? &text_style_map
                                                                 : nullptr;
        if (const std::string* n = map ? renamed_to(*map, header.*r.name) : nullptr) header.*r.name = *n;
    }

    // Not reported to a change recorder: the pass runs on a writer's copy.
    for (SharedEntity& slot : entities) {
        const EntityCommon& c = slot->common();
        const std::string* layer = renamed_to(layer_map, c.layer);
        const std::string* line_type = renamed_to(line_type_map, c.linetype);
        if (!layer && !line_type) continue;
        if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
        EntityCommon& m = slot->common_mut();
        if (layer) m.layer = InternedName(*layer);
        if (line_type) m.linetype = InternedName(*line_type);
        m.raw_record.reset();
    }
    for (Layer& l : layers)
        if (const std::string* n = renamed_to(line_type_map, l.line_type)) l.line_type = *n;
    return count;
}

}  // namespace plotwerk
