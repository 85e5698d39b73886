#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"

#include <algorithm>
#include <string>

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
    CommandHistory, Scope, StateManager, None,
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

}  // namespace

std::string_view class_object_dxf_name(const ClassObjectData& d) noexcept {
    static constexpr std::string_view names[] = {
        "GRADIENT_BACKGROUND", "GROUND_PLANE_BACKGROUND", "RAPIDRTRENDERENVIRONMENT", "IMAGE_BACKGROUND",
        "SKYLIGHT_BACKGROUND", "SOLID_BACKGROUND",        "SUN",                      "SUNSTUDY",
        "LIGHTLIST",           "SECTION_MANAGER",         "SECTION_SETTINGS",         "ACDBDETAILVIEWSTYLE",
        "ACDBSECTIONVIEWSTYLE", "LAYERFILTER",             "ACDBPERSSUBENTMANAGER",    "PARTIAL_VIEWING_INDEX",
        "GEOMAPIMAGE",         "ACDBMOTIONPATH",          "ACDBCURVEPATH",            "ACDBPOINTPATH",
        "TVDEVICEPROPERTIES",  "NAVISWORKSMODELDEF",
    };
    static_assert(std::size(names) + 1 == std::variant_size_v<ClassObjectData>);
    if (const auto* v = std::get_if<c::ClassVersionOnly>(&d)) {
        static constexpr std::string_view versioned[] = {"ACMECOMMANDHISTORY", "ACMESCOPE", "ACMESTATEMGR"};
        return versioned[v->kind < 3 ? v->kind : 0];
    }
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
    case Kind::DetailViewStyle: return read_detail_view_style(r, dxf);
    case Kind::SectionViewStyle: return read_section_view_style(r, dxf);
    case Kind::None: break;
    }
    return std::nullopt;
}

}  // namespace plotwerk::io::dwg::object_reader::class_object
