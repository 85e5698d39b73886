#pragma once
// The fields of the class-backed objects, one description per kind that
// the four directions share: the DWG decoder and encoder, and the DXF
// reader and the writer of the groups a kind is kept with. An operation
// states a field once with its DXF group code and, where the DWG record
// stores it in a form of its own, that form:
//
//   bl, bs, bd, rd, b, rc  a DWG bit long, bit short, bit double, raw
//                          double, bit or raw byte; in DXF a 32-bit or
//                          16-bit integer, a real, a flag or the low byte
//                          of a 16-bit integer
//   t_or                   a text written as a fallback when empty
//   t, cmc, p3, rd2        a text, a colour, three bit doubles (a DXF point
//                          at the code and code + 10, + 20) and two raw
//                          doubles (a DXF point of two)
//   cmc_true               a colour; in DXF its index and, for a true
//                          colour, its 0x00RRGGBB at a second code
//   h(code, group)         a handle of the handle stream with its DWG
//                          reference code; main_h one of the data stream
//   ms                     milliseconds, a DWG bit long; DXF seconds
//   bll, id_bytes          a 64-bit value: a DWG bit long long or eight raw
//                          bytes; in DXF its signed decimal
//   bytes8                 eight raw bytes; in DXF eight groups of a byte
//   bl_shifted             a DWG bit long or DXF integer held as the value
//                          plus a shift (wrapping)
//   marker, constant(...)  DXF-only: a subclass marker, a group of a fixed
//                          value (read and dropped)
//   list, count, items     a counted list: a DWG bit long count, a DXF
//                          count group, then the entries (a DXF reader
//                          makes entries only while the padding budget
//                          allows; `first` is the code an entry reads first)
//   capped_list            a list of which a DWG reader keeps, and a DXF
//                          reader makes, at most `cap` entries
//   short_list             a list whose DWG count is a bit short (at most
//                          32767 entries written, the cut said as the
//                          list's name tells it)
//   list_first             a list of which a reader reads at most `cap`
//                          entries (and nothing of the rest)
//   label, t_after         DXF-only: a text that frames a block (written,
//                          passed over by a reader), and a text a reader
//                          takes as the next value that is not that label
//   dwg_r2000_on()         a DWG field of R2000 on (always in DXF)
//   in_dwg()               whether the direction is a DWG one
//   julian, empty_index    a spatial index's time stamp and the binary
//                          index after its entities
//   row_count, cells,      a data table's row count (a reader gives a
//   known_cell_kind        negative one for cells that cannot fit), the
//                          number of cells of a column, and whether a cell
//                          kind is one a reader knows
//   written_if(cond)       fields present only when `cond`, except that a
//                          DXF reader takes them whenever they are there
//
//   byte32, bs_l           a DWG raw byte or bit short; in DXF the low byte
//                          of a 32-bit integer, a 32-bit integer
//   choose, set            the alternative of a variant a kind number
//                          chose (the one held, for a writer), and a field
//                          a reader sets from a value read before
//   less_one_list          a list whose count holds its entries less one
//                          (named as short_list)
//   optional, optional_h   a value behind a flag, and a handle there when
//                          a condition holds (a DXF writer: when it is set)
//
// The documentation view styles, whose DWG records and DXF groups hold
// their fields in another order, have a DXF walk here and a DWG walk in
// the DWG layer; data tables, VBA projects and
// spatial indexes keep code of their own in each format.

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "plotwerk/objects/class_object.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::class_object_fields {

namespace c = objects::class_object;

// A walked value of kind T, const when it is written.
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
    io.bl(90, s.class_version);
    io.b(290, s.is_on);
    io.cmc_true(63, 421, s.color);
    io.bd(40, s.intensity);
    io.b(291, s.has_shadows);
    io.bl(91, s.julian_day);
    // The time of day in milliseconds in both formats.
    io.bl(92, s.time_ms);
    io.b(292, s.daylight_saving);
    io.bl(70, s.shadow_type);
    io.bs(71, s.shadow_map_size);
    io.rc(280, s.shadow_softness);
}

template <typename Io, Of<c::SunStudy> S>
void walk(Io& io, S& s) {
    // A DWG reader keeps, a DXF reader counts, at most this many entries of
    // each list.
    constexpr std::int64_t kListCap = 10000;
    io.marker("AcDbSunStudy");
    io.bl(90, s.class_version);
    io.t(1, s.name);
    io.t(2, s.description);
    io.bl(70, s.output_type);
    // Only a sheet-set study has these; otherwise the next 290 is an hour.
    if (s.output_type == 0) {
        io.b(290, s.use_subset);
        io.t(3, s.sheet_set_name);
        io.t(4, s.sheet_subset_name);
    }
    io.b(291, s.select_dates_from_calendar);
    io.capped_list(91, s.dates, 90, kListCap, [&](auto& d) {
        io.bl(90, d.julian_day);
        io.ms(90, d.time_ms);
    });
    io.b(292, s.select_range_of_dates);
    if (io.written_if(s.select_range_of_dates)) {
        io.bl(93, s.range_start_time);
        io.bl(94, s.range_end_time);
        io.bl(95, s.range_interval);
    }
    // The hour count travels in a second 91.
    io.capped_list(91, s.hours, 290, kListCap, [&](auto& h) { io.b(290, h); });
    io.bl(74, s.shade_plot_type);
    io.bl(75, s.viewports_per_page);
    io.bl(76, s.viewport_rows);
    io.bl(77, s.viewport_columns);
    io.bd(40, s.spacing);
    io.b(293, s.lock_viewports);
    io.b(294, s.label_viewports);
    io.h(5, 340, s.page_setup_wizard);
    io.h(5, 341, s.view);
    io.h(2, 342, s.visual_style);
    io.h(2, 343, s.text_style);
}

// The light handles travel in DXF group 5 inside the subclass.
template <typename Io, Of<c::LightList> S>
void walk(Io& io, S& l) {
    io.marker("AcDbLightList");
    io.bl(90, l.class_version);
    io.list(90, l.lights, 5, [&](auto& e) {
        io.h(5, 5, e.light);
        io.t(1, e.name);
    });
}

template <typename Io, Of<c::GradientBackground> S>
void walk(Io& io, S& b) {
    io.marker("AcDbGradientBackground");
    io.bl(90, b.class_version);
    io.bl(90, b.color_top);
    io.bl(91, b.color_middle);
    io.bl(92, b.color_bottom);
    io.bd(140, b.horizon);
    io.bd(141, b.height);
    io.bd(142, b.rotation);
}

template <typename Io, Of<c::GroundPlaneBackground> S>
void walk(Io& io, S& b) {
    io.marker("AcDbGroundPlaneBackground");
    io.bl(90, b.class_version);
    io.bl(90, b.color_sky_zenith);
    io.bl(91, b.color_sky_horizon);
    io.bl(92, b.color_underground_horizon);
    io.bl(93, b.color_underground_azimuth);
    io.bl(94, b.color_near);
    io.bl(95, b.color_far);
}

template <typename Io, Of<c::IblBackground> S>
void walk(Io& io, S& b) {
    io.marker("AcDbIBLBackground");
    io.bl(90, b.class_version);
    io.b(290, b.enabled);
    io.t(1, b.image_file);
    io.bd(40, b.rotation);
    io.b(290, b.display_image);
    io.h(5, 340, b.secondary_background);
}

template <typename Io, Of<c::ImageBackground> S>
void walk(Io& io, S& b) {
    io.marker("AcDbImageBackground");
    io.bl(90, b.class_version);
    io.t(300, b.image_file);
    io.b(290, b.fit_to_screen);
    io.b(291, b.maintain_aspect_ratio);
    io.b(292, b.use_tiling);
    io.bd(140, b.offset.x);
    io.bd(141, b.offset.y);
    io.bd(142, b.scale.x);
    io.bd(143, b.scale.y);
}

template <typename Io, Of<c::SkyBackground> S>
void walk(Io& io, S& b) {
    io.marker("AcDbSkyBackground");
    io.bl(90, b.class_version);
    io.h(5, 340, b.sun);
}

template <typename Io, Of<c::SolidBackground> S>
void walk(Io& io, S& b) {
    io.marker("AcDbSolidBackground");
    io.bl(90, b.class_version);
    io.bl(90, b.color);
}

// The block the three render-settings kinds start with; `with_predefined`
// whether a fifth flag ends it.
template <typename Io, typename S>
void render_settings(Io& io, S& s, bool rapid_rt, bool with_predefined) {
    io.marker("AcDbRenderSettings");
    io.bl_shifted(90, s.class_version, render_settings_shift(io.dxf, rapid_rt));
    io.t(1, s.name);
    io.b(290, s.fog_enabled);
    io.b(290, s.fog_background_enabled);
    io.b(290, s.backfaces_enabled);
    io.b(290, s.environment_image_enabled);
    io.t(1, s.environment_image_file);
    io.t(1, s.description);
    io.bl(90, s.display_index);
    if (with_predefined) io.b(290, s.predefined);
}

template <typename Io, Of<c::RenderSettings> S>
void walk(Io& io, S& s) {
    render_settings(io, s, false, io.dxf > DxfVersion::AC1024);
}

template <typename Io, Of<c::MentalRayRenderSettings> S>
void walk(Io& io, S& s) {
    render_settings(io, s.base, false, false);
    io.marker("AcDbMentalRayRenderSettings");
    io.bl(90, s.class_version);
    io.bl(90, s.sampling_minimum);
    io.bl(90, s.sampling_maximum);
    io.bs(70, s.sampling_filter_type);
    io.bd(40, s.filter_width);
    io.bd(40, s.filter_height);
    for (auto& v : s.sampling_contrast_color) io.bd(40, v);
    io.bs(70, s.shadow_mode);
    io.b(290, s.shadow_maps_enabled);
    io.b(290, s.ray_tracing_enabled);
    io.bl(90, s.ray_trace_depth_reflection);
    io.bl(90, s.ray_trace_depth_refraction);
    io.bl(90, s.ray_trace_depth_maximum);
    io.b(290, s.global_illumination_enabled);
    io.bl(90, s.photons_per_sample);
    io.b(290, s.photon_radius_enabled);
    io.bd(40, s.photon_radius);
    io.bl(90, s.photons_per_light);
    io.bl(90, s.photon_depth_reflection);
    io.bl(90, s.photon_depth_refraction);
    io.bl(90, s.photon_depth_maximum);
    io.b(290, s.final_gathering_enabled);
    io.bl(90, s.final_gathering_rays);
    io.b(290, s.final_gathering_radius_minimum_enabled);
    io.b(290, s.final_gathering_radius_maximum_enabled);
    io.b(290, s.final_gathering_radius_in_pixels);
    io.bd(40, s.final_gathering_radius_minimum);
    io.bd(40, s.final_gathering_radius_maximum);
    io.bd(40, s.light_luminance_scale);
    io.bs(70, s.diagnostic_mode);
    io.bs(70, s.diagnostic_grid_mode);
    io.bd(40, s.diagnostic_grid_size);
    io.bs(70, s.diagnostic_photon_mode);
    io.bs(70, s.diagnostic_bsp_mode);
    io.b(290, s.export_mi_enabled);
    io.t(1, s.mi_file);
    io.bl(90, s.tile_size);
    io.bs(70, s.tile_order);
    io.bl(90, s.memory_limit);
    io.b(290, s.energy_conservation_enabled);
    io.bd(40, s.shadow_sample_multiplier);
}

// Its own last flag stands for the shared block's predefined flag.
template <typename Io, Of<c::RapidRtRenderSettings> S>
void walk(Io& io, S& s) {
    render_settings(io, s.base, true, false);
    io.marker("AcDbRapidRTRenderSettings");
    io.bl(90, s.class_version);
    io.bl(70, s.render_target);
    io.bl(90, s.render_level);
    io.bl(90, s.render_time);
    io.bl(70, s.lighting_model);
    io.bl(70, s.filter_type);
    io.bd(40, s.filter_width);
    io.bd(40, s.filter_height);
    io.b(290, s.base.predefined);
}

template <typename Io, Of<c::RenderEnvironment> S>
void walk(Io& io, S& e) {
    io.marker("AcDbRenderEnvironment");
    io.bl(90, e.class_version);
    io.b(290, e.fog_enabled);
    io.b(290, e.fog_background_enabled);
    for (auto& v : e.fog_color) io.rc(280, v);
    io.bd(40, e.fog_density_near);
    io.bd(40, e.fog_density_far);
    io.bd(40, e.fog_distance_near);
    io.bd(40, e.fog_distance_far);
    io.b(290, e.environment_image_enabled);
    io.t(1, e.environment_image_file);
}

template <typename Io, Of<c::RenderEntry> S>
void walk(Io& io, S& e) {
    io.marker("AcDbRenderEntry");
    io.bl(90, e.class_version);
    io.t(1, e.image_file);
    io.t(1, e.preset_name);
    io.t(1, e.view_name);
    io.bl(90, e.dimension_x);
    io.bl(90, e.dimension_y);
    for (auto& v : e.start_time) io.bs(70, v);
    for (auto& v : e.end_time) io.bs(70, v);
    io.bd(40, e.render_time);
    io.bl(90, e.memory_amount);
    io.bl(90, e.material_count);
    io.bl(90, e.light_count);
    io.bl(90, e.triangle_count);
    io.bl(90, e.display_index);
}

template <typename Io, Of<c::RenderGlobal> S>
void walk(Io& io, S& g) {
    io.marker("AcDbRenderGlobal");
    io.bl(90, g.class_version);
    io.bl(90, g.procedure);
    io.bl(90, g.destination);
    io.b(290, g.save_enabled);
    io.t(1, g.save_file);
    io.bl(90, g.image_width);
    io.bl(90, g.image_height);
    io.b(290, g.predefined_presets_first);
    io.b(290, g.high_info_level);
}

template <typename Io, Of<c::MotionPath> S>
void walk(Io& io, S& p) {
    io.marker("AcDbMotionPath");
    io.bl(90, p.class_version);
    io.h(5, 340, p.camera_path);
    io.h(5, 340, p.target_path);
    io.h(5, 340, p.view);
    io.bs(90, p.animation_steps);
    io.bs(90, p.animation_rate);
    io.b(290, p.corner_deceleration);
}

template <typename Io, Of<c::CurvePath> S>
void walk(Io& io, S& p) {
    io.marker("AcDbCurvePath");
    io.bl(90, p.class_version);
    io.h(5, 340, p.curve);
}

template <typename Io, Of<c::PointPath> S>
void walk(Io& io, S& p) {
    io.marker("AcDbPointPath");
    io.bs(90, p.class_version);
    io.p3(10, p.point);
}

// The position is three raw doubles in DWG (a point in DXF).
template <typename Io, Of<c::GeoMapImage> S>
void walk(Io& io, S& i) {
    io.marker("AcDbGeomapImage");
    io.bl(90, i.class_version);
    io.rd(10, i.position.x);
    io.rd(20, i.position.y);
    io.rd(30, i.position.z);
    io.rd2(13, i.size);
    io.bs(70, i.display_flags);
    io.b(280, i.clipping_enabled);
    io.rc(281, i.brightness);
    io.rc(282, i.contrast);
    io.rc(283, i.fade);
}

template <typename Io, Of<c::TvDeviceProperties> S>
void walk(Io& io, S& t) {
    io.marker("AcDbTvDeviceProperties");
    io.bl(90, t.class_version);
    io.bs(70, t.short_value);
    io.bl(91, t.value_a);
    for (std::size_t i = 0; i < t.values64.size(); ++i) io.bll(static_cast<std::int32_t>(160 + i), t.values64[i]);
    io.bl(92, t.value_b);
    io.bd(40, t.double_a);
    io.bd(41, t.double_b);
}

template <typename Io, Of<c::NavisworksModelDefinition> S>
void walk(Io& io, S& n) {
    io.marker("AcDbNavisworksModelDef");
    io.bs(70, n.class_version);
    io.t(1, n.path);
    io.b(290, n.status);
    io.p3(10, n.extents_minimum);
    io.p3(11, n.extents_maximum);
    io.b(290, n.host_visibility);
}

// Whether it is the extended kind is the readers' from the name.
template <typename Io, Of<c::PointCloudDefinition> S>
void walk(Io& io, S& p) {
    io.marker(p.extended ? "AcDbPointCloudDefEx" : "AcDbPointCloudDef");
    io.bl(90, p.class_version);
    io.t(1, p.source_file);
    io.b(280, p.flag);
    io.id_bytes(160, p.point_count);
    io.p3(10, p.extents_minimum);
    io.p3(11, p.extents_maximum);
}

template <typename Io, Of<c::PointCloudDefinitionReactor> S>
void walk(Io& io, S& p) {
    io.marker(p.extended ? "AcDbPointCloudDefReactorEx" : "AcDbPointCloudDefReactor");
    io.bl(90, p.class_version);
}

// One ramp list of a colour map; in DXF the second list goes on with the
// values the first left.
template <typename Io, typename L>
void point_cloud_ramps(Io& io, L& ramps) {
    io.list(90, ramps, 1, [&](auto& r) {
        io.t(1, r.name);
        io.bs(70, r.short_value);
        io.list(90, r.colors, 91, [&](auto& col) {
            io.bl(91, col.color);
            io.b(290, col.flag);
        });
        io.t(1, r.text);
    });
}

template <typename Io, Of<c::PointCloudColorMap> S>
void walk(Io& io, S& m) {
    io.marker("AcDbPointCloudColorMap");
    io.bs(70, m.class_version);
    io.t(1, m.default_intensity_scheme);
    io.t(1, m.default_elevation_scheme);
    io.t(1, m.default_classification_scheme);
    point_cloud_ramps(io, m.color_ramps);
    point_cloud_ramps(io, m.classification_ramps);
}

template <typename Io, Of<c::ViewRepSourceManager> S>
void walk(Io& io, S& s) {
    io.marker("AcDbViewRepSourceMgr");
    io.b(290, s.flag);
    io.h(2, 350, s.source);
    io.bl(90, s.value);
}

template <typename Io, Of<c::ViewRepStandard> S>
void walk(Io& io, S& s) {
    io.marker("AcDbViewRepStandard");
    for (auto& v : s.values) io.bl(90, v);
}

template <typename Io, Of<c::ViewRepOrientationDefinition> S>
void walk(Io& io, S&) {
    io.marker("AcDbViewRepOrientationDef");
}

template <typename Io, Of<c::ViewRepOrientation> S>
void walk(Io& io, S& o) {
    io.marker("AcDbViewRepOrientation");
    io.p3(10, o.first_point);
    io.p3(10, o.second_point);
    io.p3(210, o.direction);
}

template <typename Io, Of<c::ViewRepSectionDefinition> S>
void walk(Io& io, S& s) {
    io.marker("AcDbViewRepCutDefinition");
    io.marker("AcDbViewRepSectionDefinition");
    io.bl(90, s.value_a);
    io.bd(40, s.depth);
    io.bl(90, s.value_b);
    io.bl(90, s.value_c);
}

template <typename Io, Of<c::ViewRepModelSpaceViewSelectionSet> S>
void walk(Io& io, S& s) {
    io.marker("AcDbViewRepModelSpaceViewSelSet");
    io.bl(90, s.value);
    io.list(90, s.entities, 330, [&](auto& h) { io.h(4, 330, h); });
}

// An identifier of 16 bytes: in DXF 90, 70, 70 and eight 280 (the first
// one the lowest byte of the last part).
template <typename Io, typename G>
void guid(Io& io, G& g) {
    io.bl(90, g.data1);
    io.bs(70, g.data2);
    io.bs(70, g.data3);
    io.bytes8(280, g.data4);
}

// Its source handle is kept in the DWG data stream; in DXF the object's
// own handle took the first group 5.
template <typename Io, Of<c::ViewRepModelSpaceSource> S>
void walk(Io& io, S& s) {
    io.marker("AcDbViewRepSource");
    io.marker("AcDbViewRepModelSpaceSource");
    io.b(290, s.flag);
    for (auto& v : s.values) io.bl(90, v);
    for (auto& v : s.transform) io.bd(40, v);
    io.bl(90, s.value_a);
    io.bl(90, s.value_b);
    io.main_h(0, 5, s.source_handle);
    guid(io, s.guid);
    io.h(4, 330, s.handle_a);
    io.h(4, 330, s.handle_b);
    io.bl(90, s.value_c);
    io.bl(90, s.value_d);
    io.h(2, 350, s.handle_c);
}

// The DWG count is a short: no more sections than it can hold are written.
template <typename Io, Of<c::SectionManager> S>
void walk(Io& io, S& s) {
    io.marker("AcDbSectionManager");
    io.b(70, s.requires_full_update);
    io.short_list(90, s.sections, 330, "sections", [&](auto& h) { io.h(5, 330, h); });
}

// In DXF each block is framed by texts of its name, which a reader passes
// over; the colour is a colour index before R2004, the line weight in DWG
// only from R2000.
template <typename Io, Of<c::SectionGeometrySettings> S>
void walk(Io& io, S& g) {
    io.label(2, "SectionGeometrySettings");
    io.bl(90, g.geometry_type);
    io.bl(91, g.geometry_flags);
    io.bl(92, g.geometry_value);
    io.cmc(62, g.color);
    io.t(8, g.layer);
    io.t(6, g.linetype);
    io.bd(40, g.linetype_scale);
    io.t(1, g.plot_style);
    if (io.dwg_r2000_on()) io.bl(370, g.line_weight);
    io.bs(70, g.face_transparency);
    io.bs(71, g.edge_transparency);
    io.bs(72, g.hatch_pattern_type);
    io.t_after(2, g.hatch_pattern_name, "SectionGeometrySettings");
    io.bd(41, g.hatch_angle);
    io.bd(42, g.hatch_scale);
    io.bd(43, g.hatch_spacing);
    io.label(3, "SectionGeometrySettingsEnd");
}

// Nothing follows the list, so a reader reads no entry past the fourth.
template <typename Io, Of<c::SectionSettings> S>
void walk(Io& io, S& s) {
    io.marker("AcDbSectionSettings");
    io.bl(90, s.section_type);
    io.list_first(91, s.type_settings, 90, 4, [&](auto& t) {
        io.label(1, "SectionTypeSettings");
        io.bl(90, t.section_type);
        io.bl(91, t.generation_flags);
        io.list(92, t.source_objects, 330, [&](auto& h) { io.h(5, 330, h); });
        io.h(4, 331, t.destination_object);
        io.t_after(1, t.destination_file, "SectionTypeSettings");
        io.list(93, t.geometry_settings, 90, [&](auto& g) { walk(io, g); });
        io.label(3, "SectionTypeSettingsEnd");
    });
}

template <typename Io, Of<c::LayerFilter> S>
void walk(Io& io, S& f) {
    io.marker("AcDbLayerFilter");
    io.list(90, f.layer_names, 8, [&](auto& n) { io.t(8, n); });
}

template <typename Io, Of<c::PersistentSubentityManager> S>
void walk(Io& io, S& p) {
    io.marker("AcDbPersSubentManager");
    for (auto& v : p.header_values) io.bl(90, v);
    io.list(90, p.ids_a, 90, [&](auto& v) { io.bl(90, v); });
    io.list(90, p.ids_b, 90, [&](auto& v) { io.bl(90, v); });
}

template <typename Io, Of<c::ContextDataManager> S>
void walk(Io& io, S& m) {
    io.marker("AcDbContextDataManager");
    io.h(5, 340, m.handle);
    io.list(90, m.sub_managers, 340, [&](auto& s) {
        io.h(5, 340, s.handle);
        io.list(91, s.entries, 350, [&](auto& e) {
            io.h(2, 350, e.object);
            io.t(3, e.name);
        });
    });
}

// In DXF the custom data stand in a data map after their count.
template <typename Io, Of<c::DataLink> S>
void walk(Io& io, S& l) {
    io.marker("AcDbDataLink");
    io.t(1, l.data_adapter);
    io.t(300, l.description);
    io.t(301, l.tooltip);
    io.t(302, l.connection_string);
    io.bl(90, l.option);
    io.bl(91, l.update_option);
    io.bl(92, l.value);
    for (std::size_t i = 0; i < l.update_time.size(); ++i) io.bs(static_cast<std::int32_t>(170 + i), l.update_time[i]);
    io.bl(93, l.path_option);
    io.t(304, l.update_status);
    const std::int64_t n = io.count(94, l.custom_data);
    io.constant_text(305, "CUSTOMDATA");
    io.constant_text(1, "DATAMAP_BEGIN");
    io.items(l.custom_data, n, 330, [&](auto& d) {
        io.h(3, 330, d.handle);
        io.t(304, d.key);
    });
    io.constant_text(309, "DATAMAP_END");
    io.h(3, 360, l.owned_object);
}

// From R2018 the style also carries its display name (the description
// again when it has none) and flags.
template <typename Io, Of<c::ModelDocViewStyle> S>
void walk(Io& io, S& s) {
    io.marker("AcDbModelDocViewStyle");
    io.bs(70, s.class_version);
    io.t(3, s.description);
    io.b(290, s.modified_for_recompute);
    if (io.written_if(io.dxf >= DxfVersion::AC1032)) {
        io.t_or(300, s.display_name, s.description);
        io.bl(90, s.flags);
    }
}

// A spatial index: its time stamp (a Julian day and the milliseconds into
// it; in DXF one Julian date), its extents and its entities, whose handles
// the DWG record keeps in its data stream. The binary index after them is
// not kept: the DWG record has an empty one, a DXF reader drops what is
// there. (No DWG record of one is read.)
template <typename Io, Of<c::SpatialIndex> S>
void walk(Io& io, S& x) {
    io.marker("AcDbIndex");
    io.julian(40, x.julian_day, x.milliseconds);
    io.marker("AcDbSpatialIndex");
    for (auto& v : x.extents) io.bd(40, v);
    const std::int64_t n = io.count(90, x.entities);
    io.set(x.entity_count, static_cast<std::int32_t>(n));
    io.items(x.entities, n, 330, [&](auto& h) { io.main_h(5, 330, h); });
    io.empty_index(90);
}

// One cell of a data table, by its column's kind (1 to 5; any other is
// written as a handle).
template <typename Io, typename V>
void data_table_cell(Io& io, std::int32_t kind, V& v) {
    switch (kind) {
    case 1: io.bl(93, v.integer); break;
    case 2: io.bd(40, v.real); break;
    case 3: io.t(3, v.text); break;
    case 4: io.p3(10, v.point); break;
    default: io.h(4, 331, v.handle); break;
    }
}

// The DXF code a cell of the kind reads first.
inline std::int32_t data_table_cell_code(std::int32_t kind) {
    static constexpr std::int32_t kCodes[] = {93, 40, 3, 10, 331};
    return kind >= 1 && kind <= 5 ? kCodes[kind - 1] : 331;
}

// A data table, stored column by column. A reader gives up (false) on a
// table whose cells cannot fit in its DWG record or on a column of a cell
// kind it does not know, and then reads nothing more; a writer writes the
// table it is given (checked when it was made).
template <typename Io, Of<c::DataTable> S>
bool walk(Io& io, S& t) {
    io.marker("AcDbDataTable");
    io.bs(70, t.class_version);
    const std::int64_t columns = io.count(90, t.columns);
    const std::int64_t rows = io.row_count(91, t.row_count, columns);
    if (rows < 0) return false;
    io.t(1, t.name);
    bool known = true;
    io.items(t.columns, columns, 92, [&](auto& col) {
        if (!known) return;
        io.bl(92, col.kind);
        if (!io.known_cell_kind(col.kind)) {
            known = false;
            return;
        }
        io.t(2, col.name);
        io.items(col.values, io.cells(rows, col.values), data_table_cell_code(col.kind),
                 [&](auto& v) { data_table_cell(io, col.kind, v); });
    });
    return known;
}

// The view label part both documentation view styles carry.
template <typename Io, typename S>
void view_label(Io& io, S& s) {
    io.h(5, 340, s.view_label_text_style);
    io.cmc(62, s.view_label_text_color);
    io.bd(40, s.view_label_text_height);
    io.bl(90, s.view_label_attachment);
    io.bd(40, s.view_label_offset);
    io.bl(90, s.view_label_alignment);
    io.t(300, s.view_label_pattern);
}

template <typename Io, typename H, typename W, typename C>
void line(Io& io, H& line_type, W& weight, C& color) {
    io.h(5, 340, line_type);
    io.bl(90, weight);
    io.cmc(62, color);
}

// What both documentation view styles start with. In DXF each 71 opens a
// part of the style (0 to 4); they carry nothing to keep.
template <typename Io, typename S>
void view_style_head(Io& io, S& s, const char* marker) {
    walk(io, s.base);
    io.marker(marker);
    io.bs(70, s.class_version);
    io.constant(71, 0);
    io.bl(90, s.flags);
    io.constant(71, 1);
    io.h(5, 340, s.identifier_style);
    io.cmc(62, s.identifier_color);
    io.bd(40, s.identifier_height);
}

// The DWG record holds the rest of the identifier before the arrow symbol,
// the DXF groups after it.
template <typename Io, Of<c::DetailViewStyle> S>
void walk(Io& io, S& s) {
    view_style_head(io, s, "AcDbDetailViewStyle");
    auto arrow = [&] {
        io.h(5, 340, s.arrow_symbol);
        io.cmc(62, s.arrow_symbol_color);
        io.bd(40, s.arrow_symbol_size);
    };
    auto identifier = [&] {
        io.t(300, s.identifier_exclude_characters);
        io.bd(40, s.identifier_offset);
        io.rc(280, s.identifier_placement);
    };
    if (io.in_dwg()) {
        identifier();
        arrow();
    } else {
        arrow();
        identifier();
    }
    io.constant(71, 2);
    line(io, s.boundary_linetype, s.boundary_line_weight, s.boundary_line_color);
    io.constant(71, 3);
    view_label(io, s);
    io.constant(71, 4);
    line(io, s.connection_linetype, s.connection_line_weight, s.connection_line_color);
    line(io, s.border_linetype, s.border_line_weight, s.border_line_color);
    io.rc(280, s.model_display_mode);
}

// The identifier and arrow positions and the end line overshoot stand in
// the first part of the DXF groups, near the end of the DWG record.
template <typename Io, Of<c::SectionViewStyle> S>
void walk(Io& io, S& s) {
    view_style_head(io, s, "AcDbSectionViewStyle");
    io.h(5, 340, s.arrow_start_symbol);
    io.h(5, 340, s.arrow_end_symbol);
    io.cmc(62, s.arrow_symbol_color);
    io.bd(40, s.arrow_symbol_size);
    io.t(300, s.identifier_exclude_characters);
    io.bd(40, s.arrow_symbol_extension_length);
    auto positions = [&] {
        io.bl(90, s.identifier_position);
        io.bd(40, s.identifier_offset);
        io.bl(90, s.arrow_position);
    };
    if (!io.in_dwg()) positions();
    io.constant(71, 2);
    line(io, s.plane_linetype, s.plane_line_weight, s.plane_line_color);
    line(io, s.bend_linetype, s.bend_line_weight, s.bend_line_color);
    io.bd(40, s.bend_line_length);
    if (!io.in_dwg()) io.bd(40, s.end_line_overshoot);
    io.bd(40, s.end_line_length);
    io.constant(71, 3);
    view_label(io, s);
    io.constant(71, 4);
    io.cmc(62, s.hatch_color);
    io.cmc(62, s.hatch_background_color);
    io.t(300, s.hatch_pattern);
    io.bd(40, s.hatch_scale);
    io.bl(90, s.hatch_transparency);
    io.b(290, s.flag_a);
    io.b(290, s.flag_b);
    if (io.in_dwg()) {
        positions();
        io.bd(40, s.end_line_overshoot);
    }
    io.list(90, s.hatch_angles, 40, [&](auto& a) { io.bd(40, a); });
}

// The flag follows the count in DXF always, in DWG only when there are
// entries.
template <typename Io, Of<c::PartialViewingIndex> S>
void walk(Io& io, S& p) {
    io.marker("OdDbPartialViewingIndex");
    const std::int64_t n = io.count(90, p.entries);
    if (!io.in_dwg() || n > 0) io.b(290, p.flag);
    io.items(p.entries, n, 10, [&](auto& e) {
        io.p3(10, e.first_corner);
        io.p3(11, e.second_corner);
        io.h(5, 330, e.object);
    });
}

// Its class version is in the DWG record only; which of the three kinds it
// is, the readers take from the name.
template <typename Io, Of<c::ClassVersionOnly> S>
void walk(Io& io, S& v) {
    static constexpr const char* kMarkers[] = {"AcMeCommandHistory", "AcMeScope", "AcMeStateMgr"};
    io.marker(kMarkers[v.kind < 3 ? v.kind : 0]);
    if (io.in_dwg()) io.bs(70, v.class_version);
}

// The kind number of a view-representation sketch's geometry (what a
// segment writes is the direction's: see segment_kind).
template <typename Io, typename G>
std::int32_t sketch_kind(Io& io, const G& geometry) {
    if (std::holds_alternative<c::ViewRepSketchTriangle>(geometry)) return 11;
    if (const auto* s = std::get_if<c::ViewRepSketchSegment>(&geometry)) return io.segment_kind(s->kind);
    if (std::holds_alternative<c::ViewRepSketchLists>(geometry)) return 42;
    return 0;
}

// The count, then the two values of the list, then its items.
template <typename Io, typename L, typename F>
void counted(Io& io, L& l, std::int32_t first, F&& item) {
    const std::int64_t n = io.count(90, l.items);
    io.bl(90, l.value_a);
    io.bl(90, l.value_b);
    io.items(l.items, n, first, item);
}

// A reader takes 11, 19 and 23 and 42 and nothing after any other number.
template <typename Io, typename G>
void sketch_geometry(Io& io, G& geometry) {
    std::int32_t kind = sketch_kind(io, geometry);
    io.bl(90, kind);
    if (auto* t = io.template choose<c::ViewRepSketchTriangle>(geometry, kind == 11)) {
        io.p3(10, t->point_a);
        io.p3(10, t->point_b);
        io.p3(10, t->point_c);
        for (auto& v : t->values) io.bd(40, v);
    } else if (auto* g = io.template choose<c::ViewRepSketchSegment>(geometry, kind == 19 || kind == 23)) {
        io.set(g->kind, kind);
        io.p3(10, g->start);
        io.p3(10, g->end);
    } else if (auto* l = io.template choose<c::ViewRepSketchLists>(geometry, kind == 42)) {
        io.b(70, l->flag_a);
        io.b(70, l->flag_b);
        io.bs_l(90, l->short_value);
        io.bd(40, l->value);
        counted(io, l->list_a, 40, [&](auto& v) { io.bd(40, v); });
        counted(io, l->list_b, 40, [&](auto& v) { io.bd(40, v); });
        counted(io, l->points, 10, [&](auto& p) { io.p3(10, p); });
    }
}

template <typename Io, typename S>
void sketch(Io& io, S& s) {
    io.bl(90, s.value_a);
    io.bl(90, s.value_b);
    io.list(90, s.references, 330, [&](auto& r) {
        io.h(4, 330, r.handle);
        io.b(290, r.flag);
    });
    io.bl(90, s.value_c);
    io.b(290, s.flag_a);
    sketch_geometry(io, s.geometry);
    io.b(290, s.flag_b);
}

// The view representation reuses a few DXF codes dozens of times; every
// read takes the next value of its code, so the groups follow the order of
// the file. A path's count holds its handle count less one; the optional
// handle is there whenever the value before it is not 0 (a DXF writer
// writes it only when there is one).
template <typename Io, Of<c::ViewRep> S>
void walk(Io& io, S& v) {
    io.marker("AcDbViewRep");
    for (auto& x : v.header_values) io.bl(90, x);
    io.t(1, v.name);
    io.bl(90, v.value_a);
    io.bl(90, v.value_b);
    io.t(1, v.description);
    io.bll(160, v.id_a);
    io.b(290, v.flag_a);
    io.bl(90, v.value_c);
    io.bll(160, v.id_b);
    guid(io, v.guid);
    io.byte32(280, v.byte_value);
    for (auto& x : v.transform) io.bd(40, x);
    io.bl(90, v.value_d);
    io.bll(160, v.id_c);
    io.bl(90, v.value_e);
    io.bl(90, v.value_f);
    io.list(90, v.sketches, 90, [&](auto& s) { sketch(io, s); });
    static constexpr std::uint8_t kDwgCodes[7] = {4, 4, 5, 3, 3, 4, 4};
    static constexpr std::int32_t kGroupCodes[7] = {330, 330, 340, 360, 360, 330, 330};
    for (std::size_t i = 0; i < v.handles.size(); ++i) io.h(kDwgCodes[i], kGroupCodes[i], v.handles[i]);
    io.rd2(10, v.point);
    io.bd(40, v.scale);
    io.h(5, 340, v.handle_h);
    io.b(290, v.flag_b);
    io.bs(70, v.short_value);
    io.h(4, 330, v.handle_i);
    io.h(4, 330, v.handle_j);
    io.list(90, v.object_paths, 1, [&](auto& p) {
        io.t(1, p.name);
        io.less_one_list(70, p.handles, 330, 10000, "handles of an object path", [&](auto& h) { io.h(4, 330, h); });
    });
    io.bl(90, v.value_g);
    io.optional_h(3, 360, v.optional_handle, v.value_g != 0);
    io.b(290, v.flag_c);
    io.h(4, 330, v.handle_k);
    io.bl(90, v.value_h);
    io.bl(90, v.value_i);
    io.bll(160, v.id_d);
    io.bl(90, v.value_j);
    io.bl(90, v.value_k);
    io.bll(160, v.id_e);
    io.optional(290, v.block_path, [&](auto& b) {
        io.t(1, b.name);
        io.bl(90, b.value);
        io.list(91, b.entries, 281, [&](auto& e) {
            io.byte32(281, e.byte_a);
            io.byte32(280, e.byte_b);
            io.h(4, 332, e.handle);
        });
    });
    io.h(5, 340, v.handle_l);
}

}  // namespace plotwerk::io::class_object_fields
