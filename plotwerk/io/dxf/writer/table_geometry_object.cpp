// TABLEGEOMETRY, written from its values: the grid size, then each cell
// with its size, handle and contents, every list led by its count.

#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/value_objects.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::writer {

DxfResult<void> write_table_geometry_object(SectionWriter& s, const DataObject& object, const TableGeometry& geometry) {
    StickyWriter& w = s.encoder();
    const auto count = [](std::size_t n) { return support::saturating_cast<std::int32_t>(n); };
    s.write_stored_object_head("TABLEGEOMETRY", object.handle, object.reactors, object.xdictionary_handle,
                               object.owner_handle);
    w.write_string(100, "AcDbTableGeometry");
    w.write_i32(90, geometry.rows);
    w.write_i32(91, geometry.columns);
    w.write_i32(92, count(geometry.cells.size()));
    for (const TableGeometryCell& cell : geometry.cells) {
        w.write_i32(93, cell.flags);
        w.write_double(40, cell.width);
        w.write_double(41, cell.height);
        w.write_handle(330, cell.handle);
        w.write_i32(94, count(cell.contents.size()));
        for (const TableGeometryContent& content : cell.contents) {
            w.write_point3d(10, content.first_point);
            w.write_point3d(11, content.second_point);
            w.write_double(43, content.first_extent);
            w.write_double(44, content.second_extent);
            w.write_double(45, content.third_extent);
            w.write_double(46, content.fourth_extent);
            w.write_i32(95, content.flags);
        }
    }
    return w.status();
}

}  // namespace plotwerk::io::dxf::writer
