#include "plotwerk/passes/resolve_references.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "plotwerk/current_records.hpp"
#include "plotwerk/document.hpp"
#include "plotwerk/document_table_order.hpp"
#include "plotwerk/entities/sub_record_handles.hpp"
#include "plotwerk/passes/handle_fields.hpp"
#include "plotwerk/passes/handle_moves.hpp"
#include "plotwerk/passes/xrecord_properties.hpp"
#include "plotwerk/table_key.hpp"
#include "support/text.hpp"

namespace plotwerk::passes {

namespace {

// The next handle, the seed passed over. A drawing holds far fewer records
// than there are handles, so a free one is always found; were none left,
// the null handle (the record keeps what it had).
Handle counter_allocation(CadDocument& doc) {
    return doc.allocate_handles(1, HandleAllocator::From::Counter).value_or(Handle{});
}

// The document's allocation, from the seed up.
Handle seeded_allocation(CadDocument& doc) { return doc.allocate_handle().value_or(Handle{}); }

bool is_acad(std::string_view name) {
    return name.size() == 4 && support::text::equals_ignore_ascii_case(name, "acad");
}

// "ACAD" first; the other records follow in their order. Records whose
// names share a key stay apart (the table's duplicate keys), so the
// rebuild never loses one.
void put_acad_first(CadDocument& doc) {
    if (doc.app_ids.empty() || is_acad(doc.app_ids.at(0).name)) return;
    const AppId* acad = doc.app_ids.get("ACAD");
    if (acad == nullptr) return;
    std::size_t acad_pos = static_cast<std::size_t>(acad - &doc.app_ids.at(0));
    Table<AppId> rebuilt;
    rebuilt.set_handle(doc.app_ids.handle());
    rebuilt.add_allow_duplicate(doc.app_ids.at(acad_pos));
    for (std::size_t i = 0; i < doc.app_ids.size(); ++i)
        if (i != acad_pos) rebuilt.add_allow_duplicate(doc.app_ids.at(i));
    doc.app_ids = std::move(rebuilt);
}

// Calls f(table, header slot) for the ten tables with the header's slot
// of their control, in the order the controls are repaired.
template <typename F>
void for_each_control(CadDocument& doc, F&& f) {
    HeaderVariables& hv = doc.header;
    f(doc.vports, hv.vports_control);
    f(doc.line_types, hv.line_types_control);
    f(doc.layers, hv.layers_control);
    f(doc.text_styles, hv.text_styles_control);
    f(doc.views, hv.views_control);
    f(doc.ucss, hv.ucss_control);
    f(doc.app_ids, hv.app_ids_control);
    f(doc.dim_styles, hv.dim_styles_control);
    f(doc.block_records, hv.block_records_control);
    f(doc.vx_table, hv.vx_table_control);
}

// A record a new drawing starts with: where it stands and the handle it is
// given there.
struct DefaultRecord {
    enum class Place : std::uint8_t { Control, Record, BlockBegin, BlockEnd, Object };
    Place place;
    std::size_t table = 0;  // Control, Record: in the order of for_each_table
    std::string name;       // Record, BlockBegin, BlockEnd: the record's; Object: its kind
    Handle handle;
};
using Place = DefaultRecord::Place;

// The records of a new drawing, taken once from one.
const std::vector<DefaultRecord>& new_drawing_records() {
    static const std::vector<DefaultRecord> records = [] {
        const CadDocument fresh;
        std::vector<DefaultRecord> out;
        std::size_t i = 0;
        for_each_table(fresh, [&](const auto& table) {
            out.push_back({Place::Control, i, {}, table.handle()});
            for (const auto& r : table) out.push_back({Place::Record, i, r.name, r.handle});
            ++i;
        });
        for (const BlockRecord& b : fresh.block_records) {
            out.push_back({Place::BlockBegin, 0, b.name, b.block_entity_handle});
            out.push_back({Place::BlockEnd, 0, b.name, b.block_end_handle});
        }
        for (const auto& [key, object] : fresh.objects)
            out.push_back({Place::Object, 0, std::string(object.dxf_name()), key});
        std::erase_if(out, [](const DefaultRecord& d) { return d.handle.is_null(); });
        return out;
    }();
    return records;
}

// Calls f with the table at a position of for_each_table.
template <typename F>
void with_table_at(CadDocument& doc, std::size_t at, F&& f) {
    std::size_t i = 0;
    for_each_table(doc, [&](auto& table) {
        if (i++ == at) f(table);
    });
}

// The table records a file gave: (handle, position in
// FileRecords::records), in handle order.
using GivenAt = std::vector<std::pair<Handle, std::size_t>>;

// Whether the drawing still holds the default where a new drawing put it,
// under the handle it gave it: the file replaced it with none of its own.
// A record the file gave in the same place under the same handle is the
// file's, never the default.
bool stands(CadDocument& doc, const DefaultRecord& d, const HandleSet& markers, const FileRecords& file,
            const GivenAt& given) {
    bool found = false;
    switch (d.place) {
    case Place::Control:
        with_table_at(doc, d.table, [&](auto& table) {
            found = table.handle() == d.handle &&
                    std::ranges::find(file.controls, std::pair<const void*, Handle>{&table, d.handle}) ==
                        file.controls.end();
        });
        return found;
    case Place::Record:
        with_table_at(doc, d.table, [&](auto& table) {
            const auto* r = table.get(d.name);
            if (!r || r->handle != d.handle) return;
            const auto at = std::ranges::equal_range(given, d.handle, {}, &std::pair<Handle, std::size_t>::first);
            const std::string key = table_key(d.name);
            found = std::ranges::none_of(at, [&](const auto& g) {
                const auto& [t, name, h] = file.records[g.second];
                return t == &table && (!name || *name == key);
            });
        });
        return found;
    case Place::BlockBegin:
    case Place::BlockEnd: {
        // A begin or end the file read as an entity is the file's.
        const BlockRecord* b = doc.block_records.get(d.name);
        return b && !markers.contains(d.handle) &&
               (d.place == Place::BlockBegin ? b->block_entity_handle : b->block_end_handle) == d.handle;
    }
    case Place::Object: {
        if (file.objects) return false;
        const ObjectType* o = doc.objects.find(d.handle);
        return o && o->dxf_name() == d.name;
    }
    }
    return false;
}

// A block record of the new drawing that made way takes what names it
// (moved: old handle to new): the header (followed by the caller), its
// block begin and end, the entities it owns and the layouts of its space.
// Where a record of the file holds the old handle too, a block record among
// them, what names the handle is left to it.
void follow_moved_block_records(CadDocument& doc, const HandleHashMap<Handle>& moved) {
    if (moved.empty()) return;
    HandleHashMap<Handle> map = moved;
    for (const BlockRecord& b : doc.block_records) map.erase(b.handle);
    if (map.empty()) return;
    for (SharedEntity& slot : doc.entities) {
        const Handle owner = slot->common().owner_handle;
        if (!map.contains(owner)) continue;
        if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
        remap_handle(map, slot->common_mut().owner_handle);
    }
    for (auto& [key, object] : doc.objects)
        if (Layout* l = object.get_if_mut<Layout>()) remap_handle(map, l->block_record_handle);
}

// Re-keys renumbered objects in one rebuild of the map (one erase per
// object would shift the map's order once per renumbered object): the
// others keep their order, the renumbered ones follow in list order, as if
// each had been taken out and inserted again.
void rekey_objects(CadDocument& doc, const RenumberList& renumbered) {
    if (renumbered.empty()) return;
    std::vector<Handle> keys;
    keys.reserve(renumbered.size());
    for (const auto& [old_handle, new_handle] : renumbered) keys.push_back(old_handle);
    std::vector<std::optional<ObjectType>> moved = take_objects(doc, keys);
    for (std::size_t i = 0; i < renumbered.size(); ++i) {
        if (!moved[i]) continue;
        moved[i]->set_handle(renumbered[i].second);
        doc.objects.insert_or_assign(renumbered[i].second, std::move(*moved[i]));
    }
}

struct BlockFix {
    Handle old_handle, new_handle, block_record;
    bool begin = false;
};

// Each fix moves the begin (or end) of its block record: of the Block (or
// BlockEnd) entities that carry the old handle, the one the record owns
// (the read makes a block's begin its record's), else the first that no
// fix took. Blocks may share a handle, so the owner tells them apart. One
// walk finds every entity the fixes move, one more maps each old handle
// again to the last entity that still carries it.
void apply_block_fixes(CadDocument& doc, const std::vector<BlockFix>& fixes) {
    using Kind = std::pair<Handle, bool>;                    // old handle, begin
    using Owned = std::tuple<Handle, bool, Handle>;          // and its owner
    struct Found {
        std::vector<std::size_t> positions;  // in entity order
        std::size_t next = 0;                // the first one not taken yet
    };
    absl::flat_hash_map<Kind, Found> of_kind;
    for (const BlockFix& fix : fixes)
        if (!fix.old_handle.is_null()) of_kind.try_emplace(Kind{fix.old_handle, fix.begin});
    if (of_kind.empty()) return;
    absl::flat_hash_map<Owned, Found> owned;
    for (std::size_t i = 0; i < doc.entities.size(); ++i) {
        const EntityType& e = *doc.entities[i];
        const bool begin = e.get_if<Block>() != nullptr;
        if (!begin && e.get_if<BlockEnd>() == nullptr) continue;
        const auto it = of_kind.find(Kind{e.handle(), begin});
        if (it == of_kind.end()) continue;
        it->second.positions.push_back(i);
        owned[Owned{e.handle(), begin, e.common().owner_handle}].positions.push_back(i);
    }
    std::vector<bool> taken(doc.entities.size(), false);
    auto take_from = [&taken](Found& found) -> std::optional<std::size_t> {
        while (found.next < found.positions.size() && taken[found.positions[found.next]]) ++found.next;
        if (found.next == found.positions.size()) return std::nullopt;
        taken[found.positions[found.next]] = true;
        return found.positions[found.next++];
    };
    std::vector<std::optional<std::size_t>> moved(fixes.size());
    for (std::size_t f = 0; f < fixes.size(); ++f) {
        const BlockFix& fix = fixes[f];
        if (fix.old_handle.is_null()) continue;
        if (auto it = owned.find(Owned{fix.old_handle, fix.begin, fix.block_record}); it != owned.end())
            moved[f] = take_from(it->second);
    }
    for (std::size_t f = 0; f < fixes.size(); ++f)
        if (!moved[f] && !fixes[f].old_handle.is_null())
            moved[f] = take_from(of_kind.find(Kind{fixes[f].old_handle, fixes[f].begin})->second);

    HandleSet old_handles;
    for (std::size_t f = 0; f < fixes.size(); ++f) {
        if (!moved[f]) continue;
        SharedEntity& slot = doc.entities[*moved[f]];
        if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
        slot->common_mut().handle = fixes[f].new_handle;
        slot->common_mut().owner_handle = fixes[f].block_record;
        old_handles.insert(fixes[f].old_handle);
    }
    if (old_handles.empty()) return;
    for (const Handle h : old_handles) doc.entity_index.erase(h);
    for (std::size_t i = 0; i < doc.entities.size(); ++i)
        if (const Handle h = doc.entities[i]->handle(); old_handles.contains(h)) doc.entity_index[h] = i;
    for (std::size_t f = 0; f < fixes.size(); ++f)
        if (moved[f]) doc.entity_index[fixes[f].new_handle] = *moved[f];
}

template <typename V>
void move_key(HandleHashMap<V>& map, Handle from, Handle to, auto&& rewrite) {
    auto node = map.extract(from);
    if (node.empty()) return;
    rewrite(node.mapped());
    map.insert_or_assign(to, std::move(node.mapped()));
}

template <typename V>
void move_key(OrderedHandleMap<V>& map, Handle from, Handle to, auto&& rewrite) {
    auto value = map.erase(from);
    if (!value) return;
    rewrite(*value);
    map.insert_or_assign(to, std::move(*value));
}

// An entity whose handle a table record holds (its handle was given before
// the record was read, or the file gave both the same) takes a new one, with
// a notification: a written file keeps one record per handle. The records
// it holds name it again; what else the file meant for it follows with the
// moves.
void give_entities_their_own_handles(CadDocument& doc, const HandleSet& records, HandleMoves& moves) {
    if (records.empty()) return;
    for (std::size_t i = 0; i < doc.entities.size(); ++i) {
        const EntityType& e = *doc.entities[i];
        const Handle old_handle = e.handle();
        if (!records.contains(old_handle) || is_block_marker(e)) continue;
        const Handle h = counter_allocation(doc);
        doc.notifications.notify_new_handle(handle_in_use_note("Entity", old_handle, h));
        moves.add(old_handle, h, RecordFamily::Entity);
        SharedEntity& slot = doc.entities[i];
        if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
        renumber_entity(*slot, h);
        if (auto it = doc.entity_index.find(old_handle); it != doc.entity_index.end() && it->second == i)
            doc.entity_index.erase(it);
        doc.entity_index[h] = i;
    }
}

}  // namespace

// Records read without a handle, and entities read with one that an entity
// read before holds, take theirs now that the whole file is read, in the
// order they were read and above every handle the file holds, so that none
// takes a handle that a record read after it brings. An
// entity's handle comes before those of its own records (an insert's
// attributes and SEQEND, a polyline's vertices); the block record that
// lists the entity, or whose begin it is, names it by the handle too.
void give_handle_less_records_their_handles(CadDocument& doc, std::span<CadDocument::WaitingRecord> waiting,
                                            HandleMoves& moves) {
    using Placed = CadDocument::WaitingRecord::Placed;
    // The waiting entities, in the order placed: ascending positions.
    std::vector<std::pair<const Placed*, Handle>> placed;
    for (const CadDocument::WaitingRecord& w : waiting)
        if (const Placed* p = std::get_if<Placed>(&w.place)) placed.emplace_back(p, w.read);
    std::size_t next = 0;
    for (std::size_t i = 0; i < doc.entities.size(); ++i) {
        while (next < placed.size() && placed[next].first->position < i) ++next;
        const bool waits =
            next < placed.size() && placed[next].first->position == i && doc.entities[i]->handle().is_null();
        const Placed* own = waits ? placed[next].first : nullptr;
        const Handle repeated = waits ? placed[next].second : Handle{};
        bool records = false;
        for_each_sub_record_handle(std::as_const(*doc.entities[i]), [&](Handle h) { records = records || h.is_null(); });
        if (!own && !records) continue;
        SharedEntity& slot = doc.entities[i];
        if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
        EntityType& entity = *slot;
        if (own) {
            const Handle h = seeded_allocation(doc);
            if (!repeated.is_null()) {
                doc.notifications.notify_new_handle(handle_in_use_note("Entity", repeated, h));
                moves.add(repeated, h, RecordFamily::Entity);
                // Its own records name it by the handle it was read with.
                entity.common_mut().handle = repeated;
            }
            renumber_entity(entity, h);
            doc.entity_index[h] = i;
            if (BlockRecord* record = doc.block_records.get_mut(own->block_record)) {
                Handle* listed = own->slot == CadDocument::WaitingRecord::kBlockBegin ? &record->block_entity_handle
                                 : own->slot < record->entity_handles.size() ? &record->entity_handles[own->slot]
                                                                             : nullptr;
                if (listed && listed->is_null()) *listed = h;
            }
        }
        for_each_sub_record_handle(entity, [&](Handle& h) {
            if (h.is_null()) h = seeded_allocation(doc);
        });
    }
}

// Table records without a handle take theirs, table by table, each its
// own, with what the file gave with them. One that gave up, as it was read, a handle another record holds is
// said, and takes with it what the file filed under that handle for it;
// what else the file meant for it follows with the moves.
void give_table_records_their_handles(CadDocument& doc, std::span<CadDocument::WaitingRecord> waiting,
                                      HandleMoves& moves) {
    using InTable = CadDocument::WaitingRecord::InTable;
    using Control = CadDocument::WaitingRecord::Control;
    // The controls first, in the order they waited, each with what the
    // file gave with it (the control that kept the handle keeps its own).
    for (CadDocument::WaitingRecord& w : waiting) {
        const Control* c = std::get_if<Control>(&w.place);
        if (!c) continue;
        for_each_control(doc, [&](auto& table, Handle& header_slot) {
            if (&table != c->table || table.handle() != w.read) return;
            const Handle h = seeded_allocation(doc);
            table.set_handle(h);
            header_slot = h;
            file_what_it_brought(doc, h, w.read, std::move(w.filed));
            doc.notifications.notify_new_handle(handle_in_use_note("Table control", w.read, h));
            moves.add(w.read, h, RecordFamily::TableRecord);
        });
    }
    // The waiting ones of each table and name, in the order they waited (a
    // table that keeps records of one name apart holds several): the first
    // by name, each chained to the next.
    constexpr std::size_t kNone = SIZE_MAX;
    absl::flat_hash_map<std::pair<const void*, std::string>, std::size_t> by_name;
    std::vector<std::size_t> next(waiting.size(), kNone);
    for (std::size_t i = waiting.size(); i-- > 0;) {
        const InTable* in = std::get_if<InTable>(&waiting[i].place);
        if (!in) continue;
        auto [it, fresh] = by_name.try_emplace({in->table, in->key}, i);
        if (!fresh) next[i] = std::exchange(it->second, i);
    }
    for_each_table(doc, [&](auto& table) {
        for (auto& r : table) {
            if (!r.handle.is_null()) continue;
            r.handle = seeded_allocation(doc);
            if (by_name.empty()) continue;
            auto it = by_name.find(std::pair<const void*, std::string>{&table, table_key(r.name)});
            if (it == by_name.end()) continue;
            CadDocument::WaitingRecord& w = waiting[it->second];
            if (next[it->second] == kNone) by_name.erase(it);
            else it->second = next[it->second];
            // Its extension dictionary's owner is settled with the others'
            // (settle_ownership).
            file_what_it_brought(doc, r.handle, w.read, std::move(w.filed));
            if (w.read.is_null()) continue;
            doc.notifications.notify_new_handle(handle_in_use_note("Table record", w.read, r.handle));
            moves.add(w.read, r.handle, RecordFamily::TableRecord);
        }
    });
}

namespace {

// The records written with an entity that can stand on its handle, by
// kind, as take_off_owner_handle counts them.
enum OffOwner : std::size_t { kVertex, kFace, kAttribute, kSeqend, kOffOwnerKinds };
using OffOwnerCounts = std::array<std::uint64_t, kOffOwnerKinds>;

// A record written with an entity that stands on the entity's own handle
// (an R12 writer gives each polyline's first vertex the polyline's): the
// entity keeps the handle, and what the file names by it; the record takes
// a new one. Counted by kind into `counts`, said once for the drawing.
void take_off_owner_handle(CadDocument& doc, SharedEntity& slot, OffOwnerCounts& counts) {
    const Handle own = slot->handle();
    if (own.is_null()) return;
    bool any = false;
    for_each_sub_record_handle(std::as_const(*slot), [&](Handle h) { any = any || h == own; });
    if (!any) return;
    if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
    const Handle* seqend = kept_seqend_handle(std::as_const(*slot));
    const bool insert = slot->get_if<Insert>() != nullptr;
    // A polyface mesh's faces follow its vertices.
    const PolyfaceMesh* mesh = slot->get_if<PolyfaceMesh>();
    const std::size_t vertices = mesh ? mesh->vertices.size() : SIZE_MAX;
    std::size_t at = 0;
    for_each_sub_record_handle(*slot, [&](Handle& h) {
        const std::size_t i = at++;
        if (h != own) return;
        h = counter_allocation(doc);
        ++counts[&h == seqend ? kSeqend : insert ? kAttribute : i < vertices ? kVertex : kFace];
    });
}

void say_records_off_owner_handle(CadDocument& doc, const OffOwnerCounts& counts) {
    // Each kind in the singular and the plural.
    static constexpr std::string_view kStood[kOffOwnerKinds][2] = {
        {"vertex stood on its polyline's handle", "vertices stood on their polyline's handle"},
        {"face stood on its polyface mesh's handle", "faces stood on their polyface mesh's handle"},
        {"attribute stood on its insert's handle", "attributes stood on their insert's handle"},
        {"sequence end stood on its owner's handle", "sequence ends stood on their owner's handle"}};
    for (std::size_t k = 0; k < kOffOwnerKinds; ++k) {
        if (counts[k] == 0) continue;
        const bool one = counts[k] == 1;
        doc.notifications.notify_summary(
            fmt::format("{} {}; {} took a new one", counts[k], kStood[k][one ? 0 : 1], one ? "it" : "each"));
    }
}

// A record an entity is written with whose handle is in use elsewhere takes
// a new one, with a notification: one that an entity holds (its own
// entity or another, read before or after it; the entity keeps its
// handle), one that a table record holds, or one that an
// earlier record of the same or an earlier entity holds (the first keeps
// it, as between entities). This is the one place the rule is kept: the
// records only raise the allocator as they are read. The handles of one
// entity's records mostly ascend and lie in a span of their own; only
// entities whose handles do not ascend or whose spans overlap are looked
// at handle by handle, so a drawing of many inserts or polylines builds no
// set of all their records.
void give_sub_records_their_own_handles(CadDocument& doc, const HandleSet& records, HandleMoves& moves) {
    auto held = [&](Handle h) { return doc.entity_index.contains(h) || records.contains(h); };
    struct Span {
        std::uint64_t low, high;
        std::size_t entity;
    };
    std::vector<Span> spans;
    std::vector<std::size_t> looked_at;
    for (std::size_t i = 0; i < doc.entities.size(); ++i) {
        Span span{UINT64_MAX, 0, i};
        bool taken = false;
        std::uint64_t last = 0;
        for_each_sub_record_handle(std::as_const(*doc.entities[i]), [&](Handle h) {
            if (h.is_null()) return;
            span.low = std::min(span.low, h.value);
            span.high = std::max(span.high, h.value);
            taken = taken || held(h) || h.value <= last;
            last = h.value;
        });
        if (span.low > span.high) continue;
        spans.push_back(span);
        if (taken) looked_at.push_back(i);
    }
    // Mostly the file gives them in ascending order already.
    auto lower = [](const Span& a, const Span& b) { return a.low < b.low; };
    if (!std::is_sorted(spans.begin(), spans.end(), lower)) std::sort(spans.begin(), spans.end(), lower);
    std::vector<bool> shares(spans.size() > 1 ? doc.entities.size() : 0, false);
    for (std::size_t first = 0; first < spans.size();) {
        std::size_t last = first + 1;
        std::uint64_t high = spans[first].high;
        for (; last < spans.size() && spans[last].low <= high; ++last) high = std::max(high, spans[last].high);
        if (last - first > 1)
            for (std::size_t k = first; k < last; ++k) {
                shares[spans[k].entity] = true;
                looked_at.push_back(spans[k].entity);
            }
        first = last;
    }
    if (looked_at.empty()) return;
    std::sort(looked_at.begin(), looked_at.end());
    looked_at.erase(std::unique(looked_at.begin(), looked_at.end()), looked_at.end());
    HandleSet seen;
    OffOwnerCounts off_owner{};
    for (const std::size_t i : looked_at) {
        const bool sharing = i < shares.size() && shares[i];
        const std::function<bool(Handle)> in_use = [&](Handle h) { return held(h) || (sharing && seen.contains(h)); };
        SharedEntity& slot = doc.entities[i];
        take_off_owner_handle(doc, slot, off_owner);
        if (has_sub_records_in_use(*slot, in_use)) {
            if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
            std::vector<Handle> before;
            for_each_sub_record_handle(std::as_const(*slot), [&](Handle h) { before.push_back(h); });
            (void)renumber_sub_records_in_use(doc, *slot, in_use,
                                              [&]() -> DxfResult<Handle> { return counter_allocation(doc); });
            // What the file meant for each follows it.
            std::size_t k = 0;
            for_each_sub_record_handle(std::as_const(*slot), [&](Handle h) {
                moves.add(before[k++], h, RecordFamily::Entity, slot->handle());
            });
        }
        if (sharing)
            for_each_sub_record_handle(std::as_const(*slot), [&](Handle h) {
                if (!h.is_null()) seen.insert(h);
            });
    }
    say_records_off_owner_handle(doc, off_owner);
}

}  // namespace

void make_way_for_the_file(CadDocument& doc, const FileRecords& file) {
    HandleSet markers;
    for (const SharedEntity& e : doc.entities)
        if (is_block_marker(*e)) markers.insert(e->handle());
    GivenAt given;
    given.reserve(file.records.size());
    for (std::size_t i = 0; i < file.records.size(); ++i) given.emplace_back(std::get<2>(file.records[i]), i);
    std::ranges::sort(given);
    std::vector<const DefaultRecord*> standing;
    absl::flat_hash_set<std::pair<std::size_t, std::string>> defaults;  // (table, key)
    for (const DefaultRecord& d : new_drawing_records())
        if (stands(doc, d, markers, file, given)) {
            standing.push_back(&d);
            if (d.place == Place::Record) defaults.emplace(d.table, table_key(d.name));
        }
    // The table records neither the file nor a new drawing gave (a block
    // record the read made for a block no table record declares, a record
    // a reader made for the file while it was read) took handles before
    // the whole file was read; one that a record of the file holds is not
    // the file's.
    std::vector<DefaultRecord> made;
    std::size_t at = 0;
    for_each_table(std::as_const(doc), [&](const auto& table) {
        for (const auto& r : table) {
            if (r.handle.is_null() || defaults.contains(std::pair{at, table_key(r.name)})) continue;
            const DefaultRecord d{Place::Record, at, r.name, r.handle};
            if (stands(doc, d, markers, file, given)) made.push_back(d);
        }
        ++at;
    });
    for (const DefaultRecord& d : made) standing.push_back(&d);
    if (standing.empty()) return;
    // Only the defaults' handles are counted (a drawing has millions of
    // entities and a few defaults); a default counts itself once.
    HandleHashMap<std::uint32_t> uses;
    for (const DefaultRecord* d : standing) uses.emplace(d->handle, 0);
    auto use = [&uses](Handle h) {
        if (auto it = uses.find(h); it != uses.end()) ++it->second;
    };
    for_each_table(std::as_const(doc), [&](const auto& table) {
        use(table.handle());
        for (const auto& r : table) use(r.handle);
    });
    for (const BlockRecord& b : doc.block_records) {
        use(b.block_entity_handle);
        use(b.block_end_handle);
    }
    for (const SharedEntity& e : doc.entities) {
        if (!is_block_marker(*e)) use(e->handle());
        for_each_sub_record_handle(std::as_const(*e), use);
    }
    for (const auto& [key, object] : doc.objects) use(key);

    // A counter allocation: a default the file's format does not carry (the
    // viewport entity header table of an AC1015 file) makes way again at
    // every read, and must not raise the seed each time.
    RenumberList objects;
    HandleHashMap<Handle> block_records;
    for (const DefaultRecord* d : standing) {
        // A table record at a handle the file holds makes way even where the
        // file's record there was not read.
        if (uses[d->handle] < 2 && !(d->place == Place::Record && file.holds && file.holds(d->handle))) continue;
        const Handle fresh = counter_allocation(doc);
        switch (d->place) {
        case Place::Control: {
            with_table_at(doc, d->table, [&](auto& table) { table.set_handle(fresh); });
            for_each_control(doc, [&](auto& table, Handle& slot) {
                if (table.handle() == fresh) slot = fresh;
            });
            break;
        }
        case Place::Record:
            // The header's slots of its kind follow it.
            with_table_at(doc, d->table, [&](auto& table) {
                table.get_mut(d->name)->handle = fresh;
                using R = std::remove_cvref_t<decltype(*table.begin())>;
                current_records::follow(doc.header, kind_of_records<R>(), d->handle, fresh);
                if constexpr (std::is_same_v<R, BlockRecord>) block_records.emplace(d->handle, fresh);
            });
            break;
        case Place::BlockBegin: doc.block_records.get_mut(d->name)->block_entity_handle = fresh; break;
        case Place::BlockEnd: doc.block_records.get_mut(d->name)->block_end_handle = fresh; break;
        case Place::Object:
            objects.emplace_back(d->handle, fresh);
            break;
        }
    }
    follow_moved_block_records(doc, block_records);
    rekey_objects(doc, objects);
    HandleHashMap<Handle> object_map;
    for (const auto& [old_handle, new_handle] : objects) object_map.emplace(old_handle, new_handle);
    if (object_map.empty()) return;
    // What names a default object follows it: the header's object slots
    // and the other defaults. The file's records name the file's.
    auto rule = [&](Handle& h, RefTarget t) {
        if (may_name_object(t)) remap_handle(object_map, h);
    };
    visit_header_handles(doc, [&](Handle& h, RefTarget t) {
        if (broad_target(t) == RefTarget::Object) rule(h, t);
    });
    for (const DefaultRecord* d : standing) {
        if (d->place == Place::Object) {
            const Handle key = object_map.contains(d->handle) ? object_map.at(d->handle) : d->handle;
            if (ObjectType* o = doc.objects.find_mut(key)) visit_object_handles(*o, rule);
        } else if (d->place == Place::Record) {
            with_table_at(doc, d->table, [&](auto& table) {
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(table)>, Table<BlockRecord>>)
                    if (BlockRecord* b = table.get_mut(d->name)) remap_handle(object_map, b->layout_handle);
            });
        }
    }
}

namespace {

void key_objects_by_their_handles(CadDocument& doc) {
    if (doc.objects.contains(Handle{})) {
        Handle h = seeded_allocation(doc);
        ObjectType o = std::move(*doc.objects.erase(Handle{}));
        o.set_handle(h);
        doc.objects.insert_or_assign(h, std::move(o));
    }
    for (auto& [key, object] : doc.objects)
        if (object.handle().is_null()) object.set_handle(key);
}

RenumberList renumber_colliding_records(CadDocument& doc, HandleMoves& moves, const FiledApart* apart,
                                        FiledApart* controls_apart) {
    // Every record that takes a new handle from here on is the file's own
    // (the new drawing's made way before), and is said. Table controls that
    // collide get a new handle, in the header too.
    auto controls = [&](auto&& f) { for_each_control(doc, f); };

    HandleSet records_and_entities;
    auto add_records = [&](const auto& table) {
        for (const auto& r : table)
            if (!r.handle.is_null()) records_and_entities.insert(r.handle);
    };
    add_records(doc.layers);
    add_records(doc.line_types);
    add_records(doc.text_styles);
    add_records(doc.vports);
    add_records(doc.views);
    add_records(doc.ucss);
    add_records(doc.app_ids);
    add_records(doc.dim_styles);
    add_records(doc.vx_table);
    add_records(doc.block_records);
    give_entities_their_own_handles(doc, records_and_entities, moves);
    give_sub_records_their_own_handles(doc, records_and_entities, moves);
    // Of the entity handles only those that meet a handle asked about below
    // (a table control, a block's begin or end, an object key): a set of
    // every entity handle would be as large as the drawing, and filling it
    // costs a cache miss per entity once it outgrows the cache.
    HandleSet asked;
    asked.reserve(doc.objects.size() + 2 * doc.block_records.size() + 10);
    controls([&](auto& table, Handle&) { asked.insert(table.handle()); });
    for (const BlockRecord& b : doc.block_records) {
        asked.insert(b.block_entity_handle);
        asked.insert(b.block_end_handle);
    }
    for (const auto& [key, object] : doc.objects) asked.insert(key);
    // The records an entity is written with keep their handles as the
    // entity does.
    auto take_if_asked = [&](Handle h) {
        if (!h.is_null() && asked.contains(h)) records_and_entities.insert(h);
    };
    for (const SharedEntity& e : doc.entities) {
        if (!is_block_marker(*e)) take_if_asked(e->handle());
        for_each_sub_record_handle(*e, take_if_asked);
    }
    HandleSet known = records_and_entities;
    for (const auto& [key, object] : doc.objects)
        if (!key.is_null()) known.insert(key);

    // A control that another control holds the handle of (in this order)
    // moves too.
    HandleSet kept_controls;
    controls([&](auto& table, Handle& header_var) {
        const Handle old_handle = table.handle();
        if (old_handle.is_null() || (!known.contains(old_handle) && kept_controls.insert(old_handle).second)) return;
        Handle h = counter_allocation(doc);
        doc.notifications.notify_new_handle(handle_in_use_note("Table control", old_handle, h));
        moves.add(old_handle, h, RecordFamily::TableRecord);
        table.set_handle(h);
        header_var = h;
        // The control's extension dictionary, reactors and extended data
        // move with it: what was kept apart for it where a table record
        // keeps the old handle; else what is under the handle, unless an
        // object keeps it: read after the tables, the entries are its own;
        // read before them, its own were kept apart.
        if (auto kept = controls_apart ? controls_apart->extract(old_handle) : FiledApart::node_type{};
            !kept.empty()) {
            // Moved as if it were all that is under the handle; the record's
            // stays.
            CadDocument::FiledData record = doc.take_filed_under(old_handle);
            doc.file_under(old_handle, std::move(kept.mapped()));
            doc.refile_under_handle(old_handle, h);
            doc.file_under(old_handle, std::move(record));
        } else if (!doc.objects.contains(old_handle) || (apart && apart->contains(old_handle)))
            doc.refile_under_handle(old_handle, h);
    });
    controls([&](auto& table, Handle&) {
        if (!table.handle().is_null()) known.insert(table.handle());
    });

    // Block begin and end handles distinct from everything else.
    std::vector<BlockFix> fixes;
    for (BlockRecord& b : doc.block_records) {
        for (bool begin : {true, false}) {
            Handle& h = begin ? b.block_entity_handle : b.block_end_handle;
            if (h.is_null() || known.contains(h)) {
                Handle fresh = counter_allocation(doc);
                // A block the file gave no handle is not moved, only named.
                if (!h.is_null() && fresh != h) {
                    doc.notifications.notify_new_handle(
                        handle_in_use_note(begin ? "Block begin" : "Block end", h, fresh));
                    moves.add(h, fresh, RecordFamily::Entity);
                }
                if (fresh != h) fixes.push_back({h, fresh, b.handle, begin});
                h = fresh;
            }
            known.insert(h);
        }
    }
    apply_block_fixes(doc, fixes);

    // Objects whose keys equal a record or entity handle, ascending.
    std::vector<Handle> keys;
    keys.reserve(doc.objects.size());
    for (const auto& [key, object] : doc.objects) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    RenumberList renumbered;
    for (Handle key : keys)
        if (records_and_entities.contains(key)) {
            renumbered.emplace_back(key, counter_allocation(doc));
            doc.notifications.notify_new_handle(handle_in_use_note("Object", key, renumbered.back().second));
            moves.add(key, renumbered.back().second, RecordFamily::Object);
        }
    rekey_objects(doc, renumbered);
    return renumbered;
}

void remap_references(CadDocument& doc, const RenumberList& renumbered, const HandleMoves& moves,
                      FiledApart* apart) {
    // Decided from what each record named as read: what is filed under a
    // handle that an object shared with a record is looked at where the file
    // put it.
    follow_moves(doc, moves);
    if (renumbered.empty()) return;
    HandleHashMap<Handle> map;
    map.reserve(renumbered.size());
    for (const auto& [old_handle, new_handle] : renumbered) map.emplace(old_handle, new_handle);
    auto rule = [&](Handle& h) { remap_handle(map, h); };

    // Side tables keyed by a renumbered object move to the new key. The
    // extension dictionary and reactor tables are where table records keep
    // theirs, so under the handle of a record (which keeps its handle)
    // they stay with the record.
    HandleSet record_handles;
    for_each_table(doc, [&](const auto& table) {
        for (const auto& r : table)
            if (map.contains(r.handle)) record_handles.insert(r.handle);
    });
    for (const auto& [old_handle, new_handle] : renumbered) {
        move_key(doc.block_visibility_parameters, old_handle, new_handle,
                 [&](BlockVisibilityParameter& p) { p.handle = new_handle; });
        move_key(doc.field_defs, old_handle, new_handle, [&](FieldDef& d) { rule(d.handle); });
        auto keep = [](auto&) {};
        move_key(doc.context_data_links, old_handle, new_handle, keep);
        move_key(doc.block_representation_links, old_handle, new_handle, keep);
        // A table record read after the object holds the handle: what is
        // filed under it is the record's, the object's was kept apart.
        if (auto kept = apart ? apart->extract(old_handle) : FiledApart::node_type{}; !kept.empty()) {
            doc.file_under(new_handle, std::move(kept.mapped()));
            continue;
        }
        CadDocument::FiledData filed = doc.take_filed_under(old_handle);
        if (record_handles.contains(old_handle)) {
            CadDocument::FiledData records;
            records.extension_dictionary = std::exchange(filed.extension_dictionary, std::nullopt);
            records.reactors = std::exchange(filed.reactors, std::nullopt);
            doc.file_under(old_handle, std::move(records));
        }
        doc.file_under(new_handle, std::move(filed));
    }
    // An extension dictionary the object took along that names another
    // record as its owner stays that record's alone: every dictionary has
    // exactly one owner.
    for (const auto& [old_handle, new_handle] : renumbered)
        if (auto it = doc.extension_dictionaries.find(new_handle); it != doc.extension_dictionaries.end())
            if (const ObjectType* d = doc.objects.find(it->second);
                d && !d->owner_handle().is_null() && d->owner_handle() != new_handle)
                doc.extension_dictionaries.erase(it);
}

// Whether the record under a handle owns a dictionary: a dictionary that
// lists it, or a record whose extension dictionary it is. What an object
// names is gathered once per object asked about, so that n dictionaries
// owned by one cost one walk of its fields, not n.
class Claims {
public:
    explicit Claims(CadDocument& doc) : doc_(doc) {}
    bool operator()(Handle owner, Handle dictionary) {
        if (auto it = doc_.extension_dictionaries.find(owner); it != doc_.extension_dictionaries.end())
            if (it->second == dictionary) return true;
        if (const EntityType* e = doc_.get_entity(owner)) return e->common().xdictionary_handle() == dictionary;
        auto [it, fresh] = objects_.try_emplace(owner);
        if (fresh)
            if (ObjectType* o = doc_.objects.find_mut(owner)) {
                const bool dictionary_kind = o->get_if<Dictionary>() || o->get_if<DictionaryWithDefault>();
                // Only read: a visitor that changes nothing writes nothing.
                visit_object_handles(*o, [&, &owned = it->second](Handle& h, RefTarget t) {
                    if (dictionary_kind || t == RefTarget::Dictionary) owned.insert(h);
                });
            }
        return it->second.contains(dictionary);
    }
    // The object's fields changed: gathered again when next asked.
    void changed(Handle object) { objects_.erase(object); }

private:
    CadDocument& doc_;
    HandleHashMap<HandleSet> objects_;
};

}  // namespace

void settle_ownership(CadDocument& doc) {
    const Handle model = doc.header.model_space_block_record;
    const Handle paper = doc.header.paper_space_block_record;
    const BlockRecord* ps_record = doc.block_records.get("*Paper_Space");
    const Handle paper_record = ps_record ? ps_record->handle : paper;

    auto writable = [&](std::size_t i) -> EntityType& {
        SharedEntity& slot = doc.entities[i];
        if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
        return *slot;
    };
    // Members, and a block's begin that was read before its record had a
    // handle (one that gave up the handle of another block record).
    // A record lists its entities mostly in the order they stand in the
    // drawing: the place after the last one found is tried before the
    // index, so that a large space costs a walk, not a probe per entity.
    std::size_t after_last = 0;
    auto position_of = [&](Handle h) -> std::optional<std::size_t> {
        if (h.is_null()) return std::nullopt;
        if (after_last < doc.entities.size() && doc.entities[after_last]->handle() == h) return after_last++;
        auto it = doc.entity_index.find(h);
        if (it == doc.entity_index.end() || it->second >= doc.entities.size()) return std::nullopt;
        after_last = it->second + 1;
        return it->second;
    };
    for (const BlockRecord& b : doc.block_records) {
        auto own = [&](Handle h, bool begin) {
            const std::optional<std::size_t> at = position_of(h);
            if (!at) return;
            const EntityType& e = *doc.entities[*at];
            if (e.common().owner_handle.is_null() && (!begin || e.get_if<Block>()))
                writable(*at).common_mut().owner_handle = b.handle;
        };
        own(b.block_entity_handle, true);
        for (Handle h : b.entity_handles) own(h, false);
    }
    // An extension dictionary read without an owner (a file that writes no
    // 330 at all), or with one that does not own it (no record, a record
    // whose dictionary it is not: the handle its record gave up, one the
    // file could not give), belongs to the record whose dictionary it is; a
    // DWG has no place for a dictionary without one. Where two records name
    // it, the first in handle order takes it. The entities' are found on the
    // walk that settles their owners.
    std::vector<std::pair<Handle, Handle>> named;  // (record, dictionary)
    for (const auto& [record, dictionary] : doc.extension_dictionaries) named.emplace_back(record, dictionary);
    for (std::size_t i = 0; i < doc.entities.size(); ++i) {
        const EntityCommon& c = doc.entities[i]->common();
        if (const std::optional<Handle>& x = c.xdictionary_handle()) named.emplace_back(c.handle, *x);
        Handle owner = c.owner_handle;
        if (owner.is_null()) owner = c.paper_space == std::optional<std::uint8_t>(1) ? paper : model;
        std::uint8_t space = owner == model ? 2 : owner == paper_record ? 1 : 0;
        if (owner == c.owner_handle && c.paper_space == std::optional<std::uint8_t>(space)) continue;
        EntityCommon& w = writable(i).common_mut();
        w.owner_handle = owner;
        w.paper_space = space;
    }

    std::ranges::sort(named);
    HandleSet mended;
    Claims claims(doc);
    for (const auto& [record, dictionary] : named) {
        ObjectType* o = record.is_null() ? nullptr : doc.objects.find_mut(dictionary);
        Dictionary* d = o ? o->get_if_mut<Dictionary>() : nullptr;
        if (!d || d->owner_handle == record || mended.contains(dictionary)) continue;
        if (d->owner_handle.is_null() || !claims(d->owner_handle, dictionary)) {
            d->owner_handle = record;
            claims.changed(dictionary);
            mended.insert(dictionary);
        }
    }

    HandleHashMap<std::string> paths;
    for (const auto& [key, object] : doc.objects)
        if (const ImageDefinition* d = object.get_if<ImageDefinition>(); d && !d->file_name.empty())
            paths.emplace(d->handle, d->file_name);
    if (paths.empty()) return;
    for (std::size_t i = 0; i < doc.entities.size(); ++i) {
        const RasterImage* image = doc.entities[i]->get_if<RasterImage>();
        if (!image || !image->file_path.empty() || !image->image_definition_handle) continue;
        auto it = paths.find(*image->image_definition_handle);
        if (it == paths.end()) continue;
        writable(i).get_if_mut<RasterImage>()->file_path = it->second;
    }
}

void settle_handles(CadDocument& doc, HandleMoves& moves, FiledApart& apart, FiledApart* controls_apart) {
    key_objects_by_their_handles(doc);
    put_acad_first(doc);
    const RenumberList renumbered = renumber_colliding_records(doc, moves, &apart, controls_apart);
    remap_references(doc, renumbered, moves, &apart);
    for (auto& [h, filed] : apart) doc.file_under(h, std::move(filed));
    if (controls_apart)
        for (auto& [h, filed] : *controls_apart) doc.file_under(h, std::move(filed));
    settle_ownership(doc);
    doc.resolve_book_colors();
    resolve_xrecord_names(doc);
    resolve_xrecord_backed_properties(doc);
    doc.handle_allocator().raise_seed(doc.header.handle_seed.value);
}

void resolve_references(CadDocument& doc, FiledApart apart, HandleMoves moves) {
    doc.synchronize_handle_allocator();
    std::vector<CadDocument::WaitingRecord> waiting;
    if (doc.waiting_records) waiting = std::move(*doc.waiting_records);
    doc.waiting_records.reset();
    give_table_records_their_handles(doc, waiting, moves);
    give_handle_less_records_their_handles(doc, waiting, moves);
    settle_handles(doc, moves, apart);
}

void file_what_it_brought(CadDocument& doc, Handle at, Handle read, CadDocument::FiledData filed) {
    if (filed.extension_dictionary && !read.is_null()) {
        std::optional<Handle> kept;
        if (auto it = doc.extension_dictionaries.find(read); it != doc.extension_dictionaries.end()) kept = it->second;
        else if (const EntityType* e = doc.get_entity(read)) kept = e->common().xdictionary_handle();
        if (kept == filed.extension_dictionary) filed.extension_dictionary.reset();
    }
    doc.file_under(at, std::move(filed));
}

std::vector<std::optional<ObjectType>> take_objects(CadDocument& doc, std::span<const Handle> keys) {
    std::vector<std::optional<ObjectType>> taken(keys.size());
    if (keys.empty()) return taken;
    HandleHashMap<std::size_t> slot;
    slot.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) slot.emplace(keys[i], i);
    // One rebuild of the map: one erase per object would shift its order
    // once per object taken.
    OrderedHandleMap<ObjectType> rest;
    for (auto& [key, object] : doc.objects) {
        if (auto it = slot.find(key); it != slot.end()) taken[it->second] = std::move(object);
        else rest.insert_or_assign(key, std::move(object));
    }
    doc.objects = std::move(rest);
    return taken;
}

}  // namespace plotwerk::passes
