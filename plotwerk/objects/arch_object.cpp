/*
 * Builds an ArchObject from its DXF name and handles, looking up the class name.
 */
#include "plotwerk/objects/arch_classes.hpp"
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk {

ArchObject ArchObject::make(std::string dxf_name, Handle handle, Handle owner) {
    ArchObject o;
    o.handle = handle;
    o.owner_handle = owner;
    o.class_name = std::string(classes::arch::cpp_class_name(dxf_name).value_or(std::string_view()));
    // Moved last, because the lookup above still reads dxf_name.
    o.data.class_name = std::move(dxf_name);
    return o;
}

}  // namespace plotwerk
