// Sun, sun study, light list, render records, render settings, render
// environments and backgrounds from their collected groups.

#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"
#include "plotwerk/io/dxf/reader/class_object_reader.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::reader {

namespace c = objects::class_object;
using class_kinds::Under;

c::RenderSettings class_dxf_render_settings(ClassDxfFields& fields, bool read_predefined, bool plus_one_at_ac1027,
                                            DxfVersion version) {
    const Under u{fields, "AcDbRenderSettings"};
    c::RenderSettings s;
    const auto raw = static_cast<std::uint32_t>(u.i32(90));
    s.name = u.text(1);
    s.fog_enabled = u.flag(290);
    s.fog_background_enabled = u.flag(290);
    s.backfaces_enabled = u.flag(290);
    s.environment_image_enabled = u.flag(290);
    s.environment_image_file = u.text(1);
    s.description = u.text(1);
    s.display_index = u.i32(90);
    if (read_predefined) s.predefined = u.flag(290);
    // One stored value means one thing whatever the file's version; the
    // writer undoes this. Wrapping, never overflowing.
    std::uint32_t adjusted = raw;
    if (plus_one_at_ac1027 && version == DxfVersion::AC1027) adjusted = raw + 1u;
    if (!plus_one_at_ac1027 && version > DxfVersion::AC1024) adjusted = raw - 1u;
    s.class_version = static_cast<std::int32_t>(adjusted);
    return s;
}

namespace {

// Seconds past midnight as the milliseconds the model keeps.
std::int32_t milliseconds(std::int32_t seconds) {
    return support::saturating_cast<std::int32_t>(static_cast<std::int64_t>(seconds) * 1000);
}

DxfResult<ClassObjectData> sun(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbSun"};
    c::Sun s;
    s.class_version = u.i32(90);
    s.is_on = u.flag(290);
    s.color = u.color(63);
    s.intensity = u.real(40);
    s.has_shadows = u.flag(291);
    s.julian_day = u.i32(91);
    s.time_ms = milliseconds(u.i32(92));
    s.daylight_saving = u.flag(292);
    s.shadow_type = u.i32(70);
    s.shadow_map_size = u.i16(71);
    s.shadow_softness = u.byte16(280);
    return s;
}

DxfResult<ClassObjectData> sun_study(ClassDxfFields& f, DxfVersion) {
    constexpr std::int64_t kListCap = 10000;
    const Under u{f, "AcDbSunStudy"};
    c::SunStudy s;
    s.class_version = u.i32(90);
    s.name = u.text(1);
    s.description = u.text(2);
    s.output_type = u.i32(70);
    // Only a sheet-set study has these; otherwise the next 290 is an hour.
    if (s.output_type == 0) {
        s.use_subset = u.flag(290);
        s.sheet_set_name = u.text(3);
        s.sheet_subset_name = u.text(4);
    }
    s.select_dates_from_calendar = u.flag(291);
    u.entries(u.count(91, kListCap), 90, [&] {
        c::SunStudyDate d;
        d.julian_day = u.i32(90);
        d.time_ms = milliseconds(u.i32(90));
        s.dates.push_back(d);
    });
    s.select_range_of_dates = u.flag(292);
    s.range_start_time = u.i32(93);
    s.range_end_time = u.i32(94);
    s.range_interval = u.i32(95);
    // The hour count travels in a second 91.
    u.entries(u.count(91, kListCap), 290, [&] { s.hours.push_back(u.flag(290)); });
    s.shade_plot_type = u.i32(74);
    s.viewports_per_page = u.i32(75);
    s.viewport_rows = u.i32(76);
    s.viewport_columns = u.i32(77);
    s.spacing = u.real(40);
    s.lock_viewports = u.flag(293);
    s.label_viewports = u.flag(294);
    s.page_setup_wizard = u.handle(340);
    s.view = u.handle(341);
    s.visual_style = u.handle(342);
    s.text_style = u.handle(343);
    return s;
}

DxfResult<ClassObjectData> light_list(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbLightList"};
    c::LightList l;
    l.class_version = u.i32(90);
    // The light handles travel in group 5 inside the subclass.
    u.entries(u.count(90), 5, [&] {
        c::LightListEntry e;
        e.light = u.handle(5);
        e.name = u.text(1);
        l.lights.push_back(std::move(e));
    });
    return l;
}

DxfResult<ClassObjectData> render_entry(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbRenderEntry"};
    c::RenderEntry e;
    e.class_version = u.i32(90);
    e.image_file = u.text(1);
    e.preset_name = u.text(1);
    e.view_name = u.text(1);
    e.dimension_x = u.i32(90);
    e.dimension_y = u.i32(90);
    for (std::int16_t& v : e.start_time) v = u.i16(70);
    for (std::int16_t& v : e.end_time) v = u.i16(70);
    e.render_time = u.real(40);
    for (std::int32_t* v : {&e.memory_amount, &e.material_count, &e.light_count, &e.triangle_count, &e.display_index})
        *v = u.i32(90);
    return e;
}

DxfResult<ClassObjectData> render_global(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbRenderGlobal"};
    c::RenderGlobal g;
    g.class_version = u.i32(90);
    g.procedure = u.i32(90);
    g.destination = u.i32(90);
    g.save_enabled = u.flag(290);
    g.save_file = u.text(1);
    g.image_width = u.i32(90);
    g.image_height = u.i32(90);
    g.predefined_presets_first = u.flag(290);
    g.high_info_level = u.flag(290);
    return g;
}

DxfResult<ClassObjectData> render_settings(ClassDxfFields& f, DxfVersion version) {
    return class_dxf_render_settings(f, version >= DxfVersion::AC1027, false, version);
}

DxfResult<ClassObjectData> mental_ray_render_settings(ClassDxfFields& f, DxfVersion version) {
    c::MentalRayRenderSettings s;
    s.base = class_dxf_render_settings(f, false, false, version);
    const Under u{f, "AcDbMentalRayRenderSettings"};
    s.class_version = u.i32(90);
    s.sampling_minimum = u.i32(90);
    s.sampling_maximum = u.i32(90);
    s.sampling_filter_type = u.i16(70);
    s.filter_width = u.real(40);
    s.filter_height = u.real(40);
    for (double& v : s.sampling_contrast_color) v = u.real(40);
    s.shadow_mode = u.i16(70);
    s.shadow_maps_enabled = u.flag(290);
    s.ray_tracing_enabled = u.flag(290);
    s.ray_trace_depth_reflection = u.i32(90);
    s.ray_trace_depth_refraction = u.i32(90);
    s.ray_trace_depth_maximum = u.i32(90);
    s.global_illumination_enabled = u.flag(290);
    s.photons_per_sample = u.i32(90);
    s.photon_radius_enabled = u.flag(290);
    s.photon_radius = u.real(40);
    s.photons_per_light = u.i32(90);
    s.photon_depth_reflection = u.i32(90);
    s.photon_depth_refraction = u.i32(90);
    s.photon_depth_maximum = u.i32(90);
    s.final_gathering_enabled = u.flag(290);
    s.final_gathering_rays = u.i32(90);
    s.final_gathering_radius_minimum_enabled = u.flag(290);
    s.final_gathering_radius_maximum_enabled = u.flag(290);
    s.final_gathering_radius_in_pixels = u.flag(290);
    s.final_gathering_radius_minimum = u.real(40);
    s.final_gathering_radius_maximum = u.real(40);
    s.light_luminance_scale = u.real(40);
    s.diagnostic_mode = u.i16(70);
    s.diagnostic_grid_mode = u.i16(70);
    s.diagnostic_grid_size = u.real(40);
    s.diagnostic_photon_mode = u.i16(70);
    s.diagnostic_bsp_mode = u.i16(70);
    s.export_mi_enabled = u.flag(290);
    s.mi_file = u.text(1);
    s.tile_size = u.i32(90);
    s.tile_order = u.i16(70);
    s.memory_limit = u.i32(90);
    s.energy_conservation_enabled = u.flag(290);
    s.shadow_sample_multiplier = u.real(40);
    return s;
}

DxfResult<ClassObjectData> rapid_rt_render_settings(ClassDxfFields& f, DxfVersion version) {
    c::RapidRtRenderSettings s;
    s.base = class_dxf_render_settings(f, false, true, version);
    const Under u{f, "AcDbRapidRTRenderSettings"};
    s.class_version = u.i32(90);
    s.render_target = u.i32(70);
    s.render_level = u.i32(90);
    s.render_time = u.i32(90);
    s.lighting_model = u.i32(70);
    s.filter_type = u.i32(70);
    s.filter_width = u.real(40);
    s.filter_height = u.real(40);
    // Its own last flag stands for the shared block's predefined flag.
    s.base.predefined = u.flag(290);
    return s;
}

DxfResult<ClassObjectData> render_environment(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbRenderEnvironment"};
    c::RenderEnvironment e;
    e.class_version = u.i32(90);
    e.fog_enabled = u.flag(290);
    e.fog_background_enabled = u.flag(290);
    for (std::uint8_t& v : e.fog_color) v = u.byte16(280);
    e.fog_density_near = u.real(40);
    e.fog_density_far = u.real(40);
    e.fog_distance_near = u.real(40);
    e.fog_distance_far = u.real(40);
    e.environment_image_enabled = u.flag(290);
    e.environment_image_file = u.text(1);
    return e;
}

DxfResult<ClassObjectData> ibl_background(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbIBLBackground"};
    c::IblBackground b;
    b.class_version = u.i32(90);
    b.enabled = u.flag(290);
    b.image_file = u.text(1);
    b.rotation = u.real(40);
    b.display_image = u.flag(290);
    b.secondary_background = u.handle(340);
    return b;
}

DxfResult<ClassObjectData> gradient_background(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbGradientBackground"};
    c::GradientBackground b;
    b.class_version = u.i32(90);
    b.color_top = u.i32(90);
    b.color_middle = u.i32(91);
    b.color_bottom = u.i32(92);
    b.horizon = u.real(140);
    b.height = u.real(141);
    b.rotation = u.real(142);
    return b;
}

DxfResult<ClassObjectData> ground_plane_background(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbGroundPlaneBackground"};
    c::GroundPlaneBackground b;
    b.class_version = u.i32(90);
    b.color_sky_zenith = u.i32(90);
    b.color_sky_horizon = u.i32(91);
    b.color_underground_horizon = u.i32(92);
    b.color_underground_azimuth = u.i32(93);
    b.color_near = u.i32(94);
    b.color_far = u.i32(95);
    return b;
}

DxfResult<ClassObjectData> image_background(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbImageBackground"};
    c::ImageBackground b;
    b.class_version = u.i32(90);
    b.image_file = u.text(300);
    b.fit_to_screen = u.flag(290);
    b.maintain_aspect_ratio = u.flag(291);
    b.use_tiling = u.flag(292);
    b.offset.x = u.real(140);
    b.offset.y = u.real(141);
    b.scale.x = u.real(142);
    b.scale.y = u.real(143);
    return b;
}

DxfResult<ClassObjectData> sky_background(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbSkyBackground"};
    c::SkyBackground b;
    b.class_version = u.i32(90);
    b.sun = u.handle(340);
    return b;
}

DxfResult<ClassObjectData> solid_background(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbSolidBackground"};
    c::SolidBackground b;
    b.class_version = u.i32(90);
    b.color = u.i32(90);
    return b;
}

constexpr class_kinds::NamedKind kKinds[] = {
    {"SUN", sun},
    {"SUNSTUDY", sun_study},
    {"LIGHTLIST", light_list},
    {"RENDERENTRY", render_entry},
    {"RENDERGLOBAL", render_global},
    {"RENDERSETTINGS", render_settings},
    {"MENTALRAYRENDERSETTINGS", mental_ray_render_settings},
    {"RAPIDRTRENDERSETTINGS", rapid_rt_render_settings},
    {"RENDERENVIRONMENT", render_environment},
    {"RAPIDRTRENDERENVIRONMENT", ibl_background},
    {"IBL_BACKGROUND", ibl_background},
    {"GRADIENT_BACKGROUND", gradient_background},
    {"GROUND_PLANE_BACKGROUND", ground_plane_background},
    {"IMAGE_BACKGROUND", image_background},
    {"SKYLIGHT_BACKGROUND", sky_background},
    {"SOLID_BACKGROUND", solid_background},
};

}  // namespace

std::span<const class_kinds::NamedKind> class_kinds::scene_kinds() noexcept { return kKinds; }

}  // namespace plotwerk::io::dxf::reader
