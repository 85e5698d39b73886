#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"

#include <fmt/format.h>

namespace plotwerk::io::dwg::object_reader {
namespace {

namespace c = class_object;
namespace d = data_objects;

class Groups {
public:
    PreservedPairs out;

    void text(std::int32_t code, std::string v) { out.emplace_back(code, std::move(v)); }
    void integer(std::int32_t code, std::int64_t v) { out.emplace_back(code, fmt::format("{}", v)); }
    void flag(std::int32_t code, bool v) { integer(code, v ? 1 : 0); }
    void real(std::int32_t code, double v) { out.emplace_back(code, fmt::format("{}", v)); }
    void handle(std::int32_t code, Handle h) { out.emplace_back(code, fmt::format("{:X}", h.value)); }
    void color(std::int32_t code, const Color& v) { integer(code, v.approximate_index()); }
    void point(std::int32_t code, const Vector3& p) { real(code, p.x), real(code + 10, p.y), real(code + 20, p.z); }
    void marker(const char* name) { text(100, name); }
};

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

// The reactor and extension-dictionary groups every object starts with.
Groups head_groups(const std::vector<Handle>& reactors, const std::optional<Handle>& xdictionary) {
    Groups g;
    if (!reactors.empty()) {
        g.text(102, "{ACAD_REACTORS");
        for (Handle h : reactors) g.handle(330, h);
        g.text(102, "}");
    }
    if (xdictionary) {
        g.text(102, "{ACAD_XDICTIONARY");
        g.handle(360, *xdictionary);
        g.text(102, "}");
    }
    return g;
}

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

std::optional<PreservedPairs> data_object_groups(const DataObjectData& body, const std::vector<Handle>& reactors,
                                                 const std::optional<Handle>& xdictionary) {
    if (std::holds_alternative<d::CellStyleMap>(body)) return std::nullopt;
    Groups g = head_groups(reactors, xdictionary);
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
    } else if (const auto* t = std::get_if<d::TableGeometry>(&body)) {
        g.integer(90, t->first_count), g.integer(91, t->second_count);
        g.integer(92, static_cast<std::int64_t>(t->cells.size()));
        for (const TableGeometryCell& c : t->cells) {
            g.integer(93, c.flags), g.real(40, c.first_size), g.real(41, c.second_size), g.handle(330, c.handle);
            g.integer(94, static_cast<std::int64_t>(c.contents.size()));
            for (const TableGeometryContent& k : c.contents) {
                g.point(10, k.first_point), g.point(11, k.second_point);
                g.real(43, k.first_extent), g.real(44, k.second_extent), g.real(45, k.third_extent);
                g.real(46, k.fourth_extent), g.integer(95, k.flags);
            }
        }
    }
    return std::move(g.out);
}

}  // namespace data_objects
}  // namespace plotwerk::io::dwg::object_reader
