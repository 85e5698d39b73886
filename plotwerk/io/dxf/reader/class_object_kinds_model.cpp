// Point clouds, coordination models, animation paths, map images, device
// properties, section managers and settings and the two documentation view
// styles from their collected groups.

#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"
#include "plotwerk/io/dxf/reader/class_object_reader.hpp"

namespace plotwerk::io::dxf::reader {

namespace c = objects::class_object;
using class_kinds::Under;

c::PointCloudDefinition class_dxf_point_cloud_definition(ClassDxfFields& fields, std::string_view marker) {
    const Under u{fields, marker};
    c::PointCloudDefinition p;
    p.class_version = u.i32(90);
    p.source_file = u.text(1);
    p.flag = u.flag(280);
    p.point_count = static_cast<std::uint64_t>(u.i64(160));
    p.extents_minimum = u.point(10);
    p.extents_maximum = u.point(11);
    return p;
}

std::vector<c::PointCloudColorRamp> class_dxf_point_cloud_ramps(ClassDxfFields& fields) {
    const Under u{fields, "AcDbPointCloudColorMap"};
    std::vector<c::PointCloudColorRamp> ramps;
    u.entries(u.count(90), 1, [&] {
        c::PointCloudColorRamp r;
        r.name = u.text(1);
        r.short_value = u.i16(70);
        u.entries(u.count(90), 91, [&] {
            c::PointCloudRampColor col;
            col.color = u.i32(91);
            col.flag = u.flag(290);
            r.colors.push_back(col);
        });
        r.text = u.text(1);
        ramps.push_back(std::move(r));
    });
    return ramps;
}

namespace {

template <bool Extended>
DxfResult<ClassObjectData> point_cloud_definition(ClassDxfFields& f, DxfVersion) {
    c::PointCloudDefinition p =
        class_dxf_point_cloud_definition(f, Extended ? "AcDbPointCloudDefEx" : "AcDbPointCloudDef");
    p.extended = Extended;
    return p;
}

template <bool Extended>
DxfResult<ClassObjectData> point_cloud_reactor(ClassDxfFields& f, DxfVersion) {
    const Under u{f, Extended ? "AcDbPointCloudDefReactorEx" : "AcDbPointCloudDefReactor"};
    c::PointCloudDefinitionReactor r;
    r.extended = Extended;
    r.class_version = u.i32(90);
    return r;
}

DxfResult<ClassObjectData> point_cloud_color_map(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbPointCloudColorMap"};
    c::PointCloudColorMap m;
    m.class_version = u.i16(70);
    m.default_intensity_scheme = u.text(1);
    m.default_elevation_scheme = u.text(1);
    m.default_classification_scheme = u.text(1);
    // The second list goes on with the values the first left.
    m.color_ramps = class_dxf_point_cloud_ramps(f);
    m.classification_ramps = class_dxf_point_cloud_ramps(f);
    return m;
}

DxfResult<ClassObjectData> navisworks_model(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbNavisworksModelDef"};
    c::NavisworksModelDefinition n;
    n.class_version = u.i16(70);
    n.path = u.text(1);
    n.status = u.flag(290);
    n.extents_minimum = u.point(10);
    n.extents_maximum = u.point(11);
    n.host_visibility = u.flag(290);
    return n;
}

DxfResult<ClassObjectData> motion_path(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbMotionPath"};
    c::MotionPath p;
    p.class_version = u.i32(90);
    p.camera_path = u.handle(340);
    p.target_path = u.handle(340);
    p.view = u.handle(340);
    p.animation_steps = u.i16(90);
    p.animation_rate = u.i16(90);
    p.corner_deceleration = u.flag(290);
    return p;
}

DxfResult<ClassObjectData> curve_path(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbCurvePath"};
    c::CurvePath p;
    p.class_version = u.i32(90);
    p.curve = u.handle(340);
    return p;
}

DxfResult<ClassObjectData> point_path(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbPointPath"};
    c::PointPath p;
    p.class_version = u.i16(90);
    p.point = u.point(10);
    return p;
}

DxfResult<ClassObjectData> geo_map_image(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbGeomapImage"};
    c::GeoMapImage i;
    i.class_version = u.i32(90);
    i.position = u.point(10);
    i.size = u.point2(13);
    i.display_flags = u.i16(70);
    i.clipping_enabled = u.flag(280);
    i.brightness = u.byte16(281);
    i.contrast = u.byte16(282);
    i.fade = u.byte16(283);
    return i;
}

DxfResult<ClassObjectData> tv_device_properties(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbTvDeviceProperties"};
    c::TvDeviceProperties t;
    t.class_version = u.i32(90);
    t.short_value = u.i16(70);
    t.value_a = u.i32(91);
    for (int i = 0; i < 3; ++i) t.values64[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(u.i64(160 + i));
    t.value_b = u.i32(92);
    t.double_a = u.real(40);
    t.double_b = u.real(41);
    return t;
}

DxfResult<ClassObjectData> section_manager(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbSectionManager"};
    c::SectionManager m;
    m.requires_full_update = u.flag(70);
    u.entries(u.count(90), 330, [&] { m.sections.push_back(u.handle(330)); });
    return m;
}

// The next value of the code that is not the block's own marker text.
std::string text_after_marker(const Under& u, std::int32_t code, std::string_view block_marker) {
    for (;;) {
        if (!u.f.has(u.marker, code)) return {};
        std::string v = u.text(code);
        if (v != block_marker) return v;
    }
}

c::SectionGeometrySettings geometry_settings(const Under& u) {
    c::SectionGeometrySettings g;
    g.geometry_type = u.i32(90);
    g.geometry_flags = u.i32(91);
    g.geometry_value = u.i32(92);
    g.color = u.color(62);
    g.layer = u.text(8);
    g.linetype = u.text(6);
    g.linetype_scale = u.real(40);
    g.plot_style = u.text(1);
    g.line_weight = u.i32(370);
    g.face_transparency = u.i16(70);
    g.edge_transparency = u.i16(71);
    g.hatch_pattern_type = u.i16(72);
    g.hatch_pattern_name = text_after_marker(u, 2, "SectionGeometrySettings");
    g.hatch_angle = u.real(41);
    g.hatch_scale = u.real(42);
    g.hatch_spacing = u.real(43);
    return g;
}

DxfResult<ClassObjectData> section_settings(ClassDxfFields& f, DxfVersion) {
    const Under u{f, "AcDbSectionSettings"};
    c::SectionSettings s;
    s.section_type = u.i32(90);
    u.entries(u.count(91, 4), 90, [&] {
        c::SectionTypeSettings t;
        t.section_type = u.i32(90);
        t.generation_flags = u.i32(91);
        u.entries(u.count(92), 330, [&] { t.source_objects.push_back(u.handle(330)); });
        t.destination_object = u.handle(331);
        t.destination_file = text_after_marker(u, 1, "SectionTypeSettings");
        u.entries(u.count(93), 90, [&] { t.geometry_settings.push_back(geometry_settings(u)); });
        s.type_settings.push_back(std::move(t));
    });
    return s;
}

c::ModelDocViewStyle model_doc_view_style(ClassDxfFields& f) {
    const Under u{f, "AcDbModelDocViewStyle"};
    c::ModelDocViewStyle s;
    s.class_version = u.i16(70);
    s.description = u.text(3);
    s.modified_for_recompute = u.flag(290);
    s.display_name = u.text(300);
    s.flags = u.i32(90);
    return s;
}

template <typename Style>
void view_label(const Under& u, Style& s) {
    s.view_label_text_style = u.handle(340);
    s.view_label_text_color = u.color(62);
    s.view_label_text_height = u.real(40);
    s.view_label_attachment = u.i32(90);
    s.view_label_offset = u.real(40);
    s.view_label_alignment = u.i32(90);
    s.view_label_pattern = u.text(300);
}

DxfResult<ClassObjectData> detail_view_style(ClassDxfFields& f, DxfVersion) {
    c::DetailViewStyle s;
    s.base = model_doc_view_style(f);
    const Under u{f, "AcDbDetailViewStyle"};
    // Each 71 opens a part of the style; they carry nothing to keep.
    (void)u.i32(71);
    s.flags = u.i32(90);
    (void)u.i32(71);
    s.identifier_style = u.handle(340);
    s.identifier_color = u.color(62);
    s.identifier_height = u.real(40);
    s.arrow_symbol = u.handle(340);
    s.arrow_symbol_color = u.color(62);
    s.arrow_symbol_size = u.real(40);
    s.identifier_exclude_characters = u.text(300);
    s.identifier_offset = u.real(40);
    s.identifier_placement = u.byte16(280);
    (void)u.i32(71);
    s.boundary_linetype = u.handle(340);
    s.boundary_line_weight = u.i32(90);
    s.boundary_line_color = u.color(62);
    (void)u.i32(71);
    view_label(u, s);
    (void)u.i32(71);
    s.class_version = u.i16(70);
    s.connection_linetype = u.handle(340);
    s.connection_line_weight = u.i32(90);
    s.connection_line_color = u.color(62);
    s.border_linetype = u.handle(340);
    s.border_line_weight = u.i32(90);
    s.border_line_color = u.color(62);
    s.model_display_mode = u.byte16(280);
    return s;
}

DxfResult<ClassObjectData> section_view_style(ClassDxfFields& f, DxfVersion) {
    c::SectionViewStyle s;
    s.base = model_doc_view_style(f);
    const Under u{f, "AcDbSectionViewStyle"};
    (void)u.i32(71);
    s.flags = u.i32(90);
    (void)u.i32(71);
    s.identifier_style = u.handle(340);
    s.identifier_color = u.color(62);
    s.identifier_height = u.real(40);
    s.arrow_start_symbol = u.handle(340);
    s.arrow_end_symbol = u.handle(340);
    s.arrow_symbol_color = u.color(62);
    s.arrow_symbol_size = u.real(40);
    s.identifier_exclude_characters = u.text(300);
    s.arrow_symbol_extension_length = u.real(40);
    s.identifier_position = u.i32(90);
    s.identifier_offset = u.real(40);
    s.arrow_position = u.i32(90);
    (void)u.i32(71);
    s.plane_linetype = u.handle(340);
    s.plane_line_weight = u.i32(90);
    s.plane_line_color = u.color(62);
    s.bend_linetype = u.handle(340);
    s.bend_line_weight = u.i32(90);
    s.bend_line_color = u.color(62);
    s.bend_line_length = u.real(40);
    s.end_line_overshoot = u.real(40);
    s.end_line_length = u.real(40);
    (void)u.i32(71);
    view_label(u, s);
    (void)u.i32(71);
    s.hatch_color = u.color(62);
    s.hatch_background_color = u.color(62);
    s.hatch_pattern = u.text(300);
    s.hatch_scale = u.real(40);
    s.hatch_transparency = u.i32(90);
    u.entries(u.count(90), 40, [&] { s.hatch_angles.push_back(u.real(40)); });
    s.class_version = u.i16(70);
    s.flag_a = u.flag(290);
    s.flag_b = u.flag(290);
    return s;
}

constexpr class_kinds::NamedKind kKinds[] = {
    {"ACDBPOINTCLOUDDEF", point_cloud_definition<false>},
    {"POINTCLOUDDEF", point_cloud_definition<false>},
    {"ACDBPOINTCLOUDDEF_EX", point_cloud_definition<true>},
    {"ACDBPOINTCLOUDDEFEX", point_cloud_definition<true>},
    {"POINTCLOUDDEFEX", point_cloud_definition<true>},
    {"ACDBPOINTCLOUDDEF_REACTOR", point_cloud_reactor<false>},
    {"POINTCLOUDDEF_REACTOR", point_cloud_reactor<false>},
    {"ACDBPOINTCLOUDDEF_REACTOR_EX", point_cloud_reactor<true>},
    {"POINTCLOUDDEF_REACTOR_EX", point_cloud_reactor<true>},
    {"ACDBPOINTCLOUDCOLORMAP", point_cloud_color_map},
    {"POINTCLOUDCOLORMAP", point_cloud_color_map},
    {"NAVISWORKSMODELDEF", navisworks_model},
    {"COORDINATION_MODEL_DEFINITION", navisworks_model},
    {"ACDBMOTIONPATH", motion_path},
    {"MOTIONPATH", motion_path},
    {"ACDBCURVEPATH", curve_path},
    {"CURVEPATH", curve_path},
    {"ACDBPOINTPATH", point_path},
    {"POINTPATH", point_path},
    {"GEOMAPIMAGE", geo_map_image},
    {"TVDEVICEPROPERTIES", tv_device_properties},
    {"SECTION_MANAGER", section_manager},
    {"SECTION_SETTINGS", section_settings},
    {"ACDBDETAILVIEWSTYLE", detail_view_style},
    {"DETAILVIEWSTYLE", detail_view_style},
    {"ACDBSECTIONVIEWSTYLE", section_view_style},
    {"SECTIONVIEWSTYLE", section_view_style},
};

}  // namespace

std::span<const class_kinds::NamedKind> class_kinds::model_kinds() noexcept { return kKinds; }

}  // namespace plotwerk::io::dxf::reader
