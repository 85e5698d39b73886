/*
 * Four passes mend links and viewport data in a CadDocument in place, sharing no state but the
 * document itself. The text-style and block-record passes first collect the handles that exist,
 * then change only references outside that set, so the tables and objects must be loaded before
 * they run. The owner pass looks up a layout's reactors among the objects, and the viewport pass
 * acts on AC1009 drawings alone. A link for which no replacement is found stays as it was read.
 */
#include "plotwerk/io/dxf/reader/read_repairs.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include <absl/container/flat_hash_set.h>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/entities/legacy_viewport.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The number after "*Paper_Space" (digits, one leading "+"), 0 for the bare
// name; nothing when the name is not of that form.
std::optional<std::pair<bool, std::uint64_t>> paper_space_suffix(std::string_view name) {
    constexpr std::string_view kBase = "*Paper_Space";
    if (name.size() < kBase.size() || !support::text::equals_ignore_ascii_case(name.substr(0, kBase.size()), kBase))
        return std::nullopt;
    std::string_view rest = name.substr(kBase.size());
    if (rest.empty()) return std::pair{true, std::uint64_t{0}};
    if (rest.front() == '+') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so v never wraps: with v at 1844674407370955161 a next digit 5
        // gives exactly UINT64_MAX, while 6 is refused and the name counts as no match.
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return std::pair{false, v};
}

}  // namespace

void repoint_dangling_text_styles(CadDocument& doc) {
    HandleSet styles;
    for (const TextStyle& t : doc.text_styles) styles.insert(t.handle);
    // An absent or null handle is not dangling: such a style names no text style and is left
    // alone.
    auto dangling = [&styles](const std::optional<Handle>& h) { return h && !h->is_null() && !styles.contains(*h); };
    for (DimStyle& d : doc.dim_styles)
        if (dangling(d.dimtxsty_handle))
            if (const TextStyle* t = doc.text_styles.get(d.name)) d.dimtxsty_handle = t->handle;
    for (auto& [key, obj] : doc.objects)
        if (MultiLeaderStyle* m = obj.get_if_mut<MultiLeaderStyle>(); m && dangling(m->text_style_handle))
            if (const TextStyle* t = doc.text_styles.get(m->name)) m->text_style_handle = t->handle;
}

void rewire_dangling_layout_block_records(CadDocument& doc) {
    if (doc.objects.empty()) return;
    // Each block record by handle (the first that holds it), so that a
    // layout finds the record it takes without a walk.
    const auto& records = std::as_const(doc.block_records);
    HandleHashMap<std::size_t> at;
    for (std::size_t i = 0; i < records.size(); ++i) at.try_emplace(records.at(i).handle, i);
    HandleSet used;
    struct Dangling {
        std::int16_t tab_order;
        Handle layout;
        bool model;
    };
    std::vector<Dangling> dangling;
    for (const auto& [key, obj] : doc.objects) {
        const Layout* l = obj.get_if<Layout>();
        if (!l) continue;
        // Intact layouts claim their records in this first pass, before any is handed out, so a
        // dangling layout cannot take one that a later layout uses.
        if (at.contains(l->block_record_handle)) used.insert(l->block_record_handle);
        else dangling.push_back({l->tab_order, obj.handle(), support::text::equals_ignore_ascii_case(l->name, "model")});
    }
    if (dangling.empty()) return;
    // Tab order decides who picks first, and the handle breaks ties, so the outcome does not hang
    // on the order of the objects.
    std::sort(dangling.begin(), dangling.end(), [](const Dangling& a, const Dangling& b) {
        return std::tuple(a.tab_order, a.layout.value, a.model) < std::tuple(b.tab_order, b.layout.value, b.model);
    });
    struct Candidate {
        bool bare;
        std::uint64_t number;
        Handle handle;
    };
    std::vector<Candidate> candidates;
    for (const BlockRecord& b : records)
        if (!used.contains(b.handle))
            if (auto s = paper_space_suffix(b.name)) candidates.push_back({s->first, s->second, b.handle});
    // The bare name sorts first since !bare is false, then numbers compare as numbers:
    // "*Paper_Space", "*Paper_Space0", "*Paper_Space2", "*Paper_Space10".
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tuple(!a.bare, a.number, a.handle.value) < std::tuple(!b.bare, b.number, b.handle.value);
    });
    std::size_t next_candidate = 0;
    for (const Dangling& d : dangling) {
        Handle chosen{};
        // A model layout takes only the record the header names; if that is absent or already
        // used, it gets none and never falls back to paper space.
        if (d.model) {
            const Handle model = doc.header.model_space_block_record;
            if (at.contains(model) && !used.contains(model)) chosen = model;
        } else {
            // The list was filtered before the handing out began, so a handle chosen since then,
            // by a model layout or through a duplicate, must be passed over here.
            while (next_candidate < candidates.size() && used.contains(candidates[next_candidate].handle))
                ++next_candidate;
            if (next_candidate < candidates.size()) chosen = candidates[next_candidate++].handle;
        }
        if (chosen.is_null()) continue;
        used.insert(chosen);
        if (ObjectType* o = doc.get_object_mut(d.layout))
            if (Layout* l = o->get_if_mut<Layout>()) l->block_record_handle = chosen;
        // Sets the link back from the record. The index lookup cannot miss, because every chosen
        // handle was found among these records.
        doc.block_records.at(at.at(chosen)).layout_handle = d.layout;
    }
}

void take_layout_owners_from_reactors(CadDocument& doc) {
    for (auto& [key, obj] : doc.objects) {
        Layout* l = obj.get_if_mut<Layout>();
        if (!l || !l->owner_handle.is_null()) continue;
        for (Handle r : l->reactors) {
            const ObjectType* o = doc.objects.find(r);
            // Reactors that name no object or another type are passed over; the first dictionary
            // in the list wins.
            if (o && o->get_if<Dictionary>()) {
                l->owner_handle = r;
                break;
            }
        }
    }
}

void restore_r12_viewports(CadDocument& doc) {
    if (doc.version != DxfVersion::AC1009) return;
    const legacy_viewport::LayerLookup lookup = [&doc](std::string_view name) -> std::optional<Handle> {
        if (const Layer* l = doc.layers.get(name)) return l->handle;
        return std::nullopt;
    };
    for (SharedEntity& e : doc.entities_mut_keep_raw()) {
        if (!e->get_if<Viewport>()) continue;
        // An entity with other holders is cloned into this slot before the change, so they keep
        // theirs unaltered. Testing for a viewport first spares other entities the copy.
        if (e.use_count() > 1) e = std::make_shared<EntityType>(*e);
        legacy_viewport::restore_impl(*e->get_if_mut<Viewport>(), lookup, false);
    }
}

}  // namespace plotwerk::io::dxf::reader
