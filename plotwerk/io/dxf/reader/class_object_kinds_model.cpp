// A point-cloud definition and a colour map's ramp list, read alone from
// collected groups by their field descriptions.

#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"
#include "plotwerk/io/dxf/reader/class_object_reader.hpp"

namespace plotwerk::io::dxf::reader {

namespace c = objects::class_object;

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

}  // namespace plotwerk::io::dxf::reader
