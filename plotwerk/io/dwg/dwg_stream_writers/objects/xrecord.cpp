// The free-form data objects of the named-object tree: XRECORD, GROUP and
// DICTIONARYVAR records, and the stored records that are copied as read.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "plotwerk/code_page.hpp"
#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/reencoded.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "plotwerk/objects/small_objects.hpp"
#include "support/text.hpp"
#include "support/text_prefix.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace objects = object_reader::objects;

namespace {

constexpr std::size_t kMaxTextUnits = 65535;

void put_le(std::vector<std::uint8_t>& out, std::uint64_t v, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_double(std::vector<std::uint8_t>& out, double v) { put_le(out, std::bit_cast<std::uint64_t>(v), 8); }

// How the texts of packed xrecord data are stored for one version family.
struct TextForm {
    bool unicode = false;
    std::uint16_t code_page = 30;
    const LegacyEncoding* encoding = nullptr;
};

// A text of packed data: a 16-bit length, so a longer one is cut between
// characters, and the cut goes to `cuts`.
void put_text(std::vector<std::uint8_t>& out, std::string_view text, const TextForm& form,
              std::vector<CutText>* cuts) {
    auto note = [&](const support::text::TextPrefix& kept) {
        if (cuts) cuts->push_back({support::text::count_code_points(text), kept.code_points});
        return text.substr(0, kept.bytes);
    };
    if (form.unicode) {
        std::u16string units = support::text::to_utf16(text);
        if (units.size() > kMaxTextUnits)
            units = support::text::to_utf16(note(support::text::utf16_prefix_within(text, kMaxTextUnits)));
        put_le(out, units.size(), 2);
        for (char16_t u : units) put_le(out, u, 2);
        return;
    }
    auto encoded = [&](std::string_view t) {
        return form.encoding ? encode_legacy_string(t, *form.encoding) : std::vector<std::uint8_t>(t.begin(), t.end());
    };
    std::vector<std::uint8_t> bytes = encoded(text);
    if (bytes.size() > kMaxTextUnits) {
        const std::optional<LegacyEncoding> encoding =
            form.encoding ? std::optional<LegacyEncoding>(*form.encoding) : std::nullopt;
        bytes = encoded(note(legacy_prefix_within(text, encoding, kMaxTextUnits)));
    }
    put_le(out, bytes.size(), 2);
    out.push_back(static_cast<std::uint8_t>(form.code_page));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void put_value(std::vector<std::uint8_t>& out, const XRecordValue& value, const TextForm& form,
               std::vector<CutText>* cuts) {
    struct Put {
        std::vector<std::uint8_t>& out;
        const TextForm& form;
        std::vector<CutText>* cuts;
        void operator()(const XRecordText& s) const { put_text(out, s.view(), form, cuts); }
        void operator()(const XRecordReal& d) const { put_double(out, d); }
        void operator()(std::int16_t v) const { put_le(out, static_cast<std::uint16_t>(v), 2); }
        void operator()(std::int32_t v) const { put_le(out, static_cast<std::uint32_t>(v), 4); }
        void operator()(const XRecordInt64& v) const { put_le(out, static_cast<std::uint64_t>(v.get()), 8); }
        void operator()(std::uint8_t v) const { out.push_back(v); }
        void operator()(bool v) const { out.push_back(v ? 1 : 0); }
        void operator()(const XRecordHandle& h) const { put_le(out, h.get().value, 8); }
        void operator()(const XRecordPoint& p) const {
            put_double(out, p->x);
            put_double(out, p->y);
            put_double(out, p->z);
        }
        void operator()(const XRecordBytes& box) const {
            const std::vector<std::uint8_t>& chunk = *box;
            const std::size_t n = std::min<std::size_t>(chunk.size(), 255);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        }
    };
    std::visit(Put{out, form, cuts}, value);
}

// Whether a value is of the type its group code takes in packed data.
bool of_code_type(XRecordValueType type, const XRecordValue& v) {
    using T = XRecordValueType;
    switch (type) {
    case T::Text: return std::holds_alternative<XRecordText>(v);
    case T::Point3D: return std::holds_alternative<XRecordPoint>(v);
    case T::Double: return std::holds_alternative<XRecordReal>(v);
    case T::Int8: return std::holds_alternative<std::uint8_t>(v);
    case T::Int16: return std::holds_alternative<std::int16_t>(v);
    case T::Int32: return std::holds_alternative<std::int32_t>(v);
    case T::Int64: return std::holds_alternative<XRecordInt64>(v);
    case T::Handle:
    case T::ObjectReference: return std::holds_alternative<XRecordHandle>(v);
    case T::Boolean: return std::holds_alternative<bool>(v);
    case T::Binary: return std::holds_alternative<XRecordBytes>(v);
    case T::Invalid: break;
    }
    return true;  // a code of no type: its value is written as it is
}

// A value as a note shows it.
std::string shown_value(const XRecordValue& v) {
    struct Show {
        std::string operator()(const XRecordText& s) const {
            return support::text::quoted(support::text::shown_start(s.view(), 60));
        }
        std::string operator()(const XRecordReal& d) const { return fmt::format("{}", static_cast<double>(d)); }
        std::string operator()(const XRecordInt64& i) const { return fmt::format("{}", i.get()); }
        std::string operator()(const XRecordHandle& h) const { return fmt::format("{:X}", h.get().value); }
        std::string operator()(const XRecordPoint& p) const { return fmt::format("({}, {}, {})", p->x, p->y, p->z); }
        std::string operator()(const XRecordBytes& b) const { return fmt::format("of {} bytes", b->size()); }
        std::string operator()(bool b) const { return b ? "1" : "0"; }
        std::string operator()(std::uint8_t b) const { return fmt::format("{}", b); }
        std::string operator()(std::int16_t i) const { return fmt::format("{}", i); }
        std::string operator()(std::int32_t i) const { return fmt::format("{}", i); }
    };
    return std::visit(Show{}, v);
}

// The number a value stands for, when it is one: a text that reads as a
// decimal integer or number, or a value of a numeric type.
std::optional<double> number_of(const XRecordValue& v, std::optional<std::int64_t>& integer) {
    if (const XRecordText* t = std::get_if<XRecordText>(&v)) {
        if ((integer = parse_decimal_i64(t->view()))) return static_cast<double>(*integer);
        const std::optional<double> d = parse_decimal_double(t->view());
        if (d && std::isnan(*d)) return std::nullopt;
        return d;
    }
    if (const XRecordReal* d = std::get_if<XRecordReal>(&v)) return static_cast<double>(*d);
    if (const XRecordInt64* i = std::get_if<XRecordInt64>(&v)) return static_cast<double>(*(integer = i->get()));
    if (const auto* i = std::get_if<std::int32_t>(&v)) return static_cast<double>(*(integer = *i));
    if (const auto* i = std::get_if<std::int16_t>(&v)) return static_cast<double>(*(integer = *i));
    if (const auto* i = std::get_if<std::uint8_t>(&v)) return static_cast<double>(*(integer = *i));
    if (const bool* b = std::get_if<bool>(&v)) return static_cast<double>(*(integer = *b ? 1 : 0));
    return std::nullopt;
}

// An integer of a range, clamped to it; whether it was in it.
template <typename T>
std::pair<T, bool> clamped(std::optional<std::int64_t> integer, double number) {
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    if (integer) return {static_cast<T>(std::clamp<std::int64_t>(*integer, lo, hi)), *integer >= lo && *integer <= hi};
    // The largest 64-bit value has no double of its own (2^63 stands for
    // it), so only a narrower one can be met exactly at the top.
    if (!(number > static_cast<double>(lo))) return {lo, number == static_cast<double>(lo)};
    if (!(number < static_cast<double>(hi))) return {hi, sizeof(T) < 8 && number == static_cast<double>(hi)};
    return {static_cast<T>(number), static_cast<double>(static_cast<T>(number)) == number};
}

// The value in the form its code takes, when it has one: a number made to
// fit the code's integer type (clamped to its width) or real type. `exact`
// tells whether nothing of it was lost.
std::optional<XRecordValue> in_code_form(XRecordValueType type, const XRecordValue& v, bool& exact) {
    using T = XRecordValueType;
    std::optional<std::int64_t> integer;
    const std::optional<double> number = number_of(v, integer);
    if (!number) return std::nullopt;
    exact = true;
    auto take = [&](auto pair) -> XRecordValue {
        exact = pair.second;
        return pair.first;
    };
    switch (type) {
    case T::Double: return XRecordReal(*number);
    case T::Int8: return take(clamped<std::uint8_t>(integer, *number));
    case T::Int16: return take(clamped<std::int16_t>(integer, *number));
    case T::Int32: return take(clamped<std::int32_t>(integer, *number));
    case T::Int64: {
        const auto [i, in] = clamped<std::int64_t>(integer, *number);
        exact = in;
        return XRecordInt64(i);
    }
    default: return std::nullopt;
    }
}

// One entry in the form its code takes in packed data: a value of another
// type is converted where the code's type can hold it (a number clamped to
// the width), else left out, and either is noted in `notes`; a binary chunk
// past the 255 bytes one holds is split into chunks of the same code.
void put_entry(std::vector<std::uint8_t>& out, const XRecordEntry& e, const TextForm& form, std::vector<CutText>* cuts,
               std::vector<RecordCut>* notes) {
    const XRecordValueType type = xrecord_value_type_from_code(e.code);
    const auto code = static_cast<std::uint16_t>(e.code);
    if (const XRecordBytes* box = std::get_if<XRecordBytes>(&e.value); box && type == XRecordValueType::Binary) {
        const std::vector<std::uint8_t>& chunk = **box;
        std::size_t at = 0;
        do {
            const std::size_t n = std::min<std::size_t>(chunk.size() - at, 255);
            put_le(out, code, 2);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), chunk.begin() + static_cast<std::ptrdiff_t>(at),
                       chunk.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
        } while (at < chunk.size());
        return;
    }
    if (of_code_type(type, e.value)) {
        put_le(out, code, 2);
        put_value(out, e.value, form, cuts);
        return;
    }
    bool exact = true;
    const std::optional<XRecordValue> converted = in_code_form(type, e.value, exact);
    if (converted) {
        put_le(out, code, 2);
        put_value(out, *converted, form, cuts);
        // A number of another width that fits is no loss; a text is.
        if (notes && (!exact || std::holds_alternative<XRecordText>(e.value)))
            notes->push_back({RecordCutKind::ValueFitted,
                              fmt::format("the value {} of group {} is written as {}, as much as its DWG field holds",
                                          shown_value(e.value), e.code, shown_value(*converted))});
        return;
    }
    if (notes)
        notes->push_back({RecordCutKind::Value,
                          fmt::format("the value {} of group {} is left out: it does not read as its group's type",
                                      shown_value(e.value), e.code)});
}

// The size class of a value in packed data, chosen by its group code.
enum class PackedSize : std::uint8_t { Text, Fixed, Chunk, Unknown };

PackedSize packed_size(std::int16_t code, std::size_t& bytes) {
    auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
    if (code < 0) return bytes = 8, PackedSize::Fixed;
    if (in(0, 4) || in(6, 9) || in(100, 102) || in(300, 309) || in(410, 419) || in(430, 439) || in(470, 479) ||
        code == 999 || in(1000, 1003))
        return PackedSize::Text;
    if (code == 5 || code == 105 || in(38, 59) || in(140, 169) || in(320, 369) || in(390, 399) || in(460, 469) ||
        in(480, 481) || code == 1005 || in(1040, 1042))
        return bytes = 8, PackedSize::Fixed;
    if (in(10, 37) || in(110, 139) || in(210, 269) || in(1010, 1039) || in(1043, 1069)) return bytes = 24, PackedSize::Fixed;
    if (in(60, 79) || in(170, 179) || in(270, 279) || in(370, 389) || in(400, 409) || code == 1070)
        return bytes = 2, PackedSize::Fixed;
    if (in(80, 99) || in(420, 429) || in(440, 459) || code == 1071) return bytes = 4, PackedSize::Fixed;
    if (in(280, 299)) return bytes = 1, PackedSize::Fixed;
    if (in(310, 319) || code == 1004) return PackedSize::Chunk;
    return PackedSize::Unknown;
}

// Packed data read in one version family, with its texts rewritten for the
// other. What cannot be walked is copied unchanged from that entry on.
std::vector<std::uint8_t> convert_packed_texts(const std::vector<std::uint8_t>& in, const TextForm& from,
                                               const TextForm& to, std::vector<CutText>* cuts) {
    std::vector<std::uint8_t> out;
    out.reserve(in.size());
    std::size_t p = 0;
    auto le = [&](std::size_t at, unsigned n) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i) v |= std::uint64_t{in[at + i]} << (8 * i);
        return v;
    };
    while (p + 2 <= in.size()) {
        const auto code = static_cast<std::int16_t>(le(p, 2));
        const std::size_t start = p;
        std::size_t q = p + 2;
        std::size_t fixed = 0;
        bool walked = false;
        switch (packed_size(code, fixed)) {
        case PackedSize::Fixed: walked = in.size() - q >= fixed, q += fixed; break;
        case PackedSize::Chunk:
            if (q < in.size()) {
                const std::size_t n = in[q];
                walked = in.size() - q - 1 >= n;
                q += 1 + n;
            }
            break;
        case PackedSize::Text: {
            if (in.size() - q < 2) break;
            const auto n = static_cast<std::size_t>(le(q, 2));
            std::string text;
            if (from.unicode) {
                if ((in.size() - q - 2) / 2 < n) break;
                const auto* units = reinterpret_cast<const std::byte*>(in.data() + q + 2);
                text = support::text::utf16le_lossy(std::span<const std::byte>(units, 2 * n));
                q += 2 + 2 * n;
            } else {
                if (in.size() - q - 2 < 1 + n) break;
                const auto page = static_cast<std::uint16_t>(in[q + 2]);
                const auto* bytes = reinterpret_cast<const std::byte*>(in.data() + q + 3);
                text = decode_cif_escapes(
                    decode_mif_escapes(encoding_from_dwg_code_page(page).decode(std::span<const std::byte>(bytes, n)).text));
                q += 3 + n;
            }
            put_le(out, static_cast<std::uint16_t>(code), 2);
            put_text(out, text, to, cuts);
            p = q;
            continue;
        }
        case PackedSize::Unknown: break;
        }
        if (!walked) {
            out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(start), in.end());
            return out;
        }
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(start), in.begin() + static_cast<std::ptrdiff_t>(q));
        p = q;
    }
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(p), in.end());
    return out;
}

// The material whose advanced values an xrecord carries: the xrecord is the
// "ADVMATERIAL" entry of the material's extension dictionary. The owner of
// the xrecord's dictionary decides first, so that only a material's
// dictionary is looked through, and that once: `named` keeps the entries of
// that name of each one looked through, sorted.
const Material* advanced_material_of(const CadDocument& doc, const XRecord& x,
                                     HandleHashMap<std::vector<Handle>>& named) {
    const ObjectType* owner = doc.objects.find(x.owner_handle);
    const Dictionary* d = owner ? owner->get_if<Dictionary>() : nullptr;
    if (!d) return nullptr;
    const ObjectType* host = doc.objects.find(d->owner_handle);
    const Material* m = host ? host->get_if<Material>() : nullptr;
    if (!m || m->xdictionary_handle != d->handle || !plotwerk::objects::has_advanced_data(*m)) return nullptr;
    auto [it, first] = named.try_emplace(d->handle);
    if (first) {
        for (const DictionaryEntry& e : d->entries)
            if (support::text::equals_ignore_ascii_case(e.name, "ADVMATERIAL")) it->second.push_back(e.handle);
        std::sort(it->second.begin(), it->second.end());
    }
    return std::binary_search(it->second.begin(), it->second.end(), x.handle) ? m : nullptr;
}

}  // namespace

bool DwgObjectWriter::source_version_matches(std::uint8_t source) const {
    return source == 255 || source == static_cast<std::uint8_t>(dxf_version);
}

void DwgObjectWriter::queue_if_object(Handle handle) {
    if (!handle.is_null() && document->objects.contains(handle)) object_queue.push_back(handle);
}

void DwgObjectWriter::write_xrecord_or_stored(const XRecord& x) {
    // The model keeps no mark that read entries were edited, so a record read
    // from a file of the target version is copied as read.
    if (!raw_excluded->contains(x.handle) && x.raw_record && source_version_matches(x.source_version)) {
        for (const XRecordReference& r : x.references) queue_if_object(r.handle);
        if (x.xdictionary_handle) queue_if_object(*x.xdictionary_handle);
        register_raw_object(x.handle, std::as_bytes(std::span(*x.raw_record)), x.raw_record_size);
        return;
    }
    write_xrecord(x);
}

void DwgObjectWriter::write_xrecord(const XRecord& x) {
    const bool r14 = dxf_version == DxfVersion::AC1012 || dxf_version == DxfVersion::AC1014;
    write_common_non_entity_data(r14 ? class_number_or("XRECORD", tc::kXRecord) : tc::kXRecord, x.handle,
                                 x.owner_handle, x.reactors,
                                 x.xdictionary_handle);
    const LegacyEncoding encoding = encoding_from_dwg_code_page(code_page);
    const TextForm target{version >= DwgVersion::AC21, code_page, &encoding};

    // A material's advanced values live in the model: its "ADVMATERIAL"
    // xrecord carries them as they stand there. Packed data as read stays
    // when they change nothing.
    std::vector<XRecordEntry> advanced;
    const Material* material = x.entries_authoritative ? advanced_material_of(*document, x, advanced_entries_) : nullptr;
    if (material) {
        advanced = plotwerk::objects::with_advanced_values(x.entries, *material);
        if (advanced == x.entries) advanced.clear();
    }
    std::vector<std::uint8_t> data = advanced.empty() ? x.data_bytes() : std::vector<std::uint8_t>{};
    if (!advanced.empty()) {
        for (const XRecordEntry& e : advanced) put_entry(data, e, target, &shortfall_.texts, &merged.cuts());
    } else if (!data.empty()) {
        const bool read_unicode = document->source_version != 255 &&
                                  document->source_version >= static_cast<std::uint8_t>(DxfVersion::AC1021);
        if (document->source_version != 255 && read_unicode != target.unicode) {
            const TextForm source{read_unicode, code_page, &encoding};
            data = convert_packed_texts(data, source, target, &shortfall_.texts);
        }
    } else {
        for (const XRecordEntry& e : x.entries) put_entry(data, e, target, &shortfall_.texts, &merged.cuts());
    }
    DwgBitWriter& m = merged.main();
    const std::size_t n = std::min<std::size_t>(data.size(), std::numeric_limits<std::int32_t>::max());
    m.write_bit_long(static_cast<std::int32_t>(n));
    m.write_bytes(std::as_bytes(std::span(data.data(), n)));
    if (version >= DwgVersion::AC15) m.write_bit_short(x.cloning_flag);

    DwgBitWriter& h = merged.handles();
    auto put = [&](std::uint8_t code, Handle handle) {
        h.write_handle(code, handle.value);
        queue_if_object(handle);
    };
    if (x.references_flag) {
        for (const XRecordReference& r : x.references) put(reference_code_of_kind(r.kind), r.handle);
    } else {
        std::size_t i = 0;
        for (const XRecordEntry& e : x.entries) {
            if (e.code < 330 || e.code > 369) continue;
            // One that is not a handle is left out of the data; the stored
            // reference it would have taken goes after the entries'.
            if (!std::holds_alternative<XRecordHandle>(e.value)) continue;
            const XRecordReference* stored = i < x.references.size() ? &x.references[i] : nullptr;
            const Handle handle = std::get<XRecordHandle>(e.value);
            // A reference of no known kind takes the kind of its group.
            const ReferenceKind kind = stored && stored->kind != ReferenceKind::None
                                           ? stored->kind
                                           : reference_kind_of_handle_group(e.code);
            put(reference_code_of_kind(kind), handle);
            ++i;
        }
        for (; i < x.references.size(); ++i)
            put(reference_code_of_kind(x.references[i].kind), x.references[i].handle);
    }
    (void)register_object(x.handle);
}

void DwgObjectWriter::write_group(const Group& g) {
    write_common_non_entity_data(tc::kGroup, g.handle, g.owner_handle, {}, std::nullopt);
    objects::GroupData d;
    d.description = g.description, d.unnamed = g.unnamed ? 1 : 0, d.selectable = g.selectable;
    d.entities.assign(g.entities.begin(), g.entities.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                                   g.entities.size(), 0x7FFFFFFF)));
    object_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(g.handle);
}

void DwgObjectWriter::write_dictionary_variable(const DictionaryVariable& v) {
    write_common_non_entity_data(class_number_or("DICTIONARYVAR", tc::kDictionaryVar), v.handle,
                                 v.owner_handle, {}, std::nullopt);
    objects::DictionaryVariableData d{v.value, 0};
    object_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(v.handle);
}

void DwgObjectWriter::write_scale(const Scale& s) {
    write_common_non_entity_data(class_number_or("SCALE", tc::kScale), s.handle, s.owner_handle, {}, std::nullopt);
    objects::ScaleData d{s.name, s.paper_units, s.drawing_units, 0, s.is_unit_scale};
    object_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(s.handle);
}

void DwgObjectWriter::write_sort_entities_table(const SortEntitiesTable& t) {
    write_common_non_entity_data(class_number_or("SORTENTSTABLE", tc::kSortEntsTable), t.handle, t.owner_handle, {},
                                 std::nullopt);
    const std::vector<SortEntitiesEntry>& entries = t.entries();
    objects::SortEntitiesTableData d;
    d.block_owner = t.block_handle;
    for (std::size_t i = 0; i < std::min<std::size_t>(entries.size(), 0x7FFFFFFF); ++i)
        d.entries.push_back({entries[i].sort_handle, entries[i].entity});
    object_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(t.handle);
}

void DwgObjectWriter::write_unsupported_object(const UnsupportedObject& o) {
    if (!o.raw_record) return;
    if (!source_version_matches(o.source_version)) return write_reencoded(*this, o);
    register_raw_object(o.handle, std::as_bytes(std::span(*o.raw_record)),
                        static_cast<std::uint64_t>(std::max<std::int64_t>(o.raw_handle_stream_bits, 0)));
}

}  // namespace plotwerk::io::dwg
