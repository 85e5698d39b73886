// The view, UCS and viewport records: the view, its lighting and its
// coordinate system in each version's form.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;

namespace {

void write_point3(DwgBitWriter& m, Vector3 p) { m.write_3bit_double({p.x, p.y, p.z}); }

}  // namespace

// Writes the run of fields that view and viewport records have in common, at the current position
// of the main stream. Both write_view and write_vport call it straight after the record start, so
// a change in order or version test here alters both record types.
void DwgObjectWriter::write_view_frame(const ViewFrame& f) {
    DwgBitWriter& m = merged.main();
    m.write_bit_double(f.height);
    m.write_bit_double(f.width);
    m.write_2raw_double(f.center.x, f.center.y);
    write_point3(m, f.target);
    write_point3(m, f.direction);
    m.write_bit_double(f.twist);
    m.write_bit_double(f.lens_length);
    m.write_bit_double(f.front_clip);
    m.write_bit_double(f.back_clip);
    // The caller picks which four flags these are and in what order; a view passes its indices 0
    // to 3, a viewport 0, 1, 2 and 4.
    for (bool b : f.view_mode) m.write_bit(b);
    if (version >= DwgVersion::AC15) m.write_byte(f.render_mode);
    if (version >= DwgVersion::AC21) {
        m.write_bit(f.default_lights);
        m.write_byte(static_cast<std::uint8_t>(f.lighting_type));
        m.write_bit_double(f.brightness);
        m.write_bit_double(f.contrast);
        // The colour is held by pointer and is read only from AC21 on, where it must not be null.
        // Both callers pass the address of a member of the record being written, which outlives
        // the call.
        m.write_cm_true_color(*f.ambient);
    }
}

// After the shared frame come the paper space bit and the optional coordinate system. The handle
// stream then has to repeat the same version and association choices, because a reader decides
// from the main data which handles to expect.
void DwgObjectWriter::write_view(const View& v) {
    write_table_record_start(tc::kView, v.handle, document->views.handle(), v.name, {}, v.referenced, v.xref_resolved,
                             v.xref_dependent);
    DwgBitWriter& m = merged.main();
    DwgBitWriter& h = merged.handles();
    write_view_frame({v.height, v.width, v.center, v.target, v.direction, v.twist_angle, v.lens_length, v.front_clip,
                      v.back_clip, {v.view_mode[0], v.view_mode[1], v.view_mode[2], v.view_mode[3]}, v.render_mode,
                      v.default_lighting_on, v.default_lighting_type, v.brightness, v.contrast, &v.ambient_color});
    m.write_bit(v.in_paper_space);
    // One condition governs both the coordinate system data and its two handles, so they appear or
    // vanish together. With ucs_associated true, an AC12 record gets neither the flag nor the
    // data; an AC15 record with it false gets the flag alone.
    const bool ucs = version >= DwgVersion::AC15 && v.ucs_associated;
    if (version >= DwgVersion::AC15) m.write_bit(v.ucs_associated);
    if (ucs) {
        write_point3(m, v.ucs_origin);
        write_point3(m, v.ucs_x_axis);
        write_point3(m, v.ucs_y_axis);
        m.write_bit_double(v.elevation);
        m.write_bit_short(v.ucs_ortho_type);
    }
    if (version >= DwgVersion::AC21) m.write_bit(v.camera_plottable);
    h.write_handle(5, 0);
    if (version >= DwgVersion::AC21) {
        // The first argument is the reference code: 4 is a soft pointer, 5 a hard pointer and 3 a
        // hard owner.
        h.write_handle(4, v.background_handle.value);
        h.write_handle(5, v.visual_style_handle.value);
        h.write_handle(3, v.sun_handle.value);
    }
    if (ucs) {
        // Base comes before named here and in write_ucs, but write_vport uses the reverse order.
        h.write_handle(5, v.base_ucs_handle.value);
        h.write_handle(5, v.named_ucs_handle.value);
    }
    // Has its own version test because the coordinate system handles, when present, stand between
    // this one and the AC21 group above.
    if (version >= DwgVersion::AC21) h.write_handle(4, v.live_section_handle.value);
    (void)register_object(v.handle);
}

// The origin and axes are written for every version. The AC15 test appears twice, once for the
// main data and once for the handles, and the two must stay in step.
void DwgObjectWriter::write_ucs(const Ucs& u) {
    write_table_record_start(tc::kUcs, u.handle, document->ucss.handle(), u.name, {}, u.referenced, u.xref_resolved,
                             u.xref_dependent);
    DwgBitWriter& m = merged.main();
    DwgBitWriter& h = merged.handles();
    write_point3(m, u.origin);
    write_point3(m, u.x_axis);
    write_point3(m, u.y_axis);
    if (version >= DwgVersion::AC15) {
        m.write_bit_double(u.elevation);
        m.write_bit_short(u.value79);
        m.write_bit_short(u.ortho_type);
    }
    h.write_handle(5, 0);
    if (version >= DwgVersion::AC15) {
        h.write_handle(5, u.base_ucs_handle.value);
        h.write_handle(5, u.named_ucs_handle.value);
    }
    (void)register_object(u.handle);
}

// The viewport stores a height and an aspect ratio, so the width for the shared frame is derived:
// height 10 with ratio 1.5 gives 15. The fields special to viewports follow the frame, then the
// handles.
void DwgObjectWriter::write_vport(const VPort& v) {
    write_table_record_start(tc::kVPort, v.handle, document->vports.handle(), v.name, {}, v.referenced, v.xref_resolved,
                             v.xref_dependent);
    DwgBitWriter& m = merged.main();
    DwgBitWriter& h = merged.handles();
    // The view mode flags by DXF bit: 1, 2, 4 and 16; bit 8 is UCS follow.
    write_view_frame({v.view_height, v.view_height * v.aspect_ratio, v.view_center, v.view_target, v.view_direction,
                      v.twist_angle, v.lens_length, v.front_clip, v.back_clip,
                      {v.view_mode[0], v.view_mode[1], v.view_mode[2], v.view_mode[4]}, v.render_mode,
                      v.default_lighting_on, v.default_lighting_type, v.brightness, v.contrast, &v.ambient_color});
    m.write_2raw_double(v.lower_left.x, v.lower_left.y);
    m.write_2raw_double(v.upper_right.x, v.upper_right.y);
    // Index 3, left out of the flags given to the frame, gets its own bit after the two corners.
    m.write_bit(v.view_mode[3]);
    m.write_bit_short(v.circle_zoom_percent);
    m.write_bit(v.fast_zoom);
    m.write_bit(v.ucs_icon[0]);
    m.write_bit(v.ucs_icon[1]);
    m.write_bit(v.grid_on);
    m.write_2raw_double(v.grid_spacing.x, v.grid_spacing.y);
    m.write_bit(v.snap_on);
    m.write_bit(v.snap_style);
    m.write_bit_short(v.snap_isopair);
    m.write_bit_double(v.snap_angle);
    m.write_2raw_double(v.snap_base_point.x, v.snap_base_point.y);
    m.write_2raw_double(v.snap_spacing.x, v.snap_spacing.y);
    if (version >= DwgVersion::AC15) {
        m.write_bit(false);
        m.write_bit(v.ucs_per_viewport);
        // Unlike in a view, the coordinate system is written for every viewport from AC15 on, with
        // no association flag to leave it out.
        write_point3(m, v.ucs_origin);
        write_point3(m, v.ucs_x_axis);
        write_point3(m, v.ucs_y_axis);
        m.write_bit_double(v.elevation);
        m.write_bit_short(v.ucs_ortho_type);
    }
    if (version >= DwgVersion::AC21) {
        int grid = 0;
        // Packs the four flags into one number with index 0 as the lowest bit: flags 0 and 2 set
        // give 1 + 4 = 5. The largest result is 15, so the cast to 16 bits loses nothing.
        for (int i = 0; i < 4; ++i) grid |= v.grid_flags[i] ? (1 << i) : 0;
        m.write_bit_short(static_cast<std::int16_t>(grid));
        m.write_bit_short(v.grid_major);
    }
    h.write_handle(5, 0);
    if (version >= DwgVersion::AC21) {
        h.write_handle(4, v.background_handle.value);
        h.write_handle(5, v.visual_style_handle.value);
        h.write_handle(3, v.sun_handle.value);
    }
    if (version >= DwgVersion::AC15) {
        // Named comes before base, the opposite of write_view and write_ucs. Both handles are of
        // the same kind, so swapping them would still read without error but exchange their
        // meaning.
        h.write_handle(5, v.named_ucs_handle.value);
        h.write_handle(5, v.base_ucs_handle.value);
    }
    (void)register_object(v.handle);
}

}  // namespace plotwerk::io::dwg
