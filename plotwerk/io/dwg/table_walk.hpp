#pragma once
// The bodies of the DWG symbol-table records after their name and flags:
// one walk per kind over the two directions of record_walk.hpp, so that
// each field, its code and its version gate are stated once.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/typed_fields.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/io/dwg/record_walk.hpp"
#include "plotwerk/types/line_weight.hpp"

namespace plotwerk::io::dwg::table_walk {

namespace tables = object_reader::tables;

// The directions and the helpers every walk uses.
using namespace record_walk;

// The packed external-reference flags: up to R2004 the record's first flag
// bit (tables::kRecordFlagBit), the xref index (256 when resolved) and the
// dependent bit; from R2007 on only the index, which stands for resolved
// and dependent together.
template <typename Io, typename B>
void xref_flags(Io& io, B& record_flag, B& resolved, B& dependent) {
    if (io.version >= DwgVersion::AC21) {
        std::int16_t index = resolved || dependent ? 256 : 0;
        io.bs(index);
        if constexpr (Io::kReads) {
            record_flag = false;
            resolved = dependent = index == 256;
        }
        return;
    }
    io.b(record_flag);
    std::int16_t index = resolved ? 256 : 0;
    io.bs(index);
    if constexpr (Io::kReads) resolved = index == 256;
    io.b(dependent);
}

// The R13/R14 dimension style: bits and raw bytes, the arrow blocks by
// name.
template <typename Io>
void dimstyle_r13(Io& io, tables::DimStyleData& d) {
    bits(io, d.dimtol, d.dimlim, d.dimtih, d.dimtoh, d.dimse1, d.dimse2, d.dimalt, d.dimtofl, d.dimsah,
         d.dimtix, d.dimsoxd);
    raw_bytes(io, d.dimaltd, d.dimzin);
    bits(io, d.dimsd1, d.dimsd2);
    raw_bytes(io, d.dimtolj, d.dimjust, d.dimfit);
    io.b(d.dimupt);
    raw_bytes(io, d.dimtzin, d.dimaltz, d.dimalttz, d.dimtad);
    shorts(io, d.dimunit, d.dimaunit, d.dimdec, d.dimtdec, d.dimaltu, d.dimalttd);
    doubles(io, d.dimscale, d.dimasz, d.dimexo, d.dimdli, d.dimexe, d.dimrnd, d.dimdle, d.dimtp, d.dimtm,
            d.dimtxt, d.dimcen, d.dimtsz, d.dimaltf, d.dimlfac, d.dimtvp, d.dimtfac, d.dimgap);
    texts(io, d.dimpost, d.dimapost, d.dimblk_name, d.dimblk1_name, d.dimblk2_name);
    colors(io, d.dimclrd, d.dimclre, d.dimclrt);
}

// The dimension style from R2000 on, with the fields R2007 and R2010 add.
template <typename Io>
void dimstyle_r2000(Io& io, tables::DimStyleData& d) {
    fields(io, d.dimpost, d.dimapost, d.dimscale, d.dimasz, d.dimexo, d.dimdli, d.dimexe, d.dimrnd, d.dimdle,
               d.dimtp, d.dimtm);
    if (io.version >= DwgVersion::AC21) {
        fields(io, d.dimfxl, d.dimjogang, d.dimtfill);
        io.cmc(d.dimtfillclr);
    }
    fields(io, d.dimtol, d.dimlim, d.dimtih, d.dimtoh, d.dimse1, d.dimse2, d.dimtad, d.dimzin, d.dimazin);
    if (io.version >= DwgVersion::AC21) io.bs(d.dimarcsym);
    doubles(io, d.dimtxt, d.dimcen, d.dimtsz, d.dimaltf, d.dimlfac, d.dimtvp, d.dimtfac, d.dimgap,
            d.dimaltrnd);
    fields(io, d.dimalt, d.dimaltd, d.dimtofl, d.dimsah, d.dimtix, d.dimsoxd);
    colors(io, d.dimclrd, d.dimclre, d.dimclrt);
    shorts(io, d.dimadec, d.dimdec, d.dimtdec, d.dimaltu, d.dimalttd, d.dimaunit, d.dimfrac, d.dimlunit,
           d.dimdsep, d.dimtmove, d.dimjust);
    fields(io, d.dimsd1, d.dimsd2, d.dimtolj, d.dimtzin, d.dimaltz, d.dimalttz, d.dimupt, d.dimatfit);
    if (io.version >= DwgVersion::AC21) io.b(d.dimfxlon);
    if (io.version >= DwgVersion::AC24) {
        fields(io, d.dimtxtdirection, d.dimaltmzf, d.dimaltmzs, d.dimmzf, d.dimmzs);
    }
    shorts(io, d.dimlwd, d.dimlwe);
}

// The dimension style after its name and flags.
template <typename Io>
void walk(Io& io, tables::DimStyleData& d) {
    if (io.version <= DwgVersion::AC12)
        dimstyle_r13(io, d);
    else
        dimstyle_r2000(io, d);
    bool unknown = false;
    io.b(unknown);
    handles(io, 5, d.xref_block, d.dimtxsty);
    if (io.version >= DwgVersion::AC15) handles(io, 5, d.dimldrblk, d.dimblk, d.dimblk1, d.dimblk2);
    if (io.version >= DwgVersion::AC21) handles(io, 5, d.dimltype, d.dimltex1, d.dimltex2);
}

// The layer after its name and flags. The bit that follows the frozen bit
// (before AC1015) and the flag of value 2 (from AC1015 on) are set for a
// layer that is off.
template <typename Io>
void walk(Io& io, tables::LayerData& d) {
    if (io.version < DwgVersion::AC15) {
        bool off = !d.on;
        bits(io, d.frozen, off, d.frozen_in_new_viewports, d.locked);
        if constexpr (Io::kReads) d.on = !off;
    } else {
        const unsigned weight = LineWeight::from_dxf(d.line_weight).to_dwg_index();
        auto flags = static_cast<std::int16_t>((d.frozen ? 1 : 0) | (d.on ? 0 : 2) |
                                               (d.frozen_in_new_viewports ? 4 : 0) | (d.locked ? 8 : 0) |
                                               (d.plot ? 16 : 0) | (weight << 5));
        io.bs(flags);
        if constexpr (Io::kReads) {
            const auto f = static_cast<std::uint16_t>(flags);
            d.frozen = f & 1, d.on = !(f & 2), d.frozen_in_new_viewports = f & 4, d.locked = f & 8;
            d.plot = f & 16;
            d.line_weight = tables::line_weight_from_index((f >> 5) & 0x1F);
        }
    }
    io.cmc(d.color, d.color_name, d.book_name);
    io.h(d.xref_block, 5);
    if (io.version >= DwgVersion::AC15) io.h(d.plot_style, 5);
    if (io.version >= DwgVersion::AC21) io.h(d.material, 5);
    io.h(d.line_type, 5);
    if (io.dxf >= DxfVersion::AC1027) io.h(d.extra, 5);
}

// The text style after its name and flags.
template <typename Io>
void walk(Io& io, tables::TextStyleData& d) {
    fields(io, d.vertical, d.shape_file, d.fixed_height, d.width_factor, d.oblique_angle);
    io.rc(d.generation_flags);
    fields(io, d.last_height, d.font_name, d.big_font_name);
    io.h(d.xref_block, 5);
}

// The line type after its name and flags; `area` is the strings area of
// the text dashes, which the reader decodes and the writer fills (256
// bytes before AC1021; from then on 512, and only with a text dash).
template <typename Io>
void walk(Io& io, tables::LinetypeData& d, std::vector<std::byte>& area) {
    fields(io, d.description, d.pattern_length);
    io.rc(d.alignment);
    auto dashes = static_cast<std::uint8_t>(d.segments.size());
    io.rc(dashes);
    bool any_text = false;
    items(io, d.segments, dashes, Until::MainFailure, [&](tables::LinetypeSegment& s) {
        fields(io, s.length, s.shape_number);
        io.rd(s.x_offset);
        io.rd(s.y_offset);
        fields(io, s.scale, s.rotation, s.flags);
        any_text = any_text || (s.flags & 2);
    });
    if (io.version < DwgVersion::AC21)
        io.bytes(area, 256);
    else if (any_text)
        io.bytes(area, 512);
    io.h(d.xref_block, 5);
    items(io, d.shape_styles, d.segments.size(), Until::Count, [&](Handle& h) { io.h(h, 5); });
}

// The view fields that VPORT and VIEW share: height, second size (a
// viewport's width, a view's width), centre, target, direction, twist,
// lens, clips, the four view-mode bits, the render mode and the R2007
// lighting values.
template <typename Io, typename D>
void view_geometry(Io& io, D& d, double& second_size, DwgPoint3& target, double& twist) {
    fields(io, d.view_height, second_size, d.view_center, target, d.view_direction, twist, d.lens_length,
               d.front_clip, d.back_clip);
    for (bool& b : d.view_mode) io.b(b);
    if (io.version >= DwgVersion::AC15) io.rc(d.render_mode);
    if (io.version >= DwgVersion::AC21) {
        default_lighting(io, d);
        io.cmc(d.ambient_color);
    }
}

// The handles that VPORT and VIEW share: the xref block, and from AC1021
// on the background, visual style and sun.
template <typename Io, typename D>
void view_handles(Io& io, D& d) {
    io.h(d.xref_block, 5);
    if (io.version >= DwgVersion::AC21) {
        io.h(d.background, 4);
        io.h(d.visual_style, 5);
        io.h(d.sun, 3);
    }
}

// A coordinate system's origin and axes.
template <typename Io, typename D>
void ucs_axes(Io& io, D& d) {
    fields(io, d.ucs_origin, d.ucs_x_axis, d.ucs_y_axis);
}

// The viewport after its name and flags. Its second size is the view's
// width, which the drawing keeps as a ratio.
template <typename Io>
void walk(Io& io, tables::VPortData& d) {
    view_geometry(io, d, d.aspect_ratio, d.view_target, d.view_twist);
    fields(io, d.lower_left, d.upper_right, d.ucs_follow, d.circle_zoom, d.fast_zoom, d.ucs_icon[0],
               d.ucs_icon[1], d.grid_on, d.grid_spacing, d.snap_on, d.snap_style, d.snap_isopair,
               d.snap_rotation, d.snap_base, d.snap_spacing);
    if (io.version >= DwgVersion::AC15) {
        bits(io, d.extra_ucs_flag, d.ucs_per_viewport);
        ucs_axes(io, d);
        fields(io, d.ucs_elevation, d.ucs_ortho_type);
    }
    if (io.version >= DwgVersion::AC21) shorts(io, d.grid_flags, d.grid_major);
    view_handles(io, d);
    if (io.version >= DwgVersion::AC15) handles(io, 5, d.named_ucs, d.base_ucs);
}

// The view after its name and flags; its coordinate system from AC1015 on,
// when it has one.
template <typename Io>
void walk(Io& io, tables::ViewData& d) {
    view_geometry(io, d, d.view_width, d.target, d.twist);
    io.b(d.paper_space);
    if (io.version >= DwgVersion::AC15) {
        io.b(d.has_ucs);
        if (d.has_ucs) {
            ucs_axes(io, d);
            fields(io, d.ucs_elevation, d.ucs_ortho_view_type);
        }
    }
    if (io.version >= DwgVersion::AC21) io.b(d.camera_plottable);
    view_handles(io, d);
    if (io.version >= DwgVersion::AC15 && d.has_ucs) handles(io, 5, d.base_ucs, d.named_ucs);
    if (io.version >= DwgVersion::AC21) io.h(d.live_section, 4);
}

// The user coordinate system after its name and flags.
template <typename Io>
void walk(Io& io, tables::UcsData& d) {
    fields(io, d.origin, d.x_axis, d.y_axis);
    if (io.version >= DwgVersion::AC15) {
        fields(io, d.elevation, d.ortho_view_type, d.ortho_type);
    }
    io.h(d.xref_block, 5);
    if (io.version >= DwgVersion::AC15) handles(io, 5, d.base_ucs, d.named_ucs);
}

// The application after its name and flags.
template <typename Io>
void walk(Io& io, tables::AppIdData& d) {
    io.rc(d.raw_byte);
    io.h(d.xref_block, 5);
}

// The viewport entity header after its name: its own flags, whatever the
// version, and its on bit.
template <typename Io>
void walk(Io& io, tables::VxTableRecordData& d) {
    io.b(d.record_flag);
    std::int16_t index = d.xref_resolved ? 256 : 0;
    io.bs(index);
    if constexpr (Io::kReads) d.xref_resolved = index == 256;
    bits(io, d.xref_dependent, d.on);
    io.h(d.xref_block, 5);
    io.h(d.viewport_entity, 4);
    io.h(d.previous_record, 5);
}

// The insert-count bytes: one non-zero byte per insert handle; a zero
// byte (or the end of the data, which reads as zero) ends the list.
template <typename Io>
void insert_count_bytes(Io& io, std::vector<std::uint8_t>& list) {
    if constexpr (Io::kReads) {
        list.clear();
        for (std::uint8_t b = 0;;) {
            io.rc(b);
            if (b == 0) break;
            list.push_back(b);
        }
    } else {
        for (std::uint8_t& b : list) io.rc(b);
        std::uint8_t end = 0;
        io.rc(end);
    }
}

// The block header after its name and flags. An external reference lists
// no entities; one insert-count byte precedes each insert handle.
template <typename Io>
void walk(Io& io, tables::BlockHeaderData& d) {
    bits(io, d.anonymous, d.has_attributes, d.is_xref, d.is_xref_overlay);
    const bool plain = !d.is_xref && !d.is_xref_overlay;
    if (io.version >= DwgVersion::AC15) io.b(d.loaded);
    if (io.version >= DwgVersion::AC18 && plain) io.count(d.owned_object_count);
    fields(io, d.base_point, d.xref_path);
    if (io.version >= DwgVersion::AC15) {
        insert_count_bytes(io, d.insert_count_bytes);
        io.t(d.description);
        io.count(d.preview_size);
        io.bytes(d.preview, static_cast<std::size_t>(std::max(d.preview_size.value_or(0), 0)));
    }
    if (io.version >= DwgVersion::AC21) {
        fields(io, d.insert_units, d.explodable);
        io.rc(d.block_scaling);
    }
    io.h(d.xref_block, 5);
    io.h(d.block_entity, 3);
    if (io.version <= DwgVersion::AC15 && plain) handles(io, 4, d.first_entity, d.last_entity);
    const std::int32_t owned = d.owned_object_count.value_or(0);
    items(io, d.owned_entities, static_cast<std::size_t>(std::max(owned, 0)), Until::Count,
          [&](Handle& h) { io.h(h, 3); });
    io.h(d.end_block_entity, 3);
    if (io.version >= DwgVersion::AC15) {
        items(io, d.inserts, d.insert_count_bytes.size(), Until::Count, [&](Handle& h) { io.h(h, 4); });
        io.h(d.layout, 5);
    }
}

// Writes a record body by its walk.
template <typename D>
void write_body(DwgMergedWriter& w, DwgVersion version, DxfVersion dxf, D& d) {
    Writing io{w, version, dxf};
    walk(io, d);
}

}  // namespace plotwerk::io::dwg::table_walk
