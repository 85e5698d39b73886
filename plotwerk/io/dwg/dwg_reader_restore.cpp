#include "plotwerk/io/dwg/dwg_reader_restore.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "plotwerk/io/dwg/eed_codec.hpp"
#include "support/hash.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::dwg_reader {
namespace {

using support::text::equals_ignore_ascii_case;

bool r2007_strings(const CadDocument& doc) { return doc.version >= DxfVersion::AC1021 && doc.version != DxfVersion::Unknown; }

const AppId* app_by_handle(const CadDocument& doc, Handle h) {
    for (const AppId& a : doc.app_ids)
        if (a.handle == h) return &a;
    return nullptr;
}

// The first record of the application, its name compared ignoring ASCII case.
const ExtendedDataRecord* record_named(const ExtendedData& data, std::string_view name) {
    for (const ExtendedDataRecord& r : data.records())
        if (equals_ignore_ascii_case(r.application_name, name)) return &r;
    return nullptr;
}

const AcisData* sab_of(const EntityType& e) {
    const AcisData* d = nullptr;
    if (const auto* s = e.get_if<Solid3D>()) d = &s->acis_data;
    else if (const auto* r = e.get_if<Region>()) d = &r->acis_data;
    else if (const auto* b = e.get_if<Body>()) d = &b->acis_data;
    else if (const auto* f = e.get_if<Surface>()) d = &f->acis_data;
    return d && !d->sab.empty() ? d : nullptr;
}

// "ACAD_MTEXT_BBRT" (code, value) pairs up to "ACAD_MTEXT_BERT".
struct Background {
    std::int32_t flags = 0;
    Color color = Color::by_layer();
    double scale = 1.0;
    std::int32_t transparency = 0;
};

Color background_color(std::int32_t value) {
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
    if (i + 1 >= v.size()) return std::nullopt;
    Background b;
    ++i;
    while (i + 1 < v.size()) {
        const XDataValue& code = v[i];
        if (code.kind() == XDataValue::Kind::String && *code.as_text() == "ACAD_MTEXT_BERT") break;
        if (code.kind() != XDataValue::Kind::Integer16) {
            // Neither a code nor the end: skipped alone.
            ++i;
            continue;
        }
        const XDataValue& value = v[i + 1];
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

constexpr std::array<std::string_view, 9> kGradientNames = {
    "INVHEMISPHERICAL", "HEMISPHERICAL", "INVSPHERICAL", "SPHERICAL", "INVCURVED",
    "CURVED",           "INVCYLINDER",   "CYLINDER",     "LINEAR"};
constexpr std::array<std::string_view, 9> kGradientCodes = {
    "LINEAR", "CYLINDER", "INVCYLINDER", "SPHERICAL", "HEMISPHERICAL", "CURVED", "INVSPHERICAL", "INVHEMISPHERICAL", "INVCURVED"};

std::string gradient_name(const ObjectType* record) {
    const auto* x = record ? record->get_if<XRecord>() : nullptr;
    if (!x) return "LINEAR";
    const std::vector<std::uint8_t> data = x->data_bytes();
    std::string text(data.size(), ' ');
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data[i] >= 32 && data[i] <= 126) text[i] = static_cast<char>(data[i]);
    text = support::text::to_ascii_upper(text);
    for (std::string_view name : kGradientNames)
        if (text.find(name) != std::string::npos) return std::string(name);
    if (data.size() >= 4) {
        const auto code = static_cast<std::int32_t>(std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                                    std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24);
        if (code >= 123 && code <= 131) return std::string(kGradientCodes[static_cast<std::size_t>(code - 123)]);
    }
    return "LINEAR";
}

std::optional<std::uint8_t> first_short(const ExtendedData& data, std::string_view app) {
    const ExtendedDataRecord* r = record_named(data, app);
    if (!r) return std::nullopt;
    for (const XDataValue& v : r->values)
        if (v.kind() == XDataValue::Kind::Integer16) return static_cast<std::uint8_t>(*v.as_integer() & 0xFF);
    return std::nullopt;
}

Color aci(std::uint8_t index) { return index == 0 ? Color::by_block() : Color::index(index); }

}  // namespace

void decode_field_xdata(CadDocument& doc) {
    std::vector<Handle> fields;
    for (const auto& [h, raw] : doc.object_raw_xdata)
        if (const ObjectType* o = doc.objects.find(h); o && o->get_if<Field>()) fields.push_back(h);
    std::sort(fields.begin(), fields.end());
    const bool r2007 = r2007_strings(doc);
    for (Handle h : fields) {
        auto entries = std::move(doc.object_raw_xdata[h]);
        doc.object_raw_xdata.erase(h);
        ExtendedData decoded;
        std::vector<std::pair<Handle, std::vector<std::uint8_t>>> kept;
        for (auto& entry : entries) {
            const AppId* app = app_by_handle(doc, entry.first);
            auto values = app ? eed_codec::decode_values(std::span<const std::uint8_t>(entry.second), r2007)
                              : std::nullopt;
            if (!values) {
                kept.push_back(std::move(entry));
                continue;
            }
            ExtendedDataRecord record(app->name);
            record.values = std::move(*values);
            decoded.add_record(std::move(record));
        }
        if (!kept.empty()) doc.object_raw_xdata.insert_or_assign(h, std::move(kept));
        doc.object_xdata.insert_or_assign(h, std::move(decoded));
    }
}

void decode_block_units_xdata(CadDocument& doc) {
    if (r2007_strings(doc)) return;
    const AppId* acad = doc.app_ids.get("ACAD");
    if (!acad) return;
    const Handle app = acad->handle;
    for (BlockRecord& block : doc.block_records) {
        auto it = doc.object_raw_xdata.find(block.handle);
        if (it == doc.object_raw_xdata.end()) continue;
        auto& entries = it->second;
        std::erase_if(entries, [&](const std::pair<Handle, std::vector<std::uint8_t>>& entry) {
            if (entry.first != app) return false;
            auto values = eed_codec::decode_values(std::span<const std::uint8_t>(entry.second), false);
            if (!values || values->size() < 4) return false;
            const auto& v = *values;
            const bool design_center = v[0].kind() == XDataValue::Kind::String && *v[0].as_text() == "DesignCenter Data" &&
                                       v[1].kind() == XDataValue::Kind::ControlString &&
                                       v[2].kind() == XDataValue::Kind::Integer16 &&
                                       v[3].kind() == XDataValue::Kind::Integer16;
            if (!design_center) return false;
            if (block.insertion_units == 0) block.insertion_units = static_cast<std::int16_t>(*v[3].as_integer());
            return true;
        });
        if (entries.empty()) doc.object_raw_xdata.erase(it);
    }
}

void recover_mtext_bg_roundtrip(CadDocument& doc) {
    std::vector<std::pair<Handle, Background>> found;
    for (const SharedEntity& e : doc.entities) {
        const auto* m = e->get_if<MText>();
        if (!m || m->background_flags != 0) continue;
        const ExtendedDataRecord* acad = record_named(e->common().extended_data(), "ACAD");
        if (!acad) continue;
        if (auto b = background_of(*acad); b && b->flags != 0) found.emplace_back(e->handle(), *b);
    }
    for (const auto& [h, b] : found) {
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
            if (entry.name.size() >= prefix.size() && equals_ignore_ascii_case(entry.name.substr(0, prefix.size()), prefix)) {
                roundtrip = &entry;
                break;
            }
        }
        if (!roundtrip) continue;
        found.push_back({e->handle(), *first, *second, gradient_name(doc.objects.find(roundtrip->handle))});
    }
    for (Found& f : found) {
        auto* hatch = doc.get_entity_mut(f.handle)->get_if_mut<Hatch>();
        hatch->gradient = true;
        if (f.first == f.second) hatch->single_color_gradient = true;
        hatch->gradient_colors = {GradientColor{0.0, aci(f.first)}, GradientColor{1.0, aci(f.second)}};
        hatch->gradient_name = std::move(f.name);
    }
}

SabFingerprint sab_fingerprint(Handle handle, std::span<const std::byte> sab) {
    const std::uint64_t length = sab.size();
    std::vector<std::byte> input(8 + sab.size());
    for (int i = 0; i < 8; ++i) input[static_cast<std::size_t>(i)] = static_cast<std::byte>(length >> (8 * i));
    std::memcpy(input.data() + 8, sab.data(), sab.size());
    return {handle, length, support::hash::siphash13(0, 0, input)};
}

std::vector<SabFingerprint> sab_fingerprints(const CadDocument& doc) {
    std::vector<SabFingerprint> out;
    for (const SharedEntity& e : doc.entities)
        if (const AcisData* data = sab_of(*e)) out.push_back(sab_fingerprint(e->handle(), std::as_bytes(std::span(data->sab))));
    std::sort(out.begin(), out.end(), [](const SabFingerprint& a, const SabFingerprint& b) { return a.handle < b.handle; });
    return out;
}

}  // namespace plotwerk::io::dwg::dwg_reader
