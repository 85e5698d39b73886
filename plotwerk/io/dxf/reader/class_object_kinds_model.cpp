// Point clouds, coordination models, animation paths, map images, device
// properties, section managers and settings and the two documentation view
// styles from their collected groups.

#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"
#include "plotwerk/io/dxf/reader/class_object_reader.hpp"

namespace plotwerk::io::dxf::reader {

namespace c = objects::class_object;
using class_kinds::walked;

c::PointCloudDefinition class_dxf_point_cloud_definition(ClassDxfFields& fields, std::string_view marker) {
    c::PointCloudDefinition p;
    // The walk names the marker of the kind; the caller's is the one read.
    class_kinds::Reading io{fields, DxfVersion::Unknown};
    p.extended = marker == "AcDbPointCloudDefEx";
    class_object_fields::walk(io, p);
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
    {"SECTION_MANAGER", walked<c::SectionManager>},
    {"SECTION_SETTINGS", walked<c::SectionSettings>},
    {"ACDBDETAILVIEWSTYLE", walked<c::DetailViewStyle>},
    {"DETAILVIEWSTYLE", walked<c::DetailViewStyle>},
    {"ACDBSECTIONVIEWSTYLE", walked<c::SectionViewStyle>},
    {"SECTIONVIEWSTYLE", walked<c::SectionViewStyle>},
};

}  // namespace

std::span<const class_kinds::NamedKind> class_kinds::model_kinds() noexcept { return kKinds; }

}  // namespace plotwerk::io::dxf::reader
