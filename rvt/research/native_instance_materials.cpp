/*
 * Walks native records to find which types belong to a family whose "m_eRenderModelType" is 4, and
 * which of a set of known materials an instance's parameters name. The type reader needs two
 * walks, because the family ids for the second come out of the first; the instance reader needs
 * one. Both drop a record of an unexpected shape inside the callback, so only a failed walk makes
 * a call return an error.
 */
#include "rvt/research/native_instance_materials.hpp"

#include <algorithm>
#include <limits>

#include "rvt/research/native_metadata.hpp"
#include "rvt/research/native_type_materials.hpp"

namespace rvt::research::native_rendered_content {

std::expected<native_graph_reads::Ids, rvt::error::Error> rendered_content_types(RevitFile& file,
                                                                                const native_graph_reads::Ids& types,
                                                                                const native_graph_reads::RecordWalk& walk) {
    std::map<std::uint64_t, std::uint64_t> family_of;
    // A type without a readable, non-negative family id gets no entry here and so cannot reach the
    // result.
    auto first = walk(file, native_graph_reads::walk_options(types, {2023, 2027}), [&](native_graph_reads::Record r) {
        if (!r.graph || r.graph->objects.empty() || !r.graph->objects.front().value.as_obj()) return;
        const auto* family = r.graph->objects.front().value.get("m_familyId");
        if (const auto id = native_type_materials::non_negative_id(family ? family->pointer("/m_id/m_id64") : nullptr))
            family_of.insert_or_assign(r.element_id, static_cast<std::uint64_t>(*id));
    });
    if (!first) return std::unexpected(std::move(first.error()));
    native_graph_reads::Ids families;
    // Several types may share a family; the set names each family once for the second walk.
    for (const auto& [type, family] : family_of) families.insert(family);
    native_graph_reads::Ids rendered;
    auto second = walk(file, native_graph_reads::walk_options(families, {2023, 2027}), [&](native_graph_reads::Record r) {
        if (!r.graph || r.graph->objects.empty()) return;
        const auto& root = r.graph->objects.front();
        if (root.class_name != "Family" || !root.value.as_obj()) return;
        if (native_graph_reads::integer(root.value.get("m_eRenderModelType")) == 4) rendered.insert(r.element_id);
    });
    if (!second) return std::unexpected(std::move(second.error()));
    native_graph_reads::Ids out;
    // The answer is in types again, not families: if types 11 and 12 both map to rendered family
    // 5, both come out.
    for (const auto& [type, family] : family_of)
        if (rendered.contains(family)) out.insert(type);
    return out;
}

}  // namespace rvt::research::native_rendered_content

namespace rvt::research::native_instance_materials {

std::expected<std::map<std::uint64_t, std::vector<std::uint32_t>>, rvt::error::Error> instance_parameter_materials(
    RevitFile& file, const native_graph_reads::Ids& instances, const std::set<std::uint32_t>& known,
    const native_graph_reads::RecordWalk& walk) {
    std::map<std::uint64_t, std::vector<std::uint32_t>> out;
    auto walked = walk(file, native_graph_reads::walk_options(instances, {2023, 2027}), [&](native_graph_reads::Record r) {
        if (!r.graph || r.graph->objects.empty()) return;
        const auto& graph = *r.graph;
        const auto& root = graph.objects.front();
        if (root.class_name != "FamilyInstance" || !root.value.as_obj()) return;
        const auto* pointer = root.value.get("m_pInstParams");
        if (!pointer || !pointer->as_obj()) return;
        // The pointer belongs to the root, hence holder 0.
        const auto target = native_graph_reads::resolve_pointer(graph, 0, *pointer);
        if (!target || graph.objects[*target].class_name != "FamilyParams") return;
        const auto* params = graph.objects[*target].value.get("m_params");
        const auto* list = params ? params->as_list() : nullptr;
        if (!list) return;
        std::vector<std::uint32_t> materials;
        for (const auto& item : *list) {
            const auto* elem = item.get("m_elemId");
            if (!elem) continue;
            const auto id = native_metadata::identifier(*elem);
            // The range test has to precede the narrowing: 4294967296 would wrap to 0 and could
            // then match a known material 0.
            if (!id || *id < 0 || *id > std::numeric_limits<std::uint32_t>::max()) continue;
            const auto m = static_cast<std::uint32_t>(*id);
            // The linear search keeps first-seen order: ids 7, 9, 7, all known, give 7, 9.
            if (known.contains(m) && std::find(materials.begin(), materials.end(), m) == materials.end()) materials.push_back(m);
        }
        // An instance without a known material gets no entry, not an empty list.
        if (!materials.empty()) out.insert_or_assign(r.element_id, std::move(materials));
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

}  // namespace rvt::research::native_instance_materials
