// The walks of the class-backed objects of the rendered scene: the sun and
// sun studies, backgrounds, light lists, section managers and settings,
// the documentation view styles and the render settings, environments,
// entries and globals.

#include "plotwerk/io/dwg/class_object_walk.hpp"

namespace plotwerk::io::dwg::class_object_walk {
namespace {

template <typename Io, Of<c::Sun> S>
void walk(Io& io, S& s) {
    io.bl(s.class_version);
    io.b(s.is_on);
    io.cmc(s.color);
    io.bd(s.intensity);
    io.b(s.has_shadows);
    io.bl(s.julian_day);
    io.bl(s.time_ms);
    io.b(s.daylight_saving);
    io.bl(s.shadow_type);
    io.bs(s.shadow_map_size);
    io.rc(s.shadow_softness);
}

template <typename Io, Of<c::SunStudy> S>
void walk(Io& io, S& s) {
    // The two lists keep at most this many entries read.
    constexpr std::int64_t kKept = 10000;
    io.bl(s.class_version);
    io.t(s.name);
    io.t(s.description);
    io.bl(s.output_type);
    // The type just walked decides whether these fields are in the record, so it must come before
    // them. For another type a reader leaves them at their defaults, and a writer drops whatever
    // they hold.
    if (s.output_type == 0) {
        io.b(s.use_subset);
        io.t(s.sheet_set_name);
        io.t(s.sheet_subset_name);
    }
    io.b(s.select_dates_from_calendar);
    // Entries past the cap are still read, only not stored: of 10050 dates, 10000 are kept and 50
    // dropped, which leaves the next flag in its place. Stopping at the cap would read that flag
    // out of a date. The writer ignores the cap.
    io.list(s.dates, [&](auto& d) {
        io.bl(d.julian_day);
        io.bl(d.time_ms);
    }, kKept);
    io.b(s.select_range_of_dates);
    // The three times are in the record only when the flag before them is set, so a range held
    // with the flag off is not written.
    if (s.select_range_of_dates) {
        io.bl(s.range_start_time);
        io.bl(s.range_end_time);
        io.bl(s.range_interval);
    }
    io.list(s.hours, [&](auto& h) { io.b(h); }, kKept);
    io.bl(s.shade_plot_type);
    io.bl(s.viewports_per_page);
    io.bl(s.viewport_rows);
    io.bl(s.viewport_columns);
    io.bd(s.spacing);
    io.b(s.lock_viewports);
    io.b(s.label_viewports);
    io.h(5, s.page_setup_wizard);
    io.h(5, s.view);
    io.h(2, s.visual_style);
    io.h(2, s.text_style);
}

template <typename Io, Of<c::GradientBackground> S>
void walk(Io& io, S& b) {
    io.bl(b.class_version);
    // The colours of this background are plain bit longs. The sun's colour goes through cmc, which
    // has its own layout, so the two operations cannot be exchanged.
    io.bl(b.color_top);
    io.bl(b.color_middle);
    io.bl(b.color_bottom);
    io.bd(b.horizon);
    io.bd(b.height);
    io.bd(b.rotation);
}

template <typename Io, Of<c::GroundPlaneBackground> S>
void walk(Io& io, S& b) {
    io.bl(b.class_version);
    io.bl(b.color_sky_zenith);
    io.bl(b.color_sky_horizon);
    io.bl(b.color_underground_horizon);
    io.bl(b.color_underground_azimuth);
    io.bl(b.color_near);
    io.bl(b.color_far);
}

template <typename Io, Of<c::IblBackground> S>
void walk(Io& io, S& b) {
    io.bl(b.class_version);
    io.b(b.enabled);
    io.t(b.image_file);
    io.bd(b.rotation);
    io.b(b.display_image);
    io.h(5, b.secondary_background);
}

template <typename Io, Of<c::ImageBackground> S>
void walk(Io& io, S& b) {
    io.bl(b.class_version);
    io.t(b.image_file);
    io.b(b.fit_to_screen);
    io.b(b.maintain_aspect_ratio);
    io.b(b.use_tiling);
    io.p2(b.offset);
    io.p2(b.scale);
}

template <typename Io, Of<c::SkyBackground> S>
void walk(Io& io, S& b) {
    io.bl(b.class_version);
    io.h(5, b.sun);
}

template <typename Io, Of<c::SolidBackground> S>
void walk(Io& io, S& b) {
    io.bl(b.class_version);
    io.bl(b.color);
}

template <typename Io, Of<c::LightList> S>
void walk(Io& io, S& l) {
    io.bl(l.class_version);
    io.list(l.lights, [&](auto& e) {
        io.h(5, e.light);
        io.t(e.name);
    });
}

// The count is a BS: no more sections than it can hold are written.
template <typename Io, Of<c::SectionManager> S>
void walk(Io& io, S& s) {
    io.b(s.requires_full_update);
    // The count is walked while the arguments are evaluated, so it is in the stream before the
    // first handle. The loop runs on the number it returns: for 40000 sections the writer puts
    // down 32767 and then exactly that many handles, which keeps count and entries in step.
    io.items(s.sections, io.bs_count(s.sections, 32767), [&](auto& h) { io.h(5, h); });
}

// The colour is a colour index before R2004.
template <typename Io, Of<c::SectionGeometrySettings> S>
void walk(Io& io, S& g) {
    io.bl(g.geometry_type);
    io.bl(g.geometry_flags);
    io.bl(g.geometry_value);
    io.cmc(g.color);
    io.t(g.layer);
    io.t(g.linetype);
    io.bd(g.linetype_scale);
    io.t(g.plot_style);
    // Files before R2000 have no line weight here; a reader leaves the default and goes straight
    // on to the transparencies.
    if (io.dwg >= DwgVersion::AC15) io.bl(g.line_weight);
    io.bs(g.face_transparency);
    io.bs(g.edge_transparency);
    io.bs(g.hatch_pattern_type);
    io.t(g.hatch_pattern_name);
    io.bd(g.hatch_angle);
    io.bd(g.hatch_scale);
    io.bd(g.hatch_spacing);
}

template <typename Io, Of<c::SectionSettings> S>
void walk(Io& io, S& s) {
    io.bl(s.section_type);
    std::int64_t n = io.count(s.type_settings);
    // Nothing follows the list, so a reader reads no entry past the fourth.
    if constexpr (Io::reading) n = std::min<std::int64_t>(n, 4);
    // The writer's count is not reduced: six entries are all written, and a reader takes the first
    // four and leaves the rest unread. That works only while this list ends the body; a field
    // added after it would need the surplus read and dropped, as the sun study's lists do.
    io.items(s.type_settings, n, [&](auto& t) {
        io.bl(t.section_type);
        io.bl(t.generation_flags);
        io.list(t.source_objects, [&](auto& h) { io.h(5, h); });
        io.h(4, t.destination_object);
        io.t(t.destination_file);
        // This calls the geometry settings' walk, which must stay declared above: it is in an
        // unnamed namespace, where argument-dependent lookup at instantiation would not find a
        // later one.
        io.list(t.geometry_settings, [&](auto& g) { walk(io, g); });
    });
}

// From R2018 the style also carries its display name (the description
// again when it has none) and flags.
template <typename Io, Of<c::ModelDocViewStyle> S>
void walk(Io& io, S& s) {
    io.bs(s.class_version);
    io.t(s.description);
    io.b(s.modified_for_recompute);
    if (io.dxf >= DxfVersion::AC1032) {
        // The fallback matters to the writer only. A style with no display name and the
        // description "Metric" is written with "Metric" twice, so it comes back with a display
        // name it did not have before. Below R2018 both fields are left out and keep their
        // defaults on reading.
        io.t_or(s.display_name, s.description);
        io.bl(s.flags);
    }
}

// What both documentation view styles start with.
template <typename Io, typename S>
void view_style_head(Io& io, S& s) {
    // The base goes first with its own class version, and the style's class version follows as a
    // separate field. The base is longer from R2018 on, so this part has no fixed length.
    walk(io, s.base);
    io.bs(s.class_version);
    io.bl(s.flags);
    io.h(5, s.identifier_style);
    io.cmc(s.identifier_color);
    io.bd(s.identifier_height);
}

// The view label part both documentation view styles carry.
template <typename Io, typename S>
void view_label(Io& io, S& s) {
    io.h(5, s.view_label_text_style);
    io.cmc(s.view_label_text_color);
    io.bd(s.view_label_text_height);
    io.bl(s.view_label_attachment);
    io.bd(s.view_label_offset);
    io.bl(s.view_label_alignment);
    io.t(s.view_label_pattern);
}

// The three types are template parameters because a writer passes const fields. The order of
// handle, weight and colour is shared by each line of both view styles.
template <typename Io, typename H, typename W, typename C>
void line(Io& io, H& line_type, W& weight, C& color) {
    io.h(5, line_type);
    io.bl(weight);
    io.cmc(color);
}

template <typename Io, Of<c::DetailViewStyle> S>
void walk(Io& io, S& s) {
    view_style_head(io, s);
    // This text comes before the arrow fields here but after them in the section view style, which
    // is why it is not part of the shared head.
    io.t(s.identifier_exclude_characters);
    io.bd(s.identifier_offset);
    io.rc(s.identifier_placement);
    io.h(5, s.arrow_symbol);
    io.cmc(s.arrow_symbol_color);
    io.bd(s.arrow_symbol_size);
    line(io, s.boundary_linetype, s.boundary_line_weight, s.boundary_line_color);
    // The label sits between the boundary and the connection line here, and after the line lengths
    // in the section view style, so it is a helper of its own that each style calls at its own
    // place.
    view_label(io, s);
    line(io, s.connection_linetype, s.connection_line_weight, s.connection_line_color);
    line(io, s.border_linetype, s.border_line_weight, s.border_line_color);
    io.rc(s.model_display_mode);
}

template <typename Io, Of<c::SectionViewStyle> S>
void walk(Io& io, S& s) {
    view_style_head(io, s);
    io.h(5, s.arrow_start_symbol);
    io.h(5, s.arrow_end_symbol);
    io.cmc(s.arrow_symbol_color);
    io.bd(s.arrow_symbol_size);
    io.t(s.identifier_exclude_characters);
    io.bd(s.arrow_symbol_extension_length);
    line(io, s.plane_linetype, s.plane_line_weight, s.plane_line_color);
    line(io, s.bend_linetype, s.bend_line_weight, s.bend_line_color);
    io.bd(s.bend_line_length);
    io.bd(s.end_line_length);
    view_label(io, s);
    io.cmc(s.hatch_color);
    io.cmc(s.hatch_background_color);
    io.t(s.hatch_pattern);
    io.bd(s.hatch_scale);
    io.bl(s.hatch_transparency);
    io.b(s.flag_a);
    io.b(s.flag_b);
    io.bl(s.identifier_position);
    io.bd(s.identifier_offset);
    io.bl(s.arrow_position);
    io.bd(s.end_line_overshoot);
    io.list(s.hatch_angles, [&](auto& a) { io.bd(a); });
}

template <typename Io, Of<c::RenderEnvironment> S>
void walk(Io& io, S& e) {
    io.bl(e.class_version);
    io.b(e.fog_enabled);
    io.b(e.fog_background_enabled);
    // One raw byte for each element the value holds, with no count before them; not a cmc colour.
    for (auto& v : e.fog_color) io.rc(v);
    io.bd(e.fog_density_near);
    io.bd(e.fog_density_far);
    io.bd(e.fog_distance_near);
    io.bd(e.fog_distance_far);
    io.b(e.environment_image_enabled);
    io.t(e.environment_image_file);
}

template <typename Io, Of<c::RenderEntry> S>
void walk(Io& io, S& e) {
    io.bl(e.class_version);
    io.t(e.image_file);
    io.t(e.preset_name);
    io.t(e.view_name);
    io.bl(e.dimension_x);
    io.bl(e.dimension_y);
    // Each part of the two times is a bit short and no count is written, so the number of parts is
    // fixed by the fields themselves.
    for (auto& v : e.start_time) io.bs(v);
    for (auto& v : e.end_time) io.bs(v);
    io.bd(e.render_time);
    io.bl(e.memory_amount);
    io.bl(e.material_count);
    io.bl(e.light_count);
    io.bl(e.triangle_count);
    io.bl(e.display_index);
}

template <typename Io, Of<c::RenderGlobal> S>
void walk(Io& io, S& g) {
    io.bl(g.class_version);
    io.bl(g.procedure);
    io.bl(g.destination);
    io.b(g.save_enabled);
    io.t(g.save_file);
    io.bl(g.image_width);
    io.bl(g.image_height);
    io.b(g.predefined_presets_first);
    io.b(g.high_info_level);
}

// The class version is held with one meaning for every file version: the
// plain settings store one more from R2013 on, the RapidRT settings one
// less at R2013 only.
template <typename Io, typename S>
void render_settings(Io& io, S& s, bool rapid_rt, bool with_predefined) {
    // The shift is added on writing and taken off on reading. Plain settings of version 1 are
    // stored as 2 from R2013 on, and 2 - 1 gives 1 again. RapidRT settings of version 2 are stored
    // as 1 at R2013: the shift is -1 as an unsigned value, so adding it wraps to one less and
    // subtracting it to one more. The arithmetic is unsigned because signed overflow would be
    // undefined.
    std::uint32_t shift = 0;
    if (!rapid_rt && io.dxf >= DxfVersion::AC1027) shift = 1u;
    if (rapid_rt && io.dxf == DxfVersion::AC1027) shift = static_cast<std::uint32_t>(-1);
    io.bl_shifted(s.class_version, shift);
    io.t(s.name);
    io.b(s.fog_enabled);
    io.b(s.fog_background_enabled);
    io.b(s.backfaces_enabled);
    io.b(s.environment_image_enabled);
    io.t(s.environment_image_file);
    io.t(s.description);
    io.bl(s.display_index);
    // The caller decides, because the bit's place differs by kind: plain settings have it here
    // from R2013 on, the RapidRT settings put it after their own fields, and the mental ray
    // settings do not store it, so there it keeps its default on reading.
    if (with_predefined) io.b(s.predefined);
}

template <typename Io, Of<c::RenderSettings> S>
void walk(Io& io, S& s) {
    render_settings(io, s, false, io.dxf >= DxfVersion::AC1027);
}

template <typename Io, Of<c::MentalRayRenderSettings> S>
void walk(Io& io, S& s) {
    // The shift for R2013 and later also applies to the version in this base; the class version on
    // the next line is the object's own and is stored as it is.
    render_settings(io, s.base, false, false);
    io.bl(s.class_version);
    io.bl(s.sampling_minimum);
    io.bl(s.sampling_maximum);
    io.bs(s.sampling_filter_type);
    io.bd(s.filter_width);
    io.bd(s.filter_height);
    // One bit double for each element, unlike the fog colour of the render environment, which is
    // held in bytes.
    for (auto& v : s.sampling_contrast_color) io.bd(v);
    io.bs(s.shadow_mode);
    io.b(s.shadow_maps_enabled);
    io.b(s.ray_tracing_enabled);
    io.bl(s.ray_trace_depth_reflection);
    io.bl(s.ray_trace_depth_refraction);
    io.bl(s.ray_trace_depth_maximum);
    io.b(s.global_illumination_enabled);
    io.bl(s.photons_per_sample);
    io.b(s.photon_radius_enabled);
    io.bd(s.photon_radius);
    io.bl(s.photons_per_light);
    io.bl(s.photon_depth_reflection);
    io.bl(s.photon_depth_refraction);
    io.bl(s.photon_depth_maximum);
    io.b(s.final_gathering_enabled);
    io.bl(s.final_gathering_rays);
    io.b(s.final_gathering_radius_minimum_enabled);
    io.b(s.final_gathering_radius_maximum_enabled);
    io.b(s.final_gathering_radius_in_pixels);
    io.bd(s.final_gathering_radius_minimum);
    io.bd(s.final_gathering_radius_maximum);
    io.bd(s.light_luminance_scale);
    io.bs(s.diagnostic_mode);
    io.bs(s.diagnostic_grid_mode);
    io.bd(s.diagnostic_grid_size);
    io.bs(s.diagnostic_photon_mode);
    io.bs(s.diagnostic_bsp_mode);
    io.b(s.export_mi_enabled);
    io.t(s.mi_file);
    io.bl(s.tile_size);
    io.bs(s.tile_order);
    io.bl(s.memory_limit);
    io.b(s.energy_conservation_enabled);
    io.bd(s.shadow_sample_multiplier);
}

// The predefined flag of the settings comes last.
template <typename Io, Of<c::RapidRtRenderSettings> S>
void walk(Io& io, S& s) {
    render_settings(io, s.base, true, false);
    io.bl(s.class_version);
    io.bl(s.render_target);
    io.bl(s.render_level);
    io.bl(s.render_time);
    io.bl(s.lighting_model);
    io.bl(s.filter_type);
    io.bd(s.filter_width);
    io.bd(s.filter_height);
    // The flag belongs to the base but is walked here. Passing true for it above as well would
    // store it twice and shift the fields between.
    io.b(s.base.predefined);
}

template <typename Io, typename V>
bool walk_scene(Io& io, V& value) {
    // The section geometry settings and the model documentation view style have walks but are not
    // listed: they are walked only as parts of the section settings and of the two view styles.
    return one_of<c::Sun, c::SunStudy, c::GradientBackground, c::GroundPlaneBackground, c::IblBackground,
                  c::ImageBackground, c::SkyBackground, c::SolidBackground, c::LightList, c::SectionManager,
                  c::SectionSettings, c::DetailViewStyle, c::SectionViewStyle, c::RenderSettings,
                  c::MentalRayRenderSettings, c::RapidRtRenderSettings, c::RenderEnvironment, c::RenderEntry,
                  c::RenderGlobal>(value, [&](auto& v) { walk(io, v); });
}

}  // namespace

// The templates above are local to this source file, so these two overloads are the way in; each
// fixes the direction, and the writer's takes the value as const.
bool walk_scene_body(Reading& io, ClassObjectData& value) { return walk_scene(io, value); }
bool walk_scene_body(Writing& io, const ClassObjectData& value) { return walk_scene(io, value); }

}  // namespace plotwerk::io::dwg::class_object_walk
