// Point clouds, coordination models, animation paths, map images, device
// properties, section managers and settings and the two documentation view
// styles from their collected groups.

#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"
#include "plotwerk/io/dxf/reader/class_object_reader.hpp"

namespace plotwerk::io::dxf::reader {

namespace c = objects::class_object;
using class_kinds::Under;
using class_kinds::walked;

c::PointCloudDefinition class_dxf_point_cloud_definition(ClassDxfFields& fields, std::string_view marker) {
    c::PointCloudDefinition p;
    // The walk names the marker of the kind; the caller's is the one read.
    class_kinds::Reading io{fields, DxfVersion::Unknown};
    p.extended = marker == "AcDbPointCloudDefEx";
    class_object_fields::dxf_walk(io, p);
    p.extended = false;
    return p;
}

std::vector<c::PointCloudColorRamp> class_dxf_point_cloud_ramps(ClassDxfFields& fields) {
    std::vector<c::PointCloudColorRamp> ramps;
    class_kinds::Reading io{fields, DxfVersion::Unknown, "AcDbPointCloudColorMap"};
    class_object_fields::point_cloud_ramps(io, ramps);
    return ramps;
}

namespace {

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

constexpr class_kinds::NamedKind kKinds[] = {
    {"ACDBPOINTCLOUDDEF", walked<c::PointCloudDefinition>},
    {"POINTCLOUDDEF", walked<c::PointCloudDefinition>},
    {"ACDBPOINTCLOUDDEF_EX", walked<c::PointCloudDefinition, true>},
    {"ACDBPOINTCLOUDDEFEX", walked<c::PointCloudDefinition, true>},
    {"POINTCLOUDDEFEX", walked<c::PointCloudDefinition, true>},
    {"ACDBPOINTCLOUDDEF_REACTOR", walked<c::PointCloudDefinitionReactor>},
    {"POINTCLOUDDEF_REACTOR", walked<c::PointCloudDefinitionReactor>},
    {"ACDBPOINTCLOUDDEF_REACTOR_EX", walked<c::PointCloudDefinitionReactor, true>},
    {"POINTCLOUDDEF_REACTOR_EX", walked<c::PointCloudDefinitionReactor, true>},
    {"ACDBPOINTCLOUDCOLORMAP", walked<c::PointCloudColorMap>},
    {"POINTCLOUDCOLORMAP", walked<c::PointCloudColorMap>},
    {"NAVISWORKSMODELDEF", walked<c::NavisworksModelDefinition>},
    {"COORDINATION_MODEL_DEFINITION", walked<c::NavisworksModelDefinition>},
    {"ACDBMOTIONPATH", walked<c::MotionPath>},
    {"MOTIONPATH", walked<c::MotionPath>},
    {"ACDBCURVEPATH", walked<c::CurvePath>},
    {"CURVEPATH", walked<c::CurvePath>},
    {"ACDBPOINTPATH", walked<c::PointPath>},
    {"POINTPATH", walked<c::PointPath>},
    {"GEOMAPIMAGE", walked<c::GeoMapImage>},
    {"TVDEVICEPROPERTIES", walked<c::TvDeviceProperties>},
    {"SECTION_MANAGER", section_manager},
    {"SECTION_SETTINGS", section_settings},
    {"ACDBDETAILVIEWSTYLE", walked<c::DetailViewStyle>},
    {"DETAILVIEWSTYLE", walked<c::DetailViewStyle>},
    {"ACDBSECTIONVIEWSTYLE", walked<c::SectionViewStyle>},
    {"SECTIONVIEWSTYLE", walked<c::SectionViewStyle>},
};

}  // namespace

std::span<const class_kinds::NamedKind> class_kinds::model_kinds() noexcept { return kKinds; }

}  // namespace plotwerk::io::dxf::reader
