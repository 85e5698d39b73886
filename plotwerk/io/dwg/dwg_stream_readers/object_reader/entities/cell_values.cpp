/*
 * Reads typed cell values, cell content formats and cell styles from the bits of a DWG record. The
 * read functions take their fields strictly in stored order, so a read added, dropped or moved
 * shifts everything after it. read_cell_style gets its content format from
 * read_cell_content_format and copies it in with apply_content_format, whose other overload fills
 * a cell content instead. Plain numbers come from the main bit reader, while handles and colours
 * go through the merged reader, which holds the shared position.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/cell_values.hpp"

#include <algorithm>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::more;
using detail::read_optional_h;
using detail::read_tv;

// The stored count is in bytes and covers the terminator, so both branches read the whole block
// first and trim it afterwards.
std::string read_string_cad_value(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    const std::int64_t count = r.read_count();
    auto bytes = m.read_bytes(static_cast<std::uint64_t>(count));
    // Older drawings hold code page text, from which one trailing NUL is dropped if there is one:
    // bytes 41 42 00 and 41 42 both give two characters.
    if (dwg < DwgVersion::AC21) {
        std::span<const std::byte> text(bytes);
        if (!text.empty() && text.back() == std::byte{0}) text = text.first(text.size() - 1);
        return m.decode_legacy_text(text);
    }
    // The last two bytes are the UTF-16 NUL.
    std::int64_t length = std::min<std::int64_t>(static_cast<std::int64_t>(bytes.size()), count < 2 ? 0 : count - 2);
    // Half a UTF-16 unit cannot be decoded, so an odd length is rounded down: a count of 7 gives
    // 5, then 4 bytes, or two units. The minimum taken above keeps the slice inside the bytes
    // really read.
    length -= length % 2;
    return support::text::utf16le_lossy(std::span<const std::byte>(bytes).first(static_cast<std::size_t>(length)));
}

// Stored order is flags (AC21 on), data type, payload, then unit type and strings (AC21 on). Bit 0
// of the flags drops the payload alone; the unit type and strings after it are still read.
CellValue read_cad_value_with_schema(DwgMergedReader& r, DwgVersion dwg, bool allow_general) {
    DwgBitReader& m = r.main();
    CellValue v;
    const bool flagged = dwg >= DwgVersion::AC21;
    bool empty = false;
    if (flagged) {
        v.format_flags = m.read_bit_long();
        empty = (v.format_flags & 1) != 0;
    }
    v.raw_data_type = m.read_bit_long();
    std::uint32_t type = static_cast<std::uint32_t>(v.raw_data_type);
    // With the bit cleared, 0x204 is read as type 4, a string, and a bare 0x200 as type 0, an
    // integer. raw_data_type keeps the number as stored.
    if (!allow_general) type &= ~0x200u;
    v.value_type = cell_value_type_from(type);
    if (!empty) {
        switch (type) {
        case 0:
        case 1: v.number = static_cast<double>(m.read_bit_long()); break;
        case 2: v.number = m.read_bit_double(); break;
        case 4:
        case 512: v.text = read_string_cad_value(r, dwg); break;
        case 8: {
            v.size = m.read_bit_long();
            // A zero or negative size means no bytes follow. The test also keeps a negative size
            // from turning into a huge unsigned count.
            if (v.size >= 1) {
                const auto bytes = m.read_bytes(static_cast<std::uint64_t>(v.size));
                v.bytes.assign(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size());
            }
            break;
        }
        case 16:
        case 32: {
            v.size = m.read_bit_long();
            // Here the size only says whether a point follows; how many doubles are read depends
            // on the type, two for 16 and three for 32.
            if (v.size >= 1) {
                Vector3 p;
                p.x = m.read_raw_double();
                p.y = m.read_raw_double();
                if (type == 32) p.z = m.read_raw_double();
                v.point = p;
            }
            break;
        }
        case 64: v.object_handle = Handle(r.read_handle()); break;
        default: break;  // buffers and combinations carry nothing we can read
        }
    }
    if (flagged) {
        v.raw_unit_type = m.read_bit_long();
        v.unit_type = static_cast<std::uint8_t>(value_unit_type_from(static_cast<std::uint32_t>(v.raw_unit_type)));
        v.format = read_tv(r);
        // Unit type 12 is stored without the second string, so reading one would consume data that
        // belongs to the next field.
        if (v.raw_unit_type != 12) v.formatted_text = read_tv(r);
    }
    return v;
}

// No field is skipped on account of the override or property flags; they are read as data and
// passed on for the caller to interpret.
CellContentFormat read_cell_content_format(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    CellContentFormat f;
    f.content_override_flags = static_cast<std::uint32_t>(m.read_bit_long());
    f.content_property_flags = static_cast<std::uint32_t>(m.read_bit_long());
    f.value_data_type = static_cast<std::uint32_t>(m.read_bit_long());
    f.value_unit_type = static_cast<std::uint32_t>(m.read_bit_long());
    f.value_format = read_tv(r);
    f.rotation = m.read_bit_double();
    f.block_scale = m.read_bit_double();
    f.alignment = static_cast<std::uint32_t>(m.read_bit_long());
    f.content_color = r.read_cm_true_color();
    f.text_style = read_optional_h(r);
    f.text_height = m.read_bit_double();
    return f;
}

// The height equals the one CellContentFormat starts with, so a content that never receives a
// format block agrees with a default format.
CellContent default_cell_content() {
    CellContent c;
    c.text_height = 0.18;
    return c;
}

// Overwrites all eleven format fields of the style, whatever the override flags say, so style
// defaults for them do not survive the call.
void apply_content_format(const CellContentFormat& f, CellStyle& s) {
    s.content_override_flags = f.content_override_flags;
    s.content_property_flags = f.content_property_flags;
    s.value_data_type = f.value_data_type;
    s.value_unit_type = f.value_unit_type;
    s.value_format = f.value_format;
    s.rotation = f.rotation;
    s.block_scale = f.block_scale;
    // The style keeps 16 bits of alignment: a stored 0x10005 becomes 5. The content overload keeps
    // the full width.
    s.alignment = static_cast<std::int16_t>(f.alignment);
    s.content_color = f.content_color;
    s.text_style = f.text_style;
    s.text_height = f.text_height;
}

// Two targets have other names here: the override flags go to content_flags and block_scale goes
// to scale.
void apply_content_format(const CellContentFormat& f, CellContent& c) {
    c.content_flags = static_cast<std::int32_t>(f.content_override_flags);
    c.content_property_flags = f.content_property_flags;
    c.value_data_type = f.value_data_type;
    c.value_unit_type = f.value_unit_type;
    c.value_format = f.value_format;
    c.rotation = f.rotation;
    c.scale = f.block_scale;
    c.alignment = f.alignment;
    c.content_color = f.content_color;
    c.text_style = f.text_style;
    c.text_height = f.text_height;
}

std::optional<CellStyle> read_cell_style(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    const auto type = static_cast<std::uint8_t>(m.read_bit_long() & 0xFF);
    // A style without data ends after these two fields, leaving the reader at whatever follows the
    // style.
    if (m.read_bit_short() == 0) return std::nullopt;
    CellStyle s = dxf::default_cell_style();
    // Just the low byte of the stored type counts, and values outside 2 to 5 fall back to 1: 0x103
    // gives 3, while 7 gives 1.
    s.style_type = type >= 2 && type <= 5 ? type : 1;
    s.property_override_flags = static_cast<std::uint32_t>(m.read_bit_long());
    s.property_flags = static_cast<std::uint32_t>(m.read_bit_long());
    s.background_color = r.read_cm_true_color();
    // The fill switch is not read but derived: a by-block background colour stands for no fill.
    s.background_fill = s.background_color != Color::by_block();
    s.content_layout_flags = static_cast<std::uint32_t>(m.read_bit_long());
    apply_content_format(read_cell_content_format(r), s);
    s.margin_override_flags = static_cast<std::uint16_t>(m.read_bit_short());
    // The six distances are present only when bit 0 is set; otherwise the values from
    // default_cell_style stay.
    if (s.margin_override_flags & 1) {
        s.margin_top = m.read_bit_double();
        s.margin_left = m.read_bit_double();
        s.margin_bottom = m.read_bit_double();
        s.margin_right = m.read_bit_double();
        s.spacing_horizontal = m.read_bit_double();
        s.spacing_vertical = m.read_bit_double();
    }
    const std::int64_t borders = r.read_count();
    for (std::int64_t i = 0; i < borders && more(r); ++i) {
        const auto edge = static_cast<std::uint32_t>(m.read_bit_long());
        // Only a single edge bit introduces a border. After another value, such as 0, nothing more
        // is read for that entry and the next long is taken as an edge.
        if (edge != 1 && edge != 2 && edge != 4 && edge != 8 && edge != 16 && edge != 32) continue;
        s.border_mask |= edge;
        CellBorder b;
        b.line_weight = LineWeight::by_layer();
        b.border_flags = static_cast<std::uint32_t>(m.read_bit_long());
        // The low 16 bits decide: 0x10002 gives 2, and anything other than 2 gives 1.
        b.border_type = (m.read_bit_long() & 0xFFFF) == 2 ? 2 : 1;
        b.color = r.read_cm_true_color();
        b.line_weight = detail::line_weight_from_word(m.read_bit_long());
        b.handle = read_optional_h(r);
        // The stored number marks a hidden border, hence the inverted test.
        b.visible = m.read_bit_long() == 0;
        b.double_line_spacing = m.read_bit_double();
        switch (edge) {
        case 1: s.borders[0] = b; break;  // top
        case 2: s.borders[1] = b; break;  // right
        case 4: s.borders[2] = b; break;  // bottom
        case 8: s.borders[3] = b; break;  // left
        // Edges 16 and 32 have no slot in the array, so they are kept with their edge value. A
        // repeated edge overwrites its slot above but is appended here.
        default: s.extra_borders.emplace_back(static_cast<std::int32_t>(edge), b); break;
        }
    }
    return s;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
