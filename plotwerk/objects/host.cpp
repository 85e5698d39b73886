/*
 * Finds which architectural entities are anchored to which hosts, and which objects lie below a
 * given owner. One internal pass turns associative dependencies and anchor objects into pairs of
 * host and owning entity; both anchoring queries filter those pairs alike, one for a single host
 * and one for all hosts at once. Ownership is found by climbing owner handles, with a fixed limit
 * on the steps so that a cycle of owners still ends. The document is only read.
 */
#include "plotwerk/objects/host.hpp"

#include <algorithm>

#include "plotwerk/document.hpp"
#include "support/text.hpp"

namespace plotwerk::classes::arch::host {

// Tests prefixes after trimming and upper-casing, so " aec_wall " becomes "AEC_WALL" and passes.
bool is_architecture_class_name(std::string_view name) {
    const std::string upper = support::text::to_ascii_upper(support::text::trim(name));
    return upper.starts_with("AEC") || upper.starts_with("AAEC") || upper.starts_with("ABST_");
}

bool is_architecture_entity(const CadDocument& doc, Handle h) {
    const EntityType* e = doc.get_entity(h);
    const ExtendedEntity* x = e ? e->get_if<ExtendedEntity>() : nullptr;
    return x && x->data.variant == ExtendedEntityData::Variant::Named && is_architecture_class_name(x->data.class_name);
}

std::optional<Handle> owning_entity(const CadDocument& doc, Handle h) {
    constexpr int kMaxHandles = 24;
    Handle current = h;
    // The start handle counts as the first of the 24, so an entity is returned at once as its own
    // owner and at most 23 owners above it are tried.
    for (int looked = 0; looked < kMaxHandles; ++looked) {
        if (doc.get_entity(current)) return current;
        const std::optional<Handle> owner = doc.object_owner(current);
        if (!owner || owner->is_null() || *owner == current) return std::nullopt;
        current = *owner;
    }
    return std::nullopt;
}

namespace {

// At most this many handle references are read from an anchor's record.
constexpr int kMostAnchorReferences = 8;

// The handle references at the start of an anchor object's handle stream,
// resolved against its own handle, up to the first 0; a reference that
// runs past the record reads as 0.
std::vector<Handle> anchor_references(const ArchObject& a) {
    std::vector<Handle> out;
    if (!a.native_record || a.handle_stream_bits < 9) return out;
    const std::vector<std::uint8_t>& record = *a.native_record;
    const std::uint64_t bits = std::uint64_t{record.size()} * 8;
    // Keeps the subtraction below from wrapping around when the stated length exceeds the record.
    if (a.handle_stream_bits > bits) return out;
    // The handle stream is the tail of the record: with 10 bytes and a 24-bit stream, reading
    // starts at bit 56.
    std::uint64_t at = bits - a.handle_stream_bits;
    bool failed = false;
    // Reads 8 bits, highest first, from any bit position. Once a read fails, failed stays set and
    // further reads give 0 without moving on.
    const auto byte = [&]() -> std::uint64_t {
        if (failed || bits - at < 8) {
            failed = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i, ++at) v = (v << 1) | ((record[at / 8] >> (7 - at % 8)) & 1);
        return v;
    };
    for (int n = 0; n < kMostAnchorReferences && bits - at >= 8; ++n) {
        // High four bits are the code, low four the byte count. Bytes C1 03 mean code 12, count 1,
        // value 3: with own handle 0x50 the result is 0x4D.
        const std::uint64_t head = byte();
        const std::uint64_t code = head >> 4;
        const std::uint64_t count = head & 0xF;
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < count; ++i) value = (value << 8) | byte();
        if (failed) break;
        const std::uint64_t own = a.handle.value;
        std::uint64_t h = 0;
        if (code <= 5) h = value;
        else if (code == 6) h = own + 1;
        else if (code == 8) h = own - 1;
        else if (code == 10) h = own + value;
        else if (code == 12) h = own - value;
        // A code not handled above also leaves 0 and so ends the list.
        if (h == 0) break;
        out.emplace_back(h);
    }
    return out;
}

}  // namespace

namespace {

// Each (host, owning entity) pair the objects give, in the order
// entities_anchored_to keeps: the associative dependencies in map order,
// then the anchor objects in map order.
template <typename Visit>
void for_each_anchoring(const CadDocument& doc, Visit&& visit) {
    for (const auto& entry : doc.objects) {
        const ObjectType& object = entry.second;
        const AssociativeObject* a = object.get_if<AssociativeObject>();
        if (!a) continue;
        const objects::AssocDependency* dep = std::get_if<objects::AssocDependency>(&a->data);
        // A geometric dependency wraps a plain one, so both kinds continue with the same fields.
        if (const auto* geom = std::get_if<objects::AssocGeomDependency>(&a->data)) dep = &geom->dependency;
        if (dep) visit(dep->handle_a, owning_entity(doc, a->owner_handle));
    }
    for (const auto& entry : doc.objects) {
        const ObjectType& object = entry.second;
        const ArchObject* a = object.get_if<ArchObject>();
        if (!a) continue;
        const std::string name = support::text::to_ascii_upper(support::text::trim(a->data.class_name));
        if (name.find("ANCHOR") == std::string::npos || name.find("DISP_REP") != std::string::npos) continue;
        const std::vector<Handle> hosts = anchor_references(*a);
        if (hosts.empty()) continue;
        const std::optional<Handle> anchored = owning_entity(doc, a->handle);
        for (Handle host : hosts) visit(host, anchored);
    }
}

// Whether a host lists the entity as anchored: an architectural entity, not
// the host itself.
bool anchorable(const CadDocument& doc, Handle host, std::optional<Handle> e) {
    // The test for a value has to come first, since owning_entity may find nothing and e is
    // dereferenced after it.
    return e && *e != host && is_architecture_entity(doc, *e);
}

void add_once(std::vector<Handle>& out, Handle e) {
    if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
}

// Whether the object's owner chain reaches an owner that reached(owner)
// names.
template <typename Reached>
bool owned_by(const CadDocument& doc, Handle key, const ObjectType& obj, Reached&& reached) {
    constexpr int kMaxSteps = 24;
    Handle current = key;
    const ObjectType* o = &obj;
    for (int step = 0; step < kMaxSteps && o; ++step) {
        const Handle owner = o->owner_handle();
        if (owner.is_null() || owner == current) return false;
        // Tested before the lookup, so an owner that is not itself in doc.objects can still match;
        // the climb ends after it.
        if (reached(owner)) return true;
        current = owner;
        o = doc.objects.find(owner);
    }
    return false;
}

}  // namespace

std::vector<Handle> entities_anchored_to(const CadDocument& doc, Handle host) {
    std::vector<Handle> out;
    for_each_anchoring(doc, [&](Handle h, std::optional<Handle> e) {
        if (h == host && anchorable(doc, host, e)) add_once(out, *e);
    });
    return out;
}

// Prefer this for many hosts, as entities_anchored_to repeats the whole pass per call. Hosts
// without anchored entities get no key.
HandleHashMap<std::vector<Handle>> anchored_entities(const CadDocument& doc) {
    HandleHashMap<std::vector<Handle>> out;
    for_each_anchoring(doc, [&](Handle host, std::optional<Handle> e) {
        if (anchorable(doc, host, e)) add_once(out[host], *e);
    });
    return out;
}

// Includes indirect ownership: an object owned by a child of h is listed too.
std::vector<Handle> objects_owned_by(const CadDocument& doc, Handle h) {
    std::vector<Handle> out;
    for (const auto& [key, obj] : doc.objects)
        if (owned_by(doc, key, obj, [&](Handle owner) { return owner == h; })) out.push_back(key);
    return out;
}

// Checks the whole set in one climb per object, so an object below several of the owners is listed
// once.
std::vector<Handle> objects_owned_by_any(const CadDocument& doc, const HandleSet& owners) {
    std::vector<Handle> out;
    if (owners.empty()) return out;
    for (const auto& [key, obj] : doc.objects)
        if (owned_by(doc, key, obj, [&](Handle owner) { return owners.contains(owner); })) out.push_back(key);
    return out;
}

}  // namespace plotwerk::classes::arch::host
