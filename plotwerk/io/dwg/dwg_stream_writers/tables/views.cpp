// The view, UCS and viewport records: records made from the drawing's
// entries, walked as the reader walks them.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/table_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace tables = object_reader::tables;

namespace {

DwgPoint3 p3(Vector3 p) { return {p.x, p.y, p.z}; }
std::array<double, 2> p2(Vector2 p) { return {p.x, p.y}; }

// The lighting both kinds of view carry.
template <typename D, typename S>
void copy_lighting(D& d, const S& s) {
    // Works for View and VPort alike because both entries, and both records, use the same names
    // for these fields. Renaming one of them on one side only stops this from compiling.
    d.render_mode = s.render_mode;
    d.use_default_lights = s.default_lighting_on;
    d.default_lighting_type = static_cast<std::uint8_t>(s.default_lighting_type);
    d.brightness = s.brightness, d.contrast = s.contrast, d.ambient_color = s.ambient_color;
    d.background = s.background_handle, d.visual_style = s.visual_style_handle, d.sun = s.sun_handle;
    d.ucs_origin = p3(s.ucs_origin), d.ucs_x_axis = p3(s.ucs_x_axis), d.ucs_y_axis = p3(s.ucs_y_axis);
    d.named_ucs = s.named_ucs_handle, d.base_ucs = s.base_ucs_handle;
}

// The record of an entry of one of these tables: its head from the
// entry's name and xref flags, then the body made from the entry.
template <typename E, typename D>
void write_entry(DwgObjectWriter& w, std::int16_t type, Handle table, const E& e, D& d) {
    // Head, body and registration must stay in this order, since the head and the body go to the
    // same output one after the other. No extra blocks are passed, so these entries add no
    // extended data of their own here.
    w.write_table_record_start(type, e.handle, table, e.name, {}, tables::kRecordFlagBit, e.xref_resolved,
                               e.xref_dependent);
    table_walk::write_body(w.merged, w.version, w.dxf_version, d);
    (void)w.register_object(e.handle);
}

}  // namespace

// Fills the record completely before write_entry sends anything out. The fields shared with
// viewports come from copy_lighting, and the rest are set here.
void DwgObjectWriter::write_view(const View& v) {
    tables::ViewData d;
    d.view_height = v.height, d.view_width = v.width, d.view_center = p2(v.center);
    d.target = p3(v.target), d.view_direction = p3(v.direction), d.twist = v.twist_angle;
    d.lens_length = v.lens_length, d.front_clip = v.front_clip, d.back_clip = v.back_clip;
    // The fourth flag goes through front_clip_at_eye_bit instead of being copied. A view has it at
    // index 3, a viewport at index 4.
    d.view_mode = {v.view_mode[0], v.view_mode[1], v.view_mode[2], tables::front_clip_at_eye_bit(v.view_mode[3])};
    copy_lighting(d, v);
    d.paper_space = v.in_paper_space;
    d.has_ucs = v.ucs_associated;
    d.ucs_elevation = v.elevation, d.ucs_ortho_view_type = v.ucs_ortho_type;
    d.camera_plottable = v.camera_plottable;
    d.live_section = v.live_section_handle;
    write_entry(*this, tc::kView, document->views.handle(), v, d);
}

// Sets its own origin, axes and UCS handles, as copy_lighting serves views and viewports only.
void DwgObjectWriter::write_ucs(const Ucs& u) {
    tables::UcsData d;
    d.origin = p3(u.origin), d.x_axis = p3(u.x_axis), d.y_axis = p3(u.y_axis);
    d.elevation = u.elevation, d.ortho_view_type = u.value79, d.ortho_type = u.ortho_type;
    d.base_ucs = u.base_ucs_handle, d.named_ucs = u.named_ucs_handle;
    write_entry(*this, tc::kUcs, document->ucss.handle(), u, d);
}

void DwgObjectWriter::write_vport(const VPort& v) {
    tables::VPortData d;
    // The record keeps the view's width, the table its ratio.
    d.view_height = v.view_height, d.aspect_ratio = v.view_height * v.aspect_ratio, d.view_center = p2(v.view_center);
    d.view_target = p3(v.view_target), d.view_direction = p3(v.view_direction), d.view_twist = v.twist_angle;
    d.lens_length = v.lens_length, d.front_clip = v.front_clip, d.back_clip = v.back_clip;
    // The view mode flags by DXF bit: 1, 2, 4 and 16; bit 8 is UCS follow.
    d.view_mode = {v.view_mode[0], v.view_mode[1], v.view_mode[2], tables::front_clip_at_eye_bit(v.view_mode[4])};
    // Index 3 is bit 8, which has its own field in the record. That is why the mode list above
    // goes from index 2 to index 4.
    d.ucs_follow = v.view_mode[3];
    copy_lighting(d, v);
    d.lower_left = p2(v.lower_left), d.upper_right = p2(v.upper_right);
    d.circle_zoom = v.circle_zoom_percent, d.fast_zoom = v.fast_zoom;
    d.ucs_icon = {v.ucs_icon[0], v.ucs_icon[1]};
    d.grid_on = v.grid_on, d.grid_spacing = p2(v.grid_spacing);
    d.snap_on = v.snap_on, d.snap_style = v.snap_style, d.snap_isopair = v.snap_isopair;
    d.snap_rotation = v.snap_angle, d.snap_base = p2(v.snap_base_point), d.snap_spacing = p2(v.snap_spacing);
    d.extra_ucs_flag = false, d.ucs_per_viewport = v.ucs_per_viewport;
    d.ucs_elevation = v.elevation, d.ucs_ortho_type = v.ucs_ortho_type;
    int grid = 0;
    // Packs the four flags with index 0 as the lowest bit: flags 0 and 2 set give 1 + 4 = 5. The
    // result is at most 15, so the narrowing cast below loses nothing.
    for (int i = 0; i < 4; ++i) grid |= v.grid_flags[i] ? (1 << i) : 0;
    d.grid_flags = static_cast<std::int16_t>(grid), d.grid_major = v.grid_major;
    write_entry(*this, tc::kVPort, document->vports.handle(), v, d);
}

}  // namespace plotwerk::io::dwg
