/*
 * Joins instance, symbol and family records into one type and two names per instance. A single
 * walk fills maps keyed by element id, and the join starts only when it has ended, so the order in
 * which records arrive does not matter. The names are reached from the instance's master symbol,
 * then from that symbol's family; a gap on this path drops the instance without an error.
 */
#include "rvt/research/native_instance_types.hpp"

#include <set>

namespace rvt::research::native_instance_types {

namespace {

using native_graph_reads::Record;

// A missing, zero or negative id all give nullopt, so the cast cannot wrap and callers need one
// test.
std::optional<std::uint64_t> positive(const native_graph_reads::Fv* value) {
    const auto id = native_graph_reads::identifier(value);
    if (!id || *id <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(*id);
}

}  // namespace

std::optional<std::string> text(std::span<const GraphObject> objects, std::string_view class_name) {
    for (const auto& o : objects) {
        if (o.class_name != class_name) continue;
        const auto* name = o.value.as_obj() ? o.value.get("m_name") : nullptr;
        const auto* s = name ? name->as_str() : nullptr;
        // The first object of the class decides: if its name is missing or empty, later ones are
        // not tried.
        if (!s || s->empty()) return std::nullopt;
        return *s;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> root_id(std::span<const GraphObject> objects, std::string_view member) {
    if (objects.empty() || !objects.front().value.as_obj()) return std::nullopt;
    return positive(objects.front().value.get(member));
}

bool in_group(std::span<const GraphObject> objects) {
    for (const auto& o : objects)
        if (o.class_name == "ElementGroupMembership" && o.value.as_obj() && positive(o.value.get("m_groupId"))) return true;
    return false;
}

std::expected<std::map<std::uint64_t, InstanceType>, rvt::error::Error> instance_types(
    RevitFile& file, const native_graph_reads::Ids& instances, const native_graph_reads::RecordWalk& walk) {
    std::map<std::uint64_t, std::uint64_t> masters_of_types, type_families, instance_symbols, instance_masters;
    std::map<std::uint64_t, std::string> type_names, family_names;
    std::set<std::uint64_t> grouped;
    auto options = native_graph_reads::walk_options(instances, {2015, 2027});
    // Symbol and family ids are not known before the walk, so these records are requested by
    // class.
    options.classes = {"FamilySymbol", "Family"};
    auto walked = walk(file, options, [&](Record r) {
        if (!r.graph || !r.class_name) return;
        const auto& objects = r.graph->objects;
        const std::uint64_t id = r.element_id;
        if (*r.class_name == "Family") {
            if (auto name = text(objects, "Family")) family_names.insert_or_assign(id, std::move(*name));
        } else if (*r.class_name == "FamilySymbol") {
            // Kept even if the name or family is missing, since the check of grouped instances
            // needs only the master.
            if (const auto master = root_id(objects, "m_masterId")) masters_of_types.insert_or_assign(id, *master);
            auto name = text(objects, "SymbolInfo");
            const auto family = root_id(objects, "m_familyId");
            if (name && family) {
                type_names.insert_or_assign(id, std::move(*name));
                type_families.insert_or_assign(id, *family);
            }
        } else if (*r.class_name == "FamilyInstance" && instances.contains(id)) {
            std::optional<std::uint64_t> symbol;
            for (const auto& o : objects)
                if (o.class_name == "InstanceInfo") {
                    if (o.value.as_obj()) symbol = positive(o.value.get("m_symbolId"));
                    break;
                }
            const auto master = root_id(objects, "m_masterSymbolId");
            // Both maps are filled together or not at all, which is why the join can use at() on
            // the symbols.
            if (!symbol || !master) return;
            instance_symbols.insert_or_assign(id, *symbol);
            instance_masters.insert_or_assign(id, *master);
            if (in_group(objects)) grouped.insert(id);
        }
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    std::map<std::uint64_t, InstanceType> out;
    for (const auto& [instance, master] : instance_masters) {
        const std::uint64_t symbol = instance_symbols.at(instance);
        std::uint64_t type = symbol;
        // A grouped instance takes its master as type, provided its symbol is that master or
        // points to it. With symbol 50 and master 40, it gets type 40 if 50 maps to 40, and is
        // dropped if 50 maps to 41 or to nothing. Ungrouped, it keeps type 50, with the names
        // still read from 40.
        if (grouped.contains(instance)) {
            const auto m = masters_of_types.find(symbol);
            if (symbol != master && (m == masters_of_types.end() || m->second != master)) continue;
            type = master;
        }
        const auto name = type_names.find(master);
        const auto family = type_families.find(master);
        if (name == type_names.end() || family == type_families.end()) continue;
        const auto family_name = family_names.find(family->second);
        if (family_name == family_names.end()) continue;
        out.emplace(instance, InstanceType{type, name->second, family_name->second});
    }
    return out;
}

}  // namespace rvt::research::native_instance_types
