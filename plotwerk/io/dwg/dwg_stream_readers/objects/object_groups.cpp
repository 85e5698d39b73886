#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/group_list.hpp"
#include "plotwerk/io/dxf/writer/table_groups.hpp"

#include <fmt/format.h>

#include <algorithm>

#include <span>

namespace plotwerk::io::dwg::object_reader {
namespace {

namespace c = class_object;
namespace d = data_objects;
namespace ls = dgn_linestyle;

void model_doc_view_style(Groups& g, const c::ModelDocViewStyle& s, DxfVersion version) {
    g.marker("AcDbModelDocViewStyle");
    g.integer(70, s.class_version);
    g.text(3, s.description);
    g.flag(290, s.modified_for_recompute);
    if (version >= DxfVersion::AC1032) {
        g.text(300, s.display_name.empty() ? s.description : s.display_name);
        g.integer(90, s.flags);
    }
}

// The view label part both documentation view styles carry.
template <typename Style>
void view_label_groups(Groups& g, const Style& s) {
    g.handle(340, s.view_label_text_style), g.color(62, s.view_label_text_color);
    g.real(40, s.view_label_text_height), g.integer(90, s.view_label_attachment), g.real(40, s.view_label_offset);
    g.integer(90, s.view_label_alignment), g.text(300, s.view_label_pattern);
}

void body_groups(Groups& g, const c::DetailViewStyle& s, DxfVersion version) {
    model_doc_view_style(g, s.base, version);
    g.marker("AcDbDetailViewStyle");
    g.integer(70, s.class_version);
    g.integer(71, 0), g.integer(90, s.flags);
    g.integer(71, 1);
    g.handle(340, s.identifier_style), g.color(62, s.identifier_color), g.real(40, s.identifier_height);
    g.handle(340, s.arrow_symbol), g.color(62, s.arrow_symbol_color), g.real(40, s.arrow_symbol_size);
    g.text(300, s.identifier_exclude_characters), g.real(40, s.identifier_offset);
    g.integer(280, s.identifier_placement);
    g.integer(71, 2);
    g.handle(340, s.boundary_linetype), g.integer(90, s.boundary_line_weight), g.color(62, s.boundary_line_color);
    g.integer(71, 3);
    view_label_groups(g, s);
    g.integer(71, 4);
    g.handle(340, s.connection_linetype), g.integer(90, s.connection_line_weight);
    g.color(62, s.connection_line_color);
    g.handle(340, s.border_linetype), g.integer(90, s.border_line_weight), g.color(62, s.border_line_color);
    g.integer(280, s.model_display_mode);
}

void body_groups(Groups& g, const c::SectionViewStyle& s, DxfVersion version) {
    model_doc_view_style(g, s.base, version);
    g.marker("AcDbSectionViewStyle");
    g.integer(70, s.class_version);
    g.integer(71, 0), g.integer(90, s.flags);
    g.integer(71, 1);
    g.handle(340, s.identifier_style), g.color(62, s.identifier_color), g.real(40, s.identifier_height);
    g.handle(340, s.arrow_start_symbol), g.handle(340, s.arrow_end_symbol), g.color(62, s.arrow_symbol_color);
    g.real(40, s.arrow_symbol_size), g.text(300, s.identifier_exclude_characters);
    g.real(40, s.arrow_symbol_extension_length), g.integer(90, s.identifier_position);
    g.real(40, s.identifier_offset), g.integer(90, s.arrow_position);
    g.integer(71, 2);
    g.handle(340, s.plane_linetype), g.integer(90, s.plane_line_weight), g.color(62, s.plane_line_color);
    g.handle(340, s.bend_linetype), g.integer(90, s.bend_line_weight), g.color(62, s.bend_line_color);
    g.real(40, s.bend_line_length), g.real(40, s.end_line_overshoot), g.real(40, s.end_line_length);
    g.integer(71, 3);
    view_label_groups(g, s);
    g.integer(71, 4);
    g.color(62, s.hatch_color), g.color(62, s.hatch_background_color), g.text(300, s.hatch_pattern);
    g.real(40, s.hatch_scale), g.integer(90, s.hatch_transparency), g.flag(290, s.flag_a), g.flag(290, s.flag_b);
    g.integer(90, static_cast<std::int64_t>(s.hatch_angles.size()));
    for (double a : s.hatch_angles) g.real(40, a);
}

void body_groups(Groups& g, const c::GradientBackground& b, DxfVersion) {
    g.marker("AcDbGradientBackground");
    g.integer(90, b.class_version);
    g.integer(90, b.color_top), g.integer(91, b.color_middle), g.integer(92, b.color_bottom);
    g.real(140, b.horizon), g.real(141, b.height), g.real(142, b.rotation);
}

void body_groups(Groups& g, const c::GroundPlaneBackground& b, DxfVersion) {
    g.marker("AcDbGroundPlaneBackground");
    g.integer(90, b.class_version);
    g.integer(90, b.color_sky_zenith), g.integer(91, b.color_sky_horizon);
    g.integer(92, b.color_underground_horizon), g.integer(93, b.color_underground_azimuth);
    g.integer(94, b.color_near), g.integer(95, b.color_far);
}

void body_groups(Groups& g, const c::IblBackground& b, DxfVersion) {
    g.marker("AcDbIBLBackground");
    g.integer(90, b.class_version), g.flag(290, b.enabled), g.text(1, b.image_file), g.real(40, b.rotation);
    g.flag(290, b.display_image), g.handle(340, b.secondary_background);
}

void body_groups(Groups& g, const c::ImageBackground& b, DxfVersion) {
    g.marker("AcDbImageBackground");
    g.integer(90, b.class_version), g.text(300, b.image_file);
    g.flag(290, b.fit_to_screen), g.flag(291, b.maintain_aspect_ratio), g.flag(292, b.use_tiling);
    g.real(140, b.offset.x), g.real(141, b.offset.y), g.real(142, b.scale.x), g.real(143, b.scale.y);
}

void body_groups(Groups& g, const c::SkyBackground& b, DxfVersion) {
    g.marker("AcDbSkyBackground");
    g.integer(90, b.class_version), g.handle(340, b.sun);
}

void body_groups(Groups& g, const c::SolidBackground& b, DxfVersion) {
    g.marker("AcDbSolidBackground");
    g.integer(90, b.class_version), g.integer(90, b.color);
}

void body_groups(Groups& g, const c::Sun& s, DxfVersion) {
    g.marker("AcDbSun");
    g.integer(90, s.class_version), g.flag(290, s.is_on), g.color(63, s.color), g.real(40, s.intensity);
    g.flag(291, s.has_shadows), g.integer(91, s.julian_day), g.integer(92, s.time_ms / 1000);
    g.flag(292, s.daylight_saving), g.integer(70, s.shadow_type), g.integer(71, s.shadow_map_size);
    g.integer(280, s.shadow_softness);
}

void body_groups(Groups& g, const c::SunStudy& s, DxfVersion) {
    g.marker("AcDbSunStudy");
    g.integer(90, s.class_version), g.text(1, s.name), g.text(2, s.description), g.integer(70, s.output_type);
    if (s.output_type == 0) g.flag(290, s.use_subset), g.text(3, s.sheet_set_name), g.text(4, s.sheet_subset_name);
    g.flag(291, s.select_dates_from_calendar);
    g.integer(91, static_cast<std::int64_t>(s.dates.size()));
    for (const c::SunStudyDate& d : s.dates) g.integer(90, d.julian_day), g.integer(90, d.time_ms / 1000);
    g.flag(292, s.select_range_of_dates);
    if (s.select_range_of_dates)
        g.integer(93, s.range_start_time), g.integer(94, s.range_end_time), g.integer(95, s.range_interval);
    g.integer(91, static_cast<std::int64_t>(s.hours.size()));
    for (bool h : s.hours) g.flag(290, h);
    g.integer(74, s.shade_plot_type), g.integer(75, s.viewports_per_page), g.integer(76, s.viewport_rows);
    g.integer(77, s.viewport_columns), g.real(40, s.spacing), g.flag(293, s.lock_viewports);
    g.flag(294, s.label_viewports);
    g.handle(340, s.page_setup_wizard), g.handle(341, s.view), g.handle(342, s.visual_style);
    g.handle(343, s.text_style);
}

void body_groups(Groups& g, const c::LightList& l, DxfVersion) {
    g.marker("AcDbLightList");
    g.integer(90, l.class_version), g.integer(90, static_cast<std::int64_t>(l.lights.size()));
    for (const c::LightListEntry& e : l.lights) g.handle(5, e.light), g.text(1, e.name);
}

void body_groups(Groups& g, const c::SectionManager& s, DxfVersion) {
    g.marker("AcDbSectionManager");
    g.flag(70, s.requires_full_update), g.integer(90, static_cast<std::int64_t>(s.sections.size()));
    for (Handle h : s.sections) g.handle(330, h);
}

void body_groups(Groups& g, const c::SectionSettings& s, DxfVersion) {
    g.marker("AcDbSectionSettings");
    g.integer(90, s.section_type), g.integer(91, static_cast<std::int64_t>(s.type_settings.size()));
    for (const c::SectionTypeSettings& t : s.type_settings) {
        g.text(1, "SectionTypeSettings");
        g.integer(90, t.section_type), g.integer(91, t.generation_flags);
        g.integer(92, static_cast<std::int64_t>(t.source_objects.size()));
        for (Handle h : t.source_objects) g.handle(330, h);
        g.handle(331, t.destination_object), g.text(1, t.destination_file);
        g.integer(93, static_cast<std::int64_t>(t.geometry_settings.size()));
        for (const c::SectionGeometrySettings& s2 : t.geometry_settings) {
            g.text(2, "SectionGeometrySettings");
            g.integer(90, s2.geometry_type), g.integer(91, s2.geometry_flags), g.integer(92, s2.geometry_value);
            g.color(62, s2.color), g.text(8, s2.layer), g.text(6, s2.linetype), g.real(40, s2.linetype_scale);
            g.text(1, s2.plot_style), g.integer(370, s2.line_weight), g.integer(70, s2.face_transparency);
            g.integer(71, s2.edge_transparency), g.integer(72, s2.hatch_pattern_type);
            g.text(2, s2.hatch_pattern_name), g.real(41, s2.hatch_angle), g.real(42, s2.hatch_scale);
            g.real(43, s2.hatch_spacing);
            g.text(3, "SectionGeometrySettingsEnd");
        }
        g.text(3, "SectionTypeSettingsEnd");
    }
}

void body_groups(Groups& g, const c::LayerFilter& f, DxfVersion) {
    g.marker("AcDbLayerFilter");
    g.integer(90, static_cast<std::int64_t>(f.layer_names.size()));
    for (const std::string& n : f.layer_names) g.text(8, n);
}

void body_groups(Groups& g, const c::PersistentSubentityManager& p, DxfVersion) {
    g.marker("AcDbPersSubentManager");
    for (std::int32_t v : p.header_values) g.integer(90, v);
    for (const auto* list : {&p.ids_a, &p.ids_b}) {
        g.integer(90, static_cast<std::int64_t>(list->size()));
        for (std::int32_t v : *list) g.integer(90, v);
    }
}

void body_groups(Groups& g, const c::PartialViewingIndex& p, DxfVersion) {
    g.marker("OdDbPartialViewingIndex");
    g.integer(90, static_cast<std::int64_t>(p.entries.size())), g.flag(290, p.flag);
    for (const c::PartialViewingIndexEntry& e : p.entries)
        g.point(10, e.first_corner), g.point(11, e.second_corner), g.handle(330, e.object);
}

void body_groups(Groups& g, const c::GeoMapImage& i, DxfVersion) {
    g.marker("AcDbGeomapImage");
    g.integer(90, i.class_version), g.point(10, i.position), g.real(13, i.size.x), g.real(23, i.size.y);
    g.integer(70, i.display_flags), g.flag(280, i.clipping_enabled), g.integer(281, i.brightness);
    g.integer(282, i.contrast), g.integer(283, i.fade);
}

void body_groups(Groups& g, const c::MotionPath& p, DxfVersion) {
    g.marker("AcDbMotionPath");
    g.integer(90, p.class_version), g.handle(340, p.camera_path), g.handle(340, p.target_path);
    g.handle(340, p.view), g.integer(90, p.animation_steps), g.integer(90, p.animation_rate);
    g.flag(290, p.corner_deceleration);
}

void body_groups(Groups& g, const c::CurvePath& p, DxfVersion) {
    g.marker("AcDbCurvePath");
    g.integer(90, p.class_version), g.handle(340, p.curve);
}

void body_groups(Groups& g, const c::PointPath& p, DxfVersion) {
    g.marker("AcDbPointPath");
    g.integer(90, p.class_version), g.point(10, p.point);
}

void body_groups(Groups& g, const c::TvDeviceProperties& t, DxfVersion) {
    g.marker("AcDbTvDeviceProperties");
    g.integer(90, t.class_version), g.integer(70, t.short_value), g.integer(91, t.value_a);
    for (int i = 0; i < 3; ++i) g.text(160 + i, fmt::format("{}", static_cast<std::int64_t>(t.values64[i])));
    g.integer(92, t.value_b), g.real(40, t.double_a), g.real(41, t.double_b);
}

void body_groups(Groups& g, const c::NavisworksModelDefinition& n, DxfVersion) {
    g.marker("AcDbNavisworksModelDef");
    g.integer(70, n.class_version), g.text(1, n.path), g.flag(290, n.status);
    g.point(10, n.extents_minimum), g.point(11, n.extents_maximum), g.flag(290, n.host_visibility);
}

void body_groups(Groups& g, const c::ClassVersionOnly& v, DxfVersion) {
    static constexpr const char* kMarkers[] = {"AcMeCommandHistory", "AcMeScope", "AcMeStateMgr"};
    g.marker(kMarkers[v.kind < 3 ? v.kind : 0]);
}

// The render-settings block with its class version as the file holds it:
// `rapid_rt` undoes the RapidRT form of the adjustment, `with_predefined`
// adds the flag only the plain kind has there.
void render_settings_groups(Groups& g, const c::RenderSettings& s, DxfVersion version, bool rapid_rt,
                            bool with_predefined) {
    const auto stored = static_cast<std::uint32_t>(s.class_version);
    std::uint32_t written = stored;
    if (rapid_rt && version == DxfVersion::AC1027) written = stored - 1u;
    if (!rapid_rt && version > DxfVersion::AC1024) written = stored + 1u;
    g.marker("AcDbRenderSettings");
    g.integer(90, static_cast<std::int32_t>(written)), g.text(1, s.name), g.flag(290, s.fog_enabled);
    g.flag(290, s.fog_background_enabled), g.flag(290, s.backfaces_enabled);
    g.flag(290, s.environment_image_enabled), g.text(1, s.environment_image_file), g.text(1, s.description);
    g.integer(90, s.display_index);
    if (with_predefined && version > DxfVersion::AC1024) g.flag(290, s.predefined);
}

void body_groups(Groups& g, const c::RenderSettings& s, DxfVersion version) {
    render_settings_groups(g, s, version, false, true);
}

void body_groups(Groups& g, const c::MentalRayRenderSettings& s, DxfVersion version) {
    render_settings_groups(g, s.base, version, false, false);
    g.marker("AcDbMentalRayRenderSettings");
    g.integer(90, s.class_version), g.integer(90, s.sampling_minimum), g.integer(90, s.sampling_maximum);
    g.integer(70, s.sampling_filter_type), g.real(40, s.filter_width), g.real(40, s.filter_height);
    for (double v : s.sampling_contrast_color) g.real(40, v);
    g.integer(70, s.shadow_mode), g.flag(290, s.shadow_maps_enabled), g.flag(290, s.ray_tracing_enabled);
    g.integer(90, s.ray_trace_depth_reflection), g.integer(90, s.ray_trace_depth_refraction);
    g.integer(90, s.ray_trace_depth_maximum), g.flag(290, s.global_illumination_enabled);
    g.integer(90, s.photons_per_sample), g.flag(290, s.photon_radius_enabled), g.real(40, s.photon_radius);
    g.integer(90, s.photons_per_light), g.integer(90, s.photon_depth_reflection);
    g.integer(90, s.photon_depth_refraction), g.integer(90, s.photon_depth_maximum);
    g.flag(290, s.final_gathering_enabled), g.integer(90, s.final_gathering_rays);
    g.flag(290, s.final_gathering_radius_minimum_enabled), g.flag(290, s.final_gathering_radius_maximum_enabled);
    g.flag(290, s.final_gathering_radius_in_pixels), g.real(40, s.final_gathering_radius_minimum);
    g.real(40, s.final_gathering_radius_maximum), g.real(40, s.light_luminance_scale);
    g.integer(70, s.diagnostic_mode), g.integer(70, s.diagnostic_grid_mode), g.real(40, s.diagnostic_grid_size);
    g.integer(70, s.diagnostic_photon_mode), g.integer(70, s.diagnostic_bsp_mode);
    g.flag(290, s.export_mi_enabled), g.text(1, s.mi_file), g.integer(90, s.tile_size);
    g.integer(70, s.tile_order), g.integer(90, s.memory_limit), g.flag(290, s.energy_conservation_enabled);
    g.real(40, s.shadow_sample_multiplier);
}

void body_groups(Groups& g, const c::RapidRtRenderSettings& s, DxfVersion version) {
    render_settings_groups(g, s.base, version, true, false);
    g.marker("AcDbRapidRTRenderSettings");
    g.integer(90, s.class_version), g.integer(70, s.render_target), g.integer(90, s.render_level);
    g.integer(90, s.render_time), g.integer(70, s.lighting_model), g.integer(70, s.filter_type);
    g.real(40, s.filter_width), g.real(40, s.filter_height), g.flag(290, s.base.predefined);
}

void body_groups(Groups& g, const c::RenderEnvironment& e, DxfVersion) {
    g.marker("AcDbRenderEnvironment");
    g.integer(90, e.class_version), g.flag(290, e.fog_enabled), g.flag(290, e.fog_background_enabled);
    for (std::uint8_t v : e.fog_color) g.integer(280, v);
    g.real(40, e.fog_density_near), g.real(40, e.fog_density_far), g.real(40, e.fog_distance_near);
    g.real(40, e.fog_distance_far), g.flag(290, e.environment_image_enabled), g.text(1, e.environment_image_file);
}

void body_groups(Groups& g, const c::RenderEntry& e, DxfVersion) {
    g.marker("AcDbRenderEntry");
    g.integer(90, e.class_version), g.text(1, e.image_file), g.text(1, e.preset_name), g.text(1, e.view_name);
    g.integer(90, e.dimension_x), g.integer(90, e.dimension_y);
    for (const auto* t : {&e.start_time, &e.end_time})
        for (std::int16_t v : *t) g.integer(70, v);
    g.real(40, e.render_time);
    for (std::int32_t v : {e.memory_amount, e.material_count, e.light_count, e.triangle_count, e.display_index})
        g.integer(90, v);
}

void body_groups(Groups& g, const c::RenderGlobal& e, DxfVersion) {
    g.marker("AcDbRenderGlobal");
    g.integer(90, e.class_version), g.integer(90, e.procedure), g.integer(90, e.destination);
    g.flag(290, e.save_enabled), g.text(1, e.save_file), g.integer(90, e.image_width), g.integer(90, e.image_height);
    g.flag(290, e.predefined_presets_first), g.flag(290, e.high_info_level);
}

void guid_groups(Groups& g, const c::ViewRepGuid& id) {
    g.integer(90, static_cast<std::int32_t>(id.data1)), g.integer(70, static_cast<std::int16_t>(id.data2));
    g.integer(70, static_cast<std::int16_t>(id.data3));
    for (int i = 0; i < 8; ++i) g.integer(280, (id.data4 >> (8 * i)) & 0xFF);
}

void id_group(Groups& g, std::uint64_t v) { g.text(160, fmt::format("{}", static_cast<std::int64_t>(v))); }

template <typename T, typename F>
void counted_groups(Groups& g, const c::ViewRepCountedList<T>& l, F&& item) {
    g.integer(90, static_cast<std::int64_t>(l.items.size())), g.integer(90, l.value_a), g.integer(90, l.value_b);
    for (const T& v : l.items) item(v);
}

void sketch_groups(Groups& g, const c::ViewRepSketch& s) {
    g.integer(90, s.value_a), g.integer(90, s.value_b), g.integer(90, static_cast<std::int64_t>(s.references.size()));
    for (const c::ViewRepSketchReference& r : s.references) g.handle(330, r.handle), g.flag(290, r.flag);
    g.integer(90, s.value_c), g.flag(290, s.flag_a);
    if (const auto* t = std::get_if<c::ViewRepSketchTriangle>(&s.geometry)) {
        g.integer(90, 11), g.point(10, t->point_a), g.point(10, t->point_b), g.point(10, t->point_c);
        for (double v : t->values) g.real(40, v);
    } else if (const auto* e = std::get_if<c::ViewRepSketchSegment>(&s.geometry)) {
        g.integer(90, e->kind), g.point(10, e->start), g.point(10, e->end);
    } else if (const auto* l = std::get_if<c::ViewRepSketchLists>(&s.geometry)) {
        g.integer(90, 42), g.flag(70, l->flag_a), g.flag(70, l->flag_b), g.integer(90, l->short_value);
        g.real(40, l->value);
        counted_groups(g, l->list_a, [&](double v) { g.real(40, v); });
        counted_groups(g, l->list_b, [&](double v) { g.real(40, v); });
        counted_groups(g, l->points, [&](const Vector3& p) { g.point(10, p); });
    } else {
        g.integer(90, 0);
    }
    g.flag(290, s.flag_b);
}

void body_groups(Groups& g, const c::ViewRep& v, DxfVersion) {
    g.marker("AcDbViewRep");
    for (std::int32_t x : v.header_values) g.integer(90, x);
    g.text(1, v.name), g.integer(90, v.value_a), g.integer(90, v.value_b), g.text(1, v.description);
    id_group(g, v.id_a), g.flag(290, v.flag_a), g.integer(90, v.value_c), id_group(g, v.id_b);
    guid_groups(g, v.guid);
    g.integer(280, v.byte_value);
    for (double x : v.transform) g.real(40, x);
    g.integer(90, v.value_d), id_group(g, v.id_c), g.integer(90, v.value_e), g.integer(90, v.value_f);
    g.integer(90, static_cast<std::int64_t>(v.sketches.size()));
    for (const c::ViewRepSketch& s : v.sketches) sketch_groups(g, s);
    static constexpr std::int32_t kHandleCodes[] = {330, 330, 340, 360, 360, 330, 330};
    for (int i = 0; i < 7; ++i) g.handle(kHandleCodes[i], v.handles[i]);
    g.real(10, v.point.x), g.real(20, v.point.y), g.real(40, v.scale), g.handle(340, v.handle_h);
    g.flag(290, v.flag_b), g.integer(70, v.short_value), g.handle(330, v.handle_i), g.handle(330, v.handle_j);
    g.integer(90, static_cast<std::int64_t>(v.object_paths.size()));
    for (const c::ViewRepObjectPath& p : v.object_paths) {
        g.text(1, p.name), g.integer(70, p.handles.empty() ? 0 : static_cast<std::int64_t>(p.handles.size()) - 1);
        for (Handle h : p.handles) g.handle(330, h);
    }
    g.integer(90, v.value_g);
    if (v.optional_handle) g.handle(360, *v.optional_handle);
    g.flag(290, v.flag_c), g.handle(330, v.handle_k), g.integer(90, v.value_h), g.integer(90, v.value_i);
    id_group(g, v.id_d), g.integer(90, v.value_j), g.integer(90, v.value_k), id_group(g, v.id_e);
    g.flag(290, v.block_path.has_value());
    if (const auto& b = v.block_path) {
        g.text(1, b->name), g.integer(90, b->value), g.integer(91, static_cast<std::int64_t>(b->entries.size()));
        for (const c::ViewRepBlockPathEntry& e : b->entries)
            g.integer(281, e.byte_a), g.integer(280, e.byte_b), g.handle(332, e.handle);
    }
    g.handle(340, v.handle_l);
}

void body_groups(Groups& g, const c::ViewRepSourceManager& s, DxfVersion) {
    g.marker("AcDbViewRepSourceMgr");
    g.flag(290, s.flag), g.handle(350, s.source), g.integer(90, s.value);
}

void body_groups(Groups& g, const c::ViewRepStandard& s, DxfVersion) {
    g.marker("AcDbViewRepStandard");
    for (std::int32_t v : s.values) g.integer(90, v);
}

void body_groups(Groups& g, const c::ViewRepOrientationDefinition&, DxfVersion) {
    g.marker("AcDbViewRepOrientationDef");
}

void body_groups(Groups& g, const c::ViewRepOrientation& o, DxfVersion) {
    g.marker("AcDbViewRepOrientation");
    g.point(10, o.first_point), g.point(10, o.second_point), g.point(210, o.direction);
}

void body_groups(Groups& g, const c::ViewRepSectionDefinition& s, DxfVersion) {
    g.marker("AcDbViewRepCutDefinition");
    g.marker("AcDbViewRepSectionDefinition");
    g.integer(90, s.value_a), g.real(40, s.depth), g.integer(90, s.value_b), g.integer(90, s.value_c);
}

void body_groups(Groups& g, const c::ViewRepModelSpaceSource& s, DxfVersion) {
    g.marker("AcDbViewRepSource");
    g.marker("AcDbViewRepModelSpaceSource");
    g.flag(290, s.flag);
    for (std::int32_t v : s.values) g.integer(90, v);
    for (double v : s.transform) g.real(40, v);
    g.integer(90, s.value_a), g.integer(90, s.value_b), g.handle(5, s.source_handle);
    guid_groups(g, s.guid);
    g.handle(330, s.handle_a), g.handle(330, s.handle_b), g.integer(90, s.value_c), g.integer(90, s.value_d);
    g.handle(350, s.handle_c);
}

void body_groups(Groups& g, const c::ViewRepModelSpaceViewSelectionSet& s, DxfVersion) {
    g.marker("AcDbViewRepModelSpaceViewSelSet");
    g.integer(90, s.value), g.integer(90, static_cast<std::int64_t>(s.entities.size()));
    for (Handle h : s.entities) g.handle(330, h);
}

void body_groups(Groups& g, const c::PointCloudDefinition& p, DxfVersion) {
    g.marker(p.extended ? "AcDbPointCloudDefEx" : "AcDbPointCloudDef");
    g.integer(90, p.class_version), g.text(1, p.source_file), g.flag(280, p.flag), id_group(g, p.point_count);
    g.point(10, p.extents_minimum), g.point(11, p.extents_maximum);
}

void body_groups(Groups& g, const c::PointCloudDefinitionReactor& p, DxfVersion) {
    g.marker(p.extended ? "AcDbPointCloudDefReactorEx" : "AcDbPointCloudDefReactor");
    g.integer(90, p.class_version);
}

void ramp_groups(Groups& g, const std::vector<c::PointCloudColorRamp>& ramps) {
    g.integer(90, static_cast<std::int64_t>(ramps.size()));
    for (const c::PointCloudColorRamp& r : ramps) {
        g.text(1, r.name), g.integer(70, r.short_value), g.integer(90, static_cast<std::int64_t>(r.colors.size()));
        for (const c::PointCloudRampColor& c : r.colors) g.integer(91, c.color), g.flag(290, c.flag);
        g.text(1, r.text);
    }
}

void body_groups(Groups& g, const c::PointCloudColorMap& p, DxfVersion) {
    g.marker("AcDbPointCloudColorMap");
    g.integer(70, p.class_version), g.text(1, p.default_intensity_scheme), g.text(1, p.default_elevation_scheme);
    g.text(1, p.default_classification_scheme);
    ramp_groups(g, p.color_ramps), ramp_groups(g, p.classification_ramps);
}

void body_groups(Groups& g, const c::DataTable& t, DxfVersion) {
    g.marker("AcDbDataTable");
    g.integer(70, t.class_version), g.integer(90, static_cast<std::int64_t>(t.columns.size()));
    g.integer(91, t.row_count), g.text(1, t.name);
    for (const c::DataTableColumn& col : t.columns) {
        g.integer(92, col.kind), g.text(2, col.name);
        for (const c::DataTableValue& v : col.values) {
            switch (col.kind) {
            case 1: g.integer(93, v.integer); break;
            case 2: g.real(40, v.real); break;
            case 3: g.text(3, v.text); break;
            case 4: g.point(10, v.point); break;
            default: g.handle(331, v.handle); break;
            }
        }
    }
}

void body_groups(Groups& g, const c::DataLink& l, DxfVersion) {
    g.marker("AcDbDataLink");
    g.text(1, l.data_adapter), g.text(300, l.description), g.text(301, l.tooltip), g.text(302, l.connection_string);
    g.integer(90, l.option), g.integer(91, l.update_option), g.integer(92, l.value);
    for (int i = 0; i < 8; ++i) g.integer(170 + i, l.update_time[static_cast<std::size_t>(i)]);
    g.integer(93, l.path_option), g.text(304, l.update_status);
    g.integer(94, static_cast<std::int64_t>(l.custom_data.size())), g.text(305, "CUSTOMDATA");
    g.text(1, "DATAMAP_BEGIN");
    for (const c::DataLinkCustomData& d : l.custom_data) g.handle(330, d.handle), g.text(304, d.key);
    g.text(309, "DATAMAP_END"), g.handle(360, l.owned_object);
}

void body_groups(Groups& g, const c::ContextDataManager& m, DxfVersion) {
    g.marker("AcDbContextDataManager");
    g.handle(340, m.handle), g.integer(90, static_cast<std::int64_t>(m.sub_managers.size()));
    for (const c::ContextDataSubManager& s : m.sub_managers) {
        g.handle(340, s.handle), g.integer(91, static_cast<std::int64_t>(s.entries.size()));
        for (const c::ContextDataEntry& e : s.entries) g.handle(350, e.object), g.text(3, e.name);
    }
}

void stroke_pattern_groups(Groups& g, const ls::DgnLsStrokePattern& p) {
    g.flag(290, p.first_flag), g.flag(291, p.second_flag), g.integer(92, p.first_number);
    g.real(41, p.first_real), g.real(42, p.second_real), g.integer(281, p.option_bits);
    g.integer(93, static_cast<std::int64_t>(p.strokes.size()));
    for (const ls::DgnLsStroke& s : p.strokes) {
        g.flag(292, s.first_flag), g.flag(293, s.second_flag), g.flag(294, s.third_flag);
        g.flag(295, s.fourth_flag), g.flag(296, s.fifth_flag), g.real(43, s.first_real);
        g.real(44, s.second_real), g.real(45, s.third_real), g.integer(94, s.first_number);
        g.integer(95, s.second_number);
    }
}

void component_data_groups(Groups& g, const ls::DgnLsSymbol& s) {
    g.real(41, s.first_real), g.real(42, s.second_real), g.flag(290, s.first_flag), g.flag(291, s.second_flag);
    g.handle(340, s.reference);
}

void component_data_groups(Groups& g, const ls::DgnLsCompound& c) {
    for (const ls::DgnLsCompoundEntry& e : c.entries) g.real(41, e.value), g.handle(340, e.component);
}

void component_data_groups(Groups& g, const ls::DgnLsStrokePattern& p) { stroke_pattern_groups(g, p); }

void component_data_groups(Groups& g, const ls::DgnLsPoint& p) {
    g.integer(93, static_cast<std::int64_t>(p.symbols.size())), g.handle(340, p.reference);
    for (const ls::DgnLsSymbolReference& s : p.symbols) {
        g.handle(341, s.symbol), g.flag(290, s.first_flag), g.flag(291, s.second_flag), g.flag(292, s.third_flag);
        g.flag(293, s.fourth_flag), g.flag(294, s.fifth_flag), g.flag(295, s.sixth_flag);
        g.integer(92, s.first_number), g.integer(94, s.second_number), g.integer(95, s.third_number);
        g.real(41, s.first_real), g.real(42, s.second_real), g.real(43, s.third_real);
        g.integer(96, s.fourth_number);
    }
}

void component_data_groups(Groups& g, const ls::DgnLsInternal& i) {
    stroke_pattern_groups(g, i.pattern);
    g.integer(96, i.first_number), g.integer(97, i.second_number), g.flag(297, i.flag);
    g.integer(98, i.third_number);
}

void body_groups(Groups& g, const c::VbaProject& p, DxfVersion) {
    g.marker("AcDbVbaProject");
    const std::vector<std::uint8_t> bytes = p.payload.encode();
    g.integer(90, static_cast<std::int64_t>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size(); at += 127)
        g.bytes(310, std::span(bytes).subspan(at, std::min<std::size_t>(127, bytes.size() - at)));
}

void body_groups(Groups& g, const c::SpatialIndex& x, DxfVersion) {
    g.marker("AcDbIndex");
    g.real(40, x.julian_day + x.milliseconds / 86400000.0);
    g.marker("AcDbSpatialIndex");
    for (double v : x.extents) g.real(40, v);
    g.integer(90, static_cast<std::int64_t>(x.entities.size()));
    for (Handle h : x.entities) g.handle(330, h);
}

void body_groups(Groups&, const c::CsacDocumentOptions&, DxfVersion) {}


}  // namespace

namespace class_object {

PreservedPairs class_object_groups(const ClassObjectData& body, const std::vector<Handle>& reactors,
                                   const std::optional<Handle>& xdictionary, DxfVersion version) {
    Groups g = head_groups(reactors, xdictionary);
    std::visit([&](const auto& b) { body_groups(g, b, version); }, body);
    return std::move(g.out);
}

}  // namespace class_object

namespace data_objects {

PreservedPairs data_object_groups(const DataObjectData& body, const std::vector<Handle>& reactors,
                                  const std::optional<Handle>& xdictionary) {
    Groups g = head_groups(reactors, xdictionary);
    if (const auto* map = std::get_if<d::CellStyleMap>(&body)) {
        for (auto& pair : dxf::writer::cell_style_map_groups(map->styles)) g.out.push_back(std::move(pair));
        return std::move(g.out);
    }
    // The time stamp as one value: days and the fraction of the day.
    auto stamp = [&](std::int32_t day, std::int32_t ms) { g.real(40, day + ms / 86400000.0); };
    static constexpr const char* kMarkers[] = {
        "AcDbBreakPointRef", "AcDbBreakData", "AcDbCellStyleMap",    "AcDsRecord", "AcDsSchema",
        nullptr,             "AcDbIdBuffer",  "AcDbIndex",           "AcDbIndex",  "AcDbLongTransaction",
        "CAseDLPNTableRecord", "AcDbFilter",  "AcDbTableGeometry",
    };
    static_assert(std::size(kMarkers) == std::variant_size_v<DataObjectData>);
    if (const char* marker = kMarkers[body.index()]) g.marker(marker);
    if (const auto* b = std::get_if<d::BreakData>(&body)) {
        g.integer(70, b->flag_value), g.handle(330, b->first_reference);
        g.integer(90, static_cast<std::int64_t>(b->points.size()));
        for (const BreakPointReference& p : b->points) {
            g.marker("AcDbBreakPointRef");
            g.integer(71, p.first_number), g.integer(72, p.first_short), g.integer(91, p.second_number);
            g.point(10, p.first_point), g.point(11, p.second_point);
        }
    } else if (const auto* i = std::get_if<d::IdBuffer>(&body)) {
        for (Handle h : i->handles) g.handle(330, h);
    } else if (const auto* x = std::get_if<d::Index>(&body)) {
        stamp(x->timestamp_day, x->timestamp_ms);
    } else if (const auto* l = std::get_if<d::LayerIndex>(&body)) {
        stamp(l->timestamp_day, l->timestamp_ms);
        g.marker("AcDbLayerIndex");
        g.integer(90, 0);
        for (const LayerIndexEntry& e : l->entries)
            g.text(8, e.layer_name), g.handle(360, e.handle), g.integer(90, e.count);
    }
    return std::move(g.out);
}

}  // namespace data_objects

namespace dgn_linestyle {

PreservedPairs dgn_line_style_groups(const DgnLineStyleData& body, const std::vector<Handle>& reactors,
                                     const std::optional<Handle>& xdictionary) {
    Groups g = head_groups(reactors, xdictionary);
    if (const auto* d = std::get_if<DgnLsDefinition>(&body)) {
        g.marker("AcDbLSDefinition");
        g.text(1, d->name), g.integer(90, d->first_number), g.integer(91, d->second_number), g.bytes(310, d->guid);
        g.flag(290, d->first_flag), g.real(40, d->first_real), g.real(41, d->second_real);
        g.integer(92, d->third_number), g.flag(291, d->second_flag), g.flag(292, d->third_flag);
        g.flag(293, d->fourth_flag), g.flag(294, d->fifth_flag), g.handle(340, d->reference);
        return std::move(g.out);
    }
    const auto& c = std::get<DgnLsComponent>(body);
    static constexpr const char* kMarkers[] = {"AcDbLSSymbolComponent", "AcDbLSCompoundComponent",
                                               "AcDbLSStrokePatternComponent", "AcDbLSPointComponent",
                                               "AcDbLSInternalComponent"};
    static constexpr std::int32_t kTypeCodes[] = {1, 2, 3, 4, 6};
    const std::size_t kind = c.kind < std::size(kMarkers) ? c.kind : 0;
    g.marker(kMarkers[kind]);
    g.text(1, c.name), g.integer(90, c.first_number), g.integer(91, kTypeCodes[kind]), g.bytes(310, c.guid);
    g.real(40, c.first_real), g.integer(280, c.flag_byte);
    std::visit([&](const auto& data) { component_data_groups(g, data); }, c.data);
    return std::move(g.out);
}

}  // namespace dgn_linestyle
namespace objects {

PreservedPairs geodata_groups(const GeoDataData& g, const std::vector<Handle>& reactors,
                              const std::optional<Handle>& xdictionary) {
    Groups o = head_groups(reactors, xdictionary);
    const bool first_version = g.object_version == 1;
    auto tail = [&] {
        o.integer(95, g.scale_estimation_method), o.real(141, g.user_scale_factor);
        o.flag(294, g.sea_level_correction), o.real(142, g.sea_level_elevation);
        o.real(143, g.coordinate_projection_radius);
    };
    o.marker("AcDbGeoData");
    o.integer(90, g.object_version), o.handle(330, g.host_block), o.integer(70, g.coordinate_type);
    o.point(10, g.design_point), o.point(11, g.reference_point), o.point2(12, g.north_direction);
    o.real(40, g.horizontal_unit_scale), o.real(41, g.vertical_unit_scale);
    o.integer(91, g.horizontal_units), o.integer(92, g.vertical_units), o.point(210, g.up_direction);
    tail();
    o.text(301, g.coordinate_system_definition);
    if (first_version) o.text(303, g.first_extra_text), o.text(304, g.second_extra_text);
    o.text(302, g.geo_rss_tag), o.text(305, g.observation_from_tag), o.text(306, g.observation_to_tag);
    o.text(307, g.observation_coverage_tag);
    o.integer(93, static_cast<std::int64_t>(g.mesh_points.size()));
    for (const GeoDataMeshPoint& p : g.mesh_points) o.point2(13, p.source), o.point2(14, p.destination);
    o.integer(96, static_cast<std::int64_t>(g.mesh_faces.size()));
    for (const GeoDataMeshFace& f : g.mesh_faces) o.integer(97, f.first), o.integer(98, f.second), o.integer(99, f.third);
    if (first_version) {
        o.text(3, "CIVIL3D_DATA_BEGIN");
        o.flag(292, g.trailing_flags[1]), o.point2(14, g.trailing_points[0]), o.point2(15, g.trailing_points[1]);
        o.integer(93, g.trailing_longs[0]), o.integer(94, g.trailing_longs[1]), o.flag(293, g.trailing_flags[2]);
        o.point2(16, g.trailing_points[2]), o.point2(17, g.trailing_points[3]);
        o.real(54, g.trailing_reals[0]), o.real(140, g.trailing_reals[1]);
        tail();
        o.text(4, "CIVIL3D_DATA_END");
    }
    return std::move(o.out);
}

}  // namespace objects
namespace field {

PreservedPairs field_groups(const FieldData& f, const std::vector<Handle>& reactors,
                            const std::optional<Handle>& xdictionary, DxfVersion version) {
    Groups g = head_groups(reactors, xdictionary);
    auto value = [&](const CellValue& v) {
        for (auto& pair : dxf::writer::field_value_groups(v, version)) g.out.push_back(std::move(pair));
    };
    g.marker("AcDbField");
    g.text(1, f.evaluator_id), g.text(2, f.field_code);
    g.integer(90, static_cast<std::int64_t>(f.child_fields.size()));
    for (Handle h : f.child_fields) g.handle(360, h);
    g.integer(97, static_cast<std::int64_t>(f.objects.size()));
    for (Handle h : f.objects) g.handle(331, h);
    if (version <= DxfVersion::AC1018) g.text(4, f.format.empty() ? f.value.format : f.format);
    g.integer(91, f.evaluation_option_flags), g.integer(92, f.filing_option_flags);
    g.integer(94, f.field_state_flags), g.integer(95, f.evaluation_status_flags);
    g.integer(96, f.evaluation_error_code), g.text(300, f.evaluation_error_message);
    g.integer(93, static_cast<std::int64_t>(f.child_values.size()));
    for (const FieldChildValue& c : f.child_values) {
        g.text(6, c.key);
        value(c.value);
    }
    g.text(7, "ACFD_FIELD_VALUE");
    value(f.value);
    g.text(301, f.value_string), g.integer(98, f.value_string_length);
    return std::move(g.out);
}

}  // namespace field
}  // namespace plotwerk::io::dwg::object_reader
