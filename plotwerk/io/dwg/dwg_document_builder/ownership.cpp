// Ownership: every entity's owner block record, and every block record's
// entity list. R13 to R2000 files chain a block's entities from its first
// to its last through next-entity links; the chain gives their order. From
// R2004 on the block record lists its entities, and that list gives it:
// the entity list's order is not the file's, as polylines and meshes join
// it only once their vertices are read.

#include <fmt/format.h>

#include "plotwerk/document_changes.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

// The block's entities along the chain from first to last; a missing
// link, a loop or a null link ends it.
std::vector<Handle> walk_chain(Handle first, Handle last, const HandleHashMap<Handle>& next) {
    std::vector<Handle> chain;
    HandleSet visited;
    for (Handle h = first; !h.is_null();) {
        if (!visited.insert(h).second) break;
        auto link = next.find(h);
        if (link == next.end()) break;
        chain.push_back(h);
        if (h == last) break;
        h = link->second;
    }
    return chain;
}

}  // namespace

void rebuild_block_membership(CadDocument& doc, const HandleHashMap<Handle>* overrides,
                              const HandleHashMap<std::uint64_t>* offsets,
                              const HandleHashMap<std::vector<Handle>>* orders) {
    HandleSet records;
    for (const BlockRecord& b : doc.block_records) records.insert(b.handle);
    const Handle paper = doc.header.paper_space_block_record;
    const Handle model = doc.header.model_space_block_record;
    const bool paper_known = records.contains(paper);

    HandleHashMap<std::vector<Handle>> members;
    for (SharedEntity& slot : doc.entities) {
        if (is_block_marker(*slot) || slot->get_if<AttributeEntity>()) continue;
        const EntityCommon& common = slot->common();
        Handle owner = common.owner_handle;
        if (overrides)
            if (auto it = overrides->find(common.handle); it != overrides->end() && !it->second.is_null())
                owner = it->second;
        if (owner.is_null()) owner = common.paper_space == 1 && paper_known ? paper : model;
        if (owner != common.owner_handle) {
            change_entity_slot(doc, slot).common_mut().owner_handle = owner;
        }
        if (records.contains(owner)) members[owner].push_back(slot->handle());
    }

    for (BlockRecord& b : doc.block_records) {
        std::vector<Handle> list;
        if (auto it = members.find(b.handle); it != members.end()) list = std::move(it->second);
        HandleHashMap<std::uint64_t> key;
        const std::vector<Handle>* order = nullptr;
        if (!orders) {
            if (!b.entity_handles.empty()) order = &b.entity_handles;
        } else if (auto it = orders->find(b.handle); it != orders->end() && !it->second.empty()) {
            order = &it->second;
        }
        if (order) {
            for (std::size_t i = 0; i < order->size(); ++i) key.try_emplace((*order)[i], i);
        } else if (offsets) {
            for (const Handle h : list)
                if (auto it = offsets->find(h); it != offsets->end()) key.try_emplace(h, it->second);
        }
        if (!key.empty())
            std::stable_sort(list.begin(), list.end(), [&](Handle a, Handle c) {
                auto ka = key.find(a), kc = key.find(c);
                return (ka == key.end() ? UINT64_MAX : ka->second) < (kc == key.end() ? UINT64_MAX : kc->second);
            });
        b.entity_handles = std::move(list);
    }
}

void run_ownership(BuildState& s) {
    CadDocument& doc = s.doc;
    const auto start = Clock::now();
    HandleHashMap<Handle> overrides;
    HandleHashMap<std::uint64_t> offsets;
    // Each block's order: its entity chain, else its record's own list.
    HandleHashMap<std::vector<Handle>> orders = std::move(s.block_owned_handles);
    s.block_owned_handles = {};
    const bool chained = s.reader.dwg_version() < DwgVersion::AC18;
    if (chained) {
        HandleHashMap<std::vector<Handle>> chains;
        for (const CommittedTable& e : s.tables) {
            if (!e.is<tables::BlockHeaderData>()) continue;
            std::vector<Handle> chain;
            if (e.first_entity && e.last_entity && !s.next_entity.empty())
                chain = walk_chain(*e.first_entity, *e.last_entity, s.next_entity);
            for (const Handle h : chain) overrides.insert_or_assign(h, e.handle);
            chains.insert_or_assign(e.handle, std::move(chain));
        }
        for (auto& [block, chain] : chains)
            if (!chain.empty()) orders.insert_or_assign(block, std::move(chain));
        offsets.reserve(s.catalogue.size());
        for (const CatalogEntry& c : s.catalogue) offsets.insert_or_assign(c.handle, c.offset);
    }
    rebuild_block_membership(doc, chained ? &overrides : nullptr, chained ? &offsets : nullptr, &orders);
    s.perf_line(fmt::format("ownership={:.1f}ms entities={} blocks={}", millis_since(start), doc.entities.size(),
                            doc.block_records.size()));
}

}  // namespace plotwerk::io::dwg::builder
