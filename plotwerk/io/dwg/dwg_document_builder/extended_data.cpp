// The extended data of every record decoded from its raw bytes: onto the
// entities themselves, and into the document's map for all other records.
// Then the list of solids whose modeler data lies in the data store.

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "plotwerk/entities/legacy_viewport.hpp"
#include "plotwerk/entities/sub_record_handles.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/eed_codec.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {

namespace {

template <typename T>
void put(std::vector<std::uint8_t>& run, T v) {
    const std::size_t at = run.size();
    run.resize(at + sizeof(T));
    std::memcpy(run.data() + at, &v, sizeof(T));
}

template <typename T>
T get(const std::vector<std::uint8_t>& run, std::size_t at) {
    T v{};
    std::memcpy(&v, run.data() + at, sizeof(T));
    return v;
}

// FNV-1a over `bytes`, on from `h`.
std::uint64_t hash_bytes(std::span<const std::uint8_t> bytes, std::uint64_t h = 1469598103934665603ull) {
    for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

}  // namespace

std::vector<std::uint8_t>& RawDataStore::room(std::size_t size) {
    // Runs are made in pages of a fixed size and never grown (a run grown
    // by doubling would hold up to as much room again as bytes, and be
    // copied each time): a record that does not fit starts a new one, of
    // its own size if larger. Fewer bytes a run also give them back sooner
    // as they are decoded.
    if (runs_.empty() || runs_.back().capacity() - runs_.back().size() < size)
        runs_.emplace_back().reserve(std::max(size, kRunPage));
    return runs_.back();
}

void RawDataStore::enter(Handle h, std::uint32_t offset) {
    sealed_ = false;
    const auto run = static_cast<std::uint32_t>(runs_.size() - 1);
    const std::span<const std::uint8_t> bytes = record_bytes(run, offset);
    const std::uint64_t key = hash_bytes(bytes);
    const auto [it, fresh] = seen_.try_emplace(key, (std::uint64_t{run} << 32) | offset);
    if (!fresh) {
        const auto at_run = static_cast<std::uint32_t>(it->second >> 32);
        const auto at = static_cast<std::uint32_t>(it->second);
        const std::span<const std::uint8_t> before = record_bytes(at_run, at);
        if (std::ranges::equal(before, bytes)) {
            runs_.back().resize(offset);
            entries_.push_back({h, at_run, at});
            last_new_ = false;
            return;
        }
    }
    // New bytes (or bytes whose hash another record's have: kept apart).
    entries_.push_back({h, run, offset});
    last_new_ = fresh;
    last_key_ = key;
}

void RawDataStore::add(Handle h, const std::vector<std::pair<Handle, std::vector<std::byte>>>& blocks) {
    std::size_t size = sizeof(std::uint32_t);
    for (const auto& [app, bytes] : blocks)
        size += sizeof(std::uint64_t) + sizeof(std::uint32_t) + bytes.size();
    std::vector<std::uint8_t>& run = room(size);
    const auto offset = static_cast<std::uint32_t>(run.size());
    put(run, static_cast<std::uint32_t>(blocks.size()));
    for (const auto& [app, bytes] : blocks) {
        put(run, app.value);
        put(run, static_cast<std::uint32_t>(bytes.size()));
        const std::size_t at = run.size();
        run.resize(at + bytes.size());
        if (!bytes.empty()) std::memcpy(run.data() + at, bytes.data(), bytes.size());
    }
    enter(h, offset);
}

void RawDataStore::drop_last(Handle h) {
    if (entries_.empty() || entries_.back().handle != h) return;
    const Entry e = entries_.back();
    entries_.pop_back();
    // Bytes other records may share stay.
    if (!last_new_) return;
    seen_.erase(last_key_);
    runs_[e.run].resize(e.offset);
    last_new_ = false;
}

void RawDataStore::append(RawDataStore&& later) {
    // Each of later's runs goes as soon as its last record is copied.
    std::vector<std::uint32_t> left(later.runs_.size(), 0);
    for (const Entry& e : later.entries_) ++left[e.run];
    for (const Entry& e : later.entries_) {
        const std::span<const std::uint8_t> bytes = later.record_bytes(e.run, e.offset);
        std::vector<std::uint8_t>& run = room(bytes.size());
        const auto offset = static_cast<std::uint32_t>(run.size());
        run.insert(run.end(), bytes.begin(), bytes.end());
        enter(e.handle, offset);
        if (--left[e.run] == 0) std::vector<std::uint8_t>().swap(later.runs_[e.run]);
    }
    last_new_ = false;
    later.clear();
}

std::span<const std::uint8_t> RawDataStore::record_bytes(std::uint32_t run_index, std::uint32_t offset) const {
    const std::vector<std::uint8_t>& run = runs_[run_index];
    std::size_t p = offset;
    const auto count = get<std::uint32_t>(run, p);
    p += sizeof(std::uint32_t);
    for (std::uint32_t i = 0; i < count; ++i)
        p += sizeof(std::uint64_t) + sizeof(std::uint32_t) + get<std::uint32_t>(run, p + sizeof(std::uint64_t));
    return std::span<const std::uint8_t>(run.data() + offset, p - offset);
}

bool RawDataStore::holds(Handle h) {
    seal();
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), h,
                                     [](const Entry& e, Handle key) { return e.handle < key; });
    return it != entries_.end() && it->handle == h;
}

void RawDataStore::seal() {
    if (sealed_) return;
    sealed_ = true;
    absl::flat_hash_map<std::uint64_t, std::uint64_t>().swap(seen_);  // nothing more is added
    last_new_ = false;
    const auto by_handle = [](const Entry& a, const Entry& b) { return a.handle < b.handle; };
    if (!std::is_sorted(entries_.begin(), entries_.end(), by_handle))
        std::stable_sort(entries_.begin(), entries_.end(), by_handle);
    // Of equal handles the last added stays, as a map assigned in turn would keep it.
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i + 1 < entries_.size() && entries_[i + 1].handle == entries_[i].handle) continue;
        entries_[out++] = entries_[i];
    }
    entries_.resize(out);
}

std::vector<RawDataStore::Block> RawDataStore::blocks(const Entry& e) const {
    const std::vector<std::uint8_t>& run = runs_[e.run];
    std::size_t p = e.offset;
    const auto count = get<std::uint32_t>(run, p);
    p += sizeof(std::uint32_t);
    std::vector<Block> out;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const Handle app(get<std::uint64_t>(run, p));
        const auto size = get<std::uint32_t>(run, p + sizeof(std::uint64_t));
        p += sizeof(std::uint64_t) + sizeof(std::uint32_t);
        out.push_back({app, std::span<const std::uint8_t>(run.data() + p, size)});
        p += size;
    }
    return out;
}

namespace {

std::span<const std::uint8_t> bytes_of(const std::vector<std::uint8_t>& v) { return v; }
std::span<const std::uint8_t> bytes_of(std::span<const std::uint8_t> s) { return s; }

struct Decoder {
    HandleHashMap<std::string> applications;
    HandleHashMap<std::string> layers;
    bool r2007 = false;

    // The records of the registered applications whose bytes decode.
    template <typename Blocks>
    std::vector<ExtendedDataRecord> decode(const Blocks& raw, const ExtendedData* existing) const {
        std::vector<ExtendedDataRecord> out;
        const eed_codec::LayerLookup lookup = [this](Handle h) -> std::optional<std::string> {
            auto it = layers.find(h);
            if (it == layers.end()) return std::nullopt;
            return it->second;
        };
        for (const auto& [app, bytes] : raw) {
            auto name = applications.find(app);
            if (name == applications.end()) continue;
            if (existing && existing->get_record(name->second)) continue;
            auto values = eed_codec::decode_values(bytes_of(bytes), r2007, lookup);
            if (!values) continue;
            ExtendedDataRecord record(name->second);
            record.values = std::move(*values);
            out.push_back(std::move(record));
        }
        return out;
    }
};

// R13 and R14 keep a viewport's view settings in its "ACAD" data, with
// the angles in degrees, and its number and on flag in the VX table.
void restore_legacy_viewports(BuildState& s) {
    CadDocument& doc = s.doc;
    const legacy_viewport::LayerLookup layer_named = [&doc](std::string_view name) -> std::optional<Handle> {
        for (const Layer& l : doc.layers)
            if (support::text::equals_ignore_ascii_case(l.name, name)) return l.handle;
        return std::nullopt;
    };
    HandleHashMap<const VxTableRecord*> vx_records;
    for (const VxTableRecord& v : doc.vx_table) vx_records.try_emplace(v.handle, &v);
    HandleHashMap<std::pair<std::int16_t, bool>> vx_index;
    const std::vector<Handle>& listed = s.listed_by(type_code::kVxControl);
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (auto it = vx_records.find(listed[i]); it != vx_records.end())
            vx_index.insert_or_assign(it->second->viewport_entity_handle,
                                      std::pair{support::saturating_cast<std::int16_t>(i), it->second->on});
    for (SharedEntity& slot : doc.entities) {
        if (!slot->get_if<Viewport>()) continue;
        const auto vx = vx_index.find(slot->handle());
        if (slot->common().extended_data().empty() && vx == vx_index.end()) continue;
        Viewport& v = *change_entity_slot(doc, slot).get_if_mut<Viewport>();
        legacy_viewport::restore_impl(v, layer_named, true);
        if (vx != vx_index.end()) {
            v.viewport_id = vx->second.first;
            v.status_flags.is_on = vx->second.second;
        }
    }
}

// Decoded data that several entities carry alike, held once: a drawing
// often tags every element of a kind with the same data. Looked up by the
// bytes it was decoded from, compared by what they decoded to.
class SharedData {
public:
    // `data` into `to`, in the block of a record given the same before.
    void give(EntityExtendedData& to, ExtendedData data, const std::vector<RawDataStore::Block>& raw) {
        std::vector<EntityExtendedData>& same = blocks_[key(raw)];
        for (const EntityExtendedData& b : same)
            if (b.get() == data) return to.share(b);
        to.mut() = std::move(data);
        // Only bytes whose hashes collide land on one key: a few are kept
        // apart, more (a file made to collide) are not shared at all, so
        // the search stays short.
        if (same.size() < kMaxPerKey) same.emplace_back().share(to);
    }
    // The records onto `to`: in a shared block when it has none yet.
    void add(EntityExtendedData& to, std::vector<ExtendedDataRecord> records,
             const std::vector<RawDataStore::Block>& raw) {
        if (to.get().empty()) {
            ExtendedData data;
            data.records_mut() = std::move(records);
            data.records_mut().shrink_to_fit();
            return give(to, std::move(data), raw);
        }
        for (ExtendedDataRecord& r : records) to.mut().add_record(std::move(r));
    }

private:
    static std::uint64_t key(const std::vector<RawDataStore::Block>& raw) {
        std::uint64_t h = hash_bytes({});
        for (const RawDataStore::Block& b : raw) {
            const std::array<std::uint64_t, 2> head{b.app.value, b.bytes.size()};
            h = hash_bytes(std::span(reinterpret_cast<const std::uint8_t*>(head.data()), sizeof head), h);
            h = hash_bytes(b.bytes, h);
        }
        return h;
    }
    static constexpr std::size_t kMaxPerKey = 8;
    absl::flat_hash_map<std::uint64_t, std::vector<EntityExtendedData>> blocks_;
};

// Where the place's record keeps its extended data in the entity, if the
// entity still holds the record there (a visitor may have changed it).
template <typename E>
auto* sub_record_data(E& e, const SubRecordPlace& p) {
    using Data = std::conditional_t<std::is_const_v<E>, const EntityExtendedData, EntityExtendedData>;
    const std::size_t i = p.index;
    // A record whose handle the model keeps must be the one there still.
    const auto kept = [&](Handle h, Data& data) -> Data* { return h == p.record ? &data : nullptr; };
    if (p.seqend) {
        auto* s = seqend_record(e);
        return s ? kept(s->handle.value_or(Handle{}), s->xdata) : static_cast<Data*>(nullptr);
    }
    if (auto* r = detail::sub_record_kind<Insert>(e); r && !p.face && i < r->attributes.size())
        return kept(r->attributes[i].common.handle, r->attributes[i].common.xdata);
    if (auto* r = detail::sub_record_kind<Polyline3D>(e); r && !p.face && i < r->vertices.size())
        return kept(r->vertices[i].record.handle, r->vertices[i].record.xdata);
    if (auto* r = detail::sub_record_kind<PolyfaceMesh>(e)) {
        if (p.face) return i < r->faces.size() ? kept(r->faces[i].common.handle, r->faces[i].common.xdata) : nullptr;
        return i < r->vertices.size() ? kept(r->vertices[i].common.handle, r->vertices[i].common.xdata) : nullptr;
    }
    if (auto* r = detail::sub_record_kind<Polyline2D>(e); r && !p.face && i < r->vertices.size())
        return kept(r->vertices[i].record.handle, r->vertices[i].record.xdata);
    if (auto* r = detail::sub_record_kind<PolygonMesh>(e); r && !p.face && i < r->vertices.size())
        return kept(r->vertices[i].record.handle, r->vertices[i].record.xdata);
    return static_cast<Data*>(nullptr);
}

// The records decoded from a sub-record's bytes onto that record, if the
// place names one of the drawing; whether they were all of its bytes.
bool decode_onto_sub_record(CadDocument& doc, const SubRecordPlace& p, const Decoder& decoder, SharedData& shared,
                            const std::vector<RawDataStore::Block>& raw) {
    const auto it = doc.entity_index.find(p.owner);
    if (it == doc.entity_index.end() || it->second >= doc.entities.size()) return false;
    SharedEntity& slot = doc.entities[it->second];
    const EntityExtendedData* before = slot->handle() == p.owner ? sub_record_data(std::as_const(*slot), p) : nullptr;
    if (!before) return false;
    std::vector<ExtendedDataRecord> records = decoder.decode(raw, &before->get());
    const bool whole = records.size() == raw.size();
    if (!records.empty())
        shared.add(*sub_record_data(change_entity_slot(doc, slot), p), std::move(records), raw);
    return whole;
}

// The data of the entity records decoded onto their entities (onto each,
// in the drawing's order, of entities that share a handle, until one takes
// it whole), and onto the records written with an entity (attributes,
// vertices, faces), the bytes going as they are passed. Data not decoded
// whole, or of no record of the drawing, goes where the other records'
// data is, as read. Without a decoder (no registered application) all of
// it does.
void decode_entity_data(BuildState& s, const Decoder* decoder, std::span<const SubRecordPlace> places) {
    CadDocument& doc = s.doc;
    SharedData shared;
    std::vector<std::pair<Handle, std::size_t>> slots;  // handle, position: by handle, then position
    if (decoder) {
        slots.reserve(doc.entities.size());
        for (std::size_t i = 0; i < doc.entities.size(); ++i)
            slots.emplace_back(doc.entities[i]->handle(), i);
        std::stable_sort(slots.begin(), slots.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    auto next = slots.begin();
    auto place = places.begin();
    s.entity_xdata.drain([&](Handle h, const std::vector<RawDataStore::Block>& raw) {
        next = std::lower_bound(next, slots.end(), h,
                                [](const auto& slot, Handle key) { return slot.first < key; });
        bool whole = false;
        for (auto it = next; !whole && it != slots.end() && it->first == h; ++it) {
            SharedEntity& slot = doc.entities[it->second];
            std::vector<ExtendedDataRecord> records = decoder->decode(raw, &slot->common().extended_data());
            // Bytes that all decoded are not read again: the entity holds
            // its data once.
            whole = records.size() == raw.size();
            if (!records.empty()) shared.add(change_entity_slot(doc, slot).common_mut().xdata, std::move(records), raw);
        }
        place = std::ranges::lower_bound(place, places.end(), h, {}, &SubRecordPlace::record);
        for (auto it = place; !whole && it != places.end() && it->record == h; ++it)
            whole = decode_onto_sub_record(doc, *it, *decoder, shared, raw);
        if (whole) return;
        RawExtendedData list;
        list.reserve(raw.size());
        for (const RawDataStore::Block& b : raw)
            list.emplace_back(b.app, std::vector<std::uint8_t>(b.bytes.begin(), b.bytes.end()));
        doc.object_raw_xdata.insert_or_assign(h, std::move(list));
    });
}

}  // namespace

void run_extended_data_pass(BuildState& s) {
    CadDocument& doc = s.doc;
    const auto start = Clock::now();
    if (!doc.app_ids.empty()) {
        Decoder decoder;
        decoder.r2007 = s.r2007_strings();
        for (const AppId& a : doc.app_ids) decoder.applications.insert_or_assign(a.handle, a.name);
        for (const Layer& l : doc.layers) decoder.layers.insert_or_assign(l.handle, l.name);

        // The records written with an entity whose data it gives them, by
        // handle (of a record placed twice, each place in the order made).
        std::ranges::stable_sort(s.sub_records, {}, &SubRecordPlace::record);
        decode_entity_data(s, &decoder, s.sub_records);
        if (s.reader.dwg_version() == DwgVersion::AC12) restore_legacy_viewports(s);

        const auto placed = [&](Handle h) { return std::ranges::binary_search(s.sub_records, h, {}, &SubRecordPlace::record); };
        HandleHashMap<ExtendedData> decoded;
        for (const auto& [h, raw] : doc.object_raw_xdata) {
            if (doc.entity_index.contains(h) || placed(h)) continue;
            if (const ObjectType* o = doc.objects.find(h); o && o->get_if<Field>()) continue;
            std::vector<ExtendedDataRecord> records = decoder.decode(raw, nullptr);
            if (records.empty()) continue;
            ExtendedData data;
            for (ExtendedDataRecord& r : records) data.add_record(std::move(r));
            decoded.insert_or_assign(h, std::move(data));
        }
        doc.object_xdata = std::move(decoded);
    }
    decode_entity_data(s, nullptr, {});  // none when decoded above
    std::vector<SubRecordPlace>().swap(s.sub_records);
    s.perf_line(fmt::format("eed={:.1f}ms", millis_since(start)));
}

void run_acis_order_pass(BuildState& s) {
    const auto start = Clock::now();
    std::vector<Handle> order;
    for (const SharedEntity& e : s.doc.entities) {
        const bool modeler = e->get_if<Solid3D>() || e->get_if<Region>() || e->get_if<Body>() || e->get_if<Surface>();
        if (modeler && e->common().acis_in_data_section) order.push_back(e->handle());
    }
    std::sort(order.begin(), order.end());
    s.doc.acds_entity_handles = std::move(order);
    s.perf_line(fmt::format("acis-order={:.1f}ms", millis_since(start)));
}

}  // namespace plotwerk::io::dwg::builder
