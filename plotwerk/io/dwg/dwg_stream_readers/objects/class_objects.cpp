#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::class_object {
namespace {

namespace c = class_object;
using objects::read_2bd;
using objects::read_cmc;
using objects::read_entries;
using objects::read_h;
using objects::read_list;

enum class Kind : std::uint8_t {
    Gradient, GroundPlane, Ibl, Image, Sky, Solid, Sun, SunStudy, LightList,
    SectionManager, SectionSettings, DetailViewStyle, SectionViewStyle, LayerFilter, PersistentSubentityManager,
    PartialViewingIndex, GeoMapImage, MotionPath, CurvePath, PointPath, TvDeviceProperties, Navisworks,
    CommandHistory, Scope, StateManager, RenderSettings, MentalRay, RapidRt, RenderEnvironment, RenderEntry,
    RenderGlobal, ViewRep, ViewRepSourceManager, ViewRepStandard, ViewRepOrientationDef, ViewRepOrientation,
    ViewRepSectionDefinition, ViewRepModelSpaceSource, ViewRepSelectionSet, PointCloudDef, PointCloudDefEx,
    PointCloudReactor, PointCloudReactorEx, PointCloudColorMap, DataTable, DataLink, ContextDataManager, VbaProject,
    CsacDocumentOptions, None,
};

// The accepted names; aliases select the same kind.
constexpr std::pair<std::string_view, Kind> kNames[] = {
    {"GRADIENT_BACKGROUND", Kind::Gradient},
    {"GROUND_PLANE_BACKGROUND", Kind::GroundPlane},
    {"IBL_BACKGROUND", Kind::Ibl},
    {"RAPIDRTRENDERENVIRONMENT", Kind::Ibl},
    {"IMAGE_BACKGROUND", Kind::Image},
    {"SKYLIGHT_BACKGROUND", Kind::Sky},
    {"SOLID_BACKGROUND", Kind::Solid},
    {"SUN", Kind::Sun},
    {"SUNSTUDY", Kind::SunStudy},
    {"LIGHTLIST", Kind::LightList},
    {"SECTION_MANAGER", Kind::SectionManager},
    {"SECTION_SETTINGS", Kind::SectionSettings},
    {"ACDBDETAILVIEWSTYLE", Kind::DetailViewStyle},
    {"DETAILVIEWSTYLE", Kind::DetailViewStyle},
    {"ACDBSECTIONVIEWSTYLE", Kind::SectionViewStyle},
    {"SECTIONVIEWSTYLE", Kind::SectionViewStyle},
    {"LAYERFILTER", Kind::LayerFilter},
    {"ACDBPERSSUBENTMANAGER", Kind::PersistentSubentityManager},
    {"PERSUBENTMGR", Kind::PersistentSubentityManager},
    {"PARTIAL_VIEWING_INDEX", Kind::PartialViewingIndex},
    {"GEOMAPIMAGE", Kind::GeoMapImage},
    {"ACDBMOTIONPATH", Kind::MotionPath},
    {"MOTIONPATH", Kind::MotionPath},
    {"ACDBCURVEPATH", Kind::CurvePath},
    {"CURVEPATH", Kind::CurvePath},
    {"ACDBPOINTPATH", Kind::PointPath},
    {"POINTPATH", Kind::PointPath},
    {"TVDEVICEPROPERTIES", Kind::TvDeviceProperties},
    {"NAVISWORKSMODELDEF", Kind::Navisworks},
    {"COORDINATION_MODEL_DEFINITION", Kind::Navisworks},
    {"ACMECOMMANDHISTORY", Kind::CommandHistory},
    {"ACMESCOPE", Kind::Scope},
    {"ACMESTATEMGR", Kind::StateManager},
    {"RENDERSETTINGS", Kind::RenderSettings},
    {"MENTALRAYRENDERSETTINGS", Kind::MentalRay},
    {"RAPIDRTRENDERSETTINGS", Kind::RapidRt},
    {"RENDERENVIRONMENT", Kind::RenderEnvironment},
    {"RENDERENTRY", Kind::RenderEntry},
    {"RENDERGLOBAL", Kind::RenderGlobal},
    {"ACDBVIEWREP", Kind::ViewRep},
    {"ACDBVIEWREPSOURCEMGR", Kind::ViewRepSourceManager},
    {"ACDBVIEWREPSTANDARD", Kind::ViewRepStandard},
    {"ACDBVIEWREPORIENTATIONDEF", Kind::ViewRepOrientationDef},
    {"ACDBVIEWREPORIENTATION", Kind::ViewRepOrientation},
    {"ACDBVIEWREPSECTIONDEFINITION", Kind::ViewRepSectionDefinition},
    {"ACDBVIEWREPMODELSPACESOURCE", Kind::ViewRepModelSpaceSource},
    {"ACDBSYMODELSPACEVIEWSELSET", Kind::ViewRepSelectionSet},
    {"ACDBPOINTCLOUDDEF", Kind::PointCloudDef},
    {"POINTCLOUDDEF", Kind::PointCloudDef},
    {"ACDBPOINTCLOUDDEF_EX", Kind::PointCloudDefEx},
    {"ACDBPOINTCLOUDDEFEX", Kind::PointCloudDefEx},
    {"POINTCLOUDDEFEX", Kind::PointCloudDefEx},
    {"ACDBPOINTCLOUDDEF_REACTOR", Kind::PointCloudReactor},
    {"POINTCLOUDDEF_REACTOR", Kind::PointCloudReactor},
    {"ACDBPOINTCLOUDDEF_REACTOR_EX", Kind::PointCloudReactorEx},
    {"POINTCLOUDDEF_REACTOR_EX", Kind::PointCloudReactorEx},
    {"ACDBPOINTCLOUDCOLORMAP", Kind::PointCloudColorMap},
    {"POINTCLOUDCOLORMAP", Kind::PointCloudColorMap},
    {"DATATABLE", Kind::DataTable},
    {"DATALINK", Kind::DataLink},
    {"CONTEXTDATAMANAGER", Kind::ContextDataManager},
    {"VBA_PROJECT", Kind::VbaProject},
    {"CSACDOCUMENTOPTIONS", Kind::CsacDocumentOptions},
};

Kind kind_of(std::string_view class_name) {
    const std::string upper = support::text::to_upper(class_name);
    for (const auto& [name, kind] : kNames)
        if (upper == name) return kind;
    return Kind::None;
}

std::string text(DwgMergedReader& r) { return read_record_text(r); }

c::SunStudy read_sun_study(DwgMergedReader& r) {
    // The two lists keep at most this many entries; the rest are read and
    // dropped so the fields after them stay in place.
    constexpr std::int64_t kKept = 10000;
    DwgBitReader& m = r.main();
    c::SunStudy s;
    s.class_version = m.read_bit_long();
    s.name = text(r);
    s.description = text(r);
    s.output_type = m.read_bit_long();
    if (s.output_type == 0) {
        s.use_subset = m.read_bit();
        s.sheet_set_name = text(r);
        s.sheet_subset_name = text(r);
    }
    s.select_dates_from_calendar = m.read_bit();
    read_entries(r, r.read_count(), kKept, [&](bool keep) {
        c::SunStudyDate d;
        d.julian_day = m.read_bit_long();
        d.time_ms = m.read_bit_long();
        if (keep) s.dates.push_back(d);
    });
    s.select_range_of_dates = m.read_bit();
    if (s.select_range_of_dates) {
        s.range_start_time = m.read_bit_long();
        s.range_end_time = m.read_bit_long();
        s.range_interval = m.read_bit_long();
    }
    read_entries(r, r.read_count(), kKept, [&](bool keep) {
        const bool hour = m.read_bit();
        if (keep) s.hours.push_back(hour);
    });
    s.shade_plot_type = m.read_bit_long();
    s.viewports_per_page = m.read_bit_long();
    s.viewport_rows = m.read_bit_long();
    s.viewport_columns = m.read_bit_long();
    s.spacing = m.read_bit_double();
    s.lock_viewports = m.read_bit();
    s.label_viewports = m.read_bit();
    s.page_setup_wizard = read_h(r);
    s.view = read_h(r);
    s.visual_style = read_h(r);
    s.text_style = read_h(r);
    return s;
}

c::SectionGeometrySettings read_geometry_settings(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    c::SectionGeometrySettings g;
    g.geometry_type = m.read_bit_long();
    g.geometry_flags = m.read_bit_long();
    g.geometry_value = m.read_bit_long();
    g.color = read_cmc(r);  // a colour index before R2004
    g.layer = text(r);
    g.linetype = text(r);
    g.linetype_scale = m.read_bit_double();
    g.plot_style = text(r);
    if (dwg >= DwgVersion::AC15) g.line_weight = m.read_bit_long();
    g.face_transparency = m.read_bit_short();
    g.edge_transparency = m.read_bit_short();
    g.hatch_pattern_type = m.read_bit_short();
    g.hatch_pattern_name = text(r);
    g.hatch_angle = m.read_bit_double();
    g.hatch_scale = m.read_bit_double();
    g.hatch_spacing = m.read_bit_double();
    return g;
}

c::SectionSettings read_section_settings(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    c::SectionSettings s;
    s.section_type = m.read_bit_long();
    // Nothing follows the list, so entries past the fourth are not read.
    const std::int64_t n = std::min<std::int64_t>(r.read_count(), 4);
    for (std::int64_t i = 0; i < n && !r.has_error(); ++i) {
        c::SectionTypeSettings t;
        t.section_type = m.read_bit_long();
        t.generation_flags = m.read_bit_long();
        read_list(r, [&] { t.source_objects.push_back(read_h(r)); });
        t.destination_object = read_h(r);
        t.destination_file = text(r);
        read_list(r, [&] { t.geometry_settings.push_back(read_geometry_settings(r, dwg)); });
        s.type_settings.push_back(std::move(t));
    }
    return s;
}

c::ModelDocViewStyle read_model_doc_view_style(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    c::ModelDocViewStyle s;
    s.class_version = m.read_bit_short();
    s.description = text(r);
    s.modified_for_recompute = m.read_bit();
    if (dxf >= DxfVersion::AC1032) {
        s.display_name = text(r);
        s.flags = m.read_bit_long();
    }
    return s;
}

// The view label part both documentation view styles carry.
template <typename Style>
void read_view_label(DwgMergedReader& r, Style& s) {
    DwgBitReader& m = r.main();
    s.view_label_text_style = read_h(r);
    s.view_label_text_color = read_cmc(r);
    s.view_label_text_height = m.read_bit_double();
    s.view_label_attachment = m.read_bit_long();
    s.view_label_offset = m.read_bit_double();
    s.view_label_alignment = m.read_bit_long();
    s.view_label_pattern = text(r);
}

c::DetailViewStyle read_detail_view_style(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    c::DetailViewStyle s;
    s.base = read_model_doc_view_style(r, dxf);
    s.class_version = m.read_bit_short();
    s.flags = m.read_bit_long();
    s.identifier_style = read_h(r);
    s.identifier_color = read_cmc(r);
    s.identifier_height = m.read_bit_double();
    s.identifier_exclude_characters = text(r);
    s.identifier_offset = m.read_bit_double();
    s.identifier_placement = m.read_byte();
    s.arrow_symbol = read_h(r);
    s.arrow_symbol_color = read_cmc(r);
    s.arrow_symbol_size = m.read_bit_double();
    s.boundary_linetype = read_h(r);
    s.boundary_line_weight = m.read_bit_long();
    s.boundary_line_color = read_cmc(r);
    read_view_label(r, s);
    s.connection_linetype = read_h(r);
    s.connection_line_weight = m.read_bit_long();
    s.connection_line_color = read_cmc(r);
    s.border_linetype = read_h(r);
    s.border_line_weight = m.read_bit_long();
    s.border_line_color = read_cmc(r);
    s.model_display_mode = m.read_byte();
    return s;
}

c::SectionViewStyle read_section_view_style(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    c::SectionViewStyle s;
    s.base = read_model_doc_view_style(r, dxf);
    s.class_version = m.read_bit_short();
    s.flags = m.read_bit_long();
    s.identifier_style = read_h(r);
    s.identifier_color = read_cmc(r);
    s.identifier_height = m.read_bit_double();
    s.arrow_start_symbol = read_h(r);
    s.arrow_end_symbol = read_h(r);
    s.arrow_symbol_color = read_cmc(r);
    s.arrow_symbol_size = m.read_bit_double();
    s.identifier_exclude_characters = text(r);
    s.arrow_symbol_extension_length = m.read_bit_double();
    s.plane_linetype = read_h(r);
    s.plane_line_weight = m.read_bit_long();
    s.plane_line_color = read_cmc(r);
    s.bend_linetype = read_h(r);
    s.bend_line_weight = m.read_bit_long();
    s.bend_line_color = read_cmc(r);
    s.bend_line_length = m.read_bit_double();
    s.end_line_length = m.read_bit_double();
    read_view_label(r, s);
    s.hatch_color = read_cmc(r);
    s.hatch_background_color = read_cmc(r);
    s.hatch_pattern = text(r);
    s.hatch_scale = m.read_bit_double();
    s.hatch_transparency = m.read_bit_long();
    s.flag_a = m.read_bit();
    s.flag_b = m.read_bit();
    s.identifier_position = m.read_bit_long();
    s.identifier_offset = m.read_bit_double();
    s.arrow_position = m.read_bit_long();
    s.end_line_overshoot = m.read_bit_double();
    read_list(r, [&] { s.hatch_angles.push_back(m.read_bit_double()); });
    return s;
}

// The class version of a render-settings block, moved to one meaning for
// every file version; the writers undo it. Wrapping, never overflowing.
std::int32_t adjusted_version(std::int32_t read, DxfVersion dxf, bool rapid_rt) {
    const auto u = static_cast<std::uint32_t>(read);
    if (rapid_rt) return dxf == DxfVersion::AC1027 ? static_cast<std::int32_t>(u + 1u) : read;
    return dxf > DxfVersion::AC1024 ? static_cast<std::int32_t>(u - 1u) : read;
}

c::MentalRayRenderSettings read_mental_ray(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    c::MentalRayRenderSettings s;
    read_render_settings(s.base, r, dxf, false, false);
    s.class_version = m.read_bit_long();
    s.sampling_minimum = m.read_bit_long();
    s.sampling_maximum = m.read_bit_long();
    s.sampling_filter_type = m.read_bit_short();
    s.filter_width = m.read_bit_double();
    s.filter_height = m.read_bit_double();
    for (double& v : s.sampling_contrast_color) v = m.read_bit_double();
    s.shadow_mode = m.read_bit_short();
    s.shadow_maps_enabled = m.read_bit();
    s.ray_tracing_enabled = m.read_bit();
    s.ray_trace_depth_reflection = m.read_bit_long();
    s.ray_trace_depth_refraction = m.read_bit_long();
    s.ray_trace_depth_maximum = m.read_bit_long();
    s.global_illumination_enabled = m.read_bit();
    s.photons_per_sample = m.read_bit_long();
    s.photon_radius_enabled = m.read_bit();
    s.photon_radius = m.read_bit_double();
    s.photons_per_light = m.read_bit_long();
    s.photon_depth_reflection = m.read_bit_long();
    s.photon_depth_refraction = m.read_bit_long();
    s.photon_depth_maximum = m.read_bit_long();
    s.final_gathering_enabled = m.read_bit();
    s.final_gathering_rays = m.read_bit_long();
    s.final_gathering_radius_minimum_enabled = m.read_bit();
    s.final_gathering_radius_maximum_enabled = m.read_bit();
    s.final_gathering_radius_in_pixels = m.read_bit();
    s.final_gathering_radius_minimum = m.read_bit_double();
    s.final_gathering_radius_maximum = m.read_bit_double();
    s.light_luminance_scale = m.read_bit_double();
    s.diagnostic_mode = m.read_bit_short();
    s.diagnostic_grid_mode = m.read_bit_short();
    s.diagnostic_grid_size = m.read_bit_double();
    s.diagnostic_photon_mode = m.read_bit_short();
    s.diagnostic_bsp_mode = m.read_bit_short();
    s.export_mi_enabled = m.read_bit();
    s.mi_file = text(r);
    s.tile_size = m.read_bit_long();
    s.tile_order = m.read_bit_short();
    s.memory_limit = m.read_bit_long();
    s.energy_conservation_enabled = m.read_bit();
    s.shadow_sample_multiplier = m.read_bit_double();
    return s;
}

c::RapidRtRenderSettings read_rapid_rt(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    c::RapidRtRenderSettings s;
    read_render_settings(s.base, r, dxf, true, false);
    s.class_version = m.read_bit_long();
    s.render_target = m.read_bit_long();
    s.render_level = m.read_bit_long();
    s.render_time = m.read_bit_long();
    s.lighting_model = m.read_bit_long();
    s.filter_type = m.read_bit_long();
    s.filter_width = m.read_bit_double();
    s.filter_height = m.read_bit_double();
    s.base.predefined = m.read_bit();
    return s;
}

c::RenderEnvironment read_render_environment(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    c::RenderEnvironment e;
    e.class_version = m.read_bit_long();
    e.fog_enabled = m.read_bit();
    e.fog_background_enabled = m.read_bit();
    for (std::uint8_t& v : e.fog_color) v = m.read_byte();
    e.fog_density_near = m.read_bit_double();
    e.fog_density_far = m.read_bit_double();
    e.fog_distance_near = m.read_bit_double();
    e.fog_distance_far = m.read_bit_double();
    e.environment_image_enabled = m.read_bit();
    e.environment_image_file = text(r);
    return e;
}

c::RenderEntry read_render_entry(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    c::RenderEntry e;
    e.class_version = m.read_bit_long();
    e.image_file = text(r);
    e.preset_name = text(r);
    e.view_name = text(r);
    e.dimension_x = m.read_bit_long();
    e.dimension_y = m.read_bit_long();
    for (std::int16_t& v : e.start_time) v = m.read_bit_short();
    for (std::int16_t& v : e.end_time) v = m.read_bit_short();
    e.render_time = m.read_bit_double();
    e.memory_amount = m.read_bit_long();
    e.material_count = m.read_bit_long();
    e.light_count = m.read_bit_long();
    e.triangle_count = m.read_bit_long();
    e.display_index = m.read_bit_long();
    return e;
}

c::RenderGlobal read_render_global(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    c::RenderGlobal g;
    g.class_version = m.read_bit_long();
    g.procedure = m.read_bit_long();
    g.destination = m.read_bit_long();
    g.save_enabled = m.read_bit();
    g.save_file = text(r);
    g.image_width = m.read_bit_long();
    g.image_height = m.read_bit_long();
    g.predefined_presets_first = m.read_bit();
    g.high_info_level = m.read_bit();
    return g;
}

void read_transform(DwgBitReader& m, std::array<double, 16>& t) {
    for (double& v : t) v = m.read_bit_double();
}

// A counted list whose count is followed by two values of its own.
template <typename T, typename F>
c::ViewRepCountedList<T> read_counted(DwgMergedReader& r, F&& item) {
    DwgBitReader& m = r.main();
    c::ViewRepCountedList<T> l;
    const std::int64_t n = r.read_count();
    l.value_a = m.read_bit_long();
    l.value_b = m.read_bit_long();
    for (std::int64_t i = 0; i < n && !r.has_error(); ++i) l.items.push_back(item());
    return l;
}

c::ViewRepSketch read_sketch(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    c::ViewRepSketch s;
    s.value_a = m.read_bit_long();
    s.value_b = m.read_bit_long();
    read_list(r, [&] {
        c::ViewRepSketchReference ref;
        ref.handle = read_h(r);
        ref.flag = m.read_bit();
        s.references.push_back(ref);
    });
    s.value_c = m.read_bit_long();
    s.flag_a = m.read_bit();
    const std::int32_t kind = m.read_bit_long();
    if (kind == 11) {
        c::ViewRepSketchTriangle t;
        t.point_a = objects::read_3bd(m);
        t.point_b = objects::read_3bd(m);
        t.point_c = objects::read_3bd(m);
        for (double& v : t.values) v = m.read_bit_double();
        s.geometry = t;
    } else if (kind == 19 || kind == 23) {
        c::ViewRepSketchSegment g;
        g.kind = kind;
        g.start = objects::read_3bd(m);
        g.end = objects::read_3bd(m);
        s.geometry = g;
    } else if (kind == 42) {
        c::ViewRepSketchLists g;
        g.flag_a = m.read_bit();
        g.flag_b = m.read_bit();
        g.short_value = m.read_bit_short();
        g.value = m.read_bit_double();
        g.list_a = read_counted<double>(r, [&] { return m.read_bit_double(); });
        g.list_b = read_counted<double>(r, [&] { return m.read_bit_double(); });
        g.points = read_counted<Vector3>(r, [&] { return objects::read_3bd(m); });
        s.geometry = std::move(g);
    }
    s.flag_b = m.read_bit();
    return s;
}

// Read `item` for each entry of a BL-counted list and keep every entry.
template <typename T, typename F>
std::vector<T> collect(DwgMergedReader& r, F&& item) {
    std::vector<T> out;
    read_list(r, [&] { out.push_back(item()); });
    return out;
}

c::DataTableValue read_data_table_value(DwgMergedReader& r, std::int32_t kind) {
    DwgBitReader& m = r.main();
    c::DataTableValue v;
    switch (kind) {
    case 1: v.integer = m.read_bit_long(); break;
    case 2: v.real = m.read_bit_double(); break;
    case 3: v.text = text(r); break;
    case 4: v.point = objects::read_3bd(m); break;
    default: v.handle = read_h(r); break;
    }
    return v;
}

// None when the cells cannot fit in the record or a column has a kind
// outside 1 to 5; the reader then stays where the reading stopped.
std::optional<c::DataTable> read_data_table(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    c::DataTable t;
    t.class_version = m.read_bit_short();
    const std::int64_t columns = r.read_count();
    const std::int64_t rows = r.read_count();
    // Both counts fit in 32 bits, so their product fits in 64.
    const std::int64_t cells = columns * rows;
    if (r.checked_count(cells) != cells) return std::nullopt;
    t.row_count = static_cast<std::int32_t>(rows);
    t.name = text(r);
    for (std::int64_t i = 0; i < columns && !r.has_error(); ++i) {
        c::DataTableColumn col;
        col.kind = m.read_bit_long();
        if (col.kind < 1 || col.kind > 5) return std::nullopt;
        col.name = text(r);
        const std::int64_t n = r.checked_count(rows);
        for (std::int64_t j = 0; j < n && !r.has_error(); ++j) col.values.push_back(read_data_table_value(r, col.kind));
        t.columns.push_back(std::move(col));
    }
    return t;
}

c::DataLink read_data_link(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    c::DataLink l;
    l.data_adapter = text(r);
    l.description = text(r);
    l.tooltip = text(r);
    l.connection_string = text(r);
    l.option = m.read_bit_long();
    l.update_option = m.read_bit_long();
    l.value = m.read_bit_long();
    for (std::int16_t& v : l.update_time) v = m.read_bit_short();
    l.path_option = m.read_bit_long();
    l.update_status = text(r);
    l.custom_data = collect<c::DataLinkCustomData>(r, [&] {
        c::DataLinkCustomData d;
        d.handle = read_h(r);
        d.key = text(r);
        return d;
    });
    l.owned_object = read_h(r);
    return l;
}

c::ContextDataManager read_context_data_manager(DwgMergedReader& r) {
    c::ContextDataManager d;
    d.handle = read_h(r);
    d.sub_managers = collect<c::ContextDataSubManager>(r, [&] {
        c::ContextDataSubManager s;
        s.handle = read_h(r);
        s.entries = collect<c::ContextDataEntry>(r, [&] {
            c::ContextDataEntry e;
            e.object = read_h(r);
            e.name = text(r);
            return e;
        });
        return s;
    });
    return d;
}

c::ViewRepModelSpaceSource read_model_space_source(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    c::ViewRepModelSpaceSource s;
    s.flag = m.read_bit();
    for (std::int32_t& v : s.values) v = m.read_bit_long();
    read_transform(m, s.transform);
    s.value_a = m.read_bit_long();
    s.value_b = m.read_bit_long();
    s.source_handle = Handle(r.read_main_handle());
    read_view_rep_guid(s.guid, r);
    s.handle_a = read_h(r);
    s.handle_b = read_h(r);
    s.value_c = m.read_bit_long();
    s.value_d = m.read_bit_long();
    s.handle_c = read_h(r);
    return s;
}

}  // namespace

void read_render_settings(c::RenderSettings& out, DwgMergedReader& r, DxfVersion dxf, bool rapid_rt,
                          bool with_predefined) {
    DwgBitReader& m = r.main();
    out.class_version = adjusted_version(m.read_bit_long(), dxf, rapid_rt);
    out.name = text(r);
    out.fog_enabled = m.read_bit();
    out.fog_background_enabled = m.read_bit();
    out.backfaces_enabled = m.read_bit();
    out.environment_image_enabled = m.read_bit();
    out.environment_image_file = text(r);
    out.description = text(r);
    out.display_index = m.read_bit_long();
    out.predefined = with_predefined && m.read_bit();
}

void read_view_rep_guid(c::ViewRepGuid& out, DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    out.data1 = static_cast<std::uint32_t>(m.read_bit_long());
    out.data2 = static_cast<std::uint16_t>(m.read_bit_short());
    out.data3 = static_cast<std::uint16_t>(m.read_bit_short());
    out.data4 = 0;
    for (int i = 0; i < 8; ++i) out.data4 |= static_cast<std::uint64_t>(m.read_byte()) << (8 * i);
}

void read_view_rep(c::ViewRep& v, DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    for (std::int32_t& x : v.header_values) x = m.read_bit_long();
    v.name = text(r);
    v.value_a = m.read_bit_long();
    v.value_b = m.read_bit_long();
    v.description = text(r);
    v.id_a = m.read_bit_long_long();
    v.flag_a = m.read_bit();
    v.value_c = m.read_bit_long();
    v.id_b = m.read_bit_long_long();
    read_view_rep_guid(v.guid, r);
    v.byte_value = m.read_byte();
    read_transform(m, v.transform);
    v.value_d = m.read_bit_long();
    v.id_c = m.read_bit_long_long();
    v.value_e = m.read_bit_long();
    v.value_f = m.read_bit_long();
    v.sketches = collect<c::ViewRepSketch>(r, [&] { return read_sketch(r); });
    for (Handle& h : v.handles) h = read_h(r);
    const auto point = m.read_2raw_double();
    v.point = {point[0], point[1]};
    v.scale = m.read_bit_double();
    v.handle_h = read_h(r);
    v.flag_b = m.read_bit();
    v.short_value = m.read_bit_short();
    v.handle_i = read_h(r);
    v.handle_j = read_h(r);
    v.object_paths = collect<c::ViewRepObjectPath>(r, [&] {
        c::ViewRepObjectPath p;
        p.name = text(r);
        // The count is one less than the handles that follow; a rejected
        // count still leaves the one handle.
        const std::int64_t n = r.checked_count(m.read_bit_short());
        for (std::int64_t i = 0; i <= n && !r.has_error(); ++i) p.handles.push_back(read_h(r));
        if (p.handles.empty()) p.handles.push_back(read_h(r));
        return p;
    });
    v.value_g = m.read_bit_long();
    if (v.value_g != 0) v.optional_handle = read_h(r);
    v.flag_c = m.read_bit();
    v.handle_k = read_h(r);
    v.value_h = m.read_bit_long();
    v.value_i = m.read_bit_long();
    v.id_d = m.read_bit_long_long();
    v.value_j = m.read_bit_long();
    v.value_k = m.read_bit_long();
    v.id_e = m.read_bit_long_long();
    if (m.read_bit()) {
        c::ViewRepBlockPath b;
        b.name = text(r);
        b.value = m.read_bit_long();
        b.entries = collect<c::ViewRepBlockPathEntry>(r, [&] {
            c::ViewRepBlockPathEntry e;
            e.byte_a = m.read_byte();
            e.byte_b = m.read_byte();
            e.handle = read_h(r);
            return e;
        });
        v.block_path = std::move(b);
    }
    v.handle_l = read_h(r);
}

void read_point_cloud_definition(c::PointCloudDefinition& out, DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    out.class_version = m.read_bit_long();
    out.source_file = text(r);
    out.flag = m.read_bit();
    out.point_count = 0;
    for (int i = 0; i < 8; ++i) out.point_count |= static_cast<std::uint64_t>(m.read_byte()) << (8 * i);
    out.extents_minimum = objects::read_3bd(m);
    out.extents_maximum = objects::read_3bd(m);
}

std::vector<c::PointCloudColorRamp> read_point_cloud_ramps(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    return collect<c::PointCloudColorRamp>(r, [&] {
        c::PointCloudColorRamp ramp;
        ramp.name = text(r);
        ramp.short_value = m.read_bit_short();
        ramp.colors = collect<c::PointCloudRampColor>(r, [&] {
            c::PointCloudRampColor col;
            col.color = m.read_bit_long();
            col.flag = m.read_bit();
            return col;
        });
        ramp.text = text(r);
        return ramp;
    });
}

bool is_decoded_class_object_name(std::string_view class_name) { return kind_of(class_name) != Kind::None; }

bool class_object_may_read_partly(std::string_view class_name) { return kind_of(class_name) == Kind::DataTable; }

std::string_view class_object_dxf_name(const ClassObjectData& d) noexcept {
    static constexpr std::string_view names[] = {
        "GRADIENT_BACKGROUND", "GROUND_PLANE_BACKGROUND", "RAPIDRTRENDERENVIRONMENT", "IMAGE_BACKGROUND",
        "SKYLIGHT_BACKGROUND", "SOLID_BACKGROUND",        "SUN",                      "SUNSTUDY",
        "LIGHTLIST",           "SECTION_MANAGER",         "SECTION_SETTINGS",         "ACDBDETAILVIEWSTYLE",
        "ACDBSECTIONVIEWSTYLE", "LAYERFILTER",             "ACDBPERSSUBENTMANAGER",    "PARTIAL_VIEWING_INDEX",
        "GEOMAPIMAGE",         "ACDBMOTIONPATH",          "ACDBCURVEPATH",            "ACDBPOINTPATH",
        "TVDEVICEPROPERTIES",  "NAVISWORKSMODELDEF",      "",                         "RENDERSETTINGS",
        "MENTALRAYRENDERSETTINGS", "RAPIDRTRENDERSETTINGS", "RENDERENVIRONMENT",    "RENDERENTRY",
        "RENDERGLOBAL",        "ACDBVIEWREP",             "ACDBVIEWREPSOURCEMGR",     "ACDBVIEWREPSTANDARD",
        "ACDBVIEWREPORIENTATIONDEF", "ACDBVIEWREPORIENTATION", "ACDBVIEWREPSECTIONDEFINITION",
        "ACDBVIEWREPMODELSPACESOURCE", "ACDBSYMODELSPACEVIEWSELSET", "ACDBPOINTCLOUDDEF",
        "ACDBPOINTCLOUDDEF_REACTOR", "ACDBPOINTCLOUDCOLORMAP", "DATATABLE", "DATALINK", "CONTEXTDATAMANAGER",
        "VBA_PROJECT", "SPATIAL_INDEX", "CSACDOCUMENTOPTIONS",
    };
    static_assert(std::size(names) == std::variant_size_v<ClassObjectData>);
    if (const auto* v = std::get_if<c::ClassVersionOnly>(&d)) {
        static constexpr std::string_view versioned[] = {"ACMECOMMANDHISTORY", "ACMESCOPE", "ACMESTATEMGR"};
        return versioned[v->kind < 3 ? v->kind : 0];
    }
    if (const auto* p = std::get_if<c::PointCloudDefinition>(&d); p && p->extended) return "ACDBPOINTCLOUDDEF_EX";
    if (const auto* p = std::get_if<c::PointCloudDefinitionReactor>(&d); p && p->extended)
        return "ACDBPOINTCLOUDDEF_REACTOR_EX";
    return names[d.index()];
}

std::optional<ClassObjectData> read_class_object_data(DwgMergedReader& r, std::string_view class_name,
                                                      DwgVersion dwg, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    const Kind kind = kind_of(class_name);
    switch (kind) {
    case Kind::Gradient: {
        c::GradientBackground b;
        b.class_version = m.read_bit_long();
        b.color_top = m.read_bit_long();
        b.color_middle = m.read_bit_long();
        b.color_bottom = m.read_bit_long();
        b.horizon = m.read_bit_double();
        b.height = m.read_bit_double();
        b.rotation = m.read_bit_double();
        return b;
    }
    case Kind::GroundPlane: {
        c::GroundPlaneBackground b;
        b.class_version = m.read_bit_long();
        b.color_sky_zenith = m.read_bit_long();
        b.color_sky_horizon = m.read_bit_long();
        b.color_underground_horizon = m.read_bit_long();
        b.color_underground_azimuth = m.read_bit_long();
        b.color_near = m.read_bit_long();
        b.color_far = m.read_bit_long();
        return b;
    }
    case Kind::Ibl: {
        c::IblBackground b;
        b.class_version = m.read_bit_long();
        b.enabled = m.read_bit();
        b.image_file = text(r);
        b.rotation = m.read_bit_double();
        b.display_image = m.read_bit();
        b.secondary_background = read_h(r);
        return b;
    }
    case Kind::Image: {
        c::ImageBackground b;
        b.class_version = m.read_bit_long();
        b.image_file = text(r);
        b.fit_to_screen = m.read_bit();
        b.maintain_aspect_ratio = m.read_bit();
        b.use_tiling = m.read_bit();
        b.offset = read_2bd(m);
        b.scale = read_2bd(m);
        return b;
    }
    case Kind::Sky: {
        c::SkyBackground b;
        b.class_version = m.read_bit_long();
        b.sun = read_h(r);
        return b;
    }
    case Kind::Solid: {
        c::SolidBackground b;
        b.class_version = m.read_bit_long();
        b.color = m.read_bit_long();
        return b;
    }
    case Kind::Sun: {
        c::Sun s;
        s.class_version = m.read_bit_long();
        s.is_on = m.read_bit();
        s.color = read_cmc(r);
        s.intensity = m.read_bit_double();
        s.has_shadows = m.read_bit();
        s.julian_day = m.read_bit_long();
        s.time_ms = m.read_bit_long();
        s.daylight_saving = m.read_bit();
        s.shadow_type = m.read_bit_long();
        s.shadow_map_size = m.read_bit_short();
        s.shadow_softness = m.read_byte();
        return s;
    }
    case Kind::SunStudy: return read_sun_study(r);
    case Kind::LightList: {
        c::LightList l;
        l.class_version = m.read_bit_long();
        read_list(r, [&] {
            c::LightListEntry e;
            e.light = read_h(r);
            e.name = text(r);
            l.lights.push_back(std::move(e));
        });
        return l;
    }
    case Kind::SectionManager: {
        c::SectionManager s;
        s.requires_full_update = m.read_bit();
        const std::int64_t n = r.checked_count(m.read_bit_short());
        for (std::int64_t i = 0; i < n && !r.has_error(); ++i) s.sections.push_back(read_h(r));
        return s;
    }
    case Kind::SectionSettings: return read_section_settings(r, dwg);
    case Kind::LayerFilter: {
        c::LayerFilter f;
        read_list(r, [&] { f.layer_names.push_back(text(r)); });
        return f;
    }
    case Kind::PersistentSubentityManager: {
        c::PersistentSubentityManager p;
        for (std::int32_t& v : p.header_values) v = m.read_bit_long();
        read_list(r, [&] { p.ids_a.push_back(m.read_bit_long()); });
        read_list(r, [&] { p.ids_b.push_back(m.read_bit_long()); });
        return p;
    }
    case Kind::PartialViewingIndex: {
        c::PartialViewingIndex p;
        const std::int64_t n = r.read_count();
        if (n > 0) p.flag = m.read_bit();
        for (std::int64_t i = 0; i < n && !r.has_error(); ++i) {
            c::PartialViewingIndexEntry e;
            e.first_corner = objects::read_3bd(m);
            e.second_corner = objects::read_3bd(m);
            e.object = read_h(r);
            p.entries.push_back(e);
        }
        return p;
    }
    case Kind::GeoMapImage: {
        c::GeoMapImage g;
        g.class_version = m.read_bit_long();
        g.position.x = m.read_raw_double();
        g.position.y = m.read_raw_double();
        g.position.z = m.read_raw_double();
        const auto size = m.read_2raw_double();
        g.size = {size[0], size[1]};
        g.display_flags = m.read_bit_short();
        g.clipping_enabled = m.read_bit();
        g.brightness = m.read_byte();
        g.contrast = m.read_byte();
        g.fade = m.read_byte();
        return g;
    }
    case Kind::MotionPath: {
        c::MotionPath p;
        p.class_version = m.read_bit_long();
        p.camera_path = read_h(r);
        p.target_path = read_h(r);
        p.view = read_h(r);
        p.animation_steps = m.read_bit_short();
        p.animation_rate = m.read_bit_short();
        p.corner_deceleration = m.read_bit();
        return p;
    }
    case Kind::CurvePath: {
        c::CurvePath p;
        p.class_version = m.read_bit_long();
        p.curve = read_h(r);
        return p;
    }
    case Kind::PointPath: {
        c::PointPath p;
        p.class_version = m.read_bit_short();
        p.point = objects::read_3bd(m);
        return p;
    }
    case Kind::TvDeviceProperties: {
        c::TvDeviceProperties t;
        t.class_version = m.read_bit_long();
        t.short_value = m.read_bit_short();
        t.value_a = m.read_bit_long();
        for (std::uint64_t& v : t.values64) v = m.read_bit_long_long();
        t.value_b = m.read_bit_long();
        t.double_a = m.read_bit_double();
        t.double_b = m.read_bit_double();
        return t;
    }
    case Kind::Navisworks: {
        c::NavisworksModelDefinition n;
        n.class_version = m.read_bit_short();
        n.path = text(r);
        n.status = m.read_bit();
        n.extents_minimum = objects::read_3bd(m);
        n.extents_maximum = objects::read_3bd(m);
        n.host_visibility = m.read_bit();
        return n;
    }
    case Kind::CommandHistory:
    case Kind::Scope:
    case Kind::StateManager: {
        c::ClassVersionOnly v;
        v.kind = static_cast<std::uint8_t>(static_cast<int>(kind) - static_cast<int>(Kind::CommandHistory));
        v.class_version = m.read_bit_short();
        return v;
    }
    case Kind::RenderSettings: {
        c::RenderSettings s;
        read_render_settings(s, r, dxf, false, dxf > DxfVersion::AC1024);
        return s;
    }
    case Kind::MentalRay: return read_mental_ray(r, dxf);
    case Kind::RapidRt: return read_rapid_rt(r, dxf);
    case Kind::RenderEnvironment: return read_render_environment(r);
    case Kind::RenderEntry: return read_render_entry(r);
    case Kind::RenderGlobal: return read_render_global(r);
    case Kind::ViewRep: {
        c::ViewRep v;
        read_view_rep(v, r);
        return v;
    }
    case Kind::ViewRepSourceManager: {
        c::ViewRepSourceManager s;
        s.flag = m.read_bit();
        s.source = read_h(r);
        s.value = m.read_bit_long();
        return s;
    }
    case Kind::ViewRepStandard: {
        c::ViewRepStandard s;
        for (std::int32_t& v : s.values) v = m.read_bit_long();
        return s;
    }
    case Kind::ViewRepOrientationDef: return c::ViewRepOrientationDefinition{};
    case Kind::ViewRepOrientation: {
        c::ViewRepOrientation o;
        o.first_point = objects::read_3bd(m);
        o.second_point = objects::read_3bd(m);
        o.direction = objects::read_3bd(m);
        return o;
    }
    case Kind::ViewRepSectionDefinition: {
        c::ViewRepSectionDefinition s;
        s.value_a = m.read_bit_long();
        s.depth = m.read_bit_double();
        s.value_b = m.read_bit_long();
        s.value_c = m.read_bit_long();
        return s;
    }
    case Kind::ViewRepModelSpaceSource: return read_model_space_source(r);
    case Kind::ViewRepSelectionSet: {
        c::ViewRepModelSpaceViewSelectionSet s;
        s.value = m.read_bit_long();
        read_list(r, [&] { s.entities.push_back(read_h(r)); });
        return s;
    }
    case Kind::PointCloudDef:
    case Kind::PointCloudDefEx: {
        c::PointCloudDefinition p;
        p.extended = kind == Kind::PointCloudDefEx;
        read_point_cloud_definition(p, r);
        return p;
    }
    case Kind::PointCloudReactor:
    case Kind::PointCloudReactorEx: {
        c::PointCloudDefinitionReactor p;
        p.extended = kind == Kind::PointCloudReactorEx;
        p.class_version = m.read_bit_long();
        return p;
    }
    case Kind::PointCloudColorMap: {
        c::PointCloudColorMap p;
        p.class_version = m.read_bit_short();
        p.default_intensity_scheme = text(r);
        p.default_elevation_scheme = text(r);
        p.default_classification_scheme = text(r);
        p.color_ramps = read_point_cloud_ramps(r);
        p.classification_ramps = read_point_cloud_ramps(r);
        return p;
    }
    case Kind::DataTable:
        if (auto t = read_data_table(r)) return std::move(*t);
        return std::nullopt;
    case Kind::DataLink: return read_data_link(r);
    case Kind::VbaProject: {
        // Before R2000 a VBA project has no object of its own.
        if (dwg < DwgVersion::AC15) return std::nullopt;
        // A count that passes the check can still exceed the bytes left:
        // the read then records its cut and gives none.
        const std::int64_t n = r.read_count();
        const std::vector<std::byte> bytes = m.read_bytes(static_cast<std::uint64_t>(n));
        const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return c::VbaProject{io::StructuredStoragePayload::decode({first, bytes.size()})};
    }
    case Kind::ContextDataManager: return read_context_data_manager(r);
    case Kind::CsacDocumentOptions:
        // Its one known value; the record itself is kept by the drawing
        // and written back as read (the writer takes the class version
        // from it at another version).
        (void)m.read_bit_short();
        return c::CsacDocumentOptions{};
    case Kind::DetailViewStyle: return read_detail_view_style(r, dxf);
    case Kind::SectionViewStyle: return read_section_view_style(r, dxf);
    case Kind::None: break;
    }
    return std::nullopt;
}

DxfResult<void> validate_data_table(const DataTable& table) {
    if (table.row_count < 0) return std::unexpected(DxfError::invalid_format("negative DATATABLE row count"));
    for (const DataTableColumn& column : table.columns) {
        if (column.kind < 1 || column.kind > 5)
            return std::unexpected(DxfError::not_implemented(fmt::format("DATATABLE cell type {}", column.kind)));
        if (column.values.size() != static_cast<std::size_t>(table.row_count))
            return std::unexpected(DxfError::invalid_format(fmt::format("DATATABLE column {} has {} rows, expected {}",
                                                                        support::text::quoted(column.name),
                                                                        column.values.size(), table.row_count)));
    }
    return {};
}

}  // namespace plotwerk::io::dwg::object_reader::class_object
