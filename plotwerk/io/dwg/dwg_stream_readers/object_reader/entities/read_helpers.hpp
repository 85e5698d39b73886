#pragma once
// Small reads that the entity decoders share: texts from the text stream
// when the record has one, handles as model handles, and the bounds that
// keep a list loop from outliving its data.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/line_weight.hpp"
#include "plotwerk/types/vector.hpp"

namespace plotwerk::io::dwg::object_reader::entities::detail {

// Texts come from the text stream when the record has one, else from the
// main data.
inline DwgBitReader& tv(DwgMergedReader& r) { return r.text ? *r.text : r.main(); }
inline std::string read_tv(DwgMergedReader& r) { return tv(r).read_variable_text(); }

inline Handle read_h(DwgMergedReader& r) { return Handle(r.read_handle()); }
// A handle of 0 is none.
inline std::optional<Handle> read_optional_h(DwgMergedReader& r) {
    const std::uint64_t h = r.read_handle();
    if (h == 0) return std::nullopt;
    return Handle(h);
}

inline Vector3 to_vector(const DwgPoint3& p) { return {p.x, p.y, p.z}; }
inline Vector3 read_3bd(DwgMergedReader& r) { return to_vector(r.main().read_3bit_double()); }
inline Color read_cmc(DwgMergedReader& r) { return r.read_cm_color_with_names().color; }

// The low 16 bits of a line weight word: -1 by layer, -2 by block, -3
// default, else hundredths of a millimetre.
inline LineWeight line_weight_from_word(std::int32_t word) {
    return LineWeight::from_dxf(static_cast<std::int16_t>(static_cast<std::uint32_t>(word) & 0xFFFF));
}

// A list loop goes on only while no stream of the record holds an error:
// items after the first failed read would all be zeros, and a count that
// passed the bit check may still be far larger than what the data holds.
inline bool more(const DwgMergedReader& r) { return !r.has_error(); }

// A list count checked against the bits the whole record has left, then
// against the main bits left for items that each take at least min_bits
// of the main data: large records (table cells, columns, rows) are only
// built for as many items as the data can really hold.
inline std::int64_t checked_items(DwgMergedReader& r, std::int64_t count, std::int64_t min_bits) {
    count = r.checked_count(count);
    if (count == 0) return 0;
    return r.checked_main_count(count, min_bits);
}

// Room for a list whose items each take at least min_bits bits of the
// record: never more than the bits left could hold.
template <typename T>
void reserve_bounded(std::vector<T>& v, std::int64_t count, const DwgMergedReader& r, std::int64_t min_bits) {
    if (count <= 0 || min_bits <= 0) return;
    std::int64_t left = r.main_remaining_bits();
    if (r.text && r.text->text_cursor() >= 0)
        left += std::max<std::int64_t>(0, r.text->text_stream_end() - r.text->text_cursor());
    left += r.handle_remaining_bits();
    const std::int64_t bound = std::min(count, left / min_bits);
    if (bound > 0) v.reserve(static_cast<std::size_t>(bound));
}

// n bits from the reader's position into ceil(n / 8) bytes, most
// significant bit first, the bits past n cleared.
inline std::vector<std::uint8_t> read_bit_run(DwgBitReader& m, std::int64_t n) {
    std::vector<std::uint8_t> out;
    if (n <= 0) return out;
    const auto whole = m.read_bytes(static_cast<std::uint64_t>(n / 8));
    out.reserve(whole.size() + 1);
    for (std::byte b : whole) out.push_back(static_cast<std::uint8_t>(b));
    const int tail = static_cast<int>(n % 8);
    if (tail) {
        std::uint8_t last = 0;
        for (int i = 0; i < tail; ++i) last = static_cast<std::uint8_t>(last | (m.read_bit() ? 0x80 >> i : 0));
        out.push_back(last);
    }
    return out;
}

inline std::vector<std::uint8_t> to_octets(const std::vector<std::byte>& bytes) {
    std::vector<std::uint8_t> out(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<std::uint8_t>(bytes[i]);
    return out;
}

}  // namespace plotwerk::io::dwg::object_reader::entities::detail
