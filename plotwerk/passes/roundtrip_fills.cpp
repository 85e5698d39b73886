/*
 * Rebuilds MTEXT background fills and hatch gradients from the extended data that entities carry.
 * Both passes first walk doc.entities read-only, gathering handles and decoded settings, then
 * fetch each gathered entity by handle for writing. A fill is decoded from code and value pairs in
 * the "ACAD" record. A gradient takes its colours from two application records and its name from
 * an xrecord reached through the extension dictionary, so the objects and their handles must be in
 * place before that pass runs.
 */
#include "plotwerk/passes/roundtrip_fills.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/text.hpp"

namespace plotwerk::passes {
namespace {

using support::text::equals_ignore_ascii_case;

// The first record of the application, its name compared ignoring ASCII case.
const ExtendedDataRecord* record_named(const ExtendedData& data, std::string_view name) {
    for (const ExtendedDataRecord& r : data.records())
        if (equals_ignore_ascii_case(r.application_name, name)) return &r;
    return nullptr;
}

// "ACAD_MTEXT_BBRT" (code, value) pairs up to "ACAD_MTEXT_BERT".
struct Background {
    // Zero means no fill was found, and the caller then drops the whole group.
    std::int32_t flags = 0;
    Color color = Color::by_layer();
    double scale = 1.0;
    std::int32_t transparency = 0;
};

// The top byte chooses the kind of colour and the rest holds its value: 0xC3000005 gives index 5,
// and 0xC2FF8000 falls to the default and gives rgb(255, 128, 0).
Color background_color(std::int32_t value) {
    // Values such as 0xC0000000 are negative as int32; without the unsigned cast the shift would
    // carry the sign along and no case would match.
    const auto c = static_cast<std::uint32_t>(value);
    switch (c >> 24) {
    case 0xC0: return Color::by_layer();
    case 0xC1: return Color::by_block();
    case 0xC3: return (c & 0xFF) == 0 ? Color::by_block() : Color::index(static_cast<std::uint8_t>(c & 0xFF));
    default:
        return Color::rgb(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                          static_cast<std::uint8_t>(c));
    }
}

std::optional<Background> background_of(const ExtendedDataRecord& acad) {
    const std::vector<XDataValue>& v = acad.values;
    std::size_t i = 0;
    while (i < v.size() && !(v[i].kind() == XDataValue::Kind::String && *v[i].as_text() == "ACAD_MTEXT_BBRT")) ++i;
    // Covers both a missing start marker (i equals the size) and a marker with nothing after it.
    if (i + 1 >= v.size()) return std::nullopt;
    Background b;
    ++i;
    // Needs two values left, so v[i + 1] stays in range and a lone last code is ignored. The end
    // marker is optional.
    while (i + 1 < v.size()) {
        const XDataValue& code = v[i];
        if (code.kind() == XDataValue::Kind::String && *code.as_text() == "ACAD_MTEXT_BERT") break;
        if (code.kind() != XDataValue::Kind::Integer16) {
            // Neither a code nor the end: skipped alone.
            ++i;
            // Moving by one instead of two lets the pairing find its place again at the next
            // 16-bit code.
            continue;
        }
        const XDataValue& value = v[i + 1];
        // A value of the wrong kind leaves the default standing, but is still consumed with its
        // code.
        const bool is_long = value.kind() == XDataValue::Kind::Integer32;
        switch (*code.as_integer()) {
        case 46:
            if (value.kind() == XDataValue::Kind::Real) b.scale = *value.as_real();
            break;
        case 64:
            if (is_long) b.color = background_color(*value.as_integer());
            break;
        case 91:
            if (is_long) b.flags = *value.as_integer();
            break;
        case 442:
            if (is_long) b.transparency = *value.as_integer();
            break;
        default: break;
        }
        i += 2;
    }
    return b;
}

// Searched in this order by substring, so a name must come before any name it contains:
// "INVCURVED" before "CURVED", "HEMISPHERICAL" before "SPHERICAL".
constexpr std::array<std::string_view, 9> kGradientNames = {
    "INVHEMISPHERICAL", "HEMISPHERICAL", "INVSPHERICAL", "SPHERICAL", "INVCURVED",
    "CURVED",           "INVCYLINDER",   "CYLINDER",     "LINEAR"};
// Indexed by code - 123, so this order is separate from the search order above: code 126 is entry
// 3, "SPHERICAL".
constexpr std::array<std::string_view, 9> kGradientCodes = {
    "LINEAR", "CYLINDER", "INVCYLINDER", "SPHERICAL", "HEMISPHERICAL", "CURVED", "INVSPHERICAL", "INVHEMISPHERICAL", "INVCURVED"};

// Looks for a name in the text of the data first, then for a numeric code in its first four bytes.
// A null record, another object type or unknown data gives "LINEAR".
std::string gradient_name(const ObjectType* record) {
    const auto* x = record ? record->get_if<XRecord>() : nullptr;
    if (!x) return "LINEAR";
    std::vector<std::uint8_t> data = x->data_bytes();
    if (data.empty()) {
        // A record read from DXF holds its values unpacked: its texts stand
        // for the packed data.
        for (const XRecordEntry& e : x->entries)
            if (const auto* t = std::get_if<XRecordText>(&e.value)) {
                data.insert(data.end(), t->view().begin(), t->view().end());
                // The space keeps the end of one text and the start of the next from forming a
                // name together.
                data.push_back(' ');
            }
    }
    // Bytes outside printable ASCII stay spaces, so binary data around a name does not hinder the
    // search.
    std::string text(data.size(), ' ');
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data[i] >= 32 && data[i] <= 126) text[i] = static_cast<char>(data[i]);
    text = support::text::to_ascii_upper(text);
    for (std::string_view name : kGradientNames)
        if (text.find(name) != std::string::npos) return std::string(name);
    if (data.size() >= 4) {
        // Little-endian: the bytes 7C 00 00 00 give 124, which is "CYLINDER".
        const auto code = static_cast<std::int32_t>(std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                                    std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24);
        if (code >= 123 && code <= 131) return std::string(kGradientCodes[static_cast<std::size_t>(code - 123)]);
    }
    return "LINEAR";
}

// Passes over values of other kinds before the first 16-bit one and keeps its low byte, so 0x0105
// gives 5. Empty when the application has no record or no such value.
std::optional<std::uint8_t> first_short(const ExtendedData& data, std::string_view app) {
    const ExtendedDataRecord* r = record_named(data, app);
    if (!r) return std::nullopt;
    for (const XDataValue& v : r->values)
        if (v.kind() == XDataValue::Kind::Integer16) return static_cast<std::uint8_t>(*v.as_integer() & 0xFF);
    return std::nullopt;
}

Color aci(std::uint8_t index) { return index == 0 ? Color::by_block() : Color::index(index); }

}  // namespace

void recover_mtext_bg_roundtrip(CadDocument& doc) {
    std::vector<std::pair<Handle, Background>> found;
    for (const SharedEntity& e : doc.entities) {
        const auto* m = e->get_if<MText>();
        // A fill already set wins over the round-trip data, which also makes a second run of the
        // pass change nothing.
        if (!m || m->background_flags != 0) continue;
        const ExtendedDataRecord* acad = record_named(e->common().extended_data(), "ACAD");
        if (!acad) continue;
        if (auto b = background_of(*acad); b && b->flags != 0) found.emplace_back(e->handle(), *b);
    }
    for (const auto& [h, b] : found) {
        // The handle must lead back to the MTEXT it was taken from, as the result is used
        // unchecked.
        auto* m = doc.get_entity_mut(h)->get_if_mut<MText>();
        m->background_flags = b.flags;
        m->background_color = b.color;
        m->fill_box_scale = b.scale;
        m->background_transparency = b.transparency;
    }
}

void recover_roundtrip_gradients(CadDocument& doc) {
    struct Found {
        Handle handle;
        std::uint8_t first, second;
        std::string name;
    };
    std::vector<Found> found;
    for (const SharedEntity& e : doc.entities) {
        const auto* hatch = e->get_if<Hatch>();
        // Only solid hatches not yet marked as gradients qualify.
        if (!hatch || hatch->gradient || !hatch->solid_fill) continue;
        const ExtendedData& data = e->common().extended_data();
        if (data.empty()) continue;
        const auto first = first_short(data, "GradientColor1ACI");
        const auto second = first_short(data, "GradientColor2ACI");
        if (!first || !second) continue;
        const auto& xdict = e->common().xdictionary_handle();
        const ObjectType* dict_object = xdict ? doc.objects.find(*xdict) : nullptr;
        const auto* dict = dict_object ? dict_object->get_if<Dictionary>() : nullptr;
        if (!dict) continue;
        const DictionaryEntry* roundtrip = nullptr;
        for (const DictionaryEntry& entry : dict->entries) {
            constexpr std::string_view prefix = "ACAD_XREC_ROUNDTRIP";
            // Compares just the prefix, ignoring case, so a name with a suffix matches too; the
            // first match in entry order is used.
            if (entry.name.size() >= prefix.size() && equals_ignore_ascii_case(entry.name.substr(0, prefix.size()), prefix)) {
                roundtrip = &entry;
                break;
            }
        }
        if (!roundtrip) continue;
        // The xrecord itself may be absent: find then gives null and the name becomes "LINEAR",
        // while the colours are still recovered.
        found.push_back({e->handle(), *first, *second, gradient_name(doc.objects.find(roundtrip->handle))});
    }
    for (Found& f : found) {
        auto* hatch = doc.get_entity_mut(f.handle)->get_if_mut<Hatch>();
        hatch->gradient = true;
        // Equal indexes, such as 5 and 5, mark a gradient of one colour; two stops are written all
        // the same.
        if (f.first == f.second) hatch->single_color_gradient = true;
        hatch->gradient_colors = {GradientColor{0.0, aci(f.first)}, GradientColor{1.0, aci(f.second)}};
        hatch->gradient_name = std::move(f.name);
    }
}

}  // namespace plotwerk::passes
