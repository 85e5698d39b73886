#include "plotwerk/io/dxf/reader/table_geometry_groups.hpp"

namespace plotwerk::io::dxf::reader {

void take_table_geometry_group(TableGeometry& geometry, const DxfCodePair& pair) {
    const auto integer = [&] { return pair.as_i32().value_or(0); };
    const auto real = [&] { return pair.as_double().value_or(0.0); };
    switch (pair.code) {
    case 90: geometry.rows = integer(); return;
    case 91: geometry.columns = integer(); return;
    case 93:
        geometry.cells.emplace_back().flags = integer();
        return;
    default: break;
    }
    if (geometry.cells.empty()) return;
    TableGeometryCell& cell = geometry.cells.back();
    switch (pair.code) {
    case 40: cell.width = real(); return;
    case 41: cell.height = real(); return;
    case 330: cell.handle = parse_dxf_handle(pair.value); return;
    case 10:
        cell.contents.emplace_back().first_point.x = real();
        return;
    default: break;
    }
    if (cell.contents.empty()) return;
    TableGeometryContent& content = cell.contents.back();
    switch (pair.code) {
    case 20: content.first_point.y = real(); break;
    case 30: content.first_point.z = real(); break;
    case 11: content.second_point.x = real(); break;
    case 21: content.second_point.y = real(); break;
    case 31: content.second_point.z = real(); break;
    case 43: content.first_extent = real(); break;
    case 44: content.second_extent = real(); break;
    case 45: content.third_extent = real(); break;
    case 46: content.fourth_extent = real(); break;
    case 95: content.flags = integer(); break;
    default: break;
    }
}

}  // namespace plotwerk::io::dxf::reader
