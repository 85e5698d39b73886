/*
 * Reads an entity's modeler payload, SAT text or SAB bytes, and the data after it: wireframe,
 * trailing bit with optional nested data, handle entries and revision. The public entity readers
 * choose switches for read_acis_entity_impl, which takes these parts in stream order. A SAB
 * payload has no length field, so it is parsed to learn its size and the cursor is then set to its
 * end. In bounded mode everything must fit before end_bit and a misfit gives nullopt; otherwise a
 * size that does not fit becomes the sticky error in r.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/acis.hpp"

#include <algorithm>
#include <span>
#include <string_view>

#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::more;
using detail::read_3bd;
using detail::to_octets;

namespace {

constexpr std::string_view kUnrecognized = "Unrecognized DWG modeler payload";
constexpr std::string_view kUnrecognizedHistory = "Unrecognized DWG history modeler payload";

// The main bits left, to end_bit when the data is bounded.
std::int64_t bits_left(const DwgMergedReader& r, bool bounded, std::int64_t end_bit) {
    // With the cursor at bit 1000, end_bit 1100 and 500 main bits left the result is 100. Behind
    // end_bit it is 0, never negative.
    const std::int64_t left = r.main_remaining_bits();
    if (!bounded) return left;
    return std::clamp<std::int64_t>(end_bit - r.main().position_in_bits(), 0, left);
}

std::string sat_text_of(const std::vector<std::byte>& bytes) {
    return AcisData::strip_sat_terminator(decode_dwg_sat_bytes(bytes));
}

// SAT blocks up to a size of 0; nothing when a size does not fit.
std::optional<std::vector<std::byte>> read_sat_blocks(DwgMergedReader& r, bool bounded, std::int64_t end_bit) {
    DwgBitReader& m = r.main();
    std::vector<std::byte> joined;
    while (more(r)) {
        const std::int32_t size = m.read_bit_long();
        // Bounded data reports a misfit as nullopt and leaves the error state alone. Otherwise
        // checked_main_count sets the error and returns 0, which ends the loop like the closing
        // size and keeps the blocks read so far.
        if (bounded && (size < 0 || size > bits_left(r, true, end_bit) / 8)) return std::nullopt;
        const std::int64_t n = r.checked_main_count(size, 8);
        if (n == 0) break;
        const auto block = m.read_bytes(static_cast<std::uint64_t>(n));
        joined.insert(joined.end(), block.begin(), block.end());
    }
    return joined;
}

std::optional<std::size_t> sab_consumed(const std::vector<std::uint8_t>& bytes) {
    auto parsed = acis::SabReader::read_with_consumed(bytes);
    if (!parsed) return std::nullopt;
    return parsed->consumed;
}

void move_to(DwgMergedReader& r, std::int64_t bit) { r.main().set_position_in_bits(bit); }

// Failures leave the cursor wherever reading stopped, so this needs a reader that the caller can
// throw away. It is stricter than read_sat_blocks: a block list without a closing size of 0, or
// without any bytes, gives nullopt.
std::optional<AcisData> read_extra_on(DwgMergedReader& r, bool bounded, std::int64_t end_bit) {
    DwgBitReader& m = r.main();
    (void)m.read_bit();
    const std::int16_t version = m.read_bit_short();
    if (version == 1) {
        std::vector<std::byte> joined;
        for (;;) {
            if (!more(r)) return std::nullopt;
            const std::int32_t size = m.read_bit_long();
            if (size == 0) break;
            if (size < 0 || size > bits_left(r, bounded, end_bit) / 8) return std::nullopt;
            const auto block = m.read_bytes(static_cast<std::uint64_t>(size));
            joined.insert(joined.end(), block.begin(), block.end());
        }
        if (joined.empty() || !more(r)) return std::nullopt;
        AcisData a;
        a.sat = sat_text_of(joined);
        a.modeler_version = 1;
        a.is_binary = false;
        return a;
    }
    if (version != 2) return std::nullopt;
    // The SAB may be shorter than the bits offered; read_sab_block leaves the cursor right behind
    // it.
    auto sab = read_sab_block(r, bits_left(r, bounded, end_bit));
    if (!sab) return std::nullopt;
    if (!more(r)) return std::nullopt;
    AcisData a;
    a.sab = std::move(*sab);
    a.modeler_version = 2;
    a.is_binary = true;
    return a;
}

Silhouette read_silhouette(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    Silhouette s;
    // The id is a BLL from AC24 on and a BL before; the wrong width would misplace all that
    // follows.
    s.viewport_id = m.family() >= DwgVersion::AC24 ? static_cast<std::int64_t>(m.read_bit_long_long())
                                                   : static_cast<std::int64_t>(m.read_bit_long());
    s.viewport_target = read_3bd(r);
    s.viewport_direction = read_3bd(r);
    s.viewport_up = read_3bd(r);
    s.perspective = m.read_bit();
    s.second_flag = m.read_bit();
    // A wire count is stored only when the flag is set.
    if (s.second_flag) {
        const std::int64_t wires = r.read_count();
        for (std::int64_t i = 0; i < wires && more(r); ++i) s.wires.push_back(read_wire(r));
    }
    return s;
}

}  // namespace

std::string decode_dwg_sat_bytes(const std::vector<std::byte>& bytes) {
    std::string text(bytes.size(), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        // Bytes from 33 up are mirrored and lower ones kept, so spaces and line breaks survive: 62
        // becomes 97, the letter a, and 97 becomes 62. Above 159 the result wraps within eight
        // bits, so 200 becomes 215.
        text[i] = static_cast<char>(b >= 33 ? static_cast<std::uint8_t>(159 - b) : b);
    }
    return support::text::utf8_lossy(text);
}

// Moves the text, bytes, handle entries and nested data out of d. Wires, silhouettes and the empty
// flags are not carried over and remain in d for the caller.
AcisData acis_data_from(AcisEntityData& d) {
    AcisData a;
    a.sat = std::move(d.sat_text);
    a.sab = std::move(d.sab_bytes);
    a.is_binary = d.is_binary;
    // Derived from is_binary and not copied, so an entity that was left at version 0 without
    // binary data comes out as 1.
    a.modeler_version = d.is_binary ? 2 : 1;
    a.wireframe = d.wireframe_present;
    a.point_flag = d.point_present;
    a.isolines_flag = d.isolines_present;
    a.isoline_count = d.isoline_count;
    a.handle_entries = std::move(d.handle_entries);
    a.revision = {d.revision_present, d.revision_major, d.revision_minor1, d.revision_minor2, d.revision_bytes,
                  d.revision_end};
    if (d.extra_data) a.nested = Box<AcisData>(std::move(*d.extra_data));
    return a;
}

AcisEntityData AcisEntityData::fallback() {
    AcisEntityData d;
    d.acis_empty = true;
    d.trailing_empty = true;
    return d;
}

Wire read_wire(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    Wire w;
    const std::uint8_t kind = m.read_byte();
    // Kinds of 5 and above are stored as 0.
    w.kind = kind >= 5 ? 0 : kind;
    w.selection_marker = m.read_bit_long();
    const auto color = static_cast<std::uint16_t>(m.read_bit_short());
    // 0 and 256 are the two special colours; other values keep their low byte, so 257 becomes
    // index 1.
    w.color = color == 0 ? Color::by_block() : color == 256 ? Color::by_layer() : Color::index(color & 0xFF);
    w.acis_index = m.read_bit_long();
    const std::int64_t points = r.read_count();
    for (std::int64_t i = 0; i < points && more(r); ++i) w.points.push_back(read_3bd(r));
    // Identity axes and unit scale hold when no transform is stored, so users of the wire need not
    // test has_transform first.
    w.x_axis = {1, 0, 0};
    w.y_axis = {0, 1, 0};
    w.z_axis = {0, 0, 1};
    w.scale = {1, 1, 1};
    w.has_transform = m.read_bit();
    if (w.has_transform) {
        // The order of both lists is the order in the stream: three axes, translation, scale, then
        // the three flags.
        for (Vector3* v : {&w.x_axis, &w.y_axis, &w.z_axis, &w.translation, &w.scale}) *v = read_3bd(r);
        for (bool* b : {&w.has_rotation, &w.has_reflection, &w.has_shear}) *b = m.read_bit();
    }
    return w;
}

std::optional<AcisData> read_extra_acis_data(DwgMergedReader& r, bool bounded, std::int64_t end_bit) {
    if (r.has_error() || r.main_remaining_bits() <= 10) return std::nullopt;
    // Read on a copy, so that a failed attempt leaves neither a moved
    // cursor nor an error behind.
    DwgMergedReader probe = r;
    auto found = read_extra_on(probe, bounded, end_bit);
    // Callers may hold a reference to r.main() across this call, as read_acis_entity_impl does.
    // Assigning into r keeps that object in place, so the reference sees the new position.
    if (found) r = std::move(probe);
    return found;
}

// allow_extra permits nested data after the trailing bit, force_empty_bit reads the empty bit from
// AC1027 on as well, and bounded holds the data to end_bit, which is ignored otherwise. After
// nullopt the cursor may have moved.
std::optional<AcisEntityData> read_acis_entity_impl(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf,
                                                    bool has_ds_binary_data, bool allow_extra,
                                                    bool force_empty_bit, bool bounded, std::int64_t end_bit) {
    DwgBitReader& m = r.main();
    const bool r2013 = dxf >= DxfVersion::AC1027;
    AcisEntityData d;
    bool payload = false;
    // A payload follows only when the empty bit is read and clear and has_ds_binary_data is false.
    // From AC1027 on, without force_empty_bit, no bit is read: the entity counts as binary when
    // has_ds_binary_data is set and as empty when it is not.
    if (!r2013 || force_empty_bit) {
        const bool empty = m.read_bit();
        if (has_ds_binary_data) {
            d.acis_empty = empty;
            d.modeler_version = r2013 ? 2 : 0;
            d.is_binary = r2013;
        } else if (empty) {
            d.acis_empty = true;
        } else {
            payload = true;
        }
    } else if (has_ds_binary_data) {
        d.modeler_version = 2;
        d.is_binary = true;
    } else {
        d.acis_empty = true;
    }

    if (payload) {
        (void)m.read_bit();
        d.modeler_version = m.read_bit_short();
        // Unbounded data skips this test and treats every version other than 1 as SAB.
        if (bounded && d.modeler_version != 1 && d.modeler_version != 2) return std::nullopt;
        if (d.modeler_version == 1) {
            auto blocks = read_sat_blocks(r, bounded, end_bit);
            if (!blocks) return std::nullopt;
            d.sat_text = sat_text_of(*blocks);
            d.is_binary = false;
        } else {
            d.is_binary = true;
            const std::int64_t start = m.position_in_bits();
            if (bounded) {
                if (start > end_bit) return std::nullopt;
                // Takes all whole bytes up to end_bit, because the payload's length is known only
                // after parsing.
                const auto bytes = to_octets(m.read_bytes(static_cast<std::uint64_t>(bits_left(r, true, end_bit) / 8)));
                const auto consumed = sab_consumed(bytes);
                if (!consumed || *consumed == 0 || *consumed > bytes.size()) return std::nullopt;
                d.sab_bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*consumed));
            } else {
                const auto bytes = to_octets(m.read_bytes(static_cast<std::uint64_t>(r.remaining_bytes())));
                const auto consumed = sab_consumed(bytes);
                // Bytes that do not parse are kept whole here, while the bounded branch rejects
                // them.
                const std::size_t used = consumed ? std::min(*consumed, bytes.size()) : bytes.size();
                d.sab_bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
                // From R2007 a payload that fills the rest of the record is
                // all the record holds.
                if (dwg >= DwgVersion::AC21 && used == bytes.size()) return d;
            }
            // The read above ran on to the end of the data, so the cursor goes back to just behind
            // the payload: start 100 with 50 bytes used gives bit 500.
            move_to(r, start + static_cast<std::int64_t>(d.sab_bytes.size()) * 8);
        }
    }

    d.wireframe_present = m.read_bit();
    // Tells whether a trailing bit is stored. It is with a wireframe or in bounded mode. Without
    // either, versions from AC21 up to but not including AC1027 have it, later ones do not, and
    // before AC21 it is read only if a main bit remains.
    bool trailing = false;
    if (d.wireframe_present) {
        d.point_present = m.read_bit();
        if (d.point_present) d.wireframe_point = read_3bd(r);
        d.isoline_count = static_cast<std::uint32_t>(m.read_bit_long());
        d.isolines_present = m.read_bit();
        if (d.isolines_present) {
            const std::int64_t wires = r.read_count();
            for (std::int64_t i = 0; i < wires && more(r); ++i) d.wires.push_back(read_wire(r));
        }
        const std::int64_t silhouettes = r.read_count();
        for (std::int64_t i = 0; i < silhouettes && more(r); ++i) d.silhouettes.push_back(read_silhouette(r));
        trailing = true;
    } else if (bounded) {
        trailing = true;
    } else if (dwg >= DwgVersion::AC21) {
        trailing = !r2013;
    } else {
        trailing = !r.has_error() && r.main_remaining_bits() >= 1;
    }
    if (trailing) {
        d.trailing_empty = m.read_bit();
        // A clear bit announces nested data. If that does not parse, extra_data stays unset and
        // the cursor stays behind the bit, where reading goes on.
        if (allow_extra && !d.trailing_empty) d.extra_data = read_extra_acis_data(r, bounded, end_bit);
    }

    if (dwg >= DwgVersion::AC21) {
        // Both branches consume one BL: as the entry count above version 1, and as a skipped value
        // otherwise.
        if (d.modeler_version > 1) {
            const std::int64_t count = r.read_count();
            for (std::int64_t i = 0; i < count && more(r); ++i) {
                AcisHandleEntry e;
                e.first = static_cast<std::uint32_t>(m.read_bit_long());
                e.second = static_cast<std::uint32_t>(m.read_bit_long());
                // Bounded data carries its handles inline in the main stream. Both ways resolve
                // relative codes against own_handle, and a null result keeps the entry but leaves
                // its handle unset.
                const std::uint64_t h = bounded ? m.read_handle_reference(r.own_handle).handle : r.read_handle();
                if (h != 0) e.handle = Handle(h);
                d.handle_entries.push_back(e);
            }
        } else {
            (void)m.read_bit_long();
        }
    }

    if (r2013) {
        d.revision_present = m.read_bit();
        d.revision_major = static_cast<std::uint32_t>(m.read_bit_long());
        d.revision_minor1 = static_cast<std::uint16_t>(m.read_bit_short());
        d.revision_minor2 = static_cast<std::uint16_t>(m.read_bit_short());
        // With fewer than 64 bits left the bytes keep their defaults and no error arises from
        // them.
        if (m.remaining_bits() >= 64) {
            const auto bytes = m.read_bytes(8);
            for (std::size_t i = 0; i < bytes.size(); ++i) d.revision_bytes[i] = static_cast<std::uint8_t>(bytes[i]);
        }
        d.revision_end = static_cast<std::uint32_t>(m.read_bit_long());
    }

    // The single fields above are not held to end_bit one by one, so an overrun is caught here.
    if (bounded && m.position_in_bits() > end_bit) return std::nullopt;
    return d;
}

AcisEntityData read_acis_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf, bool has_ds_binary_data) {
    if (auto d = read_acis_entity_impl(r, dwg, dxf, has_ds_binary_data, true, false, false, 0)) return std::move(*d);
    if (!r.has_error()) r.invalidate(std::string(kUnrecognized));
    return AcisEntityData::fallback();
}

// Unlike read_acis_entity, this reads the empty bit in every version and takes the payload from
// the record itself.
AcisEntityData read_record_acis_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    if (auto d = read_acis_entity_impl(r, dwg, dxf, false, true, true, false, 0)) return std::move(*d);
    if (!r.has_error()) r.invalidate(std::string(kUnrecognized));
    return AcisEntityData::fallback();
}

// bits is a budget of which only whole bytes count: 1003 bits allow 125 bytes. On success the
// cursor stands behind the last byte parsed, on nullopt it is back at the start.
std::optional<std::vector<std::uint8_t>> read_sab_block(DwgMergedReader& r, std::int64_t bits) {
    DwgBitReader& m = r.main();
    const std::int64_t start = m.position_in_bits();
    const std::int64_t n = std::max<std::int64_t>(bits, 0) / 8;
    constexpr std::string_view kAcis = "ACIS BinaryFile", kAsm = "ASM BinaryFile";
    if (n < static_cast<std::int64_t>(kAsm.size()) || r.has_error()) return std::nullopt;
    // The signature first, so that data without one costs a few bytes.
    const auto head = to_octets(m.read_bytes(static_cast<std::uint64_t>(std::min<std::int64_t>(n, kAcis.size()))));
    const auto begins = [&](std::string_view marker) {
        return head.size() >= marker.size() &&
               std::equal(marker.begin(), marker.end(), head.begin(),
                          [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
    };
    m.set_position_in_bits(start);
    if (r.has_error() || (!begins(kAcis) && !begins(kAsm))) return std::nullopt;
    // Parsed in place when the data starts on a byte, else from one copy.
    std::vector<std::uint8_t> copy;
    std::span<const std::uint8_t> view;
    const std::size_t first = static_cast<std::size_t>(start / 8);
    if (start % 8 == 0 && first + static_cast<std::size_t>(n) <= m.bytes().size()) {
        view = {reinterpret_cast<const std::uint8_t*>(m.bytes().data()) + first, static_cast<std::size_t>(n)};
    } else {
        copy = to_octets(m.read_bytes(static_cast<std::uint64_t>(n)));
        m.set_position_in_bits(start);
        view = copy;
    }
    const auto parsed = acis::SabReader::read_with_consumed(view);
    if (!parsed || parsed->consumed == 0 || parsed->consumed > view.size() || r.has_error()) return std::nullopt;
    m.set_position_in_bits(start + static_cast<std::int64_t>(parsed->consumed) * 8);
    // Copied out, since view refers to the reader's own bytes or to the local copy.
    return std::vector<std::uint8_t>(view.begin(), view.begin() + static_cast<std::ptrdiff_t>(parsed->consumed));
}

// Nested data is not read here even when the trailing bit announces it.
AcisEntityData read_history_acis_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    if (auto d = read_acis_entity_impl(r, dwg, dxf, false, false, true, false, 0)) return std::move(*d);
    if (!r.has_error()) r.invalidate(std::string(kUnrecognizedHistory));
    return AcisEntityData::fallback();
}

// The payload has to fill bit_length bits from the current position, apart from less than a byte
// of padding. After nullopt the cursor is not restored and r may hold an error, so a caller with
// another way to read the data must save its state first.
std::optional<AcisEntityData> read_inline_acis_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf,
                                                      std::int64_t bit_length) {
    if (bit_length < 0) return std::nullopt;
    DwgBitReader& m = r.main();
    std::int64_t end = 0;
    if (__builtin_add_overflow(m.position_in_bits(), bit_length, &end)) return std::nullopt;
    if (static_cast<std::uint64_t>(end) > static_cast<std::uint64_t>(m.length()) * 8) return std::nullopt;
    auto d = read_acis_entity_impl(r, dwg, dxf, false, true, true, true, end);
    if (!d) return std::nullopt;
    const std::int64_t left = end - m.position_in_bits();
    // With end at 1000, a cursor at 993 leaves 7 bits to test as padding, while 992 leaves 8 and
    // is refused.
    if (left >= 8) return std::nullopt;
    // The padding up to the declared end must be zero bits.
    for (std::int64_t i = 0; i < left; ++i)
        if (m.read_bit()) return std::nullopt;
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
