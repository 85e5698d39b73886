// Class-backed objects of the rendered scene: backgrounds, sun studies,
// light lists, section managers and settings, and the render settings,
// environments, entries and globals.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_class_bodies.hpp"

#include <algorithm>

namespace plotwerk::io::dwg::class_body {
namespace {

namespace c = object_reader::class_object;

void body(Out& o, const c::GradientBackground& b) {
    o.bl(b.class_version);
    o.bl(b.color_top);
    o.bl(b.color_middle);
    o.bl(b.color_bottom);
    o.bd(b.horizon);
    o.bd(b.height);
    o.bd(b.rotation);
}

// All seven values go out as BL in the order of the braced list. The list needs a single element
// type, so a member that isn't std::int32_t can't simply be added to it.
void body(Out& o, const c::GroundPlaneBackground& b) {
    for (std::int32_t v : {b.class_version, b.color_sky_zenith, b.color_sky_horizon, b.color_underground_horizon,
                           b.color_underground_azimuth, b.color_near, b.color_far})
        o.bl(v);
}

void body(Out& o, const c::IblBackground& b) {
    o.bl(b.class_version);
    o.b(b.enabled);
    o.t(b.image_file);
    o.bd(b.rotation);
    o.b(b.display_image);
    o.h(5, b.secondary_background);
}

// Offset and scale go through p2, which writes x and then y as two BDs.
void body(Out& o, const c::ImageBackground& b) {
    o.bl(b.class_version);
    o.t(b.image_file);
    o.b(b.fit_to_screen);
    o.b(b.maintain_aspect_ratio);
    o.b(b.use_tiling);
    o.p2(b.offset);
    o.p2(b.scale);
}

void body(Out& o, const c::SkyBackground& b) {
    o.bl(b.class_version);
    o.h(5, b.sun);
}

void body(Out& o, const c::SolidBackground& b) {
    o.bl(b.class_version);
    o.bl(b.color);
}

void body(Out& o, const c::SunStudy& s) {
    o.bl(s.class_version);
    o.t(s.name);
    o.t(s.description);
    o.bl(s.output_type);
    // The sheet set fields exist for output type 0 alone. The type is written just before them, so
    // a reader knows whether to expect them.
    if (s.output_type == 0) {
        o.b(s.use_subset);
        o.t(s.sheet_set_name);
        o.t(s.sheet_subset_name);
    }
    // This flag does not govern the dates below: their count and values are written whether it is
    // set or not.
    o.b(s.select_dates_from_calendar);
    o.count(s.dates.size());
    for (const c::SunStudyDate& d : s.dates) {
        o.bl(d.julian_day);
        o.bl(d.time_ms);
    }
    // Written even when false, because it tells a reader whether the three range values follow.
    o.b(s.select_range_of_dates);
    if (s.select_range_of_dates) {
        o.bl(s.range_start_time);
        o.bl(s.range_end_time);
        o.bl(s.range_interval);
    }
    // A count, then one B per hour: the values true, false, true give a count of 3 and three
    // flags.
    o.count(s.hours.size());
    for (const bool h : s.hours) o.b(h);
    o.bl(s.shade_plot_type);
    o.bl(s.viewports_per_page);
    o.bl(s.viewport_rows);
    o.bl(s.viewport_columns);
    o.bd(s.spacing);
    o.b(s.lock_viewports);
    o.b(s.label_viewports);
    o.h(5, s.page_setup_wizard);
    o.h(5, s.view);
    // The visual style and text style use handle code 2, unlike the two handles before them, which
    // use 5.
    o.h(2, s.visual_style);
    o.h(2, s.text_style);
}

// Each entry pairs the light's handle with its name, so the count covers pairs and not single
// fields.
void body(Out& o, const c::LightList& l) {
    o.bl(l.class_version);
    o.count(l.lights.size());
    for (const c::LightListEntry& e : l.lights) {
        o.h(5, e.light);
        o.t(e.name);
    }
}

void body(Out& o, const c::SectionManager& s) {
    o.b(s.requires_full_update);
    // The count is a BS: no more sections than it can hold.
    const std::size_t n = std::min<std::size_t>(s.sections.size(), 32767);
    // With 40000 sections the count is 32767 and the last 7233 are left out. The loop uses the
    // same n, so the handles always match the count.
    o.bs(static_cast<std::int16_t>(n));
    for (std::size_t i = 0; i < n; ++i) o.h(5, s.sections[i]);
}

// Repeated for each entry of a section type's geometry settings, with no length of its own, so a
// field added here shifts every later entry in the record.
void geometry_settings(Out& o, const c::SectionGeometrySettings& g) {
    o.bl(g.geometry_type);
    o.bl(g.geometry_flags);
    o.bl(g.geometry_value);
    o.cmc(g.color);
    o.t(g.layer);
    o.t(g.linetype);
    o.bd(g.linetype_scale);
    o.t(g.plot_style);
    // Present from R2000 on; for earlier versions the plot style is followed directly by the face
    // transparency.
    if (o.w.version >= DwgVersion::AC15) o.bl(g.line_weight);
    o.bs(g.face_transparency);
    o.bs(g.edge_transparency);
    o.bs(g.hatch_pattern_type);
    o.t(g.hatch_pattern_name);
    o.bd(g.hatch_angle);
    o.bd(g.hatch_scale);
    o.bd(g.hatch_spacing);
}

// Counts nest here: each type setting has its own count of source objects and, after the
// destination, its own count of geometry settings. An empty list still writes its 0.
void body(Out& o, const c::SectionSettings& s) {
    o.bl(s.section_type);
    o.count(s.type_settings.size());
    for (const c::SectionTypeSettings& t : s.type_settings) {
        o.bl(t.section_type);
        o.bl(t.generation_flags);
        o.count(t.source_objects.size());
        for (Handle h : t.source_objects) o.h(5, h);
        // The destination is a soft pointer, code 4, while the source objects above are hard
        // pointers, code 5.
        o.h(4, t.destination_object);
        o.t(t.destination_file);
        o.count(t.geometry_settings.size());
        for (const c::SectionGeometrySettings& g : t.geometry_settings) geometry_settings(o, g);
    }
}

// The class version is held with one meaning for every file version:
// the plain settings count one more from R2013 on, the RapidRT settings
// one less at R2013 only.
void write_render_settings_data(Out& o, const c::RenderSettings& s, bool rapid_rt, bool with_predefined) {
    // Unsigned, so that adding or taking one at the end of the range wraps instead of overflowing
    // a signed integer.
    const auto version = static_cast<std::uint32_t>(s.class_version);
    const DxfVersion v = o.w.dxf_version;
    std::uint32_t written = version;
    // A held version of 1 is written as 2 for plain settings from AC1027 on and as 1 before it.
    // RapidRT settings write 0 at AC1027 and 1 at any other version.
    if (!rapid_rt && v >= DxfVersion::AC1027) written = version + 1u;
    if (rapid_rt && v == DxfVersion::AC1027) written = version - 1u;
    o.bl(static_cast<std::int32_t>(written));
    o.t(s.name);
    o.b(s.fog_enabled);
    o.b(s.fog_background_enabled);
    o.b(s.backfaces_enabled);
    o.b(s.environment_image_enabled);
    o.t(s.environment_image_file);
    o.t(s.description);
    o.bl(s.display_index);
    // Optional because its place differs: plain settings end with it, RapidRT settings write it
    // after their own fields, and mental ray settings leave it out.
    if (with_predefined) o.b(s.predefined);
}

// The predefined flag appears from AC1027, the same version at which the written class version
// goes up by one.
void body(Out& o, const c::RenderSettings& s) {
    write_render_settings_data(o, s, false, o.w.dxf_version >= DxfVersion::AC1027);
}

// The base part counts as plain settings, so its class version is raised from AC1027 on. The class
// version that follows is this object's own and goes out unchanged.
void body(Out& o, const c::MentalRayRenderSettings& s) {
    write_render_settings_data(o, s.base, false, false);
    o.bl(s.class_version);
    o.bl(s.sampling_minimum);
    o.bl(s.sampling_maximum);
    o.bs(s.sampling_filter_type);
    o.bd(s.filter_width);
    o.bd(s.filter_height);
    for (double v : s.sampling_contrast_color) o.bd(v);
    o.bs(s.shadow_mode);
    o.b(s.shadow_maps_enabled);
    o.b(s.ray_tracing_enabled);
    o.bl(s.ray_trace_depth_reflection);
    o.bl(s.ray_trace_depth_refraction);
    o.bl(s.ray_trace_depth_maximum);
    o.b(s.global_illumination_enabled);
    o.bl(s.photons_per_sample);
    // The enabling flags in this body don't make fields optional: the radius is written even when
    // this one is false, and the final gathering values likewise.
    o.b(s.photon_radius_enabled);
    o.bd(s.photon_radius);
    o.bl(s.photons_per_light);
    o.bl(s.photon_depth_reflection);
    o.bl(s.photon_depth_refraction);
    o.bl(s.photon_depth_maximum);
    o.b(s.final_gathering_enabled);
    o.bl(s.final_gathering_rays);
    o.b(s.final_gathering_radius_minimum_enabled);
    o.b(s.final_gathering_radius_maximum_enabled);
    o.b(s.final_gathering_radius_in_pixels);
    o.bd(s.final_gathering_radius_minimum);
    o.bd(s.final_gathering_radius_maximum);
    o.bd(s.light_luminance_scale);
    o.bs(s.diagnostic_mode);
    o.bs(s.diagnostic_grid_mode);
    o.bd(s.diagnostic_grid_size);
    o.bs(s.diagnostic_photon_mode);
    o.bs(s.diagnostic_bsp_mode);
    o.b(s.export_mi_enabled);
    o.t(s.mi_file);
    o.bl(s.tile_size);
    o.bs(s.tile_order);
    o.bl(s.memory_limit);
    o.b(s.energy_conservation_enabled);
    o.bd(s.shadow_sample_multiplier);
}

// The base is told to leave out the predefined flag, which this body writes last, after the filter
// size. The version shift applies to the base's class version, not to the one in the list below.
void body(Out& o, const c::RapidRtRenderSettings& s) {
    write_render_settings_data(o, s.base, true, false);
    for (std::int32_t v :
         {s.class_version, s.render_target, s.render_level, s.render_time, s.lighting_model, s.filter_type})
        o.bl(v);
    o.bd(s.filter_width);
    o.bd(s.filter_height);
    o.b(s.base.predefined);
}

void body(Out& o, const c::RenderEnvironment& e) {
    o.bl(e.class_version);
    o.b(e.fog_enabled);
    o.b(e.fog_background_enabled);
    // One raw byte per colour component, with no count ahead of them.
    for (std::uint8_t v : e.fog_color) o.rc(v);
    o.bd(e.fog_density_near);
    o.bd(e.fog_density_far);
    o.bd(e.fog_distance_near);
    o.bd(e.fog_distance_far);
    o.b(e.environment_image_enabled);
    o.t(e.environment_image_file);
}

void body(Out& o, const c::RenderEntry& e) {
    o.bl(e.class_version);
    o.t(e.image_file);
    o.t(e.preset_name);
    o.t(e.view_name);
    o.bl(e.dimension_x);
    o.bl(e.dimension_y);
    // The parts of both times are written without a count, so their number must stay what a reader
    // expects.
    for (std::int16_t v : e.start_time) o.bs(v);
    for (std::int16_t v : e.end_time) o.bs(v);
    o.bd(e.render_time);
    for (std::int32_t v : {e.memory_amount, e.material_count, e.light_count, e.triangle_count, e.display_index})
        o.bl(v);
}

void body(Out& o, const c::RenderGlobal& g) {
    o.bl(g.class_version);
    o.bl(g.procedure);
    o.bl(g.destination);
    o.b(g.save_enabled);
    // The file name is written whether or not saving is enabled.
    o.t(g.save_file);
    o.bl(g.image_width);
    o.bl(g.image_height);
    o.b(g.predefined_presets_first);
    o.b(g.high_info_level);
}

}  // namespace

// Picks the body overload by the type the value holds. Returns false with nothing written when the
// type isn't listed, which lets write_class_object go on to the next family. A new kind needs both
// an overload and an entry in this list; the overload alone would not be reached.
bool write_scene_body(Out& o, const object_reader::ClassObjectData& data) {
    return write_one_of<c::GradientBackground, c::GroundPlaneBackground, c::IblBackground, c::ImageBackground,
                        c::SkyBackground, c::SolidBackground, c::SunStudy, c::LightList, c::SectionManager,
                        c::SectionSettings, c::RenderSettings, c::MentalRayRenderSettings, c::RapidRtRenderSettings,
                        c::RenderEnvironment, c::RenderEntry, c::RenderGlobal>(
        data, [&](const auto& v) { body(o, v); });
}

}  // namespace plotwerk::io::dwg::class_body
