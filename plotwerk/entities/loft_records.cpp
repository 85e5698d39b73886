/*
 * Turns data into group-coded xrecord entries, reads them back, and keeps a record, its dictionary
 * and the object store in step. Lookups by group take the first match and report a missing or
 * ill-typed integer as nothing, so a caller can refuse a record with one test. The storing
 * functions change the caller's copy of a dictionary and then put it into the object store, so
 * later changes to that copy reach the drawing only through another such call.
 */
#include "plotwerk/entities/loft_records.hpp"

#include <algorithm>

#include "plotwerk/entities/loft_parameters.hpp"
#include "support/text.hpp"

namespace plotwerk::loft_records {

namespace {
constexpr std::size_t kChunk = 127;
}

XRecord fresh(std::string_view name) {
    XRecord r;
    r.name = std::string(name);
    r.cloning_flag = 0;
    r.entries_authoritative = true;
    return r;
}

std::optional<std::int64_t> integer(const XRecordValue& value) {
    if (const auto* v = std::get_if<std::int16_t>(&value)) return *v;
    if (const auto* v = std::get_if<std::int32_t>(&value)) return *v;
    if (const auto* v = std::get_if<std::uint8_t>(&value)) return *v;
    return std::nullopt;
}

const XRecordEntry* first(std::span<const XRecordEntry> entries, std::int32_t code) {
    for (const XRecordEntry& e : entries)
        if (e.code == code) return &e;
    return nullptr;
}

std::optional<std::int64_t> first_integer(std::span<const XRecordEntry> entries, std::int32_t code) {
    const XRecordEntry* e = first(entries, code);
    return e ? integer(e->value) : std::nullopt;
}

// A missing or non-integer group 90 gives an empty optional, which is unequal to 1.
bool has_version(std::span<const XRecordEntry> entries) { return first_integer(entries, 90) == 1; }

// The owner has to match as well, so a link to a history that belongs to another object does not
// count.
bool is_history_of(const CadDocument& doc, Handle history, Handle owner) {
    if (history.is_null()) return false;
    const ObjectType* o = doc.objects.find(history);
    const DynamicBlockObject* d = o ? o->get_if<DynamicBlockObject>() : nullptr;
    return d && d->value.get().kind == DynamicBlockKind::SolidHistory &&
           std::holds_alternative<SolidHistory>(d->value.get().payload) && d->owner_handle == owner;
}

std::optional<embedded_records::Encoded> encodable(std::optional<embedded_records::Encoded> e) {
    // The upper limit, 2^26 = 67108864 bits, also keeps the cast of the bit count in
    // `append_embedded` within 32 bits.
    if (!e || e->bit_count == 0 || e->bit_count > kMaxEmbeddedBits) return std::nullopt;
    return e;
}

void append_embedded(XRecord& record, const embedded_records::Encoded& e, std::int32_t type_group,
                     std::int32_t bits_group) {
    record.entries.push_back({type_group, static_cast<std::int32_t>(e.type_code)});
    record.entries.push_back({bits_group, static_cast<std::int32_t>(e.bit_count)});
    // Bits are rounded up to whole bytes: 2033 bits take (2033 + 7) / 8 = 255 bytes, stored as
    // chunks of 127, 127 and 1. Bytes beyond that size are not stored, because `join_chunks`
    // demands the exact size.
    const std::size_t size = static_cast<std::size_t>((e.bit_count + 7) / 8);
    const std::size_t n = std::min(size, e.bytes.size());
    for (std::size_t at = 0; at < n; at += kChunk) {
        const std::size_t len = std::min(kChunk, n - at);
        record.entries.push_back({310, std::vector<std::uint8_t>(e.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                                 e.bytes.begin() + static_cast<std::ptrdiff_t>(at + len))});
    }
}

std::optional<std::vector<std::uint8_t>> join_chunks(std::span<const XRecordEntry* const> chunks, std::uint64_t bits) {
    const std::uint64_t size = (bits + 7) / 8;
    std::vector<std::uint8_t> bytes;
    for (const XRecordEntry* c : chunks) {
        const XRecordBytes* box = std::get_if<XRecordBytes>(&c->value);
        const std::vector<std::uint8_t>* chunk = box ? &box->get() : nullptr;
        // `bytes` never grows past `size`, so the subtraction cannot wrap. For 20 bits the size is
        // 3: chunks of 2 and 1 bytes pass, while 2 and 2 fail at the second, as 2 > 1.
        if (!chunk || chunk->size() > size - bytes.size()) return std::nullopt;
        bytes.insert(bytes.end(), chunk->begin(), chunk->end());
    }
    if (bytes.size() != size) return std::nullopt;
    return bytes;
}

std::optional<Handle> record_handle(CadDocument& doc, const Dictionary& dictionary, std::string_view name) {
    if (std::optional<Handle> h = dictionary.get(name)) {
        const ObjectType* o = doc.objects.find(*h);
        const XRecord* x = o ? o->get_if<XRecord>() : nullptr;
        // An entry that names another kind of object, or a record owned elsewhere, is not reused,
        // since storing under its handle would overwrite that object.
        if (x && x->owner_handle == dictionary.handle) return *h;
    }
    auto h = doc.allocate_handle();
    if (!h) return std::nullopt;
    return *h;
}

void store(CadDocument& doc, Dictionary& dictionary, XRecord record, Handle handle) {
    record.handle = handle;
    record.owner_handle = dictionary.handle;
    const std::string name = record.name;
    // All entries of this name go first, in any ASCII case, so that exactly one is left after the
    // add.
    std::erase_if(dictionary.entries,
                  [&](const DictionaryEntry& e) { return support::text::equals_ignore_ascii_case(e.name, name); });
    dictionary.add_entry(name, handle);
    dictionary.set_entry_hard_owner(name, true);
    doc.objects.insert_or_assign(handle, std::move(record));
    doc.objects.insert_or_assign(dictionary.handle, dictionary);
}

void store_new(CadDocument& doc, Dictionary& dictionary, XRecord record) {
    if (std::optional<Handle> h = record_handle(doc, dictionary, record.name))
        store(doc, dictionary, std::move(record), *h);
    else
        doc.objects.insert_or_assign(dictionary.handle, dictionary);
}

void remove(CadDocument& doc, Dictionary& dictionary, std::string_view name) {
    loft_parameters::remove_record(doc, dictionary, name);
    doc.objects.insert_or_assign(dictionary.handle, dictionary);
}

// The entity and the map name the dictionary from here on, but it is not put into the object
// store. The caller has to follow with `store_new` or `remove`, which do that.
std::optional<Dictionary> entity_dictionary(CadDocument& doc, Handle entity, std::optional<Handle> field) {
    std::optional<Dictionary> d = loft_parameters::writable_dictionary(doc, entity, field);
    if (!d) return std::nullopt;
    if (EntityType* e = doc.get_entity_mut(entity)) e->common_mut().rare_fields_mut().xdictionary_handle = d->handle;
    doc.extension_dictionaries.insert_or_assign(entity, d->handle);
    return d;
}

const LoftedSurfaceData* lofted(const EntityType& e) {
    const Surface* s = e.get_if<Surface>();
    return s ? std::get_if<LoftedSurfaceData>(&s->surface_data) : nullptr;
}

}  // namespace plotwerk::loft_records
