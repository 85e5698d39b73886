// Class-backed objects held as their decoded value (a DXF read keeps the
// value, not the groups): the object header, then the kind's groups; an
// object without a value is its header alone.

#include "plotwerk/objects/class_object_groups.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/value_objects.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// The record name: the type name as read, else the name of the value's kind.
std::string_view record_name(const ClassObject& o) {
    if (!o.data.class_name.empty()) return o.data.class_name;
    return o.value.allocated() ? objects::class_object_groups::dxf_name(o.value.get()) : std::string_view{};
}

}  // namespace

bool has_value_writer(const ClassObject& o) { return !record_name(o).empty(); }

std::optional<DxfResult<void>> write_class_object_value(SectionWriter& s, const ClassObject& o) {
    const std::string_view name = record_name(o);
    if (name.empty()) return std::nullopt;
    StickyWriter& w = s.encoder();
    // The header of the stored form: reactors, then the dictionary, unfiltered.
    s.write_stored_object_head(name, o.handle, o.reactors, o.xdictionary_handle, o.owner_handle);
    // Without a value the object is a kind without values of its own: its
    // header alone.
    if (!o.value.allocated()) return w.status();
    for (const auto& [code, text] : objects::class_object_groups::body_groups(o.value.get(), s.version()))
        w.write_string(code, text);
    return w.status();
}

}  // namespace plotwerk::io::dxf::writer
