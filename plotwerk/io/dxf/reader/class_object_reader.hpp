#pragma once
// Class-backed objects of the OBJECTS section (render settings, sun and sun
// studies, backgrounds, point clouds, section settings, view
// representations, data tables and the others) and the registered-class
// objects that are kept as typed properties.
//
// Both readers take the pair stream right after the object's code-0 pair
// and read up to the next code-0 pair (pushed back) or the end of the
// stream. They take the handle (the first 5), the owner (the first 330
// outside any 102 group), the reactors and the extension dictionary
// themselves; every other pair is kept under the subclass marker it stood
// under.

#include <optional>
#include <string_view>
#include <vector>

#include "plotwerk/io/dxf/reader/class_dxf_fields.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"
#include "plotwerk/objects/object.hpp"
#include "plotwerk/types.hpp"

namespace plotwerk::io::dxf::reader {

// The type names the class-object reader takes, compared byte for byte.
bool is_class_object_name(std::string_view name) noexcept;
// The type names read as registered-class objects, in any letter case.
bool is_registered_class_object_name(std::string_view name);

// A type name without a kind gives an object without a value. A data table
// with a column of an unknown cell type fails the read.
DxfResult<ClassObject> read_class_object_dxf(DxfStreamReader& stream, std::string_view type_name,
                                             DxfVersion version);
// The DXF name as given, its registered class name, every stored pair as a
// typed property under its marker.
DxfResult<RegisteredClassObject> read_registered_class_object(DxfStreamReader& stream, std::string_view type_name);

// The kind of the type name (upper-cased first) built from collected
// groups; none for a name without a kind.
DxfResult<std::optional<ClassObjectData>> class_object_data_from_fields(ClassDxfFields& fields,
                                                                        std::string_view type_name,
                                                                        DxfVersion version);

// What the drawing keeps of a section view style; none when the arrow
// symbol size, its extension or the identifier height is not finite (the
// other reals become 0 when they are not).
std::optional<SectionViewStyleSummary> section_view_style_summary(const objects::class_object::SectionViewStyle& s);

// The block the three render-settings kinds start with ("AcDbRenderSettings").
// read_predefined: whether a fifth flag ends it; plus_one_at_ac1027: the
// RapidRT form of the class-version adjustment.
objects::class_object::RenderSettings class_dxf_render_settings(ClassDxfFields& fields, bool read_predefined,
                                                                bool plus_one_at_ac1027, DxfVersion version);
// One ramp list of a point-cloud colour map; a second call reads the next
// values of the same groups.
std::vector<objects::class_object::PointCloudColorRamp> class_dxf_point_cloud_ramps(ClassDxfFields& fields);
objects::class_object::PointCloudDefinition class_dxf_point_cloud_definition(ClassDxfFields& fields,
                                                                             std::string_view marker);

}  // namespace plotwerk::io::dxf::reader
