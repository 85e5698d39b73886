/*
 * Packs the style properties that a legacy-version file drops into marker and value pairs in an
 * xrecord, and lays them back over a full default list after a read. Storing visits the styles
 * with a full list, builds fresh pairs and puts them behind the record's other entries; restoring
 * follows the style's dictionary link to the xrecord and parses the pairs. Both halves rely on the
 * same marker prefixes and list positions, so a change in one needs its counterpart in the other.
 * Storing has to come before the list is cut to its legacy form, and restoring after it.
 */
#include "plotwerk/passes/visual_style_roundtrip.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/document.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::passes {

namespace {

constexpr std::string_view kKey = "ACAD_XREC_ROUNDTRIP";
constexpr std::string_view kProp = kRoundTripProperty;
constexpr std::string_view kPropOp = kRoundTripPropertyOperation;
constexpr std::string_view kOp = kRoundTripOperation;
constexpr std::size_t kFull = kRoundTripProperties;
constexpr std::size_t kOperations = kRoundTripOperations;

// Gates the store step and the check for it. Restoring does not ask for the version and goes by
// the length of the list instead.
bool stores_for(DxfVersion v) { return v == DxfVersion::AC1018 || v == DxfVersion::AC1021; }

// A marker entry: its text is one of the program's shared ones, so it is
// formatted on the stack rather than allocated.
template <typename... A>
XRecordEntry text(std::int32_t code, fmt::format_string<A...> form, A&&... args) {
    std::array<char, 64> buffer;
    const auto r = fmt::format_to_n(buffer.data(), buffer.size(), form, std::forward<A>(args)...);
    // `format_to_n` reports the length the whole text would have had, even where it stopped at the
    // end of the buffer, so the size is capped before the buffer is read.
    return {code, XRecordText(std::string_view(buffer.data(), std::min(r.size, buffer.size())))};
}

// The round-trip entries of a style's properties, into `out` (emptied
// first).
void roundtrip_entries(const std::vector<VisualStyleProperty>& list, std::vector<XRecordEntry>& out) {
    out.clear();
    // Starts behind the 28 core properties: `core_properties()` supplies their values again on
    // restoring, so just their operations are stored, by the second loop. The list must have at
    // least `kFull` entries, which the store step checks before it picks a style.
    for (std::size_t i = 28; i < kFull; ++i) {
        const VisualStyleProperty& p = list[i];
        if (const Color* c = std::get_if<Color>(&p.value)) {
            // The index has to go out before the RGB value, because `apply_entries` holds it until
            // the ColorRGB marker turns up.
            out.push_back(text(102, "{}{}ColorIndex", kProp, i));
            out.push_back({90, static_cast<std::int32_t>(c->approximate_index())});
            out.push_back(text(102, "{}{}ColorRGB", kProp, i));
            // The top byte tells the two kinds apart on reading. RGB 255, 128, 0 is stored as
            // 0x00FF8000, while a colour without RGB gets 0xFF000000, and its non-zero top byte
            // sends the reader to the index.
            const std::uint32_t rgb = c->kind() == Color::Kind::Rgb ? c->rgb_value() : 0xFF000000u;
            out.push_back({90, static_cast<std::int32_t>(rgb)});
        } else {
            out.push_back(text(102, "{}{}", kProp, i));
            // The kind of the value picks the group code. A colour has to compile here too, but
            // the branch above has already taken it, so it needs no case; 16-bit integers are
            // widened and share code 90 with the 32-bit ones.
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, bool>) out.push_back({280, static_cast<std::uint8_t>(v ? 1 : 0)});
                    else if constexpr (std::is_same_v<V, std::string>) out.push_back({1, v});
                    else if constexpr (std::is_same_v<V, double>) out.push_back({140, v});
                    else if constexpr (std::is_same_v<V, std::int16_t> || std::is_same_v<V, std::int32_t>)
                        out.push_back({90, std::int32_t{v}});
                },
                p.value);
        }
        // An extended property's operation is thus stored twice, here and in the loop below, with
        // the same number.
        out.push_back(text(102, "{}{}", kPropOp, i));
        out.push_back({70, p.operation});
    }
    // Runs past the end of a 58-entry list, up to marker 62; the places without a property get
    // operation 1.
    for (std::size_t l = 0; l < kOperations; ++l) {
        out.push_back(text(102, "{}{}", kOp, l));
        out.push_back({70, l < list.size() ? list[l].operation : std::int16_t{1}});
    }
}

// Code and prefix must both fit, so another application's 102 entry is not taken for one of these.
// The value after a marker is not recognised by itself: whoever removes a marker has to remove the
// next entry as well.
bool is_roundtrip_marker(const XRecordEntry& e) {
    const XRecordText* s = std::get_if<XRecordText>(&e.value);
    return e.code == 102 && s && s->starts_with("RTVS");
}

// The numeric value of an entry, for the kinds that hold one.
std::optional<double> number_of(const XRecordValue& v) {
    // Text gives no number, so a numeric property whose marker is followed by text keeps its
    // default.
    if (const auto* d = std::get_if<XRecordReal>(&v)) return d->get();
    if (const auto* a = std::get_if<std::int16_t>(&v)) return *a;
    if (const auto* b = std::get_if<std::int32_t>(&v)) return *b;
    if (const auto* c = std::get_if<std::uint8_t>(&v)) return *c;
    if (const auto* f = std::get_if<bool>(&v)) return *f ? 1.0 : 0.0;
    return std::nullopt;
}

// An index after an operation marker: digits with an optional "+", nothing
// else, within 64 bits.
std::optional<std::uint64_t> operation_index(std::string_view rest) {
    // `from_chars` accepts no plus sign, so it is taken off first. "+5" gives 5, while "-5", "5x"
    // and a bare "+" fail the digit test.
    if (rest.starts_with('+')) rest.remove_prefix(1);
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
    // Digits that do not fit into 64 bits end up here as an error instead of wrapping round to a
    // valid index.
    if (ec != std::errc{} || end != rest.data() + rest.size()) return std::nullopt;
    return v;
}

// Lays the round-trip entries over the style's properties; whether any
// marker set something.
bool apply_entries(const std::vector<XRecordEntry>& entries, std::vector<VisualStyleProperty>& props) {
    bool any = false;
    // The last ColorIndex value read, waiting for its ColorRGB marker.
    std::optional<std::int16_t> pending_index;
    // A marker needs an entry after it, so the last entry is never tried as one and an empty list
    // ends the loop at once. Moving on by one entry rather than two lets foreign entries stand
    // between the pairs without shifting them.
    for (std::size_t j = 0; j + 1 < entries.size(); ++j) {
        const XRecordText* marker = std::get_if<XRecordText>(&entries[j].value);
        if (!marker) continue;
        const std::string_view t = *marker;
        const XRecordValue& value = entries[j + 1].value;
        // Takes a 16-bit value alone, so a 32-bit 4 is refused. The range test also drops the
        // padding markers 58 to 62, which have no place in the list.
        auto set_operation = [&](std::string_view rest) {
            const auto index = operation_index(rest);
            const auto* op = std::get_if<std::int16_t>(&value);
            if (!index || !op || *index >= kFull) return;
            props[*index].operation = *op;
            any = true;
        };
        // The longer prefix has to be tried before `kProp`, which it begins with:
        // "RTVSPost2010PropOp40" would otherwise be read as a property marker without digits and
        // be skipped.
        if (t.starts_with(kOp)) {
            set_operation(t.substr(kOp.size()));
        } else if (t.starts_with(kPropOp)) {
            set_operation(t.substr(kPropOp.size()));
        } else if (t.starts_with(kProp)) {
            // Splits the rest into index and suffix: "41ColorRGB" gives 41 and "ColorRGB", and
            // "41" gives an empty suffix. A rest without leading digits or an index from 58 up is
            // skipped, which keeps `props[index]` in range.
            std::string_view rest = t.substr(kProp.size());
            std::size_t digits = 0;
            while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
            if (digits == 0) continue;
            std::uint64_t index = 0;
            auto [end, ec] = std::from_chars(rest.data(), rest.data() + digits, index);
            if (ec != std::errc{} || index >= kFull) continue;
            const std::string_view suffix = rest.substr(digits);
            const std::optional<double> x = number_of(value);
            VisualStyleProperty& p = props[index];
            if (suffix.empty()) {
                // The default already in the list decides the kind, not the entry: a bool property
                // followed by a 32-bit 1 becomes true. A colour under a marker without a suffix
                // matches no branch and stays as it is.
                if (std::holds_alternative<std::int32_t>(p.value)) {
                    // The comma joins both assignments under the `if`, so `any` is not set when
                    // there is no number.
                    if (x) p.value = support::saturating_cast<std::int32_t>(std::trunc(*x)), any = true;
                } else if (std::holds_alternative<double>(p.value)) {
                    if (x) p.value = *x, any = true;
                } else if (std::holds_alternative<bool>(p.value)) {
                    if (x) p.value = *x != 0, any = true;
                } else if (std::holds_alternative<std::string>(p.value)) {
                    if (const auto* s = std::get_if<XRecordText>(&value)) p.value = s->str(), any = true;
                }
            } else if (suffix == "ColorIndex") {
                // Sets nothing yet and leaves `any` alone, so a record with just this marker does
                // not bring the full list back.
                if (x) pending_index = support::saturating_cast<std::int16_t>(std::trunc(*x));
            } else if (suffix == "ColorRGB") {
                if (!x) continue;
                // In 64 bits the stored -16777216 keeps its sign, and masking it with 0xFF000000
                // leaves a non-zero result, while 16744448 gives zero and counts as plain RGB.
                const auto v = support::saturating_cast<std::int64_t>(std::trunc(*x));
                Color c = Color::by_layer();
                // RGB is used when an index came first, that index is none of 0, 256 and 257, and
                // the top byte is zero. Otherwise the index wins if there is one, and by-layer
                // remains if there is none.
                if (pending_index && *pending_index != 0 && *pending_index != 256 && *pending_index != 257 &&
                    (v & 0xFF000000) == 0)
                    c = Color::rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v));
                else if (pending_index)
                    c = Color::from_index(*pending_index);
                p.value = c;
                any = true;
                // Used up, so that a later ColorRGB marker without an index of its own does not
                // inherit this one.
                pending_index.reset();
            }
        }
    }
    return any;
}

}  // namespace

bool needs_visual_style_roundtrip(const CadDocument& doc) { return needs_visual_style_roundtrip(doc, doc.version); }

bool needs_visual_style_roundtrip(const CadDocument& doc, DxfVersion target) {
    if (!stores_for(target)) return false;
    for (const auto& [key, object] : doc.objects)
        if (const VisualStyle* v = object.get_if<VisualStyle>(); v && v->stored_properties.size() >= kFull) return true;
    return false;
}

void store_visual_style_roundtrip(CadDocument& doc) { store_visual_style_roundtrip(doc, doc.version); }

void store_visual_style_roundtrip(CadDocument& doc, DxfVersion target) {
    if (!stores_for(target)) return;
    // Only the handles are collected: each style's entries are made from
    // its own list just before its record changes, so no second copy of
    // every style's properties is held.
    std::vector<Handle> styles;
    for (const auto& [key, object] : doc.objects)
        if (const VisualStyle* v = object.get_if<VisualStyle>(); v && v->stored_properties.size() >= kFull)
            styles.push_back(key);
    // Missing dictionaries and xrecords are created in the loop below, so working in handle order
    // keeps the result independent of the order in which the objects are visited.
    std::sort(styles.begin(), styles.end());
    std::vector<XRecordEntry> fresh;  // one buffer for every style
    for (const Handle handle : styles) {
        // The pointer to the style is not kept: the next call can add objects to the document, so
        // the style is looked up again at the end of the loop.
        roundtrip_entries(doc.get_object(handle)->get_if<VisualStyle>()->stored_properties, fresh);
        const Handle x = doc.ensure_xrecord(handle, kKey);
        ObjectType* xo = doc.get_object_mut(x);
        XRecord* record = xo ? xo->get_if_mut<XRecord>() : nullptr;
        // The handle may lead to no object or to one of another kind; such a style is passed over
        // with nothing written.
        if (!record) continue;
        std::vector<XRecordEntry>& entries = record->entries;
        // A record read with the style usually holds these very entries
        // after its others: it is then left as it is, with nothing made.
        const std::size_t others = entries.size() >= fresh.size() ? entries.size() - fresh.size() : 0;
        // The size test comes first, as the comparison reads that many entries. A marker among the
        // others means that older pairs stand before the matching ones, and then the record is
        // rebuilt.
        const bool unchanged = entries.size() >= fresh.size() &&
                               std::equal(fresh.begin(), fresh.end(), entries.begin() + static_cast<std::ptrdiff_t>(others)) &&
                               std::none_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(others), is_roundtrip_marker);
        if (!unchanged) {
            std::vector<XRecordEntry> kept;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (is_roundtrip_marker(entries[i])) {
                    // For a marker at the very end this steps past the last entry, and the loop
                    // simply stops.
                    ++i;  // its value goes with it
                    continue;
                }
                // Moving empties the old entries, which is harmless because the whole list is
                // replaced below.
                kept.push_back(std::move(entries[i]));
            }
            kept.reserve(kept.size() + fresh.size());
            // Copied rather than moved, since the buffer serves the next style too. The pairs go
            // to the end, where the comparison above looks for them at the next store.
            kept.insert(kept.end(), fresh.begin(), fresh.end());
            entries = std::move(kept);
        }
        // A dictionary made for the style is linked from the style itself,
        // where writers and the restore step look for it.
        if (VisualStyle* v = doc.get_object_mut(handle)->get_if_mut<VisualStyle>(); v && !v->xdictionary_handle)
            v->xdictionary_handle = doc.extension_dictionary_handle(handle);
    }
}

void restore_visual_style_roundtrip(CadDocument& doc) {
    for (auto& [key, object] : doc.objects) {
        VisualStyle* v = object.get_if_mut<VisualStyle>();
        // Exactly 24 entries mark a list that came from the legacy format; a full list is not
        // touched, so running this twice changes nothing more.
        if (!v || v->stored_properties.size() != 24 || !v->xdictionary_handle) continue;
        const ObjectType* d = doc.objects.find(*v->xdictionary_handle);
        const Dictionary* dict = d ? d->get_if<Dictionary>() : nullptr;
        if (!dict) continue;
        // An exact comparison: "acad_xrec_roundtrip" is not found, and the style keeps its legacy
        // list.
        auto entry = std::find_if(dict->entries.begin(), dict->entries.end(),
                                  [](const DictionaryEntry& e) { return e.name == kKey; });
        if (entry == dict->entries.end()) continue;
        const ObjectType* xo = doc.objects.find(entry->handle);
        const XRecord* x = xo ? xo->get_if<XRecord>() : nullptr;
        if (!x) continue;
        // 28 core and 30 extended defaults make up the 58 places that `apply_entries` may index,
        // so this list has to be complete before it is passed on.
        std::vector<VisualStyleProperty> props = v->core_properties();
        const std::vector<VisualStyleProperty> extended = v->extended_properties();
        props.insert(props.end(), extended.begin(), extended.end());
        // Works on a separate list, so a record in which no marker sets anything leaves the style
        // with its 24 entries rather than a list of bare defaults.
        if (apply_entries(x->entries, props)) v->stored_properties = std::move(props);
    }
}

}  // namespace plotwerk::passes
