// The render-settings block the three render-settings kinds start with,
// read alone from collected groups by its field description.

#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"
#include "plotwerk/io/dxf/reader/class_object_reader.hpp"

namespace plotwerk::io::dxf::reader {

namespace c = objects::class_object;

c::RenderSettings class_dxf_render_settings(ClassDxfFields& fields, bool read_predefined, bool plus_one_at_ac1027,
                                            DxfVersion version) {
    c::RenderSettings s;
    class_kinds::Reading io{fields, version};
    class_object_fields::render_settings(io, s, plus_one_at_ac1027, read_predefined);
    return s;
}

}  // namespace plotwerk::io::dxf::reader
