#include "plotwerk/io/class_object_groups.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"

namespace plotwerk::io::class_object_groups {

PreservedPairs body_groups(const ClassObjectData& value, DxfVersion version) {
    return dwg::object_reader::class_object::class_object_groups(value, {}, std::nullopt, version);
}

std::string_view dxf_name(const ClassObjectData& value) noexcept {
    return dwg::object_reader::class_object::class_object_dxf_name(value);
}

}  // namespace plotwerk::io::class_object_groups
