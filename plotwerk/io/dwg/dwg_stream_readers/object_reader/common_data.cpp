/*
 * Reads the fields that records share ahead of their type-specific data: handle and extended data,
 * then owner, reactors and dictionary, and for entities also graphics, colour, layer and display
 * settings. read_common_data runs first in both larger readers and sets own_handle, against which
 * read_h resolves later references. Flags and numbers come from the main stream and most handles
 * from the handle stream, so each conditional read must match the record exactly or the later
 * values of that stream shift. Failures surface only as the sticky error in r.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"

namespace plotwerk::io::dwg {
namespace {

Handle read_h(DwgMergedReader& r) { return Handle(r.read_handle()); }

// A null handle becomes nullopt, so a value that is set is never null.
std::optional<Handle> read_optional_nonzero(DwgMergedReader& r) {
    const Handle h = read_h(r);
    if (h.is_null()) return std::nullopt;
    return h;
}

void read_reactors(DwgMergedReader& r, std::vector<Handle>& out) {
    // The count is bounded by the bits of all streams, not by the handles the
    // handle stream holds: stop at the first handle that does not read.
    const std::int64_t count = r.read_count();
    for (std::int64_t i = 0; i < count; ++i) {
        const Handle h = read_h(r);
        // Tested before the push, so the handle whose read failed is not kept.
        if (r.has_error()) break;
        out.push_back(h);
    }
}

// Before AC18 the handle is stored in any case and null stands for no dictionary. From AC18 on a
// set bit says there is none, and no handle may be consumed then.
std::optional<Handle> read_xdictionary(DwgVersion v, DwgMergedReader& r) {
    if (v < DwgVersion::AC18) return read_optional_nonzero(r);
    if (r.read_bit()) return std::nullopt;
    return read_h(r);
}

}  // namespace

ObjectCommonData read_common_data(const DwgObjectReader& reader, DwgMergedReader& r, std::int32_t type_code) {
    ObjectCommonData out;
    out.type_code = type_code;
    DwgBitReader& m = r.main();
    const DwgVersion v = reader.dwg_version();
    // The object size that the framing already used.
    if (v == DwgVersion::AC15 || v == DwgVersion::AC18) (void)m.read_raw_long();
    // The own handle is read as an absolute-or-relative code against 0.
    r.own_handle = m.read_handle_reference(0).handle;
    out.handle = Handle(r.own_handle);
    // Blocks of size, application handle and bytes repeat until a size of 0. The handle is read
    // from the main stream, not the handle stream. A negative size must stop here, as the unsigned
    // cast below would make it huge, and a block cut short by an error is not kept.
    for (;;) {
        const std::int16_t size = m.read_bit_short();
        if (size == 0) break;
        if (size < 0) {
            m.set_error("Negative DWG extended-data length");
            break;
        }
        const Handle app(m.read_handle_reference(0).handle);
        auto bytes = m.read_bytes(static_cast<std::uint64_t>(size));
        if (m.has_error()) break;
        out.extended_data.emplace_back(app, std::move(bytes));
    }
    return out;
}

EntityCommonData read_common_entity_data(const DwgObjectReader& reader, DwgMergedReader& r, std::int32_t type_code) {
    EntityCommonData out;
    out.common = read_common_data(reader, r, type_code);
    DwgBitReader& m = r.main();
    const DwgVersion v = reader.dwg_version();
    const bool r13 = v <= DwgVersion::AC12;

    out.graphics_present = m.read_bit();
    if (out.graphics_present) {
        const std::int64_t size = v >= DwgVersion::AC24 ? static_cast<std::int64_t>(m.read_bit_long_long())
                                                        : static_cast<std::int64_t>(m.read_raw_long());
        // A BLL above the signed range is as bad as a negative size.
        const std::int64_t n = r.checked_main_count(size, 8);
        // A size of 0 or a refused one leaves graphics unset although graphics_present is true.
        if (n > 0) out.graphics = m.read_bytes(static_cast<std::uint64_t>(n));
    }
    // Must come before the first read_h, because these records state only here where their handles
    // start.
    if (r13) r.reposition_handle_reader(static_cast<std::uint32_t>(m.read_raw_long()));

    out.entity_mode = m.read_2bits();
    // Other modes store no owner, so the field keeps its default and no handle is consumed.
    if (out.entity_mode == 0) out.owner = read_h(r);
    read_reactors(r, out.reactors);
    out.xdictionary = read_xdictionary(v, r);
    if (reader.dxf_version() >= DxfVersion::AC1027) out.has_ds_binary_data = m.read_bit();

    if (r13) {
        out.layer = read_h(r);
        // A set bit means that no line type handle is stored. The 0 and 3 assigned here match the
        // two-bit flags of later records, so 3 means "handle present" in every version.
        if (m.read_bit()) {
            out.line_type_flags = 0;
        } else {
            out.line_type_flags = 3;
            out.line_type = read_h(r);
        }
    }
    // A clear bit announces the two links. Families after AC15 lack the bit, and the short circuit
    // keeps it from being read there.
    if (v <= DwgVersion::AC15 && !m.read_bit()) {
        out.previous_entity = read_h(r);
        out.next_entity = read_h(r);
    }

    if (r13) {
        out.color = r.read_cm_color_with_names().color;
    } else {
        // The flag word of the ENC tells whether a transparency follows.
        DwgBitReader peek = m;
        // peek is a copy, so read_en_color still starts at the flag word. Flags of 0x2005 set the
        // transparency, 0x0005 leaves it unset.
        const auto flags = static_cast<std::uint16_t>(peek.read_bit_short());
        const DwgEntityColor c = m.read_en_color();
        out.color = c.color;
        if (v >= DwgVersion::AC18) {
            if (flags & 0x2000) out.transparency = c.transparency;
            // This handle precedes the layer's; left unread, it would be taken for the layer.
            if (c.has_book) out.color_handle = read_h(r);
        }
    }
    out.line_type_scale = m.read_bit_double();
    if (r13) {
        // Only the lowest bit counts: 1 and 3 hide the entity, 2 does not. The layer and line type
        // were read above, hence the early return.
        out.invisible = (m.read_bit_short() & 1) != 0;
        return out;
    }

    out.layer = read_h(r);
    out.line_type_flags = m.read_2bits();
    if (out.line_type_flags == 3) out.line_type = read_h(r);
    if (v >= DwgVersion::AC21) {
        out.material_flags = m.read_2bits();
        if (out.material_flags == 3) out.material = read_h(r);
        out.shadow_flags = m.read_byte();
    }
    out.plot_style_flags = m.read_2bits();
    if (out.plot_style_flags == 3) out.plot_style = read_h(r);
    if (v >= DwgVersion::AC24) {
        // The three bits are read before any of the handles they announce, which then follow in
        // the order full, face, edge.
        const bool full = m.read_bit();
        const bool face = m.read_bit();
        const bool edge = m.read_bit();
        if (full) out.full_visual_style = read_h(r);
        if (face) out.face_visual_style = read_h(r);
        if (edge) out.edge_visual_style = read_h(r);
    }
    out.invisible = (m.read_bit_short() & 1) != 0;
    out.line_weight = m.read_byte();
    return out;
}

NonEntityCommonData read_common_non_entity_data(const DwgObjectReader& reader, DwgMergedReader& r,
                                                std::int32_t type_code) {
    NonEntityCommonData out;
    out.common = read_common_data(reader, r, type_code);
    DwgBitReader& m = r.main();
    const DwgVersion v = reader.dwg_version();
    if (v <= DwgVersion::AC12) r.reposition_handle_reader(static_cast<std::uint32_t>(m.read_raw_long()));
    // Stored unconditionally here, whereas an entity has it only in mode 0.
    out.owner = read_h(r);
    read_reactors(r, out.reactors);
    out.xdictionary = read_xdictionary(v, r);
    if (reader.dxf_version() >= DxfVersion::AC1027) out.has_ds_binary_data = m.read_bit();
    return out;
}

}  // namespace plotwerk::io::dwg
