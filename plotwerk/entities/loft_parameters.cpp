/*
 * Mirrors the parameters of loft operations into xrecords before a write and takes them back after
 * a read. `prepared` first decides, without changing anything, whether the drawing needs work;
 * only then does it copy the drawing and run the record steps of this and the neighbouring loft
 * and surface-history modules on the copy, in a fixed order. `restore` works in place on a drawing
 * that has been read. `encode` and `read` are the two directions of one group layout, so a change
 * to either has to be matched in the other.
 */
#include "plotwerk/entities/loft_parameters.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plotwerk/document_solid_history.hpp"
#include "plotwerk/entities/evaluation_graph.hpp"
#include "plotwerk/entities/loft_records.hpp"
#include "plotwerk/record_tags.hpp"
#include "support/text.hpp"

namespace plotwerk::loft_parameters {

namespace {

// Caps how many group-91 entries one record may hold; the range of each index is checked
// separately in `read`.
constexpr std::size_t kMaxIndices = 100000;

// Null at the first mismatch. The kind fields and the payload variants are tested separately, so
// an object whose kind disagrees with its payload also gives null instead of a throwing
// `std::get`.
const SolidHistoryLoft* loft_operation(const ObjectType& o) {
    const DynamicBlockObject* d = o.get_if<DynamicBlockObject>();
    if (!d || d->value.get().kind != DynamicBlockKind::SolidHistoryOperation) return nullptr;
    const auto* op = std::get_if<SolidHistoryOperation>(&d->value.get().payload);
    if (!op || op->kind != SolidHistoryOperationKind::Loft) return nullptr;
    return std::get_if<SolidHistoryLoft>(&op->payload);
}

// The read-only check runs first, so the dereference and the `std::get` below cannot fail, and
// `mut()` is called only for objects known to hold a loft.
SolidHistoryLoft* loft_operation_mut(ObjectType& o) {
    if (!loft_operation(o)) return nullptr;
    auto& op = std::get<SolidHistoryOperation>(o.get_if_mut<DynamicBlockObject>()->value.mut().payload);
    return std::get_if<SolidHistoryLoft>(&op.payload);
}

// Reads the dictionary handle from the object's own field, not from the drawing's
// extension-dictionary map. `restore` relies on this field alone, which is why `prepared` has to
// set it.
std::optional<Handle> own_dictionary(const ObjectType& o) {
    const DynamicBlockObject* d = o.get_if<DynamicBlockObject>();
    if (!d || !d->xdictionary_handle) return std::nullopt;
    return d->xdictionary_handle;
}

XRecordEntry i16(std::int32_t code, std::int64_t v) { return {code, static_cast<std::int16_t>(v)}; }
XRecordEntry i32(std::int32_t code, std::int64_t v) { return {code, static_cast<std::int32_t>(v)}; }

// Three outcomes: an absent group gives the fallback, a valid one its value, and a present but
// unusable one (not a real, not finite, or negative where that is barred) gives nothing even if a
// fallback exists. For group 44, absence gives 0.5 while -1 gives nothing and makes `read` fail.
// An empty fallback therefore makes a group mandatory.
std::optional<double> real(std::span<const XRecordEntry> entries, std::int32_t code, std::optional<double> fallback,
                           bool non_negative) {
    const XRecordEntry* e = loft_records::first(entries, code);
    if (!e) return fallback;
    const XRecordReal* packed = std::get_if<XRecordReal>(&e->value);
    if (!packed) return std::nullopt;
    const double v = *packed;
    if (!std::isfinite(v) || (non_negative && v < 0)) return std::nullopt;
    return v;
}

// An integer of [low, high], or the fallback when the group is absent.
std::optional<std::int64_t> bounded(std::span<const XRecordEntry> entries, std::int32_t code,
                                    std::optional<std::int64_t> fallback, std::int64_t low, std::int64_t high) {
    // A value that is present but not an integer or out of range does not fall back: for group 71,
    // absence gives 1, while 2 gives nothing.
    const XRecordEntry* e = loft_records::first(entries, code);
    if (!e) return fallback;
    const std::optional<std::int64_t> v = loft_records::integer(e->value);
    if (!v || *v < low || *v > high) return std::nullopt;
    return v;
}

std::optional<bool> flag(std::span<const XRecordEntry> entries, std::int32_t code, std::optional<bool> fallback) {
    const XRecordEntry* e = loft_records::first(entries, code);
    return e ? boolean(e->value) : fallback;
}

}  // namespace

// The flag groups do not follow the order of the member names: 291 and 292 carry the third and
// fourth flag and 293 the second. `read` pairs them the same way; changing one side alone would
// swap flags without any error.
XRecord encode(const SolidHistoryLoftParameters& p) {
    XRecord r = loft_records::fresh(kLoftOptionsRecord);
    r.entries = {i32(90, 1),
                 i16(70, p.option),
                 {40, p.first_real},
                 {41, p.second_real},
                 {42, p.third_real},
                 {43, p.fourth_real},
                 i16(71, p.first_switch),
                 i16(72, p.second_switch),
                 {44, p.fifth_real},
                 {45, p.sixth_real},
                 {290, p.first_flag},
                 {291, p.third_flag},
                 {292, p.fourth_flag},
                 {293, p.second_flag}};
    // One entry per index, in list order, which `read` keeps because it appends them as it meets
    // them.
    for (std::uint64_t index : p.indices) r.entries.push_back(i32(91, static_cast<std::int64_t>(index & 0xFFFFFFFFu)));
    // An entity that cannot be encoded is left out together with groups 92 and 93, so the record
    // still reads back, only without an entity.
    if (p.entity)
        if (auto e = loft_records::encodable(embedded_records::encode(*p.entity))) loft_records::append_embedded(r, *e, 92, 93);
    return r;
}

std::optional<bool> boolean(const XRecordValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b;
    // An empty optional equals neither 0 nor 1, so a value that is no integer reaches the last
    // return.
    const std::optional<std::int64_t> v = loft_records::integer(value);
    if (v == 0) return false;
    if (v == 1) return true;
    return std::nullopt;
}

// All or nothing: one bad group refuses the whole record. Groups 70, 40 to 43 and 290 to 292 must
// be present, while 71, 72, 44, 45 and 293 have defaults. Single groups are found by number
// wherever they stand, and the first of a repeated group counts; order matters only among the 91
// and the 310 entries.
std::optional<SolidHistoryLoftParameters> read(std::span<const XRecordEntry> entries) {
    if (!loft_records::has_version(entries)) return std::nullopt;
    const auto option = bounded(entries, 70, std::nullopt, 0, 6);
    const auto r1 = real(entries, 40, std::nullopt, false);
    const auto r2 = real(entries, 41, std::nullopt, false);
    const auto r3 = real(entries, 42, std::nullopt, true);
    const auto r4 = real(entries, 43, std::nullopt, true);
    const auto s1 = bounded(entries, 71, 1, 0, 1);
    const auto s2 = bounded(entries, 72, 1, 0, 1);
    const auto r5 = real(entries, 44, 0.5, true);
    const auto r6 = real(entries, 45, 0.5, true);
    const auto f1 = flag(entries, 290, std::nullopt);
    const auto f3 = flag(entries, 291, std::nullopt);
    const auto f4 = flag(entries, 292, std::nullopt);
    const auto f2 = flag(entries, 293, true);
    // Tests whether each optional holds something, not what it holds: a flag that is present and
    // false passes.
    if (!option || !r1 || !r2 || !r3 || !r4 || !s1 || !s2 || !r5 || !r6 || !f1 || !f2 || !f3 || !f4)
        return std::nullopt;
    SolidHistoryLoftParameters p;
    p.option = static_cast<std::int32_t>(*option);
    p.first_real = *r1, p.second_real = *r2, p.third_real = *r3, p.fourth_real = *r4;
    p.first_switch = static_cast<std::int32_t>(*s1), p.second_switch = static_cast<std::int32_t>(*s2);
    p.fifth_real = *r5, p.sixth_real = *r6;
    p.first_flag = *f1, p.second_flag = *f2, p.third_flag = *f3, p.fourth_flag = *f4;
    // Pointers into `entries` in their original order; the bytes are joined later, when group 93
    // has given the expected size.
    std::vector<const XRecordEntry*> chunks;
    for (const XRecordEntry& e : entries) {
        if (e.code == 310) chunks.push_back(&e);
        if (e.code != 91) continue;
        const std::optional<std::int64_t> index = loft_records::integer(e.value);
        // The count is tested before the append, so 100000 indices are accepted and one more
        // refuses the record.
        if (!index || *index < 1 || *index > 100000 || p.indices.size() >= kMaxIndices) return std::nullopt;
        p.indices.push_back(static_cast<std::uint64_t>(*index));
    }
    // Group 92 switches the entity part on. Once it is there, a valid bit count, exactly matching
    // bytes and a successful decode are all required; without it, any 310 entries are ignored.
    if (const XRecordEntry* type = loft_records::first(entries, 92)) {
        const std::optional<std::int64_t> code = loft_records::integer(type->value);
        const std::optional<std::int64_t> bits = bounded(entries, 93, std::nullopt, 1, static_cast<std::int64_t>(kMaxEmbeddedBits));
        if (!code || !bits) return std::nullopt;
        auto bytes = loft_records::join_chunks(chunks, static_cast<std::uint64_t>(*bits));
        if (!bytes) return std::nullopt;
        p.entity = embedded_records::decode(static_cast<std::uint32_t>(*code), static_cast<std::uint64_t>(*bits),
                                            std::move(*bytes));
        if (!p.entity) return std::nullopt;
    }
    return p;
}

DocumentView prepared(const CadDocument& doc, const EntityKindSet* kinds) {
    // Ascending handles keep the new handles of the loft operations'
    // dictionaries and records the same from run to run.
    std::vector<std::pair<Handle, std::optional<SolidHistoryLoftParameters>>> operations;
    for (const auto& [h, o] : doc.objects)
        if (const SolidHistoryLoft* loft = loft_operation(o)) {
            // An operation with parameters gets its record written anew. One without is listed
            // only if a record is still there, and the empty optional marks that record for
            // removal in the loop below.
            if (loft->loft_parameters) operations.emplace_back(h, *loft->loft_parameters);
            else if (has_record(doc, own_dictionary(o), kLoftOptionsRecord)) operations.emplace_back(h, std::nullopt);
        }
    std::sort(operations.begin(), operations.end(),
              [](const auto& a, const auto& b) { return a.first.value < b.first.value; });
    // Without `kinds` the contents are unknown, so the search for legacy histories has to run.
    const bool histories = !kinds || kinds->any<Solid3D, Region, Body, Surface>();
    const std::vector<Handle> legacy = histories ? legacy_solid_history_entities(doc) : std::vector<Handle>{};

    // Repeats the conditions under which the later store steps act. A new condition in one of
    // those steps needs its counterpart here, or the drawing is returned without that step having
    // run.
    const auto needs_change = [&] {
        if (!operations.empty() || !legacy.empty()) return true;
        if (kinds && !kinds->any<Surface>()) return false;
        for (const SharedEntity& e : doc.entities) {
            if (is_block_marker(*e)) continue;
            const Surface* s = e->get_if<Surface>();
            if (!s) continue;
            const Handle h = e->handle();
            if (const LoftedSurfaceData* l = loft_records::lofted(*e)) {
                if (!l->cross_sections.empty() || !l->guides.empty() || l->path || !l->cross_section_handles.empty() ||
                    !l->guide_handles.empty() || !l->path_handle.is_null())
                    return true;
                // A surface that has lost its curves and handles still needs a change while an old
                // record exists, because the next read would bring the record's contents back.
                const std::optional<Handle> x = doc.extension_dictionary_handle(h);
                if (has_record(doc, x, kLoftCurvesRecord) || has_record(doc, x, kLoftReferencesRecord)) return true;
            }
            if (s->history_handle && loft_records::is_history_of(doc, *s->history_handle, h)) return true;
            if (has_record(doc, doc.extension_dictionary_handle(h), kSurfaceHistoryRecord)) return true;
        }
        return false;
    };
    if (!needs_change()) return DocumentView(doc);

    CadDocument copy = doc;
    ensure_solid_history_evaluation_graph(copy, legacy);
    for (auto& [handle, parameters] : operations) {
        ObjectType* o = copy.objects.find_mut(handle);
        const std::optional<Handle> field = o ? own_dictionary(*o) : std::nullopt;
        std::optional<Dictionary> dictionary = writable_dictionary(copy, handle, field);
        if (!dictionary) continue;
        // The operation is looked up again, since making the dictionary may add objects to the
        // store and the earlier pointer is not relied on after that.
        if (ObjectType* op = copy.objects.find_mut(handle))
            if (DynamicBlockObject* d = op->get_if_mut<DynamicBlockObject>()) d->xdictionary_handle = dictionary->handle;
        copy.extension_dictionaries.insert_or_assign(handle, dictionary->handle);
        if (parameters)
            loft_records::store_new(copy, *dictionary, encode(*parameters));
        else
            loft_records::remove(copy, *dictionary, kLoftOptionsRecord);
    }
    // References go first: that step can fill missing embedded curves from the entities the
    // handles name, and `store` then writes those curves too. In the reverse order they would be
    // missing from the curves record.
    loft_surface_curves::store_references(copy);
    loft_surface_curves::store(copy);
    surface_history::store(copy);
    return DocumentView(doc, std::move(copy));
}

void restore(CadDocument& doc) {
    // Results are gathered first and applied afterwards, so the object store is not modified while
    // it is being iterated.
    std::vector<std::pair<Handle, SolidHistoryLoftParameters>> found;
    for (const auto& [h, o] : doc.objects) {
        if (!loft_operation(o)) continue;
        const std::optional<Handle> field = own_dictionary(o);
        // Follows field, dictionary, entry and record; a broken link or an object of another type
        // gives null and the operation is skipped.
        const ObjectType* d = field ? doc.objects.find(*field) : nullptr;
        const Dictionary* dictionary = d ? d->get_if<Dictionary>() : nullptr;
        const std::optional<Handle> entry = dictionary ? dictionary->get(kLoftOptionsRecord) : std::nullopt;
        const ObjectType* x = entry ? doc.objects.find(*entry) : nullptr;
        const XRecord* record = x ? x->get_if<XRecord>() : nullptr;
        if (!record || record->entries.empty()) continue;
        if (auto parameters = read(record->entries)) found.emplace_back(h, std::move(*parameters));
    }
    // A valid record replaces parameters the operation already has; an operation without one keeps
    // what it had.
    for (auto& [h, parameters] : found)
        if (ObjectType* o = doc.objects.find_mut(h))
            if (SolidHistoryLoft* loft = loft_operation_mut(*o)) loft->loft_parameters = std::move(parameters);
}

}  // namespace plotwerk::loft_parameters
