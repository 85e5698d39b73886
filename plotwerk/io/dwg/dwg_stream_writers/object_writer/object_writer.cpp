#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/lighting_units.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <future>
#include <iterator>
#include <limits>
#include <system_error>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/record_framing.hpp"
#include "plotwerk/io/dwg/compressor_pool.hpp"
#include "plotwerk/io/dwg/drawing_extents.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_parts.hpp"
#include "plotwerk/io/dwg/output_cursor.hpp"
#include "plotwerk/code_page.hpp"
#include "plotwerk/parallel_chunks.hpp"
#include "support/system.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {

namespace {

constexpr std::size_t kSectionRoom = 65536;
constexpr std::size_t kPairRoom = 1024;
constexpr std::size_t kRecordRoom = 128;
// The model-space size from which its extents are found on a helper thread.
constexpr std::size_t kExtentsOnHelper = 16384;

// Owner -> its extension dictionary: a dictionary owned by anything but
// another dictionary; the lowest-handled dictionary of an owner wins.
HandleHashMap<Handle> build_xdic_owner_index(const CadDocument& doc) {
    std::vector<Handle> handles;
    handles.reserve(doc.objects.size());
    for (const auto& [h, o] : doc.objects) handles.push_back(h);
    std::sort(handles.begin(), handles.end());
    HandleHashMap<Handle> out;
    for (Handle h : handles) {
        const Dictionary* d = doc.objects.find(h)->get_if<Dictionary>();
        if (!d || d->handle.is_null() || d->owner_handle.is_null()) continue;
        if (const ObjectType* owner = doc.objects.find(d->owner_handle); owner && owner->get_if<Dictionary>()) continue;
        out.try_emplace(d->owner_handle, d->handle);
    }
    return out;
}

// The inserts of each block record, lent ones first, each list sorted; the
// drawing's own inserts are those the pass over the entities in create
// gathered (`held`, in the drawing's order).
HandleHashMap<std::vector<Handle>> build_insert_references(const CadDocument& doc,
                                                           const io::dxf::writer::ModelSpaceSource* lent,
                                                           std::span<const EntityType* const> held) {
    HandleHashMap<std::vector<Handle>> out;
    if (lent)
        for (const auto& [block, list] : lent->inserts) out[block].insert(out[block].end(), list.begin(), list.end());
    for (const EntityType* e : held) {
        const BlockRecord* b = doc.block_records.get(e->get_if<Insert>()->block_name);
        if (!b || b->handle.is_null()) continue;
        out[b->handle].push_back(e->handle());
    }
    for (auto& [h, list] : out) std::sort(list.begin(), list.end());
    return out;
}

HandleHashMap<std::uint8_t> build_block_space_kinds(const CadDocument& doc, Handle paper_space) {
    HandleHashMap<std::uint8_t> out;
    for (const BlockRecord& b : doc.block_records) {
        const std::uint8_t kind = b.is_model_space() ? 2 : (b.handle == paper_space ? 1 : 0);
        out.try_emplace(b.handle, kind);
    }
    return out;
}

}  // namespace

DwgObjectWriter::DwgObjectWriter(const CadDocument& doc, DwgVersion v, DxfVersion dv,
                                 std::optional<LegacyEncoding> encoding)
    : merged(DwgMergedWriter::with_encoding(v, dv, std::move(encoding))),
      document(&doc),
      raw_excluded(std::make_shared<const HandleSet>()),
      version(v),
      dxf_version(dv) {}

DxfResult<DwgObjectWriter> DwgObjectWriter::create(const CadDocument& doc,
                                                   const io::dxf::writer::ModelSpaceSource* lent) {
    const DwgVersion family = dwg_version_from_dxf(doc.version);
    if (family == DwgVersion::Unknown) return std::unexpected(DxfError::unsupported_version("Unknown"));
    const std::uint16_t code_page = dwg_code_page_index(doc.header.dwgcodepage);
    DwgObjectWriter w(doc, family, doc.version, encoding_from_dwg_code_page(code_page));
    w.code_page = code_page;

    // One pass over the entities gathers the inserts, which the block
    // records list, and whether lights are among them.
    struct Scanned {
        std::vector<const EntityType*> inserts;
        bool lights = false;
    };
    const std::vector<Scanned> parts =
        scan_entity_parts<Scanned>(doc.entities, [](std::span<const SharedEntity> entities, Scanned& found) {
            for (const SharedEntity& e : entities) {
                if (e->get_if<Insert>()) found.inserts.push_back(e.get());
                if (e->get_if<Light>()) found.lights = true;
            }
        });
    // The next free handle lies above every handle the section will hold,
    // the stored raw records and their sub-records included.
    std::uint64_t next = doc.above_held_handles();
    std::vector<const EntityType*> inserts;
    for (const Scanned& part : parts) {
        w.photometric_lights = w.photometric_lights || part.lights;
        inserts.insert(inserts.end(), part.inserts.begin(), part.inserts.end());
    }
    // Only a drawing with lights is looked at for its lighting units (lent
    // entities are not scanned: such a drawing is always looked at).
    if (w.photometric_lights || (lent && *lent)) w.photometric_lights = writes_photometric_lights(doc);
    for (const auto& [h, o] : doc.objects) {
        // A data table's body has no way to say a cell does not fit.
        if (const ClassObject* c = o.get_if<ClassObject>(); c && c->value.allocated())
            if (const auto* t = std::get_if<objects::class_object::DataTable>(&c->value.get()))
                if (auto valid = object_reader::class_object::validate_data_table(*t); !valid)
                    return std::unexpected(valid.error());
    }
    if (lent && *lent) {
        w.lent = lent;
        next = std::max(next, lent->next_handle);
        // The gaps lie above the lent records, whose sub-records the
        // writer cannot list.
        w.handles = HandleAllocator(lent->next_handle);
    }
    w.handles.raise_to(next);
    w.handle_seed = doc.header.handle_seed.value;

    w.paper_space_block = find_paper_space_block(doc.block_records, doc.header.paper_space_block_record);
    w.names_apart = std::make_shared<const NamesApart>(w.find_names_apart());
    // Room for the section at about kRecordRoom bytes a record, so that a
    // large section does not move while it grows, which holds it twice for
    // a moment; room not written to costs no memory.
    std::size_t records = doc.objects.size();
    for (const BlockRecord& b : doc.block_records) records += 3 + b.entity_handles.size();
    w.section_room = std::max(kSectionRoom, records * kRecordRoom);
    reserve_in_large_pages(w.handle_offsets, std::max(kPairRoom, records));
    w.written_handles.reserve_below(std::max(next, w.handle_seed), records);
    w.xdic_owner_index = std::make_shared<const HandleHashMap<Handle>>(build_xdic_owner_index(doc));
    w.insert_references =
        std::make_shared<const HandleHashMap<std::vector<Handle>>>(build_insert_references(doc, w.lent, inserts));
    w.block_space_kinds =
        std::make_shared<const HandleHashMap<std::uint8_t>>(build_block_space_kinds(doc, w.paper_space_block));
    return w;
}

DxfResult<void> DwgObjectWriter::register_object(Handle handle) {
    if (!handle.is_null() && !handles_entered_ && !written_handles.insert(handle)) {
        merged.reset();
        shortfall_.clear();
        pending_type_code.reset();
        return {};
    }
    take_shortfall(handle, pending_type_code);
    // The record stays in the merged writer's buffer until it is framed.
    const std::span<const std::byte> record = merged.merge_in_place();
    const std::int64_t handle_start = merged.handle_stream_start().value_or(0);
    const std::uint64_t handle_bits =
        static_cast<std::uint64_t>(std::max<std::int64_t>(0, static_cast<std::int64_t>(record.size()) * 8 - handle_start));
    const std::size_t start = section_size();
    const std::optional<std::int16_t> type = std::exchange(pending_type_code, std::nullopt);
    if (start > std::numeric_limits<std::uint32_t>::max()) {
        merged.reset();
        if (!error_) error_ = DxfError::custom("The objects section is larger than 4 GiB");
        return std::unexpected(*error_);
    }
    append_framed_record(objects_data, record, version >= DwgVersion::AC24, handle_bits);
    if (page_pool) page_pool->take_pages(objects_data);
    merged.reset();
    if (!handle.is_null()) handle_offsets.emplace_back(handle.value, static_cast<std::uint32_t>(start));
    if (type && *type >= 500) ++class_instance_counts[*type];
    return {};
}

void DwgObjectWriter::register_raw_object(Handle handle, std::span<const std::byte> bytes,
                                          std::uint64_t handle_stream_bits) {
    all_records_native = false;
    if (!handle.is_null() && !handles_entered_ && !written_handles.insert(handle)) return;
    const std::size_t start = section_size();
    if (start > std::numeric_limits<std::uint32_t>::max()) {
        if (!error_) error_ = DxfError::custom("The objects section is larger than 4 GiB");
        return;
    }
    append_framed_record(objects_data, bytes, version >= DwgVersion::AC24, handle_stream_bits);
    if (page_pool) page_pool->take_pages(objects_data);
    if (!handle.is_null()) handle_offsets.emplace_back(handle.value, static_cast<std::uint32_t>(start));
}

void DwgObjectWriter::for_each_section_handle(absl::FunctionRef<void(Handle)> f) const {
    document->for_each_held_handle(f);
}

Handle DwgObjectWriter::take_handle() {
    auto h = handles.take(handle_seed, 1,
                          [this](absl::FunctionRef<void(Handle)> visit) { for_each_section_handle(visit); });
    if (h) return *h;
    if (!error_) error_ = std::move(h.error());
    return Handle{};
}

// ---- runs of entities encoded apart ----

namespace {

template <typename... T>
constexpr bool is_fixed_kind(std::size_t tag, entity_kinds::Kinds<T...>) {
    return ((tag == plotwerk::detail::record_index<T, EntityVariant>()) || ...);
}

// The kinds whose record is their common data and a body of fixed layout:
// writing one reads the drawing and enters nothing but its own handle and
// the objects it names in the queue.
constexpr auto kFixedKinds = [] {
    std::array<bool, kEntityKindCount> out{};
    for (std::size_t tag = 0; tag < kEntityKindCount; ++tag)
        out[tag] = is_fixed_kind(tag, entity_kinds::kWalked) || tag == plotwerk::detail::record_index<Solid, EntityVariant>();
    return out;
}();

}  // namespace

struct DwgObjectWriter::EncodedChunk {
    std::vector<std::byte> bytes;
    std::vector<HandleOffsetPair> offsets;  // from the chunk's start
    std::vector<Handle> queued;
    std::map<std::int16_t, std::uint32_t> counts;
    std::set<std::int16_t> proxy_classes;
    std::vector<ShortenedRecord> shortened;
    bool native = true;
    std::optional<DxfError> error;
};

bool DwgObjectWriter::encodes_alone(const EntityType& e, const EntityCommon& common) const {
    // Unknown and extended entities may be architectural ones, whose body
    // is looked up apart.
    if (e.get_if<UnknownEntity>() || e.get_if<ExtendedEntity>()) return false;
    if (common.raw_record && reusable_raw_record(e)) return true;
    return kFixedKinds[e.tag()];
}

std::unique_ptr<DwgObjectWriter> DwgObjectWriter::chunk_writer() const {
    std::unique_ptr<DwgObjectWriter> w(
        new DwgObjectWriter(*document, version, dxf_version, encoding_from_dwg_code_page(code_page)));
    w->code_page = code_page;
    w->photometric_lights = photometric_lights;
    w->raw_excluded = raw_excluded;
    w->owner_overrides = owner_overrides;
    w->xdic_owner_index = xdic_owner_index;
    w->insert_references = insert_references;
    w->block_space_kinds = block_space_kinds;
    w->paper_space_block = paper_space_block;
    w->names_apart = names_apart;
    w->handles.restart_at(handles.next());
    w->handle_seed = handle_seed;
    w->handles_entered_ = true;
    w->objects_data.reserve(encode_chunk * kRecordRoom / 2);
    w->handle_offsets.reserve(encode_chunk);
    return w;
}

void DwgObjectWriter::encode_chunk_into(std::span<const Handle> entities, std::span<const EntityType* const> held,
                                        std::span<const std::uint32_t> picked, EncodedChunk& out) {
    for (const std::uint32_t i : picked) {
        previous_entity = i > 0 ? std::optional<Handle>(entities[i - 1]) : std::nullopt;
        next_entity = i + 1 < entities.size() ? std::optional<Handle>(entities[i + 1]) : std::nullopt;
        (void)write_entity(*held[i]);
    }
    // The chunk takes the section made, and the writer the chunk's emptied
    // room for the next one.
    out.bytes.swap(objects_data);
    objects_data.clear();
    out.offsets.swap(handle_offsets);
    handle_offsets.clear();
    out.queued.assign(object_queue.begin(), object_queue.end());
    object_queue.clear();
    out.counts.swap(class_instance_counts);
    class_instance_counts.clear();
    out.proxy_classes.swap(proxy_class_numbers);
    proxy_class_numbers.clear();
    out.shortened.swap(shortened);
    shortened.clear();
    out.native = std::exchange(all_records_native, true);
    out.error = std::exchange(error_, std::nullopt);
}

void DwgObjectWriter::append_chunk(EncodedChunk& chunk) {
    const std::size_t base = section_size();
    if (chunk.error && !error_) error_ = std::move(chunk.error);
    all_records_native = all_records_native && chunk.native;
    // A record may start at the last offset 32 bits can give.
    if (!chunk.offsets.empty() && base + chunk.offsets.back().second > std::numeric_limits<std::uint32_t>::max()) {
        if (!error_) error_ = DxfError::custom("The objects section is larger than 4 GiB");
    } else {
        objects_data.insert(objects_data.end(), chunk.bytes.begin(), chunk.bytes.end());
        if (page_pool) page_pool->take_pages(objects_data);
        for (const auto& [h, offset] : chunk.offsets)
            handle_offsets.emplace_back(h, static_cast<std::uint32_t>(base + offset));
        object_queue.insert(object_queue.end(), chunk.queued.begin(), chunk.queued.end());
        for (const auto& [type, n] : chunk.counts) class_instance_counts[type] += n;
        proxy_class_numbers.insert(chunk.proxy_classes.begin(), chunk.proxy_classes.end());
        std::move(chunk.shortened.begin(), chunk.shortened.end(), std::back_inserter(shortened));
    }
    chunk.bytes.clear();
    chunk.offsets.clear();
    chunk.queued.clear();
    chunk.counts.clear();
    chunk.proxy_classes.clear();
    chunk.shortened.clear();
    chunk.native = true;
    chunk.error.reset();
}

void DwgObjectWriter::encode_in_parallel(std::span<const Handle> entities, std::span<const EntityType* const> held,
                                         std::span<const std::uint32_t> picked, unsigned threads) {
    const std::size_t size = std::max<std::size_t>(1, encode_chunk);
    const std::size_t chunks = (picked.size() + size - 1) / size;
    const auto chunk_of = [&](std::size_t k) { return picked.subspan(k * size, std::min(size, picked.size() - k * size)); };
    // Each thread encodes with a writer of its own; chunks are encoded at
    // most twice the threads ahead of the one joined next, so that the
    // section is held about once.
    std::vector<std::unique_ptr<DwgObjectWriter>> writers;
    for (unsigned t = 0; t < threads; ++t) writers.push_back(chunk_writer());
    run_chunks_in_order<EncodedChunk>(
        chunks, threads,
        [&](std::size_t k, EncodedChunk& slot, unsigned t) {
            writers[t]->encode_chunk_into(entities, held, chunk_of(k), slot);
        },
        [&](std::size_t, EncodedChunk& slot) {
            append_chunk(slot);
            return true;
        });
}

std::size_t DwgObjectWriter::write_independent_entities(const BlockEntities& block, std::size_t from) {
    // A data-store mark left for the next record belongs to the entity
    // written next on this thread.
    if (lent || pending_data_store_flag != 0) return from;
    const std::span<const Handle> entities = block.handles;
    const std::span<const EntityType* const> held = block.held;
    // The listing's marks say which entities are encoded alone unless an
    // owner was overridden since; the run's entities override none.
    const bool marked = block.judged_overrides == owner_overrides.size();
    const auto alone = [&](std::size_t i) {
        return marked ? (block.marks[i] & kEncodesAlone) != 0 : encodes_alone(*held[i], held[i]->common());
    };
    std::size_t end = from;
    while (end < entities.size() && held[end] && alone(end)) ++end;
    const std::size_t run = end - from;
    if (run == 0) return from;
    const unsigned online = support::system::online_processors();
    const unsigned threads =
        encode_threads != 0 ? encode_threads : std::min(online == 0 ? 1u : online, kMaxEncoders);
    const std::size_t size = std::max<std::size_t>(1, encode_chunk);
    if (threads <= 1 || run < kMinChunks * size || run > std::numeric_limits<std::uint32_t>::max()) {
        for (std::size_t i = from; i < end; ++i) {
            previous_entity = i > 0 ? std::optional<Handle>(entities[i - 1]) : std::nullopt;
            next_entity = i + 1 < entities.size() ? std::optional<Handle>(entities[i + 1]) : std::nullopt;
            (void)write_entity(*held[i]);
        }
        return end;
    }
    // The handles are entered here, in order, so that the first record of
    // a handle wins as it would on one thread; the chunks then write only
    // the entities picked.
    std::vector<std::uint32_t> picked;
    picked.reserve(run);
    for (std::size_t i = from; i < end; ++i) {
        const Handle h = (block.marks[i] & kListedHandle) ? entities[i] : held[i]->common().handle;
        if (h.is_null() || written_handles.insert(h)) picked.push_back(static_cast<std::uint32_t>(i));
    }
    const std::size_t chunks = (picked.size() + size - 1) / size;
    if (chunks == 0) return end;
    encode_in_parallel(entities, held, picked, static_cast<unsigned>(std::min<std::size_t>(threads, chunks)));
    return end;
}

// ---- the section ----

Handle find_paper_space_block(const Table<BlockRecord>& blocks, Handle wanted) {
    if (const BlockRecord* b = blocks.with_handle(wanted); b && b->is_paper_space()) return wanted;
    if (const BlockRecord* b = blocks.get("*Paper_Space")) return b->handle;
    for (const BlockRecord& b : blocks)
        if (b.is_paper_space()) return b.handle;
    return Handle{};
}

bool extents_valid(Vector3 lo, Vector3 hi) {
    for (double v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z})
        if (!std::isfinite(v) || std::fabs(v) >= 1e20) return false;
    return lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z;
}

void DwgObjectWriter::write_model_space_extents() {
    // Lent entities exist only while they are written: the extents grow
    // then, in the same order (write_block_entities).
    if (lent) return;
    const BlockRecord* ms = document->block_records.get(kModelSpaceName);
    if (!ms) return;
    auto listing = std::make_shared<const BlockListing>(list_block(*ms));
    model_space_listing = listing;
    // Valid extents of the drawing's header are written as they are, so the
    // entities' boxes are not needed.
    if (extents_valid(document->header.extmin, document->header.extmax)) return;
    const auto extents_of = [doc = document](const std::shared_ptr<const BlockListing>& listed) {
        DrawingExtents extents(*doc);
        for (std::size_t i = 0; i < listed->size; ++i)
            if (const EntityType* e = listed->held[i]) extents.add(*e);
        return extents.box();
    };
    // The boxes of a large model space are found on a helper thread while
    // the section is written (the entities are only read on both sides),
    // in the same order as here, so the extents are the same.
    if (listing->size >= kExtentsOnHelper) {
        try {
            extents_on_helper = std::async(std::launch::async, extents_of, listing);
            return;
        } catch (const std::system_error&) {
            // No thread to be had: the boxes are found here.
        }
    }
    model_space_extents = extents_of(listing);
}

void DwgObjectWriter::take_model_space_extents() {
    if (extents_on_helper.valid()) model_space_extents = extents_on_helper.get();
}

void DwgObjectWriter::queue_named_object_dictionary() {
    Handle nod = document->header.named_objects_dictionary;
    if (nod.is_null()) {
        std::size_t best = 0;
        for (const auto& [h, o] : document->objects) {
            const Dictionary* d = o.get_if<Dictionary>();
            if (!d || !d->owner_handle.is_null()) continue;
            if (nod.is_null() || d->entries.size() > best || (d->entries.size() == best && h > nod)) {
                nod = h;
                best = d->entries.size();
            }
        }
        if (nod.is_null()) return;
    }
    object_queue.push_back(nod);
}

namespace {

bool is_named(std::string_view name, std::string_view wanted) {
    return support::text::equals_ignore_ascii_case(name, wanted);
}

}  // namespace

void DwgObjectWriter::write_control_objects() {
    const CadDocument& doc = *document;
    auto control = [&](std::int16_t type, Handle own, const std::vector<Handle>& entries, bool short_count,
                       auto&& extra) {
        write_common_non_entity_data(type, own, Handle{}, {}, std::nullopt);
        if (short_count) {
            merged.main().write_bit_short(static_cast<std::int16_t>(entries.size()));
        } else {
            merged.main().write_bit_long(static_cast<std::int32_t>(entries.size()));
        }
        for (Handle h : entries) merged.handles().write_handle(2, h.value);
        extra();
        (void)register_object(own);
    };
    auto all = [](const auto& table) {
        std::vector<Handle> out;
        out.reserve(table.size());
        for (const auto& r : table) out.push_back(r.handle);
        return out;
    };
    auto none = [] {};

    Handle model_space{};
    std::vector<Handle> blocks;
    for (const BlockRecord& b : doc.block_records) {
        if (b.is_model_space()) {
            if (model_space.is_null()) model_space = b.handle;
            continue;
        }
        if (b.handle == paper_space_block) continue;
        blocks.push_back(b.handle);
    }
    auto hard_owners = [this](Handle a, Handle b) {
        return [this, a, b] {
            merged.handles().write_handle(3, a.value);
            merged.handles().write_handle(3, b.value);
        };
    };
    control(48, doc.block_records.handle(), blocks, false, hard_owners(model_space, paper_space_block));
    control(50, doc.layers.handle(), all(doc.layers), false, none);
    control(52, doc.text_styles.handle(), all(doc.text_styles), false, none);

    Handle by_block{}, by_layer{};
    std::vector<Handle> line_types;
    for (const LineType& lt : doc.line_types) {
        if (is_named(lt.name, "ByBlock")) {
            if (by_block.is_null()) by_block = lt.handle;
        } else if (is_named(lt.name, "ByLayer")) {
            if (by_layer.is_null()) by_layer = lt.handle;
        } else {
            line_types.push_back(lt.handle);
        }
    }
    control(56, doc.line_types.handle(), line_types, false, hard_owners(by_block, by_layer));
    control(60, doc.views.handle(), all(doc.views), false, none);
    control(62, doc.ucss.handle(), all(doc.ucss), false, none);
    control(64, doc.vports.handle(), all(doc.vports), false, none);

    std::vector<Handle> apps;
    for (const AppId& a : doc.app_ids)
        if (is_named(a.name, "ACAD")) apps.push_back(a.handle);
    for (const AppId& a : doc.app_ids)
        if (!is_named(a.name, "ACAD")) apps.push_back(a.handle);
    control(66, doc.app_ids.handle(), apps, false, none);
    control(68, doc.dim_styles.handle(), all(doc.dim_styles), false, [&] {
        if (version >= DwgVersion::AC15) merged.main().write_byte(0);
    });

    if ((version == DwgVersion::AC12 || version == DwgVersion::AC15) && !doc.vx_table.handle().is_null()) {
        std::vector<Handle> vx = all(doc.vx_table);
        control(70, doc.vx_table.handle(), vx, true, none);
    }
}

void DwgObjectWriter::write_queued_objects() {
    while (!object_queue.empty()) {
        const Handle h = object_queue.front();
        object_queue.pop_front();
        if (object_visited(h) || !document->objects.contains(h)) continue;
        visited_objects.insert(h);
        write_object(h);
    }
}

bool DwgObjectWriter::object_visited(Handle h) const {
    return visited_objects.contains(h) || (written_count_as_visited && written_handles.contains(h));
}

void DwgObjectWriter::write_objects() {
    write_queued_objects();
    written_count_as_visited = true;
    std::vector<Handle> remaining;
    for (const auto& [h, o] : document->objects)
        if (!object_visited(h)) remaining.push_back(h);
    std::sort(remaining.begin(), remaining.end());
    for (Handle h : remaining) {
        if (object_visited(h)) continue;
        visited_objects.insert(h);
        write_object(h);
        write_queued_objects();
    }
}

std::size_t DwgObjectWriter::section_size() const noexcept {
    return (page_pool ? page_pool->handed_over() : 0) + objects_data.size();
}

DxfResult<ObjectsSectionOutput> DwgObjectWriter::write_with_class_metadata(DwgObjectWriter w) {
    // Room for the whole section, so that a large one does not move while
    // it grows; with a pool, for the end of it not handed over yet.
    if (w.page_pool && w.objects_data.empty()) {
        w.objects_data.reserve(w.page_pool->tail_room());
    } else {
        reserve_in_large_pages(w.objects_data, w.section_room);
    }
    w.write_model_space_extents();
    if (w.version >= DwgVersion::AC18) {
        const std::byte prefix[] = {std::byte{0xCA}, std::byte{0x0D}, std::byte{0}, std::byte{0}};
        w.objects_data.insert(w.objects_data.end(), std::begin(prefix), std::end(prefix));
    }
    w.preregister_raw_records();
    w.queue_named_object_dictionary();
    w.write_control_objects();
    w.write_table_records();
    w.write_block_entities();
    w.write_objects();
    w.take_model_space_extents();
    if (w.error_) return std::unexpected(*w.error_);
    ObjectsSectionOutput out;
    out.model_space_extents = w.model_space_extents;
    out.objects_data = std::move(w.objects_data);
    out.handle_offsets = std::move(w.handle_offsets);
    out.sab_entries = std::move(w.sab_entries);
    out.class_instance_counts = std::move(w.class_instance_counts);
    out.proxy_class_numbers = std::move(w.proxy_class_numbers);
    out.all_records_native = w.all_records_native;
    out.shortened = std::move(w.shortened);
    return out;
}

}  // namespace plotwerk::io::dwg
