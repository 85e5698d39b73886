#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"

#include <algorithm>

#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::tables {
namespace {

Handle read_h(DwgMergedReader& r) { return Handle(r.read_handle()); }

DwgPoint3 read_3bd(DwgMergedReader& r) { return r.main().read_3bit_double(); }

// The three bits a record keeps of its packed xref flags.
struct XrefBits {
    bool referenced = false, resolved = false, dependent = false;
};
XrefBits xref_bits(std::uint32_t flags) {
    return {(flags & kXrefReferenced) != 0, (flags & kXrefResolved) != 0, (flags & kXrefDependent) != 0};
}

// The view fields that VPORT and VIEW share after their sizes: target,
// direction, twist, lens, clips, the four view-mode bits, the render mode
// and the R2007 lighting values.
template <typename D>
void read_view_geometry(DwgMergedReader& r, DwgVersion dwg, D& d, DwgPoint3& target, double& twist) {
    DwgBitReader& m = r.main();
    target = read_3bd(r);
    d.view_direction = read_3bd(r);
    twist = m.read_bit_double();
    d.lens_length = m.read_bit_double();
    d.front_clip = m.read_bit_double();
    d.back_clip = m.read_bit_double();
    for (bool& b : d.view_mode) b = m.read_bit();
    if (dwg >= DwgVersion::AC15) d.render_mode = m.read_byte();
    if (dwg >= DwgVersion::AC21) {
        d.use_default_lights = m.read_bit();
        d.default_lighting_type = m.read_byte();
        d.brightness = m.read_bit_double();
        d.contrast = m.read_bit_double();
        d.ambient_color = r.read_cm_color_with_names().color;
    }
}

}  // namespace

std::int16_t line_weight_from_index(unsigned index) noexcept {
    static constexpr std::int16_t kTable[24] = {0,  5,  9,  13, 15, 18, 20,  25,  30,  35,  40,  50,
                                                53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    if (index < 24) return kTable[index];
    if (index == 28 || index == 29) return -1;
    if (index == 30) return -2;
    return -3;
}

std::uint32_t read_xref_table_flags(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    if (dwg >= DwgVersion::AC21) return m.read_bit_short() == 256 ? (kXrefResolved | kXrefDependent) : 0;
    std::uint32_t out = m.read_bit() ? kXrefReferenced : 0;
    if (m.read_bit_short() == 256) out |= kXrefResolved;
    if (m.read_bit()) out |= kXrefDependent;
    return out;
}

LayerData read_layer(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    LayerData d;
    DwgBitReader& m = r.main();
    d.name = read_record_text(r);
    d.xref_dependent = (read_xref_table_flags(r, dwg) & kXrefDependent) != 0;
    if (dwg < DwgVersion::AC15) {
        d.frozen = m.read_bit();
        d.on = m.read_bit();
        d.frozen_in_new_viewports = m.read_bit();
        d.locked = m.read_bit();
    } else {
        const auto flags = static_cast<std::uint16_t>(m.read_bit_short());
        d.frozen = flags & 1;
        // The bit of value 2 is set for a layer that is off: the drawings
        // written with their DXF twins show every such layer on there.
        d.on = !(flags & 2);
        d.frozen_in_new_viewports = flags & 4;
        d.locked = flags & 8;
        d.plot = flags & 16;
        d.line_weight = line_weight_from_index((flags >> 5) & 0x1F);
    }
    auto color = r.read_cm_color_with_names();
    d.color = color.color;
    d.color_name = std::move(color.name);
    d.book_name = std::move(color.book);
    d.xref_block = read_h(r);
    if (dwg >= DwgVersion::AC15) d.plot_style = read_h(r);
    if (dwg >= DwgVersion::AC21) d.material = read_h(r);
    d.line_type = read_h(r);
    if (dxf >= DxfVersion::AC1027) d.extra = read_h(r);
    return d;
}

TextStyleData read_text_style(DwgMergedReader& r, DwgVersion dwg) {
    TextStyleData d;
    DwgBitReader& m = r.main();
    d.name = read_record_text(r);
    d.xref_dependent = (read_xref_table_flags(r, dwg) & kXrefDependent) != 0;
    d.vertical = m.read_bit();
    d.shape_file = m.read_bit();
    d.fixed_height = m.read_bit_double();
    d.width_factor = m.read_bit_double();
    d.oblique_angle = m.read_bit_double();
    d.generation_flags = m.read_byte();
    d.last_height = m.read_bit_double();
    d.font_name = read_record_text(r);
    d.big_font_name = read_record_text(r);
    d.xref_block = read_h(r);
    return d;
}

LinetypeData read_linetype(DwgMergedReader& r, DwgVersion dwg) {
    LinetypeData d;
    DwgBitReader& m = r.main();
    d.name = read_record_text(r);
    d.xref_dependent = (read_xref_table_flags(r, dwg) & kXrefDependent) != 0;
    d.description = read_record_text(r);
    d.pattern_length = m.read_bit_double();
    d.alignment = m.read_byte();
    const unsigned dashes = m.read_byte();
    bool any_text = false;
    for (unsigned i = 0; i < dashes && !m.has_error(); ++i) {
        LinetypeSegment s;
        s.length = m.read_bit_double();
        s.shape_number = m.read_bit_short();
        s.x_offset = m.read_raw_double();
        s.y_offset = m.read_raw_double();
        s.scale = m.read_bit_double();
        s.rotation = m.read_bit_double();
        s.flags = m.read_bit_short();
        any_text = any_text || (s.flags & 2);
        d.segments.push_back(std::move(s));
    }
    if (dwg < DwgVersion::AC21) {
        // A fixed area of 256 bytes; each text starts at its dash's offset.
        const std::vector<std::byte> area = m.read_bytes(256);
        for (LinetypeSegment& s : d.segments) {
            if (!(s.flags & 2) || area.size() != 256) continue;
            const std::size_t start = std::min<std::size_t>(static_cast<std::uint16_t>(s.shape_number), 255);
            std::size_t end = start;
            while (end < area.size() && area[end] != std::byte{0}) ++end;
            s.text = m.decode_legacy_text(std::span<const std::byte>(area).subspan(start, end - start));
        }
    } else if (any_text) {
        // 512 bytes of UTF-16 texts, each up to a zero unit.
        const std::vector<std::byte> area = m.read_bytes(512);
        for (LinetypeSegment& s : d.segments) {
            const auto start = static_cast<std::uint16_t>(s.shape_number);
            if (!(s.flags & 2) || area.size() != 512 || start > 510) continue;
            std::vector<char16_t> units;
            for (std::size_t at = start; at + 1 < area.size(); at += 2) {
                const auto u = static_cast<char16_t>(static_cast<std::uint8_t>(area[at]) |
                                                     (static_cast<std::uint8_t>(area[at + 1]) << 8));
                if (u == 0) break;
                units.push_back(u);
                if (at > 508) break;
            }
            s.text = support::text::utf16_lossy(units);
        }
    }
    d.xref_block = read_h(r);
    for (std::size_t i = 0; i < d.segments.size(); ++i) d.shape_styles.push_back(read_h(r));
    return d;
}

BlockControlData read_block_control(DwgMergedReader& r) {
    BlockControlData d;
    const std::int64_t n = r.read_count();
    d.count = static_cast<std::int32_t>(n);
    for (std::int64_t i = 0; i < n; ++i) d.entries.push_back(read_h(r));
    d.model_space = read_h(r);
    d.paper_space = read_h(r);
    return d;
}

VxControlData read_vx_control(DwgMergedReader& r) {
    VxControlData d;
    // A signed count, not checked against the bits left; at most 32767.
    d.count = std::max<std::int16_t>(r.main().read_bit_short(), 0);
    for (std::int16_t i = 0; i < d.count; ++i) d.entries.push_back(read_h(r));
    return d;
}

VxTableRecordData read_vx_table_record(DwgMergedReader& r) {
    VxTableRecordData d;
    DwgBitReader& m = r.main();
    d.name = read_record_text(r);
    d.referenced = m.read_bit();
    d.xref_resolved = m.read_bit_short() == 256;
    d.xref_dependent = m.read_bit();
    d.on = m.read_bit();
    d.xref_block = read_h(r);
    d.viewport_entity = read_h(r);
    d.previous_record = read_h(r);
    return d;
}

VPortData read_vport(DwgMergedReader& r, DwgVersion dwg) {
    VPortData d;
    DwgBitReader& m = r.main();
    d.name = read_record_text(r);
    const XrefBits x = xref_bits(read_xref_table_flags(r, dwg));
    d.referenced = x.referenced, d.xref_resolved = x.resolved, d.xref_dependent = x.dependent;
    d.view_height = m.read_bit_double();
    d.aspect_ratio = m.read_bit_double();
    d.view_center = m.read_2raw_double();
    read_view_geometry(r, dwg, d, d.view_target, d.view_twist);
    d.lower_left = m.read_2raw_double();
    d.upper_right = m.read_2raw_double();
    d.ucs_follow = m.read_bit();
    d.circle_zoom = m.read_bit_short();
    d.fast_zoom = m.read_bit();
    d.ucs_icon[0] = m.read_bit();
    d.ucs_icon[1] = m.read_bit();
    d.grid_on = m.read_bit();
    d.grid_spacing = m.read_2raw_double();
    d.snap_on = m.read_bit();
    d.snap_style = m.read_bit();
    d.snap_isopair = m.read_bit_short();
    d.snap_rotation = m.read_bit_double();
    d.snap_base = m.read_2raw_double();
    d.snap_spacing = m.read_2raw_double();
    if (dwg >= DwgVersion::AC15) {
        d.extra_ucs_flag = m.read_bit();
        d.ucs_per_viewport = m.read_bit();
        d.ucs_origin = read_3bd(r);
        d.ucs_x_axis = read_3bd(r);
        d.ucs_y_axis = read_3bd(r);
        d.ucs_elevation = m.read_bit_double();
        d.ucs_ortho_type = m.read_bit_short();
    }
    if (dwg >= DwgVersion::AC21) {
        d.grid_flags = m.read_bit_short();
        d.grid_major = m.read_bit_short();
    }
    d.xref_block = read_h(r);
    if (dwg >= DwgVersion::AC21) {
        d.background = read_h(r);
        d.visual_style = read_h(r);
        d.sun = read_h(r);
    }
    if (dwg >= DwgVersion::AC15) {
        d.named_ucs = read_h(r);
        d.base_ucs = read_h(r);
    }
    return d;
}

ViewData read_view(DwgMergedReader& r, DwgVersion dwg) {
    ViewData d;
    DwgBitReader& m = r.main();
    d.name = read_record_text(r);
    const XrefBits x = xref_bits(read_xref_table_flags(r, dwg));
    d.referenced = x.referenced, d.xref_resolved = x.resolved, d.xref_dependent = x.dependent;
    d.view_height = m.read_bit_double();
    d.view_width = m.read_bit_double();
    d.view_center = m.read_2raw_double();
    read_view_geometry(r, dwg, d, d.target, d.twist);
    d.paper_space = m.read_bit();
    if (dwg >= DwgVersion::AC15) {
        d.has_ucs = m.read_bit();
        if (d.has_ucs) {
            d.ucs_origin = read_3bd(r);
            d.ucs_x_axis = read_3bd(r);
            d.ucs_y_axis = read_3bd(r);
            d.ucs_elevation = m.read_bit_double();
            d.ucs_ortho_view_type = m.read_bit_short();
        }
    }
    if (dwg >= DwgVersion::AC21) d.camera_plottable = m.read_bit();
    d.xref_block = read_h(r);
    if (dwg >= DwgVersion::AC21) {
        d.background = read_h(r);
        d.visual_style = read_h(r);
        d.sun = read_h(r);
    }
    if (d.has_ucs) {
        d.base_ucs = read_h(r);
        d.named_ucs = read_h(r);
    }
    if (dwg >= DwgVersion::AC21) d.live_section = read_h(r);
    return d;
}

UcsData read_ucs(DwgMergedReader& r, DwgVersion dwg) {
    UcsData d;
    DwgBitReader& m = r.main();
    d.name = read_record_text(r);
    const XrefBits x = xref_bits(read_xref_table_flags(r, dwg));
    d.referenced = x.referenced, d.xref_resolved = x.resolved, d.xref_dependent = x.dependent;
    d.origin = read_3bd(r);
    d.x_axis = read_3bd(r);
    d.y_axis = read_3bd(r);
    if (dwg >= DwgVersion::AC15) {
        d.elevation = m.read_bit_double();
        d.ortho_view_type = m.read_bit_short();
        d.ortho_type = m.read_bit_short();
    }
    d.xref_block = read_h(r);
    if (dwg >= DwgVersion::AC15) {
        d.base_ucs = read_h(r);
        d.named_ucs = read_h(r);
    }
    return d;
}

BlockHeaderData read_block_header(DwgMergedReader& r, DwgVersion dwg) {
    BlockHeaderData d;
    DwgBitReader& m = r.main();
    d.name = read_record_text(r);
    (void)read_xref_table_flags(r, dwg);
    d.anonymous = m.read_bit();
    d.has_attributes = m.read_bit();
    d.is_xref = m.read_bit();
    d.is_xref_overlay = m.read_bit();
    const bool plain = !d.is_xref && !d.is_xref_overlay;
    if (dwg >= DwgVersion::AC15) d.loaded = m.read_bit();
    if (dwg >= DwgVersion::AC18 && plain) d.owned_object_count = static_cast<std::int32_t>(r.read_count());
    d.base_point = read_3bd(r);
    d.xref_path = read_record_text(r);
    if (dwg >= DwgVersion::AC15) {
        // One non-zero byte per insert handle; a zero byte (or the end of
        // the data, which reads as zero) ends the list.
        for (;;) {
            const std::uint8_t b = m.read_byte();
            if (b == 0) break;
            d.insert_count_bytes.push_back(b);
        }
        d.description = read_record_text(r);
        const std::int64_t size = r.read_count();
        d.preview_size = static_cast<std::int32_t>(size);
        for (std::int64_t i = 0; i < size; ++i) d.preview.push_back(m.read_byte());
    }
    if (dwg >= DwgVersion::AC21) {
        d.insert_units = m.read_bit_short();
        d.explodable = m.read_bit();
        d.block_scaling = m.read_byte();
    }
    d.xref_block = read_h(r);
    d.block_entity = read_h(r);
    if (dwg <= DwgVersion::AC15 && plain) {
        d.first_entity = read_h(r);
        d.last_entity = read_h(r);
    }
    if (d.owned_object_count && *d.owned_object_count > 0)
        for (std::int32_t i = 0; i < *d.owned_object_count; ++i) d.owned_entities.push_back(read_h(r));
    d.end_block_entity = read_h(r);
    if (dwg >= DwgVersion::AC15) {
        for (std::size_t i = 0; i < d.insert_count_bytes.size(); ++i) d.inserts.push_back(read_h(r));
        d.layout = read_h(r);
    }
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::tables
