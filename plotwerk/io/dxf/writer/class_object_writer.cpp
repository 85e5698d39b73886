// Class-backed objects held as their decoded value (a DXF read keeps the
// value, not the groups): the object header, then the kind's groups.

#include "plotwerk/objects/class_object_groups.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/value_objects.hpp"

namespace plotwerk::io::dxf::writer {

bool has_value_writer(const ClassObject& o) { return o.value.allocated(); }

std::optional<DxfResult<void>> write_class_object_value(SectionWriter& s, const ClassObject& o) {
    if (!has_value_writer(o)) return std::nullopt;
    StickyWriter& w = s.encoder();
    const ClassObjectData& value = o.value.get();
    const std::string_view name = o.data.class_name.empty() ? objects::class_object_groups::dxf_name(value)
                                                             : std::string_view(o.data.class_name);
    if (name.empty()) return std::nullopt;
    // The header of the stored form: reactors, then the dictionary, unfiltered.
    s.write_stored_object_head(name, o.handle, o.reactors, o.xdictionary_handle, o.owner_handle);
    for (const auto& [code, text] : objects::class_object_groups::body_groups(value, s.version())) w.write_string(code, text);
    return w.status();
}

}  // namespace plotwerk::io::dxf::writer
