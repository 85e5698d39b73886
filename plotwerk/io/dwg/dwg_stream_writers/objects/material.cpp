// The MATERIAL record: its colours, maps and procedural textures.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"

namespace plotwerk::io::dwg {

void DwgObjectWriter::write_material(const Material& x) {
    // A material has no fixed type code: without the class it is not written.
    const std::int16_t type = class_number_or("MATERIAL", 0);
    if (type == 0) return;
    write_common_non_entity_data(type, x.handle, x.owner_handle, x.reactors, x.xdictionary_handle);
    Material copy = x;
    object_walk::write_body(merged, version, dxf_version, copy);
    (void)register_object(x.handle);
}

}  // namespace plotwerk::io::dwg
