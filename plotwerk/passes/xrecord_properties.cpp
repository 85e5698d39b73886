/*
 * Copies data that drawings keep in xrecords into the objects it belongs to: dictionary keys
 * become xrecord names, and attribute tags, advanced material values and checker textures go to
 * their attributes and materials. The property pass works in two phases. It first walks the
 * dictionaries and gathers what it finds in maps keyed by handle, then walks the entities and
 * materials and applies it. Tags are keyed by the dictionary's owner, material data by the
 * dictionary itself, because a material points to its dictionary.
 */
#include "plotwerk/passes/xrecord_properties.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/document.hpp"
#include "support/text.hpp"

namespace plotwerk::passes {

namespace {

using support::text::equals_ignore_ascii_case;

// The position of a name is the channel number used in the texture keys and in `channel_map`, so
// the two arrays have to keep the same order.
constexpr std::array<std::string_view, 7> kChannels = {"DIFFUSE", "SPECULAR", "REFLECTION", "OPACITY",
                                                        "BUMP",    "REFRACTION", "NORMAL"};

// Returns a reference into the material, so assigning through it changes the material itself.
// `channel` must be below 7; the callers count over `kChannels`.
MaterialMap& channel_map(Material& m, std::size_t channel) {
    std::array<MaterialMap*, 7> maps = {&m.diffuse_map, &m.specular_map, &m.reflection_map, &m.opacity_map,
                                        &m.bump_map,    &m.refraction_map, &m.normal_map};
    return *maps[channel];
}

// The first entry whose name equals the given one ignoring ASCII case.
std::optional<Handle> entry_named(const Dictionary& d, std::string_view name) {
    for (const DictionaryEntry& e : d.entries)
        if (equals_ignore_ascii_case(e.name, name)) return e.handle;
    return std::nullopt;
}

// A missing handle, a handle without an object and an object of another kind all give null, so
// callers have a single case to test.
const XRecord* xrecord_at(const CadDocument& doc, std::optional<Handle> h) {
    if (!h) return nullptr;
    const ObjectType* o = doc.get_object(*h);
    return o ? o->get_if<XRecord>() : nullptr;
}

template <typename V>
const V* value_of(const XRecordEntry& e) {
    return std::get_if<V>(&e.value);
}

// The attribute tag of an "ACAD_MLATT" xrecord: the first text of group 2,
// unless a group 1 comes first.
std::optional<std::string> mlatt_tag(const XRecord& x) {
    if (!x.entries_authoritative) return std::nullopt;
    for (const XRecordEntry& e : x.entries) {
        if (e.code == 1) return std::nullopt;
        // A group 2 entry that holds something other than text does not end the search; a later
        // one can still give the tag.
        if (e.code == 2)
            if (const XRecordText* s = value_of<XRecordText>(e)) return s->str();
    }
    return std::nullopt;
}

std::optional<std::uint32_t> integer_of(const XRecordEntry& e) {
    if (const auto* v = value_of<std::uint8_t>(e)) return *v;
    // Widened with its sign before it becomes unsigned: 255 stays 255, and -1 becomes 0xFFFFFFFF.
    if (const auto* v = value_of<std::int16_t>(e)) return static_cast<std::uint32_t>(static_cast<std::int32_t>(*v));
    if (const auto* v = value_of<std::int32_t>(e)) return static_cast<std::uint32_t>(*v);
    return std::nullopt;
}

// A checker texture: the two colours selected by "map1" and "map2".
std::optional<MaterialTexture> checker_texture(const XRecord& x, const MaterialTexture* existing) {
    // The 301 entry may stand anywhere in the record, so it is looked for before the colours are
    // read.
    const bool checker = std::any_of(x.entries.begin(), x.entries.end(), [](const XRecordEntry& e) {
        const XRecordText* s = value_of<XRecordText>(e);
        return e.code == 301 && s && equals_ignore_ascii_case(*s, "checker");
    });
    if (!checker) return std::nullopt;
    // 0 means that no map is chosen and colours are ignored; 1 and 2 stand for the slots 0 and 1.
    // A second colour for the same map replaces the first.
    int selected = 0;
    std::array<std::optional<std::uint32_t>, 2> slots;
    for (const XRecordEntry& e : x.entries) {
        if (e.code == 300) {
            const XRecordText* s = value_of<XRecordText>(e);
            // An entry without text keeps the current choice, as does a text that is none of the
            // three names.
            if (!s) continue;
            if (equals_ignore_ascii_case(*s, "map1")) selected = 1;
            else if (equals_ignore_ascii_case(*s, "map2")) selected = 2;
            else if (equals_ignore_ascii_case(*s, "mapper")) selected = 0;
        } else if (e.code == 420 && selected != 0) {
            if (auto v = integer_of(e)) slots[static_cast<std::size_t>(selected - 1)] = *v;
        }
    }
    // A checker needs both colours; with one of them missing no texture is made and the material
    // keeps what it has.
    if (!slots[0] || !slots[1]) return std::nullopt;
    // Starting from an existing texture keeps the fields that are not set below.
    MaterialTexture t = existing ? *existing : MaterialTexture{};
    t.first = MaterialColor{1, 1.0, slots[0]};
    t.second = MaterialColor{1, 1.0, slots[1]};
    t.value.reset();
    return t;
}

void apply_advanced(Material& m, const std::vector<XRecordEntry>& entries) {
    m.advanced = true;
    for (const XRecordEntry& e : entries) {
        // The kind of the value is tested before its code, so a code with a value of the wrong
        // kind is ignored: 461 with a 16-bit 9 changes no scale.
        if (const auto* v = value_of<std::int16_t>(e)) {
            // The code less 270 is the place in the array, so 272 goes to place 2. Code 271 is not
            // taken, and place 1 keeps its value.
            if (e.code == 270 || e.code == 272 || e.code == 273) m.advanced_modes[static_cast<std::size_t>(e.code - 270)] = *v;
        } else if (const auto* b = value_of<bool>(e)) {
            if (e.code == 290) m.two_sided = *b ? 1 : 0;
            if (e.code == 293) m.flag_293 = *b ? 1 : 0;
        } else if (const auto* packed = value_of<XRecordReal>(e)) {
            const double d = *packed;
            // Percentages become fractions, 50.0 giving 0.5 in place 0; code 464 below is stored
            // undivided.
            if (e.code >= 460 && e.code <= 463) m.advanced_scales[static_cast<std::size_t>(e.code - 460)] = d / 100.0;
            if (e.code == 464) m.advanced_scales[4] = d;
        }
    }
}

}  // namespace

void resolve_xrecord_names(CadDocument& doc) {
    // Of the names given to one handle, the greatest wins; the names are
    // compared where they are, and only the winners are copied.
    HandleHashMap<const std::string*> named;
    std::size_t entries = 0;
    for (const auto& [key, object] : doc.objects)
        if (const Dictionary* d = object.get_if<Dictionary>()) entries += d->entries.size();
    // An upper bound, since several entries can name the same handle.
    named.reserve(entries);
    for (const auto& [key, object] : doc.objects)
        if (const Dictionary* d = object.get_if<Dictionary>())
            for (const DictionaryEntry& e : d->entries) {
                // The first name for a handle is stored as it comes, and later ones replace it if
                // they are greater. "B" and "A" therefore give "B" in either order, whatever order
                // the objects are visited in.
                auto [it, fresh] = named.try_emplace(e.handle, &e.name);
                if (!fresh && *it->second < e.name) it->second = &e.name;
            }
    // Dictionaries also name objects that are not xrecords; those handles are passed over.
    for (const auto& [handle, name] : named)
        if (ObjectType* o = doc.get_object_mut(handle))
            if (XRecord* x = o->get_if_mut<XRecord>()) x->name = *name;
}

void resolve_xrecord_backed_properties(CadDocument& doc) {
    // Attribute tags, keyed by the owner of the dictionary that holds them.
    HandleHashMap<std::string> tags;
    HandleHashMap<std::vector<XRecordEntry>> advanced;  // copies: materials change below
    // Keyed by the dictionary's handle and the channel number, as one dictionary can hold textures
    // for several channels.
    absl::flat_hash_map<std::pair<Handle, std::size_t>, MaterialTexture> textures;
    for (const auto& [key, object] : doc.objects) {
        const Dictionary* d = object.get_if<Dictionary>();
        if (!d) continue;
        // A record without a usable tag adds nothing to the map, so the attribute keeps the tag it
        // has.
        if (const XRecord* x = xrecord_at(doc, entry_named(*d, "ACAD_MLATT")))
            if (auto tag = mlatt_tag(*x)) tags.insert_or_assign(d->owner_handle, std::move(*tag));
        if (const XRecord* x = xrecord_at(doc, entry_named(*d, "ADVMATERIAL")))
            advanced.insert_or_assign(d->handle, x->entries);
        for (std::size_t c = 0; c < kChannels.size(); ++c) {
            const XRecord* x = xrecord_at(doc, entry_named(*d, kChannels[c]));
            if (!x) continue;
            auto it = textures.find(std::pair{d->handle, c});
            if (auto t = checker_texture(*x, it == textures.end() ? nullptr : &it->second))
                textures.insert_or_assign(std::pair{d->handle, c}, std::move(*t));
        }
    }

    if (!tags.empty()) {
        // Gives a pointer into `tags`, or null for a handle without a tag; the map must not change
        // while it is in use.
        auto tag_of = [&](Handle h) -> const std::string* {
            auto it = tags.find(h);
            return it == tags.end() ? nullptr : &it->second;
        };
        for (SharedEntity& slot : doc.entities_mut_keep_raw()) {
            // Looks before anything is written. Attributes within an insert are looked up by their
            // own handles, so one match among them is enough to select the insert.
            bool hit = false;
            if (const Insert* insert = slot->get_if<Insert>())
                for (const AttributeEntity& a : insert->attributes) hit = hit || tag_of(a.common.handle);
            if (const AttributeDefinition* def = slot->get_if<AttributeDefinition>()) hit = tag_of(def->common.handle);
            if (!hit) continue;  // copied only when a tag changes
            // A slot that is also held elsewhere, as by a copy of the document, gets a clone of
            // its own first; writing straight into it would change the tag for the other holder
            // too.
            if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
            if (Insert* insert = slot->get_if_mut<Insert>())
                for (AttributeEntity& a : insert->attributes)
                    if (const std::string* t = tag_of(a.common.handle)) a.tag = *t;
            // Dereferenced without a test because a definition gets this far only when its tag was
            // found above.
            if (AttributeDefinition* def = slot->get_if_mut<AttributeDefinition>()) def->tag = *tag_of(def->common.handle);
        }
    }

    if (advanced.empty() && textures.empty()) return;
    for (auto& [key, object] : doc.objects) {
        Material* m = object.get_if_mut<Material>();
        // A material without a dictionary link cannot be matched with the maps, which are keyed by
        // that dictionary's handle.
        if (!m || !m->xdictionary_handle) continue;
        const Handle dict = *m->xdictionary_handle;
        if (auto it = advanced.find(dict); it != advanced.end()) apply_advanced(*m, it->second);
        // Channels for which no checker was gathered are not touched and keep the texture they
        // have.
        for (std::size_t c = 0; c < kChannels.size(); ++c)
            if (auto it = textures.find(std::pair{dict, c}); it != textures.end()) channel_map(*m, c).texture = it->second;
    }
}

}  // namespace plotwerk::passes
