/*
 * Reads property set streams into typed values and writes them back. Decoding checks the header
 * and each set's table of offsets, decodes the values, and then goes over the set a second time to
 * turn string and name bytes into text, because the code page is itself one of the properties. A
 * broken table rejects the whole stream, while a damaged value is cut short or kept raw. Original
 * bytes are kept beside the decoded form at the level of the stream, the string and the dictionary
 * name, so encoding can reuse them wherever nothing was edited.
 */
#include "plotwerk/compound/property_set.hpp"

#include <algorithm>

#include "support/byte_cursor.hpp"
#include "support/codepage.hpp"
#include "support/text.hpp"

namespace plotwerk::compound {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace byte_writer;

constexpr std::size_t kMaxSets = 64;
// As a property count, a larger number rejects the stream; as the count of a vector or dictionary,
// it is cut down to this.
constexpr std::uint32_t kMaxItems = 1'000'000;
// Set in a type number when the value is a counted list; the low 12 bits then give the type of the
// elements.
constexpr std::uint32_t kVectorBit = 0x1000;
constexpr std::uint32_t kUtf16CodePage = 1200;

// Callers count on an empty result where `d` is too short for a T at `at`. They dereference
// without a test only where an earlier size check covers the read.
template <typename T>
std::optional<T> le(std::span<const std::uint8_t> d, std::uint64_t at) {
    return support::read_le_at<T>(std::as_bytes(d), at);
}

// An unlisted code page falls back to windows-1252, so a number read from a stream, whatever it
// is, leads to a name that can be looked up.
std::string_view codec_name(std::uint32_t code_page) {
    switch (code_page) {
        case 866: return "IBM866";
        case 874: return "windows-874";
        case 932: return "Shift_JIS";
        case 936: return "GBK";
        case 949: return "EUC-KR";
        case 950: return "Big5";
        case 1200: return "UTF-16LE";
        case 1250: return "windows-1250";
        case 1251: return "windows-1251";
        case 1252: return "windows-1252";
        case 1253: return "windows-1253";
        case 1254: return "windows-1254";
        case 1255: return "windows-1255";
        case 1256: return "windows-1256";
        case 1257: return "windows-1257";
        case 1258: return "windows-1258";
        case 65001: return "UTF-8";
        default: return "windows-1252";
    }
}

const support::codepage::Codec& codec(std::string_view name) {
    // Every name above is one the code-page table knows.
    return **support::codepage::find(name);
}

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::size_t round4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Padding is counted from the start of `out`. That also aligns the data in the finished section,
// because such buffers are appended there at multiples of four.
void pad4(Bytes& out) { out.resize(round4(out.size()), 0); }

Bytes join(const std::vector<BinaryRecord>& r) { return BinaryRecord::join(r); }

// A value of type `type` from `d`; `used` is how many bytes the value claims
// (it may claim more than `d` holds).
CompoundPropertyValue decode_scalar(std::uint32_t type, std::span<const std::uint8_t> d, std::uint64_t& used) {
    // The fallback for unknown types and for values too short for their type. It claims all of
    // `d`, so inside a vector it is the last element.
    auto raw = [&] {
        used = d.size();
        return CompoundPropertyValue{PropertyRaw{type, BinaryRecord::split(d)}};
    };
    // The argument serves only to name the type to read; its value is ignored.
    auto fixed = [&]<typename T>(T) -> CompoundPropertyValue {
        const auto v = le<T>(d, 0);
        if (!v) return raw();
        used = sizeof(T);
        return CompoundPropertyValue{*v};
    };
    switch (type) {
        case 0: used = 0; return {PropertyEmpty{}};
        case 1: used = 0; return {PropertyNull{}};
        case 2: return fixed(std::int16_t{});
        case 3:
        case 10: return fixed(std::int32_t{});
        case 4: return fixed(float{});
        case 5:
        case 7: return fixed(double{});
        case 11: {
            const auto v = le<std::uint16_t>(d, 0);
            if (!v) return raw();
            used = 2;
            // Any nonzero 16-bit value counts as true.
            return {*v != 0};
        }
        case 18: return fixed(std::uint16_t{});
        case 19: return fixed(std::uint32_t{});
        case 20: return fixed(std::int64_t{});
        case 21: return fixed(std::uint64_t{});
        case 64:
        case 72: {
            // Both kinds are kept as plain bytes, 8 for type 64 and 16 for type 72, with no
            // reading of their fields.
            const std::size_t n = type == 64 ? 8 : 16;
            if (d.size() < n) return raw();
            used = n;
            if (type == 64) {
                PropertyFileTime t;
                std::copy_n(d.begin(), n, t.bytes.begin());
                return {t};
            }
            PropertyClsid c;
            std::copy_n(d.begin(), n, c.bytes.begin());
            return {c};
        }
        case 30: {
            const auto n = le<std::uint32_t>(d, 0);
            if (!n) return raw();
            // Keeps what is there when the length promises more. The read of `n` succeeded, so
            // d.size() - 4 cannot wrap. With a length of 10 and 6 bytes left, 6 are kept but
            // `used` becomes 14, which carries a vector past its end and stops it.
            const auto kept = d.subspan(4, std::min<std::size_t>(*n, d.size() - 4));
            PropertyString8 s;
            s.bytes = BinaryRecord::split(kept);
            used = std::uint64_t{*n} + 4;
            return {std::move(s)};  // the text comes with the set's code page
        }
        case 31: {
            const auto n = le<std::uint32_t>(d, 0);
            if (!n) return raw();
            // The length counts 16-bit units, so it is doubled, in 64 bits because a large count
            // would overflow 32.
            const std::size_t avail = std::min<std::uint64_t>(std::uint64_t{*n} * 2, d.size() - 4);
            std::u16string units;
            // The text ends at the first zero unit, even if the length goes further, and an odd
            // last byte is dropped.
            for (std::size_t i = 0; i + 1 < avail; i += 2) {
                const auto u = static_cast<char16_t>(*le<std::uint16_t>(d, 4 + i));
                if (u == 0) break;
                units.push_back(u);
            }
            used = std::uint64_t{*n} * 2 + 4;
            return {PropertyString16{support::text::utf16_lossy(units)}};
        }
        case 65: {
            // A missing length reads as 0 and gives an empty blob, not a raw value.
            const std::uint32_t n = le<std::uint32_t>(d, 0).value_or(0);
            const auto rest = d.size() >= 4 ? d.subspan(4) : std::span<const std::uint8_t>{};
            const auto kept = rest.first(std::min<std::size_t>(n, rest.size()));
            used = std::uint64_t{n} + 4;
            return {PropertyBlob{Bytes(kept.begin(), kept.end())}};
        }
        case 71: {
            const std::uint32_t n = le<std::uint32_t>(d, 0).value_or(0);
            PropertyClipboard c;
            c.format = le<std::int32_t>(d, 4).value_or(0);
            const std::size_t m = std::min<std::size_t>(n, d.size() >= 4 ? d.size() - 4 : 0);
            // The length includes the four bytes of the format, so a length of 12 means 8 bytes of
            // data. When m is at least 4, `d` holds at least 8 bytes, which keeps both iterators
            // in range.
            if (m >= 4) c.bytes.assign(d.begin() + 8, d.begin() + 8 + static_cast<std::ptrdiff_t>(m - 4));
            used = std::uint64_t{n} + 4;
            return {std::move(c)};
        }
        default: return raw();
    }
}

// Splits off the type number in front of the data and decodes one value or a vector of them. Fewer
// than four bytes give an empty raw value of type 0. Strings come back without text, which
// apply_property_code_page adds later.
CompoundPropertyValue decode_property(std::span<const std::uint8_t> d) {
    const auto type = le<std::uint32_t>(d, 0);
    if (!type) return {PropertyRaw{0, {}}};
    const auto body = d.subspan(4);
    std::uint64_t used = 0;
    if (!(*type & kVectorBit)) return decode_scalar(*type, body, used);
    PropertyVector v;
    // The elements carry no type of their own, so this one applies to all of them.
    v.element_type = static_cast<std::uint16_t>(*type & 0xFFF);
    const std::uint32_t count = std::min(le<std::uint32_t>(body, 0).value_or(0), kMaxItems);
    // Elements end with the property's bytes, whatever the count says, and
    // one that takes no bytes cannot be repeated.
    std::uint64_t pos = 4;
    // `pos` is tested before it is used to cut the body, so an element that claims more than is
    // left simply ends the loop.
    for (std::uint32_t i = 0; i < count && pos < body.size(); ++i) {
        v.values.push_back(decode_scalar(v.element_type, body.subspan(static_cast<std::size_t>(pos)), used));
        if (used == 0) break;
        // Each element starts at a multiple of four: a string with 5 bytes uses 9 with its length,
        // and the next one begins 12 further on.
        pos += (used + 3) & ~std::uint64_t{3};
    }
    return {std::move(v)};
}

// The code page a set's property 1 names, if it names one. A code page is
// stored as a signed 16-bit value, so 65001 reads as -535: such a value is
// taken as the unsigned number it spells.
std::optional<std::uint32_t> property_code_page(const CompoundPropertySet& set) {
    // The first property with identifier 1 settles the matter. If its value is of another type or
    // outside 0 to 65535, the result is empty and the callers use the default code page.
    for (const CompoundProperty& p : set.properties) {
        if (p.identifier != 1) continue;
        const auto& v = p.value.value;
        if (const auto* i = std::get_if<std::int16_t>(&v)) return static_cast<std::uint16_t>(*i);
        if (const auto* i = std::get_if<std::int32_t>(&v)) return *i >= 0 && *i < 65536 ? std::optional<std::uint32_t>(*i) : std::nullopt;
        if (const auto* i = std::get_if<std::uint32_t>(&v)) return *i < 65536 ? std::optional<std::uint32_t>(*i) : std::nullopt;
        if (const auto* i = std::get_if<std::uint16_t>(&v)) return *i;
        return std::nullopt;
    }
    return std::nullopt;
}

// Gives the 8-bit strings in a value their text, going down into vectors. Other kinds of value are
// left as they are.
void apply_property_code_page(CompoundPropertyValue& value, std::uint32_t code_page) {
    if (auto* s = std::get_if<PropertyString8>(&value.value)) {
        // Works on a joined copy; s->bytes stays as it was read, so that an unedited string can be
        // written from it.
        Bytes b = join(s->bytes);
        if (!b.empty() && b.back() == 0) b.pop_back();
        s->text = decode_code_page(b, code_page);
        // Remembering the text and code page as decoded lets encode_scalar tell an edited string
        // from an untouched one.
        s->text_as_decoded = s->text;
        s->code_page = s->code_page_as_decoded = code_page;
    } else if (auto* v = std::get_if<PropertyVector>(&value.value)) {
        for (CompoundPropertyValue& e : v->values) apply_property_code_page(e, code_page);
    }
}

// Zeros are stripped after decoding, when a terminator is one character whatever the width of the
// code page's units.
std::string name_text(std::span<const std::uint8_t> bytes, std::uint32_t code_page) {
    std::string s = decode_code_page(bytes, code_page);
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// Names are in the set's code page; in a UTF-16 set their length counts
// 16-bit units rather than bytes.
PropertyDictionary decode_dictionary(std::span<const std::uint8_t> d, std::uint32_t code_page) {
    PropertyDictionary out;
    // The count is only an upper limit: the loop stops at the first entry that does not fit and
    // keeps those before it.
    const std::uint32_t count = std::min(le<std::uint32_t>(d, 0).value_or(0), kMaxItems);
    const std::uint64_t unit = code_page == kUtf16CodePage ? 2 : 1;
    std::uint64_t pos = 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto id = le<std::uint32_t>(d, pos);
        const auto c = le<std::uint32_t>(d, pos + 4);
        if (!id || !c) break;
        const std::uint64_t n = std::uint64_t{*c} * unit;
        // Both reads succeeded, so pos + 8 is within `d` and the subtraction cannot wrap.
        if (n > d.size() - (pos + 8)) break;
        const auto name = d.subspan(static_cast<std::size_t>(pos + 8), static_cast<std::size_t>(n));
        PropertyDictionaryEntry e;
        e.identifier = *id;
        e.bytes.assign(name.begin(), name.end());
        e.name = e.name_as_decoded = name_text(name, code_page);
        e.code_page_as_decoded = code_page;
        out.entries.push_back(std::move(e));
        // The next entry starts at a multiple of four. A 5-byte name in the first entry ends at 4
        // + 8 + 5 = 17, so the second begins at 20.
        pos = round4(static_cast<std::size_t>(pos + 8 + n));
    }
    return out;
}

Bytes encode_dictionary(const PropertyDictionary& dict, std::uint32_t code_page) {
    Bytes out;
    append_le(out, static_cast<std::uint32_t>(dict.entries.size()));
    const bool utf16 = code_page == kUtf16CodePage;
    for (const PropertyDictionaryEntry& e : dict.entries) {
        Bytes name;
        // An untouched name keeps its stored bytes, terminator included. If the set's code page
        // has changed since decoding, those bytes would no longer spell the name, so it is encoded
        // anew.
        if (e.name == e.name_as_decoded && e.code_page_as_decoded == code_page) {
            name = e.bytes;
        } else {
            name = encode_code_page(e.name, code_page);
            // The terminator is one unit wide and is counted in the length: "Area" takes 5 bytes,
            // or 10 bytes with a length of 5 in a UTF-16 set.
            name.resize(name.size() + (utf16 ? 2 : 1), 0);
        }
        append_le(out, e.identifier);
        append_le(out, static_cast<std::uint32_t>(utf16 ? name.size() / 2 : name.size()));
        append_bytes(out, name);
        pad4(out);
    }
    return out;
}

// The type number and data of a value.
std::uint32_t encode_scalar(const CompoundPropertyValue& value, Bytes& out, std::uint32_t code_page) {
    // Appends only the data and returns the type number, since a vector's elements are stored
    // without one. The code page passed in is used for dictionaries; 8-bit strings go by their
    // own.
    return std::visit(
        [&]<typename T>(const T& v) -> std::uint32_t {
            if constexpr (std::is_same_v<T, PropertyEmpty>) {
                return 0;
            } else if constexpr (std::is_same_v<T, PropertyNull>) {
                return 1;
            } else if constexpr (std::is_same_v<T, bool>) {
                // bool has to be handled ahead of the arithmetic branch, because
                // std::is_arithmetic_v holds for it too.
                append_le(out, static_cast<std::uint16_t>(v ? 0xFFFF : 0));
                return 11;
            } else if constexpr (std::is_arithmetic_v<T>) {
                // The value is written at its own width, and its C++ type then selects the number
                // to return.
                append_le(out, v);
                if constexpr (std::is_same_v<T, std::int16_t>) return 2;
                if constexpr (std::is_same_v<T, std::int32_t>) return 3;
                if constexpr (std::is_same_v<T, float>) return 4;
                if constexpr (std::is_same_v<T, double>) return 5;
                if constexpr (std::is_same_v<T, std::uint16_t>) return 18;
                if constexpr (std::is_same_v<T, std::uint32_t>) return 19;
                if constexpr (std::is_same_v<T, std::int64_t>) return 20;
                return 21;
            } else if constexpr (std::is_same_v<T, PropertyString8>) {
                // The stored bytes are used again only if neither the text nor its code page was
                // changed; changing just the code page is enough to encode the text anew.
                Bytes b = v.text == v.text_as_decoded && v.code_page == v.code_page_as_decoded
                              ? join(v.bytes)
                              : encode_code_page(v.text, v.code_page);
                if (b.empty() || b.back() != 0) b.push_back(0);
                append_le(out, static_cast<std::uint32_t>(b.size()));
                append_bytes(out, b);
                return 30;
            } else if constexpr (std::is_same_v<T, PropertyString16>) {
                const std::u16string units = support::text::to_utf16(v.text);
                // The length counts units and includes the terminator, so "abc" is written as 4
                // followed by 8 bytes.
                append_le(out, static_cast<std::uint32_t>(units.size() + 1));
                for (char16_t u : units) append_le(out, static_cast<std::uint16_t>(u));
                append_le(out, std::uint16_t{0});
                return 31;
            } else if constexpr (std::is_same_v<T, PropertyFileTime> || std::is_same_v<T, PropertyClsid>) {
                append_bytes(out, v.bytes);
                return std::is_same_v<T, PropertyFileTime> ? 64 : 72;
            } else if constexpr (std::is_same_v<T, PropertyBlob>) {
                append_le(out, static_cast<std::uint32_t>(v.bytes.size()));
                append_bytes(out, v.bytes);
                return 65;
            } else if constexpr (std::is_same_v<T, PropertyClipboard>) {
                // The extra 4 covers the format field, matching what decode_scalar subtracts.
                append_le(out, static_cast<std::uint32_t>(v.bytes.size() + 4));
                append_le(out, v.format);
                append_bytes(out, v.bytes);
                return 71;
            } else if constexpr (std::is_same_v<T, PropertyVector>) {
                append_le(out, static_cast<std::uint32_t>(v.values.size()));
                for (const CompoundPropertyValue& e : v.values) {
                    // The returned type is dropped, as element_type speaks for all elements.
                    // Nothing here compares the two, so whoever fills a vector must keep its
                    // values to that type.
                    encode_scalar(e, out, code_page);
                    pad4(out);
                }
                return kVectorBit + v.element_type;
            } else if constexpr (std::is_same_v<T, PropertyDictionary>) {
                append_bytes(out, encode_dictionary(v, code_page));
                return 0;
            } else {
                static_assert(std::is_same_v<T, PropertyRaw>);
                // Bytes that were not understood go back under the type number they came with.
                append_bytes(out, join(v.bytes));
                return v.type;
            }
        },
        value.value);
}

}  // namespace

// A byte order mark at the start outranks the code page passed in and does not become part of the
// text. FF FE 41 00 therefore gives "A" even if the code page is 1252.
std::string decode_code_page(std::span<const std::uint8_t> bytes, std::uint32_t code_page) {
    std::string_view name = codec_name(code_page);
    auto starts = [&](std::initializer_list<std::uint8_t> bom) {
        return bytes.size() >= bom.size() && std::equal(bom.begin(), bom.end(), bytes.begin());
    };
    if (starts({0xEF, 0xBB, 0xBF})) {
        name = "UTF-8";
        bytes = bytes.subspan(3);
    } else if (starts({0xFF, 0xFE})) {
        name = "UTF-16LE";
        bytes = bytes.subspan(2);
    } else if (starts({0xFE, 0xFF})) {
        name = "UTF-16BE";
        bytes = bytes.subspan(2);
    }
    return codec(name).decode(std::as_bytes(bytes)).text;
}

Bytes encode_code_page(std::string_view text, std::uint32_t code_page) {
    // A character the code page cannot express is replaced by a question mark, so encoding does
    // not stop at it.
    const auto e = codec(codec_name(code_page)).encode(text, support::codepage::Unmappable::QuestionMark);
    Bytes out(e.bytes.size());
    std::memcpy(out.data(), e.bytes.data(), out.size());
    return out;
}

std::optional<CompoundPropertySetStream> CompoundPropertySetStream::decode(std::span<const std::uint8_t> d) {
    // 28 bytes are the fixed header: mark 2, version 2, system identifier 4, class id 16 and set
    // count 4. Having checked them, the reads up to the set count need no tests.
    if (d.size() < 28 || d[0] != 0xFE || d[1] != 0xFF) return std::nullopt;
    CompoundPropertySetStream s;
    s.version = *le<std::uint16_t>(d, 2);
    s.system_identifier = *le<std::uint32_t>(d, 4);
    std::copy_n(d.begin() + 8, 16, s.clsid.begin());
    const std::uint32_t set_count = *le<std::uint32_t>(d, 24);
    // Each set has a 20-byte table entry, a 16-byte format id and a 4-byte offset, and the whole
    // table must lie within the stream.
    if (set_count > kMaxSets || 28 + std::uint64_t{set_count} * 20 > d.size()) return std::nullopt;
    for (std::uint32_t k = 0; k < set_count; ++k) {
        CompoundPropertySet set;
        const std::size_t entry = 28 + 20 * std::size_t{k};
        std::copy_n(d.begin() + static_cast<std::ptrdiff_t>(entry), 16, set.fmtid.begin());
        const std::uint32_t offset = *le<std::uint32_t>(d, entry + 16);
        // The four bytes of the section's size must be readable at the offset, which counts from
        // the start of the stream.
        if (offset >= 0xFFFFFFFCu || std::uint64_t{offset} + 4 > d.size()) return std::nullopt;
        const std::uint32_t size = *le<std::uint32_t>(d, offset);
        // A size that runs past the end of the stream is cut to what is there; the offsets are
        // then checked against the shortened section.
        const auto section = d.subspan(offset, static_cast<std::size_t>(std::min<std::uint64_t>(size, d.size() - offset)));
        if (section.size() < 8) return std::nullopt;
        const std::uint32_t count = *le<std::uint32_t>(section, 4);
        // The count is bounded before anything is reserved, and every pair must fit behind the 8
        // bytes of size and count.
        if (count > kMaxItems || 8 + std::uint64_t{count} * 8 > section.size()) return std::nullopt;
        struct Pair {
            std::uint32_t id, offset;
        };
        std::vector<Pair> pairs;
        pairs.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            pairs.push_back({*le<std::uint32_t>(section, 8 + 8 * std::size_t{i}), *le<std::uint32_t>(section, 12 + 8 * std::size_t{i})});
        // Values have no stored length; each one ends where the next begins, so they must be in
        // order of offset. In a section of 60 bytes, offsets 24 and 40 give 16 and 20 bytes. Where
        // two offsets are equal, the earlier pair gets an empty value.
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.offset < b.offset; });
        std::vector<std::span<const std::uint8_t>> data;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const std::uint64_t end = i + 1 < pairs.size() ? pairs[i + 1].offset : section.size();
            // Once sorted, this catches a last offset that lies beyond the section, or an earlier
            // one followed by such an offset.
            if (pairs[i].offset > end || end > section.size()) return std::nullopt;
            data.push_back(section.subspan(pairs[i].offset, static_cast<std::size_t>(end - pairs[i].offset)));
        }
        // First pass: the dictionary is only a placeholder, because its names need the code page
        // and property 1 may come after it.
        for (std::size_t i = 0; i < pairs.size(); ++i)
            set.properties.push_back({pairs[i].id, pairs[i].id == 0 ? CompoundPropertyValue{PropertyDictionary{}} : decode_property(data[i])});
        const std::uint32_t code_page = property_code_page(set).value_or(kDefaultCodePage);
        // Second pass, with the code page known. It relies on set.properties still being in the
        // same order as `data`, so the sort by identifier has to wait until after it.
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i].id == 0)
                set.properties[i].value.value = decode_dictionary(data[i], code_page);
            else
                apply_property_code_page(set.properties[i].value, code_page);
        }
        std::stable_sort(set.properties.begin(), set.properties.end(),
                         [](const CompoundProperty& a, const CompoundProperty& b) { return a.identifier < b.identifier; });
        s.sets.push_back(std::move(set));
    }
    // Taken after the text has been filled in and the properties sorted, so the copy equals the
    // live sets until somebody edits them.
    s.as_read = AsRead{s.version, s.system_identifier, s.clsid, s.sets, BinaryRecord::split(d)};
    return s;
}

Bytes CompoundPropertySetStream::encode() const {
    // A single difference in any of these fields has the whole stream laid out afresh; the bytes
    // of unchanged sets are not copied over.
    if (as_read && as_read->version == version && as_read->system_identifier == system_identifier && as_read->clsid == clsid &&
        as_read->sets == sets)
        return join(as_read->bytes);
    Bytes out{0xFE, 0xFF};
    append_le(out, version);
    append_le(out, system_identifier);
    append_bytes(out, clsid);
    append_le(out, static_cast<std::uint32_t>(sets.size()));
    // The table is reserved as zeros, since a section's offset is known only when the sections
    // before it have been written. With two sets, the first section starts at 28 + 40 = 68.
    const std::size_t table = out.size();
    out.resize(out.size() + 20 * sets.size(), 0);
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const CompoundPropertySet& set = sets[k];
        std::copy(set.fmtid.begin(), set.fmtid.end(), out.begin() + static_cast<std::ptrdiff_t>(table + 20 * k));
        put_le(out, table + 20 * k + 16, static_cast<std::uint32_t>(out.size()));
        const std::uint32_t code_page = property_code_page(set).value_or(kDefaultCodePage);
        // Room for size, count and the pairs comes first and is filled in as the values are
        // appended. With two properties, the first value starts at 8 + 16 = 24.
        Bytes section(8 + 8 * set.properties.size(), 0);
        for (std::size_t i = 0; i < set.properties.size(); ++i) {
            const CompoundProperty& p = set.properties[i];
            // Pads before the offset is recorded, so the offset points to the value itself and not
            // to the filler in front of it.
            pad4(section);
            put_le(section, 8 + 8 * i, p.identifier);
            put_le(section, 12 + 8 * i, static_cast<std::uint32_t>(section.size()));
            // The dictionary under identifier 0 is stored without a type number, just as the
            // decoder reads it.
            if (const auto* dict = std::get_if<PropertyDictionary>(&p.value.value); dict && p.identifier == 0) {
                append_bytes(section, encode_dictionary(*dict, code_page));
                continue;
            }
            // The type number stands in front of the data but is known only after encoding, so the
            // data goes into a buffer of its own first.
            Bytes body;
            const std::uint32_t type = encode_scalar(p.value, body, code_page);
            append_le(section, type);
            append_bytes(section, body);
        }
        // The size includes this padding, and the next section therefore starts at a multiple of
        // four as well.
        pad4(section);
        put_le(section, 0, static_cast<std::uint32_t>(section.size()));
        put_le(section, 4, static_cast<std::uint32_t>(set.properties.size()));
        append_bytes(out, section);
    }
    return out;
}

}  // namespace plotwerk::compound
