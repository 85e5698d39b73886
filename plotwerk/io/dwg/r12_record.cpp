/*
 * Holds AC1009 records as DXF group pairs with text values and moves their primitive values
 * between file bytes and that text. On the way in, Reader takes bounded slices behind one
 * advancing cursor, and its angle, number and point append decimal text to an EntityRecord. On the
 * way out, Writer parses that text again and appends little-endian bytes to its buffer. Angles are
 * radians in the file and degrees in the record. A read past the end returns an error, whereas a
 * missing or unparsable group on writing becomes a default value.
 */
#include "plotwerk/io/dwg/r12_record.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "plotwerk/io/dwg/crc.hpp"
#include "support/number.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::r12 {

namespace {

// The order is fixed by the ids in the header: entries 0 to 2 are the sections, and the ten tables
// follow from kFirstTableSentinel, 3 + 10 = 13 in all.
constexpr std::array<Sentinel, 13> kBegin = {{
    {0xC4, 0x6E, 0x68, 0x54, 0xF8, 0x6E, 0x33, 0x30, 0x63, 0x3E, 0xC1, 0x85, 0x2A, 0xDC, 0x94, 0x01},
    {0x72, 0x2B, 0x7D, 0xEC, 0x3E, 0x8C, 0x88, 0x6C, 0x7A, 0x72, 0x0A, 0xFD, 0xC8, 0x6C, 0x84, 0x26},
    {0xD5, 0xF9, 0xD3, 0xBB, 0x0A, 0xA9, 0x69, 0xA6, 0xCD, 0x1C, 0x87, 0xC7, 0xEE, 0x80, 0x4B, 0x17},
    {0xDB, 0xEF, 0xB3, 0xF0, 0xC7, 0x3E, 0x6D, 0xA6, 0xC9, 0xB6, 0x24, 0x5C, 0x4C, 0x6F, 0x32, 0xCB},
    {0x0E, 0xC4, 0x64, 0x6F, 0xBB, 0x1D, 0xD3, 0x8B, 0x00, 0x49, 0xC2, 0xEF, 0x18, 0xEA, 0x6F, 0xFB},
    {0xE2, 0x3E, 0xC1, 0x82, 0x43, 0x9F, 0x61, 0x77, 0x50, 0xAB, 0xC7, 0x66, 0x96, 0x00, 0x06, 0x18},
    {0xAC, 0x90, 0x1A, 0xCA, 0x1C, 0xBD, 0x95, 0x15, 0x16, 0x16, 0x4C, 0x14, 0xCE, 0x18, 0x88, 0xAF},
    {0xC1, 0x3C, 0xAA, 0x56, 0x68, 0xF4, 0xB4, 0x1E, 0x4B, 0x74, 0xF4, 0x08, 0x42, 0x4D, 0xBF, 0xA5},
    {0x60, 0x4A, 0xFA, 0x3D, 0x84, 0x90, 0xCC, 0x5B, 0xEF, 0xE7, 0xD6, 0xA5, 0x7F, 0x1E, 0x61, 0xCD},
    {0xF6, 0xED, 0x44, 0x61, 0x2A, 0xDC, 0xE4, 0x7B, 0x4E, 0xB9, 0x2B, 0xBB, 0x66, 0x60, 0x63, 0x8D},
    {0xE1, 0x25, 0xC2, 0x50, 0x36, 0x68, 0x6C, 0x0C, 0x3B, 0xD3, 0x5D, 0x56, 0xC1, 0x79, 0x1C, 0x3A},
    {0xB4, 0x18, 0x3E, 0x42, 0xC9, 0x9F, 0xFF, 0xE5, 0xB6, 0xE2, 0xCB, 0xB3, 0x75, 0xC3, 0xC3, 0xB0},
    {0xE0, 0xCA, 0x36, 0x7C, 0xCE, 0xE7, 0x58, 0x6F, 0x2B, 0x7D, 0x74, 0x55, 0x05, 0xF1, 0x44, 0x7F},
}};

DxfError truncated() { return format_error("Truncated R12 entity"); }

}  // namespace

// The id must be below 13, since the array is indexed without a check.
const Sentinel& begin_sentinel(std::size_t id) noexcept { return kBegin[id]; }

Sentinel end_sentinel(std::size_t id) noexcept {
    Sentinel s = kBegin[id];
    // The operator works on a promoted int, so the cast keeps just the low byte: 0xC4 becomes
    // 0x3B.
    for (auto& b : s) b = static_cast<std::uint8_t>(~b);
    return s;
}

// Each call starts again from the seed, so a checksum over several pieces needs them in one
// contiguous span.
std::uint16_t crc(std::span<const std::byte> bytes) noexcept { return dwg_crc16(kDwgCrc16Seed, bytes); }
std::uint16_t crc(std::span<const std::uint8_t> bytes) noexcept { return crc(std::as_bytes(bytes)); }

DxfError format_error(std::string message) { return DxfError::invalid_format(std::move(message)); }

std::string real_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // 400 characters hold any finite double in fixed form: the largest has 309 digits and the
    // smallest, 5e-324, takes 326 characters. The conversion therefore cannot run out of room.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

void EntityRecord::put_int(std::int32_t code, std::int64_t value) { put(code, std::to_string(value)); }
void EntityRecord::put_real(std::int32_t code, double value) { put(code, real_text(value)); }

// The first pair with the code wins when a code repeats. The pointer refers into pairs, so adding
// or removing a pair may invalidate it.
const std::string* EntityRecord::find(std::int32_t code) const {
    for (const auto& [c, v] : pairs)
        if (c == code) return &v;
    return nullptr;
}

// A missing group and an empty one both give an empty string; has() tells them apart.
std::string EntityRecord::text(std::int32_t code) const {
    const std::string* v = find(code);
    return v ? *v : std::string();
}

double EntityRecord::number(std::int32_t code, double fallback) const {
    const std::string* v = find(code);
    if (!v) return fallback;
    // Text that is present but does not parse gives the fallback too, just like a missing group.
    return parse_decimal_double(*v).value_or(fallback);
}

std::int32_t EntityRecord::integer(std::int32_t code, std::int32_t fallback) const {
    const std::string* v = find(code);
    if (!v) return fallback;
    return parse_decimal_integer<std::int32_t>(*v).value_or(fallback);
}

// Compares numbers, not texts, and without tolerance: "1.50" does not differ from 1.5. A missing
// or unparsable value counts as not differing.
bool EntityRecord::real_differs(std::int32_t code, double v) const {
    const std::string* s = find(code);
    if (!s) return false;
    auto n = parse_decimal_double(*s);
    return n && *n != v;
}

// Drops every pair with the code, so set() leaves exactly one, moved to the end of the list.
void EntityRecord::remove(std::int32_t code) {
    std::erase_if(pairs, [code](const auto& p) { return p.first == code; });
}

std::string hex(std::uint64_t value) { return fmt::format("{:X}", value); }
std::string quoted(std::string_view text) { return fmt::format("{:?}", text); }
// Folds ASCII letters only; accented letters must match exactly.
bool iequals(std::string_view a, std::string_view b) noexcept { return support::text::equals_ignore_ascii_case(a, b); }
std::string upper(std::string_view text) { return support::text::to_ascii_upper(text); }

DxfResult<std::uint16_t> lookup(const std::vector<std::string>& names, std::string_view name) {
    // An empty name means index 0, even when the list itself is empty.
    if (name.empty()) return std::uint16_t{0};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!iequals(names[i], name)) continue;
        // table_name takes a signed 16-bit index, where 32768 would come back negative, so the
        // limit is 32767 although the result type holds more.
        if (i >= 32768) return std::unexpected(format_error("R12 table index exceeds 32767"));
        return static_cast<std::uint16_t>(i);
    }
    return std::unexpected(format_error(fmt::format("R12 entity references missing table entry {}", r12::quoted(name))));
}

// Reverses lookup except for the empty name: that was written as 0 and comes back as the name of
// the first entry.
DxfResult<std::string> table_name(const std::vector<std::string>& names, std::int16_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= names.size())
        return std::unexpected(format_error(fmt::format("Invalid R12 table index {}", index)));
    return names[static_cast<std::size_t>(index)];
}

// An unrecognised code page falls back to Windows-1252 instead of failing the read.
LegacyEncoding record_encoding(std::string_view code_page) {
    return encoding_from_code_page(code_page).value_or(LegacyEncoding::windows_1252());
}

std::string decode_text(std::span<const std::byte> bytes, const LegacyEncoding& encoding, bool mif) {
    std::string text = encoding.kind() == LegacyEncoding::Kind::Converter ? encoding.decode_without_bom(bytes).text
                                                                           : encoding.decode(bytes).text;
    // Escapes are spelled in characters, so they are resolved after the code page has turned bytes
    // into text. Unlike Reader::string, trailing NULs stay.
    if (mif) text = decode_mif_escapes(text);
    return decode_cif_escapes(text);
}

// ---- Reader ----------------------------------------------------------------

DxfResult<std::span<const std::byte>> Reader::take(std::size_t n) {
    // Rules out wrap-around of pos_ + n before the bounds check. On either error the cursor stays
    // put. The returned span views the input without copying, so it lives only as long as those
    // bytes.
    if (n > std::numeric_limits<std::size_t>::max() - pos_) return std::unexpected(format_error("R12 entity length overflow"));
    if (n > remaining()) return std::unexpected(truncated());
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
}

namespace {
template <typename T>
DxfResult<T> read_le(Reader& r) {
    auto s = r.take(sizeof(T));
    if (!s) return std::unexpected(s.error());
    T v;
    // Copying avoids an unaligned access, as fields may start at any offset. The bytes are taken
    // in host order, which relies on a little-endian host.
    std::memcpy(&v, s->data(), sizeof(T));
    return v;
}
}  // namespace

DxfResult<std::uint8_t> Reader::byte() { return read_le<std::uint8_t>(*this); }
DxfResult<std::int16_t> Reader::i16() { return read_le<std::int16_t>(*this); }
DxfResult<std::uint16_t> Reader::u16() { return read_le<std::uint16_t>(*this); }
DxfResult<std::int32_t> Reader::i32() { return read_le<std::int32_t>(*this); }
DxfResult<std::uint32_t> Reader::u32() { return read_le<std::uint32_t>(*this); }
DxfResult<double> Reader::real() { return read_le<double>(*this); }

DxfResult<std::string> Reader::string() {
    // The prefix counts bytes, not characters. If the text is cut short, the cursor has already
    // moved past the two prefix bytes.
    auto n = u16();
    if (!n) return std::unexpected(n.error());
    auto b = take(*n);
    if (!b) return std::unexpected(b.error());
    std::string text = encoding().kind() == LegacyEncoding::Kind::Converter ? enc_.decode_without_bom(*b).text
                                                                             : enc_.decode(*b).text;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return decode_cif_escapes(decode_mif_escapes(text));
}

DxfResult<void> Reader::angle(EntityRecord& r, std::int32_t code) {
    auto v = real();
    if (!v) return std::unexpected(v.error());
    // Pi/2 in the file becomes 90 in the record.
    r.put_real(code, *v * kRadToDeg);
    return {};
}

DxfResult<void> Reader::number(EntityRecord& r, std::int32_t code) {
    auto v = real();
    if (!v) return std::unexpected(v.error());
    r.put_real(code, *v);
    return {};
}

// Code 10 fills groups 10, 20 and 30. A 2D point has no third real in the file, so z is supplied
// here and the record still gets all three. On an error, coordinates already read remain in the
// record.
DxfResult<void> Reader::point(EntityRecord& r, std::int32_t code, bool three_d, double z) {
    if (auto x = number(r, code); !x) return x;
    if (auto y = number(r, code + 10); !y) return y;
    if (three_d) return number(r, code + 20);
    r.put_real(code + 20, z);
    return {};
}

// ---- Writer ----------------------------------------------------------------

void append_u16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    // Low byte first: 0x1234 is stored as 34 12.
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void append_u32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    append_u16(b, static_cast<std::uint16_t>(v));
    append_u16(b, static_cast<std::uint16_t>(v >> 16));
}
// Overwrites bytes that must already exist; at() throws instead of growing the buffer.
void store_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void store_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    store_u16(b, at, static_cast<std::uint16_t>(v));
    store_u16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

void Writer::u16(std::uint16_t v) { append_u16(buf_, v); }
void Writer::u32(std::uint32_t v) { append_u32(buf_, v); }
void append_real(std::vector<std::uint8_t>& b, double v) {
    // Keeps the exact bit pattern, low half first: 1.0 ends in the bytes F0 3F.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    append_u32(b, static_cast<std::uint32_t>(bits));
    append_u32(b, static_cast<std::uint32_t>(bits >> 32));
}
void Writer::real(double v) { append_real(buf_, v); }

DxfResult<void> Writer::string(std::string_view text) {
    auto bytes = encode_legacy_string(text, enc_);
    // Checked on the encoded size and before anything is appended, so a failure leaves the buffer
    // unchanged.
    if (bytes.size() > 65535) return std::unexpected(format_error("R12 string exceeds 65535 bytes"));
    u16(static_cast<std::uint16_t>(bytes.size()));
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
    return {};
}

void Writer::angle(const EntityRecord& r, std::int32_t code) {
    const std::string* s = r.find(code);
    auto v = s ? parse_decimal_double(*s) : std::nullopt;
    // A missing or unparsable angle is written as 0, keeping the field's eight bytes in place.
    real(v ? *v * kDegToRad : 0.0);
}

void Writer::number(const EntityRecord& r, std::int32_t code, double fallback) { real(r.number(code, fallback)); }

void Writer::point(const EntityRecord& r, std::int32_t code, bool three_d) {
    real(r.number(code, 0.0));
    real(r.number(code + 10, 0.0));
    // Group 210 is the extrusion direction, so an absent one becomes (0, 0, 1) rather than a zero
    // vector. A 2D point drops any z the record holds.
    if (three_d) real(r.number(code + 20, code == 210 ? 1.0 : 0.0));
}

DxfResult<void> Writer::ref_index(std::uint16_t index, bool one_byte) {
    if (!one_byte) {
        u16(index);
        return {};
    }
    // lookup allows indexes up to 32767, so the narrow field needs its own limit: 256 would be cut
    // to 0 and name another entry.
    if (index > 255) return std::unexpected(format_error("R12 one-byte table index exceeds 255"));
    u8(static_cast<std::uint8_t>(index));
    return {};
}

}  // namespace plotwerk::io::dwg::r12
