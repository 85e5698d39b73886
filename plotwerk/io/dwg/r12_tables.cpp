/*
 * Converts AC1009 symbol tables between their packed byte records and EntityRecord lists. A
 * table's own fields are described once, as an ordered list of Field entries, and decode_table and
 * encode_tables both walk that list, so the two directions share one order of bytes. Linetypes are
 * the exception and have their own pair of functions. Layers hold their linetype as a position in
 * the linetype table, so decoding needs the linetype names first, and encoding needs lists whose
 * order is final. Block offsets come from the caller, which must have encoded the block section
 * before it encodes the tables.
 */
#include "plotwerk/io/dwg/r12_tables.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "support/text.hpp"

namespace plotwerk::io::dwg::r12::tables {

namespace {

// The kind sets how many bytes a field takes: Byte 1, Short, Linetype and VxAddress 2,
// BlockAddress 4, Real and Angle 8, Text its width. A new kind needs a case both in decode_field
// and in the switch of encode_tables.
enum class F : std::uint8_t { Byte, Short, Real, Angle, Text, Linetype, BlockAddress, VxAddress };

// A field has no stored offset: its position in the list sets its place in the record, so adding,
// dropping or moving one shifts those after it. The defaults matter on encoding alone, and subject
// is the wording for range errors.
struct Field {
    F kind;
    std::int32_t group;
    // Used for Byte, Short and Real when the record lacks the group. Angles and addresses fall
    // back to 0 without consulting it.
    double fallback = 0;
    const char* subject = "";
    std::size_t width = 0;  // texts
    const char* text_default = "";
};

using Fields = std::vector<Field>;

Field real(std::int32_t g, double d) { return {F::Real, g, d}; }
Field angle(std::int32_t g) { return {F::Angle, g}; }
Field short_(std::int32_t g, double d, const char* s) { return {F::Short, g, d, s}; }
Field byte(std::int32_t g, double d, const char* s) { return {F::Byte, g, d, s}; }
Field text(std::int32_t g, std::size_t n, const char* d = "") { return {F::Text, g, 0, "", n, d}; }
// Adds one Real per coordinate and steps the group by 10: g = 11 with {0, 0, 1} gives groups 11,
// 21 and 31 with those fallbacks. The length of the list decides whether the point takes 16 or 24
// bytes.
void point(Fields& f, std::int32_t g, std::initializer_list<double> d) {
    std::int32_t c = g;
    for (double v : d) {
        f.push_back(real(c, v));
        c += 10;
    }
}

// In table index order. A size is 35 bytes of flags, name and word, plus the fields, plus 2 for
// the CRC: a layer is 35 + 2 + 2 + 2 = 41. Nothing derives these numbers from layouts(), so a
// changed field list needs its size changed here too, or the records written will not match the
// size in their locator.
const std::array<std::uint16_t, 10> kSizes = {45, 41, 198, 191, 153, 109, 253, 37, 324, 43};

// Built on the first call and shared from then on. The APPID entry stays empty because such a
// record has nothing beyond the common 35 bytes and the CRC, which makes its size 37.
const std::array<Fields, 10>& layouts() {
    static const std::array<Fields, 10> all = [] {
        std::array<Fields, 10> t;
        t[kBlock] = {{F::BlockAddress, 90}, short_(91, 0, "block entity index"), short_(92, 0, "block secondary flags")};
        t[kLayer] = {short_(62, 7, "layer color"), {F::Linetype, 6}};
        t[kStyle] = {real(40, 0), real(41, 1), angle(50), byte(71, 0, "text generation flags"), real(42, 0.2),
                     text(3, 64, "txt"), text(4, 64)};
        // LTYPE is coded by hand (dash list).
        Fields& view = t[kView];
        view = {real(40, 1), real(10, 0), real(20, 0), real(41, 1)};
        point(view, 11, {0, 0, 1});
        view.push_back(short_(90, 0, "view 3D flags"));
        point(view, 12, {0, 0, 0});
        for (Field f : {short_(71, 0, "view mode"), real(42, 50), real(43, 0), real(44, 0), angle(50)})
            view.push_back(f);
        point(t[kUcs], 10, {0, 0, 0});
        point(t[kUcs], 11, {1, 0, 0});
        point(t[kUcs], 12, {0, 1, 0});
        Fields& vp = t[kVport];
        point(vp, 10, {0, 0});
        point(vp, 11, {1, 1});
        point(vp, 17, {0, 0, 0});
        point(vp, 16, {0, 0, 1});
        vp.push_back(angle(51));
        vp.push_back(real(40, 1));
        point(vp, 12, {0, 0});
        for (Field f : {real(41, 1), real(42, 50), real(43, 0), real(44, 0)}) vp.push_back(f);
        // Entry i is the fallback of group 71 + i, so 72 gets 100 and 74 gets 3. That 3 is not
        // touched by the swap of 1 and 2 that both directions apply to group 74.
        const double vp_shorts[8] = {0, 100, 1, 3, 0, 0, 0, 0};
        for (int i = 0; i < 8; ++i) vp.push_back(short_(71 + i, vp_shorts[i], "viewport setting"));
        vp.push_back(angle(50));
        point(vp, 13, {0, 0});
        point(vp, 14, {0.5, 0.5});
        point(vp, 15, {0.5, 0.5});
        Fields& ds = t[kDimstyle];
        // r1 covers groups 40 to 48 and r2 groups 140 to 145, so r1[1] = 0.18 belongs to 41 and
        // r2[3] = 25.4 to 143.
        const double r1[9] = {1, 0.18, 0.0625, 0.38, 0.18, 0, 0, 0, 0};
        for (int i = 0; i < 9; ++i) ds.push_back(real(40 + i, r1[i]));
        const double r2[6] = {0.18, 0.09, 0, 25.4, 1, 0};
        for (int i = 0; i < 6; ++i) ds.push_back(real(140 + i, r2[i]));
        // Here groups 71 to 78 are single bytes, while the same groups of a viewport are shorts.
        // The width belongs to the table's list and not to the group number.
        const double b1[8] = {0, 0, 1, 1, 0, 0, 0, 0};
        for (int i = 0; i < 8; ++i) ds.push_back(byte(71 + i, b1[i], "dimension setting"));
        const double b2[6] = {0, 2, 0, 0, 0, 0};
        for (int i = 0; i < 6; ++i) ds.push_back(byte(170 + i, b2[i], "dimension setting"));
        for (int g = 3; g <= 6; ++g) ds.push_back(text(g, 16));
        // Wider than groups 3 to 6, which take 16 bytes. With it the dimension style fields add up
        // to 287 bytes, and 287 + 37 = 324 as in kSizes.
        ds.push_back(text(7, 66));
        for (int g = 176; g <= 178; ++g) ds.push_back(short_(g, 0, "dimension color"));
        ds.push_back(byte(288, 0, "dimension cursor placement"));
        ds.push_back(real(146, 1));
        ds.push_back(real(147, 0.09));
        t[kVx] = {{F::VxAddress, 90}, short_(91, -1, "viewport index"), short_(92, -1, "previous viewport index")};
        return t;
    }();
    return all;
}

DxfError truncated() { return format_error("Truncated AC1009 table record"); }
DxfError non_finite() { return format_error("Non-finite AC1009 table number"); }

// Reads one record (without its CRC).
class TableReader {
public:
    // Holds a view of the bytes and a reference to the encoding, so both must outlive the reader.
    TableReader(std::span<const std::byte> bytes, const LegacyEncoding& enc) : bytes_(bytes), enc_(enc) {}
    // The one place that advances pos_. Since pos_ never passes the end, the subtraction cannot
    // wrap, whereas pos_ + n could for a huge n. A failed take leaves pos_ where it was.
    DxfResult<std::span<const std::byte>> take(std::size_t n) {
        if (n > bytes_.size() - pos_) return std::unexpected(truncated());
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    // A number as the file stores it, in its bytes' order.
    template <typename T>
    DxfResult<T> number() {
        auto s = take(sizeof(T));
        if (!s) return std::unexpected(s.error());
        T v;
        // Copied because fields are not aligned: the table word, for one, starts at offset 1 + 32
        // = 33.
        std::memcpy(&v, s->data(), sizeof(T));
        return v;
    }
    DxfResult<std::uint8_t> u8() { return number<std::uint8_t>(); }
    DxfResult<std::int16_t> i16() { return number<std::int16_t>(); }
    DxfResult<std::uint32_t> u32() { return number<std::uint32_t>(); }
    DxfResult<double> real() {
        auto v = number<double>();
        // A NaN or an infinity stops the record here, so it cannot reach an EntityRecord.
        if (v && !std::isfinite(*v)) return std::unexpected(non_finite());
        return v;
    }
    DxfResult<std::string> text(std::size_t n) {
        auto s = take(n);
        if (!s) return std::unexpected(s.error());
        // The whole width has been consumed already, which keeps the next field in place, but the
        // text ends at its first zero byte. A field filled to the last byte has no such byte, and
        // then len stops at n.
        std::size_t len = 0;
        while (len < n && (*s)[len] != std::byte{0}) ++len;
        return decode_text(s->first(len), enc_, false);
    }

private:
    std::span<const std::byte> bytes_;
    const LegacyEncoding& enc_;
    std::size_t pos_ = 0;
};

// Runs before the cast that would cut the value down: without it a layer color of 40000 would be
// stored as -25536. Kinds other than Byte and Short pass untested.
DxfResult<void> check_range(std::int64_t v, F kind, const char* subject) {
    if (kind == F::Byte && (v < 0 || v > 255))
        return std::unexpected(format_error(fmt::format("AC1009 {} exceeds byte range", subject)));
    if (kind == F::Short && (v < -32768 || v > 32767))
        return std::unexpected(format_error(fmt::format("AC1009 {} exceeds signed-short range", subject)));
    return {};
}

// Integers of table fields may exceed 32 bits only to fail the range check.
std::int64_t field_integer(const EntityRecord& r, std::int32_t group, std::int64_t fallback) {
    const std::string* s = r.find(group);
    if (!s) return fallback;
    // Text that does not parse counts as a missing group and raises no error.
    return parse_decimal_i64(*s).value_or(fallback);
}

// Writes exactly n bytes, filled up with zeros, or leaves out unchanged and gives an error. The
// limit counts encoded bytes, not characters. A text of exactly n bytes gets no closing zero,
// which TableReader::text accepts.
DxfResult<void> write_text(std::vector<std::uint8_t>& out, std::string_view value, std::size_t n,
                           const LegacyEncoding& enc) {
    // A zero inside the text would end it early when it is read back.
    if (value.find('\0') != std::string_view::npos)
        return std::unexpected(format_error("Embedded NUL in AC1009 table string"));
    auto bytes = encode_legacy_string(value, enc);
    if (bytes.size() > n)
        return std::unexpected(
            format_error(fmt::format("AC1009 table string exceeds {} encoded bytes: {}", n, r12::quoted(value))));
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.insert(out.end(), n - bytes.size(), 0);
    return {};
}

// Appends what follows the common 35 bytes: description, alignment, dash count, pattern length and
// 12 dash slots, 48 + 1 + 1 + 8 + 96 = 154 bytes. The count is the number of group 49 pairs; group
// 73 is not consulted.
DxfResult<void> encode_ltype(const EntityRecord& r, std::vector<std::uint8_t>& out, const LegacyEncoding& enc) {
    if (auto t = write_text(out, r.text(3), 48, enc); !t) return t;
    const std::int64_t align = field_integer(r, 72, 65);
    if (auto c = check_range(align, F::Byte, "linetype alignment"); !c) return c;
    std::vector<double> dashes;
    for (const auto& [code, value] : r.pairs) {
        if (code == 74 && support::text::trim(value) != "0")
            return std::unexpected(format_error("Complex linetypes are unavailable in R12 DWG"));
        if (code != 49) continue;
        double v = 0;
        // The whole value must be a number: the test of res.ptr refuses a tail as in "0.5x", and
        // from_chars takes no leading space or plus sign. It does take "inf" and "nan", which the
        // loop over the dashes turns away.
        auto res = std::from_chars(value.data(), value.data() + value.size(), v);
        if (value.empty() || res.ec != std::errc() || res.ptr != value.data() + value.size())
            return std::unexpected(format_error("Invalid AC1009 linetype dash"));
        dashes.push_back(v);
    }
    if (dashes.size() > 12) return std::unexpected(format_error("AC1009 linetypes support at most 12 dashes"));
    // The sum of absolute dashes replaces a missing group 40: 0.5, -0.25 and 0 give 0.75. Starting
    // at negative zero changes no sum that has a dash, but with no dashes and no group 40 the
    // length goes out as -0.0.
    double total = -0.0;
    for (double d : dashes) {
        if (!std::isfinite(d)) return std::unexpected(non_finite());
        total += std::fabs(d);
    }
    out.push_back(static_cast<std::uint8_t>(align));
    out.push_back(static_cast<std::uint8_t>(dashes.size()));
    const double length = r.number(40, total);
    if (!std::isfinite(length)) return std::unexpected(non_finite());
    append_real(out, length);
    // The record has a fixed size, so slots without a dash are filled with 0.0.
    for (std::size_t i = 0; i < 12; ++i) append_real(out, i < dashes.size() ? dashes[i] : 0.0);
    return {};
}

DxfResult<void> decode_ltype(TableReader& rd, EntityRecord& r) {
    auto desc = rd.text(48);
    if (!desc) return std::unexpected(desc.error());
    r.put(3, *desc);
    auto align = rd.u8();
    // If align failed, count takes over its error, so one test covers both reads and *align is
    // valid after it.
    auto count = align ? rd.u8() : align;
    if (!count) return std::unexpected(count.error());
    r.put_int(72, *align);
    if (*count > 12) return std::unexpected(format_error("Invalid AC1009 linetype dash count"));
    r.put_int(73, *count);
    auto length = rd.real();
    if (!length) return std::unexpected(length.error());
    r.put_real(40, *length);
    std::vector<double> dashes;
    // The 12 slots are read whatever the count, so a non-finite number in an unused slot still
    // fails the record. Only the first count of them become group 49 pairs.
    for (int i = 0; i < 12; ++i) {
        auto d = rd.real();
        if (!d) return std::unexpected(d.error());
        dashes.push_back(*d);
    }
    for (std::size_t i = 0; i < *count; ++i) r.put_real(49, dashes[i]);
    return {};
}

}  // namespace

// There is no bounds check: table must be below 10.
std::uint16_t record_size(std::size_t table) noexcept { return kSizes[table]; }

DxfResult<std::size_t> table_index(std::string_view name) {
    for (std::size_t i = 0; i < kTableNames.size(); ++i)
        if (iequals(kTableNames[i], name)) return i;
    return std::unexpected(format_error(fmt::format("Unknown AC1009 table {}", r12::quoted(name))));
}

// Gives a view into file, not a copy. A locator without records gives an empty view before its
// sentinels or address are looked at.
DxfResult<std::span<const std::byte>> table_payload(std::span<const std::byte> file, const TableLocator& locator,
                                                    std::size_t table) {
    if (locator.record_count == 0) return std::span<const std::byte>();
    if (table != kVx) {
        // Searches the whole file and does not compare the place found with the locator's address.
        auto contains = [&](const Sentinel& s) {
            if (file.size() < 16) return false;
            const auto* begin = reinterpret_cast<const std::uint8_t*>(file.data());
            return std::search(begin, begin + file.size(), s.begin(), s.end()) != begin + file.size();
        };
        if (!contains(begin_sentinel(kFirstTableSentinel + table)) ||
            !contains(end_sentinel(kFirstTableSentinel + table)))
            return std::unexpected(format_error(fmt::format("Invalid AC1009 {} table sentinels", kTableNames[table])));
    }
    // Widened first, so the product and its sum with the address are formed in 64 bits and do not
    // wrap ahead of the bounds test.
    const std::uint64_t length = std::uint64_t{locator.record_size} * locator.record_count;
    if (locator.address + length > file.size()) return std::unexpected(format_error("AC1009 table exceeds file bounds"));
    return file.subspan(locator.address, static_cast<std::size_t>(length));
}

// Both special names have two codes on reading, 32766 or -2 and 32767 or -1, of which
// linetype_index writes the positive one. Other values must be a position in linetypes, so -3 or a
// number past the end is an error.
DxfResult<std::string> linetype_name(const std::vector<std::string>& linetypes, std::int16_t index) {
    if (index == 32766 || index == -2) return std::string("BYBLOCK");
    if (index == 32767 || index == -1) return std::string("BYLAYER");
    if (index >= 0 && static_cast<std::size_t>(index) < linetypes.size()) return linetypes[static_cast<std::size_t>(index)];
    return std::unexpected(format_error(fmt::format("Invalid AC1009 linetype index {}", index)));
}

DxfResult<std::uint16_t> linetype_index(const std::vector<std::string>& linetypes, std::string_view name) {
    // A record that names no linetype gets index 0, the first in the list. The special names are
    // tested ahead of the list, so an entry with such a name is never chosen.
    if (name.empty()) return std::uint16_t{0};
    if (iequals(name, "BYBLOCK")) return std::uint16_t{32766};
    if (iequals(name, "BYLAYER")) return std::uint16_t{32767};
    for (std::size_t i = 0; i < linetypes.size(); ++i) {
        if (!iequals(linetypes[i], name)) continue;
        if (i >= 32768) return std::unexpected(format_error("AC1009 linetype index exceeds 32767"));
        return static_cast<std::uint16_t>(i);
    }
    return std::unexpected(format_error(fmt::format("AC1009 record references missing linetype {}", r12::quoted(name))));
}

namespace {

// One field of a table record, put into the record under its group.
DxfResult<void> decode_field(TableReader& rd, const Field& f, bool vport, const std::vector<std::string>& linetypes,
                             EntityRecord& r) {
    // Stores a value read, or gives the error that stops the record.
    const auto put = [](auto read, auto&& store) -> DxfResult<void> {
        if (!read) return std::unexpected(read.error());
        store(*read);
        return {};
    };
    switch (f.kind) {
    case F::Byte: return put(rd.u8(), [&](std::uint8_t v) { r.put_int(f.group, v); });
    case F::Short:
        return put(rd.i16(), [&](std::int16_t v) {
            // Values 1 and 2 trade places between file and record, and others pass unchanged.
            // encode_tables applies the same swap, which undoes this one.
            if (vport && f.group == 74) v = v == 1 ? 2 : v == 2 ? 1 : v;
            r.put_int(f.group, v);
        });
    case F::Real:
    case F::Angle:
        // Angles are radians in the file and degrees in the record.
        return put(rd.real(), [&](double v) { r.put_real(f.group, f.kind == F::Angle ? v * kRadToDeg : v); });
    case F::Text: return put(rd.text(f.width), [&](const std::string& v) { r.put(f.group, v); });
    case F::Linetype: {
        auto v = rd.i16();
        if (!v) return std::unexpected(v.error());
        return put(linetype_name(linetypes, *v), [&](const std::string& name) { r.put(6, name); });
    }
    case F::BlockAddress:
        return put(rd.u32(), [&](std::uint32_t v) {
            // Group 90 keeps the whole word and block_flags its top byte: 0x40000123 gives
            // 1073742115 in group 90 and 0x40000000 as flags.
            r.put_int(90, v);
            r.block_flags = v & 0xFF000000u;
        });
    case F::VxAddress:
        return put(rd.number<std::uint16_t>(), [&](std::uint16_t v) { r.put_int(90, v); });
    }
    return {};
}

}  // namespace

// The first bad record fails the whole table, with no partial list returned. For layers, linetypes
// must already hold the linetype names in record order, as indices are resolved at once. A payload
// longer than size * count is accepted and its rest ignored.
DxfResult<std::vector<EntityRecord>> decode_table(std::string_view name, std::span<const std::byte> payload,
                                                  std::uint16_t size, std::uint16_t count,
                                                  const std::vector<std::string>& linetypes,
                                                  std::string_view code_page) {
    auto index = table_index(name);
    if (!index) return std::unexpected(index.error());
    std::vector<EntityRecord> out;
    if (count == 0) return out;
    const std::string_view table = kTableNames[*index];
    if (size != kSizes[*index])
        return std::unexpected(format_error(fmt::format("Unsupported AC1009 {} record size {}", table, size)));
    if (payload.size() < std::size_t{size} * count) return std::unexpected(truncated());
    const LegacyEncoding enc = record_encoding(code_page);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto bytes = payload.subspan(i * size, size);
        std::uint16_t stored;
        std::memcpy(&stored, bytes.data() + size - 2, 2);
        // The CRC covers the record except its own last 2 bytes. It is compared first, so fields
        // are decoded only from bytes that agree with it.
        if (crc(bytes.first(size - 2u)) != stored)
            return std::unexpected(format_error(fmt::format("AC1009 {} record {} CRC mismatch", table, i)));
        TableReader rd(bytes.first(size - 2u), enc);
        EntityRecord r(*index == kBlock ? "BLOCK_RECORD" : std::string(table));
        auto flags = rd.u8();
        auto rname = flags ? rd.text(32) : DxfResult<std::string>(std::unexpected(flags.error()));
        if (!rname) return std::unexpected(rname.error());
        auto word = rd.i16();
        if (!word) return std::unexpected(word.error());
        r.put(2, *rname);
        r.put_int(70, *flags);
        r.table_word = *word;
        if (*index == kLtype) {
            if (auto d = decode_ltype(rd, r); !d) return std::unexpected(d.error());
            out.push_back(std::move(r));
            continue;
        }
        for (const Field& f : layouts()[*index])
            if (auto d = decode_field(rd, f, *index == kVport, linetypes, r); !d) return std::unexpected(d.error());
        out.push_back(std::move(r));
    }
    return out;
}

// Gives the records of each table end to end, without sentinels, which write_document puts around
// them. The lists must be in their final order, since layers store linetype positions.
DxfResult<std::array<std::vector<std::uint8_t>, 10>> encode_tables(const TableLists& lists,
                                                                   const BlockOffsets& block_offsets,
                                                                   std::string_view code_page) {
    const LegacyEncoding enc = record_encoding(code_page);
    const EntityTables names = entity_tables(lists);
    std::array<std::vector<std::uint8_t>, 10> out;
    for (std::size_t t = 0; t < 10; ++t) {
        // Positions go into signed 16-bit fields, such as a layer's linetype or group 91 of a
        // block, so the lists are bounded to suit.
        if (lists[t].size() > 32767)
            return std::unexpected(format_error(fmt::format("AC1009 {} table exceeds 32767 records", kTableNames[t])));
        for (std::size_t pos = 0; pos < lists[t].size(); ++pos) {
            const EntityRecord& r = lists[t][pos];
            std::vector<std::uint8_t> rec;
            const std::int64_t flags = field_integer(r, 70, 0);
            if (auto c = check_range(flags, F::Byte, "table flags"); !c) return std::unexpected(c.error());
            rec.push_back(static_cast<std::uint8_t>(flags));
            if (auto w = write_text(rec, r.text(2), 32, enc); !w) return std::unexpected(w.error());
            // A record with no kept word gets -1, stored as 0xFFFF.
            append_u16(rec, static_cast<std::uint16_t>(r.table_word.value_or(-1)));
            if (t == kLtype) {
                if (auto l = encode_ltype(r, rec, enc); !l) return std::unexpected(l.error());
            }
            // Linetype fields are already written at this point, so an empty list takes the record
            // straight to its CRC.
            for (const Field& f : t == kLtype ? Fields{} : layouts()[t]) {
                switch (f.kind) {
                case F::Byte:
                case F::Short: {
                    std::int64_t fallback = static_cast<std::int64_t>(f.fallback);
                    // A block without group 91 is given its own position in the list.
                    if (t == kBlock && f.group == 91) fallback = static_cast<std::int64_t>(pos);
                    std::int64_t v = field_integer(r, f.group, fallback);
                    if (auto c = check_range(v, f.kind, f.subject); !c) return std::unexpected(c.error());
                    // Swapped after the range test, which still holds because 1 and 2 are both in
                    // range.
                    if (t == kVport && f.group == 74) v = v == 2 ? 1 : v == 1 ? 2 : v;
                    if (f.kind == F::Byte) rec.push_back(static_cast<std::uint8_t>(v));
                    else append_u16(rec, static_cast<std::uint16_t>(v));
                    break;
                }
                case F::Real:
                case F::Angle: {
                    double v = f.kind == F::Angle ? r.number(f.group, 0.0) * kDegToRad : r.number(f.group, f.fallback);
                    if (!std::isfinite(v)) return std::unexpected(non_finite());
                    append_real(rec, v);
                    break;
                }
                case F::Text: {
                    std::string v = r.text(f.group);
                    // An empty text counts as missing, so a style with an empty group 3 is written
                    // with "txt".
                    if (v.empty()) v = f.text_default;
                    if (auto w = write_text(rec, v, f.width, enc); !w) return std::unexpected(w.error());
                    break;
                }
                case F::Linetype: {
                    auto i = linetype_index(names.linetypes, r.text(6));
                    if (!i) return std::unexpected(i.error());
                    append_u16(rec, *i);
                    break;
                }
                case F::BlockAddress: {
                    std::int64_t value;
                    // The offset measured for this block wins over its group 90. The keys are
                    // upper case, so the name is folded before the lookup.
                    if (auto it = block_offsets.find(upper(r.text(2))); it != block_offsets.end())
                        value = it->second;
                    else
                        value = field_integer(r, 90, 0);
                    const auto word = static_cast<std::uint32_t>(value);
                    if (value < 0 || value > 0xFFFFFFFFll || (word & 0x80000000u))
                        return std::unexpected(format_error("AC1009 block offset exceeds 30-bit section address"));
                    // Offset and flags share one word: offset 291 with no kept flags gives
                    // 0x40000123. A group 90 stored by decode_field has its flag bits already, and
                    // the same flags ORed in leave it unchanged.
                    append_u32(rec, word | r.block_flags.value_or(0x40000000u));
                    break;
                }
                case F::VxAddress: {
                    std::int64_t v = field_integer(r, 90, 0);
                    if (v < 0 || v > 65535) return std::unexpected(format_error("Invalid AC1009 viewport entity address"));
                    append_u16(rec, static_cast<std::uint16_t>(v));
                    break;
                }
                }
            }
            // Comes last because the CRC runs over the record's bytes written so far, the same
            // span decode_table checks.
            append_u16(rec, crc(std::span<const std::uint8_t>(rec)));
            out[t].insert(out[t].end(), rec.begin(), rec.end());
        }
    }
    return out;
}

// Keeps record order, so a position in one of these lists is the record's index in its table.
// Records must be removed or added before this call, or indices taken from the result will point
// at other records.
EntityTables entity_tables(const TableLists& lists) {
    auto names = [&](std::size_t t) {
        std::vector<std::string> v;
        v.reserve(lists[t].size());
        for (const auto& r : lists[t]) v.push_back(r.text(2));
        return v;
    };
    return {names(kLayer), names(kLtype), names(kStyle), names(kBlock), names(kDimstyle), names(kAppid)};
}

}  // namespace plotwerk::io::dwg::r12::tables
