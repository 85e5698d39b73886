// TABLEGEOMETRY, written from its values: the grid size, then each cell
// with its size, handle and contents, every list led by its count.

#include "plotwerk/io/dxf/table_geometry_fields.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/value_objects.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::writer {

DxfResult<void> write_table_geometry_object(SectionWriter& s, const DataObject& object, const TableGeometry& geometry) {
    namespace fields = table_geometry_fields;
    StickyWriter& w = s.encoder();
    const auto count = [](std::size_t n) { return support::saturating_cast<std::int32_t>(n); };
    s.write_stored_object_head("TABLEGEOMETRY", object.handle, object.reactors, object.xdictionary_handle,
                               object.owner_handle);
    w.write_string(100, "AcDbTableGeometry");
    ValueWriter io{w};
    fields::walk(io, geometry, fields::kGrid);
    w.write_i32(92, count(geometry.cells.size()));
    for (const TableGeometryCell& cell : geometry.cells) {
        fields::walk(io, cell, fields::kCell);
        w.write_i32(94, count(cell.contents.size()));
        for (const TableGeometryContent& content : cell.contents) fields::walk(io, content, fields::kContent);
    }
    return w.status();
}

}  // namespace plotwerk::io::dxf::writer
