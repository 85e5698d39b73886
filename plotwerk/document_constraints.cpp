#include "plotwerk/document_constraints.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"

namespace plotwerk {

namespace {

using Edge = std::pair<std::int32_t, std::int32_t>;  // start and end vertex id

bool names_an_edge(const objects::AssocPersistentSubentId& id) {
    std::string_view name = id.class_name;
    if (name.empty()) name = objects::AssocPersistentSubentId::resolved_class_name(id.code);
    constexpr std::string_view suffix = "EdgePersSubentId";
    return name.size() > 15 && name.ends_with(suffix);
}

// The vertex ids in order along the edges, when they cover exactly
// `vertex_count` vertices.
std::optional<std::vector<std::int32_t>> chain_of(const std::vector<Edge>& edges, std::size_t vertex_count) {
    // Ordered maps: the first vertex is the smallest start, and an edge
    // entered later for the same start replaces the earlier one.
    std::map<std::int32_t, std::int32_t> successor;
    std::set<std::int32_t> ends;
    for (const auto& [start, end] : edges) {
        successor.insert_or_assign(start, end);
        ends.insert(end);
    }
    if (successor.empty()) return std::nullopt;
    std::int32_t first = successor.begin()->first;
    for (const auto& [start, end] : successor)
        if (!ends.contains(start)) {
            first = start;
            break;
        }
    std::vector<std::int32_t> chain{first};
    for (auto it = successor.find(first); it != successor.end() && chain.size() < vertex_count;
         it = successor.find(chain.back())) {
        if (std::find(chain.begin(), chain.end(), it->second) != chain.end()) break;  // a cycle closes
        chain.push_back(it->second);
    }
    if (chain.size() != vertex_count) return std::nullopt;
    return chain;
}

}  // namespace

std::size_t restore_constraint_vertex_ids(CadDocument& doc) {
    HandleHashMap<std::vector<Edge>> edges;
    for (const auto& [key, object] : doc.objects) {
        const AssociativeObject* a = object.get_if<AssociativeObject>();
        const auto* dep = a ? std::get_if<objects::AssocGeomDependency>(&a->data) : nullptr;
        if (!dep || !names_an_edge(dep->subent_id) || dep->subent_id.values.size() < 3) continue;
        edges[dep->dependency.handle_a].emplace_back(dep->subent_id.values[1], dep->subent_id.values[2]);
    }
    if (edges.empty()) return 0;

    std::vector<std::pair<Handle, std::vector<std::int32_t>>> changes;
    for (const SharedEntity& e : doc.entities) {
        const LwPolyline* p = e->get_if<LwPolyline>();
        if (!p) continue;
        if (std::any_of(p->vertices.begin(), p->vertices.end(), [](const LwVertex& v) { return v.id != 0; }))
            continue;
        auto it = edges.find(e->handle());
        if (it == edges.end()) continue;
        if (auto chain = chain_of(it->second, p->vertices.size())) changes.emplace_back(e->handle(), std::move(*chain));
    }
    std::size_t changed = 0;
    for (auto& [handle, chain] : changes) {
        // Through the document: recorded, copied when shared, its cached
        // record dropped since the ids are now its own.
        EntityType* e = doc.get_entity_mut(handle);
        LwPolyline* p = e ? e->get_if_mut<LwPolyline>() : nullptr;
        if (!p || p->vertices.size() != chain.size()) continue;
        for (std::size_t i = 0; i < chain.size(); ++i) p->vertices[i].id = chain[i];
        ++changed;
    }
    return changed;
}

}  // namespace plotwerk
