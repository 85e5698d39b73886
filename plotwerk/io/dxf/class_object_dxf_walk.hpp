#pragma once
// The DXF groups of the class-backed objects whose groups follow a fixed
// sequence, as one walk per kind that the DXF reader and the writer of
// their groups share. A direction supplies one operation per kind of
// group: the reader's takes the next value of the (marker, code) slot into
// the field, the writer's appends the group made from the field. So each
// group, its code and the subclass marker it stands under are stated once.
//
// An operation says how the reader takes its value (a 16- or 32-bit
// integer, the low byte of a 16-bit one): the reader keeps the conventions
// it had, and the writer writes the field's value whatever the width.
//
// Kinds whose groups are not a fixed sequence (the view representation,
// section settings, data tables and links, the context-data manager and
// the rest) keep a reader and a writer of their own.

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "plotwerk/objects/class_object.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::class_object_dxf {

namespace c = objects::class_object;

// A walked value of kind T, const when its groups are written.
template <typename S, typename T>
concept Of = std::same_as<std::remove_const_t<S>, T>;

// The class version of a render-settings block as the file holds it: the
// plain settings one more after R2010, the RapidRT settings one less at
// R2013 only (wrapping).
inline std::uint32_t render_settings_shift(DxfVersion version, bool rapid_rt) {
    if (rapid_rt) return version == DxfVersion::AC1027 ? static_cast<std::uint32_t>(-1) : 0u;
    return version > DxfVersion::AC1024 ? 1u : 0u;
}

template <typename Io, Of<c::Sun> S>
void walk(Io& io, S& s) {
    io.marker("AcDbSun");
    io.i32(90, s.class_version);
    io.flag(290, s.is_on);
    io.color(63, s.color);
    io.real(40, s.intensity);
    io.flag(291, s.has_shadows);
    io.i32(91, s.julian_day);
    io.seconds(92, s.time_ms);
    io.flag(292, s.daylight_saving);
    io.i32(70, s.shadow_type);
    io.i16(71, s.shadow_map_size);
    io.byte16(280, s.shadow_softness);
}

template <typename Io, Of<c::SunStudy> S>
void walk(Io& io, S& s) {
    // A reader keeps at most this many entries of each list.
    constexpr std::int64_t kListCap = 10000;
    io.marker("AcDbSunStudy");
    io.i32(90, s.class_version);
    io.text(1, s.name);
    io.text(2, s.description);
    io.i32(70, s.output_type);
    // Only a sheet-set study has these; otherwise the next 290 is an hour.
    if (s.output_type == 0) {
        io.flag(290, s.use_subset);
        io.text(3, s.sheet_set_name);
        io.text(4, s.sheet_subset_name);
    }
    io.flag(291, s.select_dates_from_calendar);
    io.list(91, s.dates, 90, [&](auto& d) {
        io.i32(90, d.julian_day);
        io.seconds(90, d.time_ms);
    }, kListCap);
    io.flag(292, s.select_range_of_dates);
    // Written with the range only; a reader takes them when they are there.
    if (io.written_if(s.select_range_of_dates)) {
        io.i32(93, s.range_start_time);
        io.i32(94, s.range_end_time);
        io.i32(95, s.range_interval);
    }
    // The hour count travels in a second 91.
    io.list(91, s.hours, 290, [&](auto& h) { io.flag(290, h); }, kListCap);
    io.i32(74, s.shade_plot_type);
    io.i32(75, s.viewports_per_page);
    io.i32(76, s.viewport_rows);
    io.i32(77, s.viewport_columns);
    io.real(40, s.spacing);
    io.flag(293, s.lock_viewports);
    io.flag(294, s.label_viewports);
    io.handle(340, s.page_setup_wizard);
    io.handle(341, s.view);
    io.handle(342, s.visual_style);
    io.handle(343, s.text_style);
}

// The light handles travel in group 5 inside the subclass.
template <typename Io, Of<c::LightList> S>
void walk(Io& io, S& l) {
    io.marker("AcDbLightList");
    io.i32(90, l.class_version);
    io.list(90, l.lights, 5, [&](auto& e) {
        io.handle(5, e.light);
        io.text(1, e.name);
    });
}

template <typename Io, Of<c::GradientBackground> S>
void walk(Io& io, S& b) {
    io.marker("AcDbGradientBackground");
    io.i32(90, b.class_version);
    io.i32(90, b.color_top);
    io.i32(91, b.color_middle);
    io.i32(92, b.color_bottom);
    io.real(140, b.horizon);
    io.real(141, b.height);
    io.real(142, b.rotation);
}

template <typename Io, Of<c::GroundPlaneBackground> S>
void walk(Io& io, S& b) {
    io.marker("AcDbGroundPlaneBackground");
    io.i32(90, b.class_version);
    io.i32(90, b.color_sky_zenith);
    io.i32(91, b.color_sky_horizon);
    io.i32(92, b.color_underground_horizon);
    io.i32(93, b.color_underground_azimuth);
    io.i32(94, b.color_near);
    io.i32(95, b.color_far);
}

template <typename Io, Of<c::IblBackground> S>
void walk(Io& io, S& b) {
    io.marker("AcDbIBLBackground");
    io.i32(90, b.class_version);
    io.flag(290, b.enabled);
    io.text(1, b.image_file);
    io.real(40, b.rotation);
    io.flag(290, b.display_image);
    io.handle(340, b.secondary_background);
}

template <typename Io, Of<c::ImageBackground> S>
void walk(Io& io, S& b) {
    io.marker("AcDbImageBackground");
    io.i32(90, b.class_version);
    io.text(300, b.image_file);
    io.flag(290, b.fit_to_screen);
    io.flag(291, b.maintain_aspect_ratio);
    io.flag(292, b.use_tiling);
    io.real(140, b.offset.x);
    io.real(141, b.offset.y);
    io.real(142, b.scale.x);
    io.real(143, b.scale.y);
}

template <typename Io, Of<c::SkyBackground> S>
void walk(Io& io, S& b) {
    io.marker("AcDbSkyBackground");
    io.i32(90, b.class_version);
    io.handle(340, b.sun);
}

template <typename Io, Of<c::SolidBackground> S>
void walk(Io& io, S& b) {
    io.marker("AcDbSolidBackground");
    io.i32(90, b.class_version);
    io.i32(90, b.color);
}

// The block the three render-settings kinds start with; `with_predefined`
// whether a fifth flag ends it.
template <typename Io, typename S>
void render_settings(Io& io, S& s, bool rapid_rt, bool with_predefined) {
    io.marker("AcDbRenderSettings");
    io.i32_shifted(90, s.class_version, render_settings_shift(io.version, rapid_rt));
    io.text(1, s.name);
    io.flag(290, s.fog_enabled);
    io.flag(290, s.fog_background_enabled);
    io.flag(290, s.backfaces_enabled);
    io.flag(290, s.environment_image_enabled);
    io.text(1, s.environment_image_file);
    io.text(1, s.description);
    io.i32(90, s.display_index);
    if (with_predefined) io.flag(290, s.predefined);
}

template <typename Io, Of<c::RenderSettings> S>
void walk(Io& io, S& s) {
    render_settings(io, s, false, io.version > DxfVersion::AC1024);
}

template <typename Io, Of<c::MentalRayRenderSettings> S>
void walk(Io& io, S& s) {
    render_settings(io, s.base, false, false);
    io.marker("AcDbMentalRayRenderSettings");
    io.i32(90, s.class_version);
    io.i32(90, s.sampling_minimum);
    io.i32(90, s.sampling_maximum);
    io.i16(70, s.sampling_filter_type);
    io.real(40, s.filter_width);
    io.real(40, s.filter_height);
    for (auto& v : s.sampling_contrast_color) io.real(40, v);
    io.i16(70, s.shadow_mode);
    io.flag(290, s.shadow_maps_enabled);
    io.flag(290, s.ray_tracing_enabled);
    io.i32(90, s.ray_trace_depth_reflection);
    io.i32(90, s.ray_trace_depth_refraction);
    io.i32(90, s.ray_trace_depth_maximum);
    io.flag(290, s.global_illumination_enabled);
    io.i32(90, s.photons_per_sample);
    io.flag(290, s.photon_radius_enabled);
    io.real(40, s.photon_radius);
    io.i32(90, s.photons_per_light);
    io.i32(90, s.photon_depth_reflection);
    io.i32(90, s.photon_depth_refraction);
    io.i32(90, s.photon_depth_maximum);
    io.flag(290, s.final_gathering_enabled);
    io.i32(90, s.final_gathering_rays);
    io.flag(290, s.final_gathering_radius_minimum_enabled);
    io.flag(290, s.final_gathering_radius_maximum_enabled);
    io.flag(290, s.final_gathering_radius_in_pixels);
    io.real(40, s.final_gathering_radius_minimum);
    io.real(40, s.final_gathering_radius_maximum);
    io.real(40, s.light_luminance_scale);
    io.i16(70, s.diagnostic_mode);
    io.i16(70, s.diagnostic_grid_mode);
    io.real(40, s.diagnostic_grid_size);
    io.i16(70, s.diagnostic_photon_mode);
    io.i16(70, s.diagnostic_bsp_mode);
    io.flag(290, s.export_mi_enabled);
    io.text(1, s.mi_file);
    io.i32(90, s.tile_size);
    io.i16(70, s.tile_order);
    io.i32(90, s.memory_limit);
    io.flag(290, s.energy_conservation_enabled);
    io.real(40, s.shadow_sample_multiplier);
}

// Its own last flag stands for the shared block's predefined flag.
template <typename Io, Of<c::RapidRtRenderSettings> S>
void walk(Io& io, S& s) {
    render_settings(io, s.base, true, false);
    io.marker("AcDbRapidRTRenderSettings");
    io.i32(90, s.class_version);
    io.i32(70, s.render_target);
    io.i32(90, s.render_level);
    io.i32(90, s.render_time);
    io.i32(70, s.lighting_model);
    io.i32(70, s.filter_type);
    io.real(40, s.filter_width);
    io.real(40, s.filter_height);
    io.flag(290, s.base.predefined);
}

template <typename Io, Of<c::RenderEnvironment> S>
void walk(Io& io, S& e) {
    io.marker("AcDbRenderEnvironment");
    io.i32(90, e.class_version);
    io.flag(290, e.fog_enabled);
    io.flag(290, e.fog_background_enabled);
    for (auto& v : e.fog_color) io.byte16(280, v);
    io.real(40, e.fog_density_near);
    io.real(40, e.fog_density_far);
    io.real(40, e.fog_distance_near);
    io.real(40, e.fog_distance_far);
    io.flag(290, e.environment_image_enabled);
    io.text(1, e.environment_image_file);
}

template <typename Io, Of<c::RenderEntry> S>
void walk(Io& io, S& e) {
    io.marker("AcDbRenderEntry");
    io.i32(90, e.class_version);
    io.text(1, e.image_file);
    io.text(1, e.preset_name);
    io.text(1, e.view_name);
    io.i32(90, e.dimension_x);
    io.i32(90, e.dimension_y);
    for (auto& v : e.start_time) io.i16(70, v);
    for (auto& v : e.end_time) io.i16(70, v);
    io.real(40, e.render_time);
    io.i32(90, e.memory_amount);
    io.i32(90, e.material_count);
    io.i32(90, e.light_count);
    io.i32(90, e.triangle_count);
    io.i32(90, e.display_index);
}

template <typename Io, Of<c::RenderGlobal> S>
void walk(Io& io, S& g) {
    io.marker("AcDbRenderGlobal");
    io.i32(90, g.class_version);
    io.i32(90, g.procedure);
    io.i32(90, g.destination);
    io.flag(290, g.save_enabled);
    io.text(1, g.save_file);
    io.i32(90, g.image_width);
    io.i32(90, g.image_height);
    io.flag(290, g.predefined_presets_first);
    io.flag(290, g.high_info_level);
}

template <typename Io, Of<c::MotionPath> S>
void walk(Io& io, S& p) {
    io.marker("AcDbMotionPath");
    io.i32(90, p.class_version);
    io.handle(340, p.camera_path);
    io.handle(340, p.target_path);
    io.handle(340, p.view);
    io.i16(90, p.animation_steps);
    io.i16(90, p.animation_rate);
    io.flag(290, p.corner_deceleration);
}

template <typename Io, Of<c::CurvePath> S>
void walk(Io& io, S& p) {
    io.marker("AcDbCurvePath");
    io.i32(90, p.class_version);
    io.handle(340, p.curve);
}

template <typename Io, Of<c::PointPath> S>
void walk(Io& io, S& p) {
    io.marker("AcDbPointPath");
    io.i16(90, p.class_version);
    io.point(10, p.point);
}

template <typename Io, Of<c::GeoMapImage> S>
void walk(Io& io, S& i) {
    io.marker("AcDbGeomapImage");
    io.i32(90, i.class_version);
    io.point(10, i.position);
    io.point2(13, i.size);
    io.i16(70, i.display_flags);
    io.flag(280, i.clipping_enabled);
    io.byte16(281, i.brightness);
    io.byte16(282, i.contrast);
    io.byte16(283, i.fade);
}

template <typename Io, Of<c::TvDeviceProperties> S>
void walk(Io& io, S& t) {
    io.marker("AcDbTvDeviceProperties");
    io.i32(90, t.class_version);
    io.i16(70, t.short_value);
    io.i32(91, t.value_a);
    for (std::size_t i = 0; i < t.values64.size(); ++i) io.id(static_cast<std::int32_t>(160 + i), t.values64[i]);
    io.i32(92, t.value_b);
    io.real(40, t.double_a);
    io.real(41, t.double_b);
}

template <typename Io, Of<c::NavisworksModelDefinition> S>
void walk(Io& io, S& n) {
    io.marker("AcDbNavisworksModelDef");
    io.i16(70, n.class_version);
    io.text(1, n.path);
    io.flag(290, n.status);
    io.point(10, n.extents_minimum);
    io.point(11, n.extents_maximum);
    io.flag(290, n.host_visibility);
}

// Whether it is the extended kind is the reader's from the name.
template <typename Io, Of<c::PointCloudDefinition> S>
void walk(Io& io, S& p) {
    io.marker(p.extended ? "AcDbPointCloudDefEx" : "AcDbPointCloudDef");
    io.i32(90, p.class_version);
    io.text(1, p.source_file);
    io.flag(280, p.flag);
    io.id(160, p.point_count);
    io.point(10, p.extents_minimum);
    io.point(11, p.extents_maximum);
}

template <typename Io, Of<c::PointCloudDefinitionReactor> S>
void walk(Io& io, S& p) {
    io.marker(p.extended ? "AcDbPointCloudDefReactorEx" : "AcDbPointCloudDefReactor");
    io.i32(90, p.class_version);
}

// One ramp list of a colour map; the second list goes on with the values
// the first left.
template <typename Io, typename L>
void point_cloud_ramps(Io& io, L& ramps) {
    io.list(90, ramps, 1, [&](auto& r) {
        io.text(1, r.name);
        io.i16(70, r.short_value);
        io.list(90, r.colors, 91, [&](auto& col) {
            io.i32(91, col.color);
            io.flag(290, col.flag);
        });
        io.text(1, r.text);
    });
}

template <typename Io, Of<c::PointCloudColorMap> S>
void walk(Io& io, S& m) {
    io.marker("AcDbPointCloudColorMap");
    io.i16(70, m.class_version);
    io.text(1, m.default_intensity_scheme);
    io.text(1, m.default_elevation_scheme);
    io.text(1, m.default_classification_scheme);
    point_cloud_ramps(io, m.color_ramps);
    point_cloud_ramps(io, m.classification_ramps);
}

template <typename Io, Of<c::ViewRepSourceManager> S>
void walk(Io& io, S& s) {
    io.marker("AcDbViewRepSourceMgr");
    io.flag(290, s.flag);
    io.handle(350, s.source);
    io.i32(90, s.value);
}

template <typename Io, Of<c::ViewRepStandard> S>
void walk(Io& io, S& s) {
    io.marker("AcDbViewRepStandard");
    for (auto& v : s.values) io.i32(90, v);
}

template <typename Io, Of<c::ViewRepOrientationDefinition> S>
void walk(Io& io, S&) {
    io.marker("AcDbViewRepOrientationDef");
}

template <typename Io, Of<c::ViewRepOrientation> S>
void walk(Io& io, S& o) {
    io.marker("AcDbViewRepOrientation");
    io.point(10, o.first_point);
    io.point(10, o.second_point);
    io.point(210, o.direction);
}

template <typename Io, Of<c::ViewRepSectionDefinition> S>
void walk(Io& io, S& s) {
    io.marker("AcDbViewRepCutDefinition");
    io.marker("AcDbViewRepSectionDefinition");
    io.i32(90, s.value_a);
    io.real(40, s.depth);
    io.i32(90, s.value_b);
    io.i32(90, s.value_c);
}

template <typename Io, Of<c::ViewRepModelSpaceViewSelectionSet> S>
void walk(Io& io, S& s) {
    io.marker("AcDbViewRepModelSpaceViewSelSet");
    io.i32(90, s.value);
    io.list(90, s.entities, 330, [&](auto& h) { io.handle(330, h); });
}

template <typename Io, Of<c::LayerFilter> S>
void walk(Io& io, S& f) {
    io.marker("AcDbLayerFilter");
    io.list(90, f.layer_names, 8, [&](auto& n) { io.text(8, n); });
}

template <typename Io, Of<c::PersistentSubentityManager> S>
void walk(Io& io, S& p) {
    io.marker("AcDbPersSubentManager");
    for (auto& v : p.header_values) io.i32(90, v);
    io.list(90, p.ids_a, 90, [&](auto& v) { io.i32(90, v); });
    io.list(90, p.ids_b, 90, [&](auto& v) { io.i32(90, v); });
}

// The flag stands between the count and the entries.
template <typename Io, Of<c::PartialViewingIndex> S>
void walk(Io& io, S& p) {
    io.marker("OdDbPartialViewingIndex");
    const std::int64_t n = io.count(90, p.entries);
    io.flag(290, p.flag);
    io.items(p.entries, n, 10, [&](auto& e) {
        io.point(10, e.first_corner);
        io.point(11, e.second_corner);
        io.handle(330, e.object);
    });
}

template <typename Io, Of<c::ContextDataManager> S>
void walk(Io& io, S& m) {
    io.marker("AcDbContextDataManager");
    io.handle(340, m.handle);
    io.list(90, m.sub_managers, 340, [&](auto& s) {
        io.handle(340, s.handle);
        io.list(91, s.entries, 350, [&](auto& e) {
            io.handle(350, e.object);
            io.text(3, e.name);
        });
    });
}

// The custom data stand in a data map after their count.
template <typename Io, Of<c::DataLink> S>
void walk(Io& io, S& l) {
    io.marker("AcDbDataLink");
    io.text(1, l.data_adapter);
    io.text(300, l.description);
    io.text(301, l.tooltip);
    io.text(302, l.connection_string);
    io.i32(90, l.option);
    io.i32(91, l.update_option);
    io.i32(92, l.value);
    for (std::size_t i = 0; i < l.update_time.size(); ++i) io.i16(static_cast<std::int32_t>(170 + i), l.update_time[i]);
    io.i32(93, l.path_option);
    io.text(304, l.update_status);
    const std::int64_t n = io.count(94, l.custom_data);
    io.constant_text(305, "CUSTOMDATA");
    io.constant_text(1, "DATAMAP_BEGIN");
    io.items(l.custom_data, n, 330, [&](auto& d) {
        io.handle(330, d.handle);
        io.text(304, d.key);
    });
    io.constant_text(309, "DATAMAP_END");
    io.handle(360, l.owned_object);
}

// An identifier of 16 bytes: 90, 70, 70 and eight 280 (the first one the
// lowest byte of the last part).
template <typename Io, typename G>
void guid(Io& io, G& g) {
    io.i32(90, g.data1);
    io.i16(70, g.data2);
    io.i16(70, g.data3);
    io.bytes8(280, g.data4);
}

// The object's own handle took the first group 5.
template <typename Io, Of<c::ViewRepModelSpaceSource> S>
void walk(Io& io, S& s) {
    io.marker("AcDbViewRepSource");
    io.marker("AcDbViewRepModelSpaceSource");
    io.flag(290, s.flag);
    for (auto& v : s.values) io.i32(90, v);
    for (auto& v : s.transform) io.real(40, v);
    io.i32(90, s.value_a);
    io.i32(90, s.value_b);
    io.handle(5, s.source_handle);
    guid(io, s.guid);
    io.handle(330, s.handle_a);
    io.handle(330, s.handle_b);
    io.i32(90, s.value_c);
    io.i32(90, s.value_d);
    io.handle(350, s.handle_c);
}

// From R2018 the style also carries its display name (the description
// again when it has none) and flags; a reader takes them when they are
// there.
template <typename Io, Of<c::ModelDocViewStyle> S>
void walk(Io& io, S& s) {
    io.marker("AcDbModelDocViewStyle");
    io.i16(70, s.class_version);
    io.text(3, s.description);
    io.flag(290, s.modified_for_recompute);
    if (io.written_if(io.version >= DxfVersion::AC1032)) {
        io.text_or(300, s.display_name, s.description);
        io.i32(90, s.flags);
    }
}

// The view label part both documentation view styles carry.
template <typename Io, typename S>
void view_label(Io& io, S& s) {
    io.handle(340, s.view_label_text_style);
    io.color(62, s.view_label_text_color);
    io.real(40, s.view_label_text_height);
    io.i32(90, s.view_label_attachment);
    io.real(40, s.view_label_offset);
    io.i32(90, s.view_label_alignment);
    io.text(300, s.view_label_pattern);
}

template <typename Io, typename H, typename W, typename C>
void line(Io& io, H& line_type, W& weight, C& color) {
    io.handle(340, line_type);
    io.i32(90, weight);
    io.color(62, color);
}

// What both documentation view styles start with. Each 71 opens a part of
// the style (0 to 4); they carry nothing to keep.
template <typename Io, typename S>
void view_style_head(Io& io, S& s, const char* marker) {
    walk(io, s.base);
    io.marker(marker);
    io.i16(70, s.class_version);
    io.constant(71, 0);
    io.i32(90, s.flags);
    io.constant(71, 1);
    io.handle(340, s.identifier_style);
    io.color(62, s.identifier_color);
    io.real(40, s.identifier_height);
}

template <typename Io, Of<c::DetailViewStyle> S>
void walk(Io& io, S& s) {
    view_style_head(io, s, "AcDbDetailViewStyle");
    io.handle(340, s.arrow_symbol);
    io.color(62, s.arrow_symbol_color);
    io.real(40, s.arrow_symbol_size);
    io.text(300, s.identifier_exclude_characters);
    io.real(40, s.identifier_offset);
    io.byte16(280, s.identifier_placement);
    io.constant(71, 2);
    line(io, s.boundary_linetype, s.boundary_line_weight, s.boundary_line_color);
    io.constant(71, 3);
    view_label(io, s);
    io.constant(71, 4);
    line(io, s.connection_linetype, s.connection_line_weight, s.connection_line_color);
    line(io, s.border_linetype, s.border_line_weight, s.border_line_color);
    io.byte16(280, s.model_display_mode);
}

template <typename Io, Of<c::SectionViewStyle> S>
void walk(Io& io, S& s) {
    view_style_head(io, s, "AcDbSectionViewStyle");
    io.handle(340, s.arrow_start_symbol);
    io.handle(340, s.arrow_end_symbol);
    io.color(62, s.arrow_symbol_color);
    io.real(40, s.arrow_symbol_size);
    io.text(300, s.identifier_exclude_characters);
    io.real(40, s.arrow_symbol_extension_length);
    io.i32(90, s.identifier_position);
    io.real(40, s.identifier_offset);
    io.i32(90, s.arrow_position);
    io.constant(71, 2);
    line(io, s.plane_linetype, s.plane_line_weight, s.plane_line_color);
    line(io, s.bend_linetype, s.bend_line_weight, s.bend_line_color);
    io.real(40, s.bend_line_length);
    io.real(40, s.end_line_overshoot);
    io.real(40, s.end_line_length);
    io.constant(71, 3);
    view_label(io, s);
    io.constant(71, 4);
    io.color(62, s.hatch_color);
    io.color(62, s.hatch_background_color);
    io.text(300, s.hatch_pattern);
    io.real(40, s.hatch_scale);
    io.i32(90, s.hatch_transparency);
    io.flag(290, s.flag_a);
    io.flag(290, s.flag_b);
    io.list(90, s.hatch_angles, 40, [&](auto& a) { io.real(40, a); });
}

}  // namespace plotwerk::io::class_object_dxf
